// Choosing the file format, and the SVG document: its numbers, its points
// against the picture's pixels, and its size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "export/picture_format.h"
#include "export/svg.h"
#include "paths/render.h"

namespace {

// Checks the choice of file format, the printing of single coordinates and whole SVG documents.
// The first two run from tables of named cases. The document tests work backwards: they take the
// generated text apart with small string helpers, turn the printed coordinates into pixels by the
// path's own rule and compare these with what the raster renderer gives. The helpers know just the
// layout the exporter writes, so a change of separators or quoting there must be followed here.
// Each test builds its own pictures and texts, so the order of the tests does not matter.
struct FormatCase {
  const char* name;
  const char* file;
  const char* chosen;  // the --format value, or nullptr
  PictureFormat format;
};

class FormatForTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatForTest, ChoosesTheFormat) {
  const FormatCase& c = GetParam();
  std::optional<PictureFormat> chosen;
  if (c.chosen) {
    chosen = ParseFormat(c.chosen);
    // Stops the case here: a refused name would leave chosen empty, and the comparison below would
    // then test the ending instead of the choice.
    ASSERT_TRUE(chosen.has_value());
  }
  EXPECT_EQ(FormatFor(c.file, chosen), c.format);
}

// The file names pin down the ending rule: case does not count, the dot is needed ("xpng" is a
// BMP) and only the last ending decides ("x.png.bmp" is a BMP). A chosen format wins over any
// ending. The lambda turns name into the test's name, so names must be unique and free of spaces
// and punctuation.
INSTANTIATE_TEST_SUITE_P(Names, FormatForTest,
                         testing::Values(FormatCase{.name = "BmpEnding",
                                                    .file = "nine.bmp",
                                                    .chosen = nullptr,
                                                    .format = PictureFormat::kBmp},
                                         FormatCase{.name = "NoEnding",
                                                    .file = "nine",
                                                    .chosen = nullptr,
                                                    .format = PictureFormat::kBmp},
                                         FormatCase{.name = "PngEnding",
                                                    .file = "nine.png",
                                                    .chosen = nullptr,
                                                    .format = PictureFormat::kPng},
                                         FormatCase{.name = "PngEndingUpperCase",
                                                    .file = "NINE.PNG",
                                                    .chosen = nullptr,
                                                    .format = PictureFormat::kPng},
                                         FormatCase{.name = "SvgEndingMixedCase",
                                                    .file = "a/b.SvG",
                                                    .chosen = nullptr,
                                                    .format = PictureFormat::kSvg},
                                         FormatCase{.name = "EndingIsTheWholeName",
                                                    .file = ".png",
                                                    .chosen = nullptr,
                                                    .format = PictureFormat::kPng},
                                         FormatCase{.name = "PngInsideTheName",
                                                    .file = "x.png.bmp",
                                                    .chosen = nullptr,
                                                    .format = PictureFormat::kBmp},
                                         FormatCase{.name = "NoDotBeforeTheEnding",
                                                    .file = "xpng",
                                                    .chosen = nullptr,
                                                    .format = PictureFormat::kBmp},
                                         FormatCase{.name = "StandardOutput",
                                                    .file = "-",
                                                    .chosen = nullptr,
                                                    .format = PictureFormat::kBmp},
                                         FormatCase{.name = "StandardOutputAsPng",
                                                    .file = "-",
                                                    .chosen = "png",
                                                    .format = PictureFormat::kPng},
                                         FormatCase{.name = "ChosenOverEnding",
                                                    .file = "nine.png",
                                                    .chosen = "svg",
                                                    .format = PictureFormat::kSvg},
                                         FormatCase{.name = "BmpChosenOverEnding",
                                                    .file = "nine.svg",
                                                    .chosen = "BMP",
                                                    .format = PictureFormat::kBmp}),
                         [](const auto& info) { return std::string(info.param.name); });

// Near misses of the real names: one letter short, one too many, a leading dot or space. They fail
// a parser that compares prefixes or trims its input. The quotes in the message make the empty
// name and the leading space visible.
TEST(ParseFormat, RefusesOtherNames) {
  for (const char* name : {"", "jpg", "pn", "pngg", ".png", " png", "svgz", "bitmap"}) {
    EXPECT_FALSE(ParseFormat(name).has_value()) << "'" << name << "'";
  }
}

struct CoordinateCase {
  const char* name;
  double value;
  PixelRule rule;
  // Compared as text, not as a number, so a trailing zero or a minus sign before zero fails the
  // case.
  const char* text;
};

class SvgCoordinateTest : public testing::TestWithParam<CoordinateCase> {};

