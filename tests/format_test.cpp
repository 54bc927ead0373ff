// Choosing the file format, and the SVG document: its numbers, its points
// against the picture's pixels, and its size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "export/picture_format.h"
#include "export/svg.h"

namespace {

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
    ASSERT_TRUE(chosen.has_value());
  }
  EXPECT_EQ(FormatFor(c.file, chosen), c.format);
}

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

TEST(ParseFormat, RefusesOtherNames) {
  for (const char* name : {"", "jpg", "pn", "pngg", ".png", " png", "svgz", "bitmap"}) {
    EXPECT_FALSE(ParseFormat(name).has_value()) << "'" << name << "'";
  }
}

struct CoordinateCase {
  const char* name;
  double value;
  PixelRule rule;
  const char* text;
};

class SvgCoordinateTest : public testing::TestWithParam<CoordinateCase> {};

TEST_P(SvgCoordinateTest, PrintsTheFewestDigitsThatKeepThePixel) {
  EXPECT_EQ(SvgCoordinate(GetParam().value, GetParam().rule), GetParam().text);
}

constexpr PixelRule kRound = PixelRule::kRoundHalfEven;
constexpr PixelRule kTrunc = PixelRule::kTruncate;
INSTANTIATE_TEST_SUITE_P(
    Numbers, SvgCoordinateTest,
    testing::Values(
        CoordinateCase{.name = "Integer", .value = 320.0, .rule = kRound, .text = "320"},
        CoordinateCase{.name = "TwoDecimals", .value = 329.8912, .rule = kRound, .text = "329.89"},
        CoordinateCase{
            .name = "TrailingZeroDropped", .value = 12.5, .rule = kRound, .text = "12.5"},
        CoordinateCase{.name = "Negative", .value = -16.25, .rule = kRound, .text = "-16.25"},
        CoordinateCase{.name = "NegativeZero", .value = -0.001, .rule = kRound, .text = "0"},
        // 332.50 would round to 332; the true value rounds to 333.
        CoordinateCase{.name = "JustAboveAHalf",
                       .value = 332.50000462597353,
                       .rule = kRound,
                       .text = "332.500005"},
        CoordinateCase{.name = "JustBelowAHalfToEven",
                       .value = 332.49999200345462,
                       .rule = kRound,
                       .text = "332.5"},
        // 333.50 would round to the even 334.
        CoordinateCase{.name = "JustBelowAHalfToOdd",
                       .value = 333.49999200345462,
                       .rule = kRound,
                       .text = "333.49999"},
        // 300.9996 prints 301.00 with two decimals: truncated, 301, not 300.
        CoordinateCase{.name = "TruncateJustBelowAnInteger",
                       .value = 300.9996,
                       .rule = kTrunc,
                       .text = "300.9996"},
        CoordinateCase{
            .name = "TruncateTowardZero", .value = -0.7, .rule = kTrunc, .text = "-0.7"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SvgCoordinate, ExactReadsBackAsTheSameDouble) {
  for (double v : {332.50000462597353, 0.1, -84.00000000000001, 639.4999999999999}) {
    EXPECT_EQ(std::strtod(SvgCoordinate(v, kRound, true).c_str(), nullptr), v);
  }
}

// The value of attribute name in the first element that has it.
std::string Attribute(const std::string& svg, const std::string& name) {
  const size_t at = svg.find(" " + name + "=\"");
  if (at == std::string::npos) return "";
  const size_t from = at + name.size() + 3;
  return svg.substr(from, svg.find('"', from) - from);
}

std::vector<std::pair<double, double>> PolylinePoints(const std::string& svg) {
  std::vector<std::pair<double, double>> points;
  const std::string text = Attribute(svg, "points");
  const char* p = text.c_str();
  char* end = nullptr;
  for (;;) {
    const double x = std::strtod(p, &end);
    if (end == p || *end != ',') break;
    const double y = std::strtod(end + 1, &end);
    points.emplace_back(x, y);
    p = end;
  }
  return points;
}

// For every path: one printed point per sample point, in drawing order, each
// giving back the renderer's pixel under the path's rule; points that differ
// print differently.
TEST(SvgPicture, EveryPrintedPointGivesBackThePixelAndStaysDistinct) {
  for (PathId id = kFirstPath; id <= kLastPath; ++id) {
    const PathDefinition path = *FindPath(id);
    std::vector<PathPosition> positions;
    ForEachPosition(path, [&](PathPosition p) { positions.push_back(p); });
    const auto printed = PolylinePoints(SvgPicture(id, 0x000000, 0xFFFFFF));
    ASSERT_EQ(printed.size(), positions.size()) << "path " << id;
    std::set<std::pair<double, double>> distinctPositions, distinctPrinted;
    for (size_t i = 0; i < positions.size(); ++i) {
      const PathPoint pixel = ToPixel(positions[i], path.pixel);
      EXPECT_EQ(ToPixel(printed[i].first, path.pixel), pixel.x) << "path " << id << " point " << i;
      EXPECT_EQ(ToPixel(printed[i].second, path.pixel), pixel.y) << "path " << id << " point " << i;
      distinctPositions.emplace(positions[i].x, positions[i].y);
      distinctPrinted.insert(printed[i]);
    }
    EXPECT_EQ(distinctPrinted.size(), distinctPositions.size()) << "path " << id;
  }
}

TEST(SvgPicture, HasTheViewBoxTheColoursAndTheStroke) {
  const std::string svg = SvgPicture(9, 0x563412, 0xBADCFE);
  EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
  EXPECT_EQ(Attribute(svg, "width"), "640");
  EXPECT_EQ(Attribute(svg, "height"), "480");
  EXPECT_EQ(Attribute(svg, "viewBox"), "0 0 640 480");
  EXPECT_NE(svg.find("<rect width=\"640\" height=\"480\" fill=\"#123456\"/>"), std::string::npos);
  EXPECT_NE(svg.find("<polyline fill=\"none\" stroke=\"#FEDCBA\" stroke-width=\"1\" "
                     "stroke-linejoin=\"round\" transform=\"translate(0.5 0.5)\" points=\""),
            std::string::npos);
  EXPECT_EQ(svg.find("clipPath"), std::string::npos);  // 4:3: the viewBox clips
  EXPECT_EQ(svg.substr(svg.size() - 11), "\"/>\n</svg>\n");
}

struct SizeCase {
  const char* name;
  PathId path;
  SvgSize size;
  const char* clip;  // the clip path element, or "" for none
};

class SvgSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(SvgSizeTest, SetsWidthAndHeightAndKeepsTheViewBox) {
  const SizeCase& c = GetParam();
  const std::string svg = SvgPicture(c.path, 0, 0xFFFFFF, c.size);
  EXPECT_EQ(Attribute(svg, "width"), std::to_string(c.size.width));
  EXPECT_EQ(Attribute(svg, "height"), std::to_string(c.size.height));
  EXPECT_EQ(Attribute(svg, "viewBox"), "0 0 640 480");
  if (*c.clip) {
    EXPECT_NE(svg.find(c.clip), std::string::npos);
    EXPECT_NE(svg.find(" clip-path=\"url(#picture)\""), std::string::npos);
  } else {
    EXPECT_EQ(svg.find("clip"), std::string::npos);
  }
  // The points do not depend on the size.
  EXPECT_EQ(Attribute(svg, "points"), Attribute(SvgPicture(c.path, 0, 0xFFFFFF), "points"));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SvgSizeTest,
    testing::Values(
        SizeCase{.name = "FourByThreeLarger", .path = 9, .size = {1920, 1440}, .clip = ""},
        SizeCase{.name = "FourByThreeSmaller", .path = 2, .size = {4, 3}, .clip = ""},
        SizeCase{.name = "WideMovedByHalfAPixel",
                 .path = 8,
                 .size = {1920, 1080},
                 .clip = "<clipPath id=\"picture\"><rect x=\"-0.5\" y=\"-0.5\" width=\"640\" "
                         "height=\"480\"/></clipPath>"},
        SizeCase{.name = "TallTruncatedNotMoved",
                 .path = 2,
                 .size = {1000, 2000},
                 .clip = "<clipPath id=\"picture\"><rect width=\"640\" "
                         "height=\"480\"/></clipPath>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SvgPicture, TruncatedPathIsNotMoved) {
  EXPECT_EQ(SvgPicture(2, 0, 0xFFFFFF).find("transform"), std::string::npos);
}

TEST(SvgPicture, NoDocumentForAnUnknownPath) {
  EXPECT_EQ(SvgPicture(0, 0, 0xFFFFFF), "");
  EXPECT_EQ(SvgPicture(10, 0, 0xFFFFFF), "");
}

}  // namespace