TEST_P(SvgCoordinateTest, PrintsTheFewestDigitsThatKeepThePixel) {
  EXPECT_EQ(SvgCoordinate(GetParam().value, GetParam().rule), GetParam().text);
}

// Ties go to the even integer, so 296.5 belongs to pixel 296 but 297.5 to 298. Pixel borders
// therefore lie on the halves.
constexpr PixelRule kRound = PixelRule::kRoundHalfEven;
// Truncation goes toward zero, so borders lie on the integers. That is why -3.0 must print as
// -3.01, which still truncates to -3, while -2.99 would give -2.
constexpr PixelRule kTrunc = PixelRule::kTruncate;
// Two decimals are enough unless they would change the pixel or land on a border; then digits are
// added until neither happens. 296.49711 would print as 296.50, a half, so it gets a third
// decimal: 296.497. 332.50000462597353 reads 332.50000 even with five decimals and needs the
// sixth, 332.500005.
INSTANTIATE_TEST_SUITE_P(
    Numbers, SvgCoordinateTest,
    testing::Values(
        CoordinateCase{.name = "Integer", .value = 320.0, .rule = kRound, .text = "320"},
        CoordinateCase{.name = "TwoDecimals", .value = 329.8912, .rule = kRound, .text = "329.89"},
        CoordinateCase{
            .name = "TrailingZeroDropped", .value = 12.1, .rule = kRound, .text = "12.1"},
        CoordinateCase{.name = "Negative", .value = -16.25, .rule = kRound, .text = "-16.25"},
        CoordinateCase{.name = "NegativeZero", .value = -0.001, .rule = kRound, .text = "0"},
        // 332.50 would round to 332; the true value rounds to 333.
        CoordinateCase{.name = "JustAboveAHalf",
                       .value = 332.50000462597353,
                       .rule = kRound,
                       .text = "332.500005"},
        // 332.5 would round to the even 332, but lies on the border.
        CoordinateCase{.name = "JustBelowAHalfToEven",
                       .value = 332.49999200345462,
                       .rule = kRound,
                       .text = "332.49999"},
        CoordinateCase{.name = "TwoDecimalsWouldBeAHalf",
                       .value = 296.49711,
                       .rule = kRound,
                       .text = "296.497"},
        // 333.50 would round to the even 334.
        CoordinateCase{.name = "JustBelowAHalfToOdd",
                       .value = 333.49999200345462,
                       .rule = kRound,
                       .text = "333.49999"},
        // A value on a border itself moves a hundredth into its pixel.
        CoordinateCase{
            .name = "ExactHalfRoundedDown", .value = 296.5, .rule = kRound, .text = "296.49"},
        CoordinateCase{
            .name = "ExactHalfRoundedUp", .value = 297.5, .rule = kRound, .text = "297.51"},
        CoordinateCase{
            .name = "TruncatedInteger", .value = 320.0, .rule = kTrunc, .text = "320.01"},
        CoordinateCase{
            .name = "TruncatedNegativeInteger", .value = -3.0, .rule = kTrunc, .text = "-3.01"},
        // 300.9996 prints 301.00 with two decimals: truncated, 301, not 300.
        CoordinateCase{.name = "TruncateJustBelowAnInteger",
                       .value = 300.9996,
                       .rule = kTrunc,
                       .text = "300.9996"},
        CoordinateCase{
            .name = "TruncateTowardZero", .value = -0.7, .rule = kTrunc, .text = "-0.7"}),
    [](const auto& info) { return std::string(info.param.name); });

// The third argument asks for a text that loses nothing. The comparison has no tolerance on
// purpose: without the flag the first value prints as 332.500005, which keeps the pixel but is
// another double.
TEST(SvgCoordinate, ExactReadsBackAsTheSameDouble) {
  for (double v : {332.50000462597353, 0.1, -84.00000000000001, 639.4999999999999}) {
    EXPECT_EQ(std::strtod(SvgCoordinate(v, kRound, true).c_str(), nullptr), v);
  }
}

// The value of attribute name in the first element that has it.
std::string Attribute(const std::string& svg, const std::string& name) {
  // The leading space and the =" after the name demand a whole attribute name: "width" does not
  // match inside stroke-width, nor "d" inside id.
  const size_t at = svg.find(" " + name + "=\"");
  if (at == std::string::npos) return "";
  // Skips the name and the three characters around it: the space, the equals sign and the opening
  // quote.
  const size_t from = at + name.size() + 3;
  return svg.substr(from, svg.find('"', from) - from);
}

// The printed vertices of the curve, one list per run (each "M" starts one),
// as the texts of their coordinates.
using Vertices = std::vector<std::pair<std::string, std::string>>;
// Splits the d attribute at single spaces and newlines. "M1,2 3,4\nM5,6" gives two runs, of two
// points and of one. Text it cannot split into points gives an empty list, as does a missing
// attribute, so callers must check for that before trusting the result.
std::vector<Vertices> Runs(const std::string& svg) {
  std::vector<Vertices> runs;
  const std::string d = Attribute(svg, "d");
  size_t at = 0;
  while (at < d.size()) {
    const size_t end = d.find_first_of(" \n", at);
    std::string pair = d.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? d.size() : end + 1;
    // The letter stands directly before the first x, so it is cut off and the rest is read like
    // any other point.
    if (pair[0] == 'M') {
      runs.emplace_back();
      pair.erase(0, 1);
    }
    const size_t comma = pair.find(',');
    // A point before the first "M", or a piece without a comma, such as the empty one between two
    // adjacent separators, discards everything read so far rather than returning part of a curve.
    if (runs.empty() || comma == std::string::npos) return {};
    runs.back().emplace_back(pair.substr(0, comma), pair.substr(comma + 1));
  }
  return runs;
}

double Number(const std::string& text) {
  return std::strtod(text.c_str(), nullptr);
}

// On a border of the pixel grid: an integer where the document does not move
// the curve (truncated paths), a half where it moves it by half a pixel.
bool OnBorder(double v, PixelRule rule) {
  // Adding a half turns the borders of the rounding rule into integers: 296.5 becomes 297 and
  // counts, 320 becomes 320.5 and does not. Halves and integers are exact in a double, so no
  // tolerance is needed.
  const double shifted = rule == PixelRule::kTruncate ? v : v + 0.5;
  return shifted == std::floor(shifted);
}

// For every path: the lines between the printed vertices, each vertex made a
// pixel by the path's rule, draw exactly the picture, and no vertex lies
// outside it; so the document draws what the picture draws, cut where the
// picture cuts. No coordinate lies on a pixel border.
TEST(SvgPicture, VerticesDrawThePictureAndLieInsideTheirPixels) {
  for (PathId id = kFirstPath; id <= kLastPath; ++id) {
    const PathDefinition path = *FindPath(id);
    const auto expected = std::make_unique<Picture>();
    RenderPath(*expected, id, 0x000000, 0xFFFFFF);
    const auto drawn = std::make_unique<Picture>();
    // The same background that RenderPath is given above; the final comparison covers every byte,
    // not just the curve.
    FillRect(*drawn, 0, 0, kPictureWidth, kPictureHeight, 0x000000);
    const std::vector<Vertices> runs = Runs(SvgPicture(id, 0x000000, 0xFFFFFF));
    ASSERT_FALSE(runs.empty()) << "path " << id;
    // Counted per path and checked once after the loops, so a bad path gives one message instead
    // of one for each vertex.
    int onBorder = 0, outside = 0;
    for (const Vertices& run : runs) {
      // A run of one vertex would add no line to the picture compared below, so that comparison
      // could not notice it.
      EXPECT_GE(run.size(), 2u) << "path " << id;
      // Starts empty for each run, so no line is drawn across the gap between two runs.
      std::optional<PathPoint> last;
      for (const auto& [x, y] : run) {
        onBorder += OnBorder(Number(x), path.pixel) + OnBorder(Number(y), path.pixel);
        const PathPoint p = ToPixel(PathPosition{Number(x), Number(y)}, path.pixel);
        // DrawLine clips, so a vertex beyond the edge could still give the right picture. It has
        // to be counted separately.
        outside += p.x < 0 || p.x >= kPictureWidth || p.y < 0 || p.y >= kPictureHeight;
        if (last) DrawLine(*drawn, last->x, last->y, p.x, p.y, 0xFFFFFF);
        last = p;
      }
    }
    EXPECT_EQ(onBorder, 0) << "path " << id;
    EXPECT_EQ(outside, 0) << "path " << id;
    // Compared inside EXPECT_TRUE so that a failure does not print the contents of two pictures.
    EXPECT_TRUE(drawn->bgr == expected->bgr) << "path " << id;
  }
}

// A path that never leaves the picture is one run: one printed point per
// sample point, in drawing order, each giving back the renderer's pixel
// under the path's rule; points that differ print differently.
TEST(SvgPicture, AnUnbrokenPathPrintsEverySamplePointDistinctly) {
  int unbroken = 0;
  for (PathId id = kFirstPath; id <= kLastPath; ++id) {
    const PathDefinition path = *FindPath(id);
    std::vector<PathPosition> positions;
    ForEachPosition(path, [&](PathPosition p) { positions.push_back(p); });
    const std::vector<Vertices> runs = Runs(SvgPicture(id, 0x000000, 0xFFFFFF));
    // Paths cut at the edges have no one-to-one match between samples and vertices. The count
    // after the loop keeps this skip from hiding a path that should have been tested.
    if (runs.size() != 1 || runs[0].size() != positions.size()) continue;
    ++unbroken;
    std::set<std::pair<double, double>> distinctPositions;
    std::set<Vertices::value_type> distinctPrinted;
    for (size_t i = 0; i < positions.size(); ++i) {
      const PathPoint pixel = ToPixel(positions[i], path.pixel);
      const auto& [x, y] = runs[0][i];
      EXPECT_EQ(ToPixel(Number(x), path.pixel), pixel.x) << "path " << id << " point " << i;
      EXPECT_EQ(ToPixel(Number(y), path.pixel), pixel.y) << "path " << id << " point " << i;
      distinctPositions.emplace(positions[i].x, positions[i].y);
      // Sets, because a curve may pass through the same position twice, which then counts once on
      // both sides. Equal sizes mean that no two different positions were printed alike.
      distinctPrinted.insert(runs[0][i]);
    }
    EXPECT_EQ(distinctPrinted.size(), distinctPositions.size()) << "path " << id;
  }
  EXPECT_EQ(unbroken, 7);  // all but paths 8 and 9, which run past the edges
}

// ClipLine's end points are what DrawLine draws between: the same pixels,
// both ends set, for lines through every edge, straight or not.
TEST(ClipLine, EndPointsDrawWhatDrawLineDraws) {
  struct Line {
    int32_t x1, y1, x2, y2;
  };
  // The lines cross each of the four edges, some with both ends outside. {700, 10, 650, 20} and
  // the single point (-1, -1) miss the picture altogether.
  const Line lines[] = {{630, 10, 645, 13}, {-3, 100, 5, 102},  {-50, -20, 700, 500},
                        {10, -5, 10, 20},   {-9, 7, 700, 7},    {700, 10, 650, 20},
                        {5, 470, 40, 490},  {600, 5, 660, -30}, {-1, -1, -1, -1}};
  for (const Line& l : lines) {
    const auto direct = std::make_unique<Picture>(), clipped = std::make_unique<Picture>();
    DrawLine(*direct, l.x1, l.y1, l.x2, l.y2, 0xFFFFFF);
    // ClipLine moves the end points in place, so it works on copies and the messages can still
    // name the original line.
    int32_t x1 = l.x1, y1 = l.y1, x2 = l.x2, y2 = l.y2;
    // When nothing is left of the line, clipped stays as it was made, and the comparison below
    // then demands that DrawLine drew nothing either.
    if (ClipLine(x1, y1, x2, y2)) {
      DrawLine(*clipped, x1, y1, x2, y2, 0xFFFFFF);
      EXPECT_EQ(PixelAt(*direct, x1, y1), 0xFFFFFFu) << l.x1 << "," << l.y1;
      EXPECT_EQ(PixelAt(*direct, x2, y2), 0xFFFFFFu) << l.x1 << "," << l.y1;
    }
    EXPECT_TRUE(direct->bgr == clipped->bgr) << l.x1 << "," << l.y1 << " " << l.x2 << "," << l.y2;
  }
}

TEST(SvgPicture, HasTheViewBoxTheColoursAndTheStroke) {
  // Colours carry blue in the high byte while SVG writes red first, so 0x563412 must appear as
  // #123456. Three different bytes per colour expose a swapped order.
  const std::string svg = SvgPicture(9, 0x563412, 0xBADCFE);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
  EXPECT_EQ(Attribute(svg, "width"), "640");
  EXPECT_EQ(Attribute(svg, "height"), "480");
  EXPECT_EQ(Attribute(svg, "viewBox"), "0 0 640 480");
  EXPECT_NE(svg.find("<rect width=\"640\" height=\"480\" fill=\"#123456\"/>"), std::string::npos);
  EXPECT_NE(svg.find("<path fill=\"none\" stroke=\"#FEDCBA\" stroke-width=\"1\" "
                     "stroke-linejoin=\"round\" transform=\"translate(0.5 0.5)\" d=\"M"),
            std::string::npos);
  EXPECT_EQ(svg.find("clipPath"), std::string::npos);  // 4:3: the viewBox clips
  // Eleven characters: the quote that closes d, the end of the path element, a newline, the
  // closing svg tag and a last newline. The curve is thus the last element.
  EXPECT_EQ(svg.substr(svg.size() - 11), "\"/>\n</svg>\n");
}

struct SizeCase {
  const char* name;
  PathId path;
  SvgSize size;
  // Begins with a space because the test appends it directly to "<rect". The fill follows at once,
  // so an unexpected x or y fails the match.
  const char* background;  // the background rect's position and size
  const char* clip;        // the clip path element, or "" for none
};

class SvgSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(SvgSizeTest, SetsWidthAndHeightKeepsTheViewBoxAndCoversTheViewport) {
  const SizeCase& c = GetParam();
  const std::string svg = SvgPicture(c.path, 0, 0xFFFFFF, c.size);
  EXPECT_EQ(Attribute(svg, "width"), std::to_string(c.size.width));
  EXPECT_EQ(Attribute(svg, "height"), std::to_string(c.size.height));
  EXPECT_EQ(Attribute(svg, "viewBox"), "0 0 640 480");
  EXPECT_NE(svg.find(std::string("<rect") + c.background + " fill=\"#000000\"/>"),
            std::string::npos);
  if (*c.clip) {
    EXPECT_NE(svg.find(c.clip), std::string::npos);
    EXPECT_NE(svg.find(" clip-path=\"url(#picture)\""), std::string::npos);
  } else {
    // The shorter word covers both the clipPath element and the clip-path attribute.
    EXPECT_EQ(svg.find("clip"), std::string::npos);
  }
  // The curve does not depend on the size.
  EXPECT_EQ(Attribute(svg, "d"), Attribute(SvgPicture(c.path, 0, 0xFFFFFF), "d"));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SvgSizeTest,
    testing::Values(
        SizeCase{.name = "FourByThreeLarger",
                 .path = 9,
                 .size = {1920, 1440},
                 .background = " width=\"640\" height=\"480\"",
                 .clip = ""},
        SizeCase{.name = "FourByThreeSmaller",
                 .path = 2,
                 .size = {4, 3},
                 .background = " width=\"640\" height=\"480\"",
                 .clip = ""},
        // 1920/1080 * 480 = 853.33 units wide: 106.67 beyond each side.
        SizeCase{.name = "WideMovedByHalfAPixel",
                 .path = 8,
                 .size = {1920, 1080},
                 .background = " x=\"-107\" width=\"854\" height=\"480\"",
                 .clip = "<clipPath id=\"picture\"><rect x=\"-0.5\" y=\"-0.5\" width=\"640\" "
                         "height=\"480\"/></clipPath>"},
        // 641/480 * 480 = 641 units: half a unit beyond each side.
        SizeCase{.name = "AHairWider",
                 .path = 8,
                 .size = {641, 480},
                 .background = " x=\"-1\" width=\"642\" height=\"480\"",
                 .clip = "<clipPath id=\"picture\"><rect x=\"-0.5\" y=\"-0.5\" width=\"640\" "
                         "height=\"480\"/></clipPath>"},
        // 2000/1000 * 640 = 1280 units high: 400 beyond each edge.
        SizeCase{.name = "TallTruncatedNotMoved",
                 .path = 2,
                 .size = {1000, 2000},
                 .background = " y=\"-400\" width=\"640\" height=\"1280\"",
                 .clip = "<clipPath id=\"picture\"><rect width=\"640\" "
                         "height=\"480\"/></clipPath>"},
        // The largest size: 1,000,000 units wide for one high.
        SizeCase{.name = "ExtremelyWide",
                 .path = 1,
                 .size = {1000000, 1},
                 .background = " x=\"-239999680\" width=\"480000000\" height=\"480\"",
                 .clip = "<clipPath id=\"picture\"><rect x=\"-0.5\" y=\"-0.5\" width=\"640\" "
                         "height=\"480\"/></clipPath>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Under truncation pixel n covers n to n + 1, just as in the viewBox. Under rounding it covers n -
// 0.5 to n + 0.5, which is why those paths need the shift by a half.
TEST(SvgPicture, TruncatedPathIsNotMoved) {
  EXPECT_EQ(SvgPicture(2, 0, 0xFFFFFF).find("transform"), std::string::npos);
}

// The numbers directly below and above the valid range. The result is an empty string, not a
// document without a curve.
TEST(SvgPicture, NoDocumentForAnUnknownPath) {
  EXPECT_EQ(SvgPicture(0, 0, 0xFFFFFF), "");
  EXPECT_EQ(SvgPicture(10, 0, 0xFFFFFF), "");
}

}  // namespace
