// The SVG document of a path. Portable: numbers are printed and read back by
// std::to_chars and std::from_chars, which do not depend on the locale and
// give the same text on every platform.
#include "export/svg.h"

#include <charconv>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kFewestDecimals = 2;  // a hundredth of a pixel
constexpr int kMostDecimals = 17;

// v printed with decimals digits (or exactly, decimals < 0), trailing zeros dropped.
std::string Fixed(double v, int decimals) {
  char text[64];
  const auto result =
      decimals < 0 ? std::to_chars(text, text + sizeof text, v, std::chars_format::fixed)
                   : std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals);
  std::string s(text, result.ptr);
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return s;
}

double Read(const std::string& text) {
  double v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

std::string Hex(Colour c) {
  std::string text = "#";
  return text += RgbHex(c);
}

std::string PointText(PathPosition p, PixelRule rule, bool exact) {
  return SvgCoordinate(p.x, rule, exact) + "," + SvgCoordinate(p.y, rule, exact);
}

// A vertex of the drawn lines: a sample point, printed from its position, or
// an end point that the picture's clipping moved, which is a pixel.
struct Vertex {
  bool moved = false;
  size_t sample = 0;  // the sample point, when not moved
  PathPoint pixel{};  // the pixel, when moved
};

bool operator==(const Vertex& a, const Vertex& b) {
  return a.moved == b.moved &&
         (a.moved ? a.pixel.x == b.pixel.x && a.pixel.y == b.pixel.y : a.sample == b.sample);
}

// The lines the picture draws between consecutive sample points, each cut as
// DrawLine cuts it (ClipLine: end points moved onto the picture's edge with
// truncation), joined into runs wherever one line starts where the last one
// ended. A line the picture does not draw at all breaks the run.
std::vector<std::vector<Vertex>> DrawnRuns(const PathDefinition& path,
                                           const std::vector<PathPosition>& positions) {
  std::vector<std::vector<Vertex>> runs;
  for (size_t i = 1; i < positions.size(); ++i) {
    const PathPoint a = ToPixel(positions[i - 1], path.pixel),
                    b = ToPixel(positions[i], path.pixel);
    PathPoint ca = a, cb = b;
    if (!ClipLine(ca.x, ca.y, cb.x, cb.y)) continue;
    // An end point inside the picture never moves.
    const bool aMoved = ca.x != a.x || ca.y != a.y, bMoved = cb.x != b.x || cb.y != b.y;
    const Vertex from{.moved = aMoved, .sample = i - 1, .pixel = ca};
    const Vertex to{.moved = bMoved, .sample = i, .pixel = cb};
    if (runs.empty() || !(runs.back().back() == from)) runs.push_back({from});
    runs.back().push_back(to);
  }
  return runs;
}

// A moved end point is a pixel: its centre, which for a rounded path is the
// integer itself (the document moves it by half a pixel) and for a truncated
// one half a pixel on.
std::string MovedText(PathPoint p, PixelRule rule) {
  const double half = rule == PixelRule::kTruncate ? 0.5 : 0.0;
  return Fixed(p.x + half, 1) + "," + Fixed(p.y + half, 1);
}

// The background: the picture's rectangle, widened or heightened when the
// document has another shape, so that it covers the whole viewport. The
// viewBox is scaled to fit and centred, so the viewport reaches
// (width * 480 / height - 640) / 2 units beyond each side (or the same in
// height), rounded up to whole units here.
std::string Background(SvgSize size, Colour colour) {
  const int64_t w = size.width, h = size.height;
  int64_t x = 0, y = 0, width = kPictureWidth, height = kPictureHeight;
  if (w * kPictureHeight > h * kPictureWidth) {
    // The viewport's width beyond the picture's, in units of 1 / h.
    const int64_t excess = w * kPictureHeight - h * kPictureWidth;
    x = -((excess + 2 * h - 1) / (2 * h));
    width -= 2 * x;
  } else if (w * kPictureHeight < h * kPictureWidth) {
    const int64_t excess = h * kPictureWidth - w * kPictureHeight;
    y = -((excess + 2 * w - 1) / (2 * w));
    height -= 2 * y;
  }
  return "<rect" + (x ? " x=\"" + std::to_string(x) + "\"" : std::string()) +
         (y ? " y=\"" + std::to_string(y) + "\"" : std::string()) + " width=\"" +
         std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" fill=\"" +
         Hex(colour) + "\"/>\n";
}

}  // namespace

std::string SvgCoordinate(double v, PixelRule rule, bool exact) {
  const int32_t pixel = ToPixel(v, rule);
  // Inside its pixel's square: the same pixel, and not on a border, which is
  // an integer for a truncated coordinate and a half for a rounded one (the
  // document moves those by half a pixel onto the picture's grid).
  auto inside = [&](const std::string& text) {
    const double read = Read(text);
    const double border = rule == PixelRule::kTruncate ? read : read + 0.5;
    return ToPixel(read, rule) == pixel && border != std::floor(border);
  };
  if (exact) {
    std::string text = Fixed(v, -1);
    if (inside(text)) return text;
  } else {
    for (int decimals = kFewestDecimals; decimals <= kMostDecimals; ++decimals) {
      std::string text = Fixed(v, decimals);
      if (inside(text)) return text;
    }
  }
  // v lies on a border itself: a hundredth towards its pixel's inside.
  for (double nudge : {0.01, -0.01}) {
    std::string text = Fixed(v + nudge, kFewestDecimals);
    if (inside(text)) return text;
  }
  return Fixed(v, -1);  // not reached: one of the two lies inside
}

std::string SvgPicture(PathId id, Colour background, Colour drawing, SvgSize size) {
  const std::optional<PathDefinition> path = FindPath(id);
  if (!path) return "";
  std::vector<PathPosition> positions;
  ForEachPosition(*path, [&](PathPosition p) { positions.push_back(p); });

  // Distinct positions must stay distinct in print: any two that collide are
  // printed exactly, and the check runs again until nothing collides.
  std::vector<bool> exact(positions.size(), false);
  std::vector<std::string> texts(positions.size());
  for (bool collided = true; collided;) {
    collided = false;
    std::unordered_map<std::string, size_t> first;
    for (size_t i = 0; i < positions.size(); ++i) {
      texts[i] = PointText(positions[i], path->pixel, exact[i]);
      const auto [it, fresh] = first.emplace(texts[i], i);
      const PathPosition& other = positions[it->second];
      if (!fresh && (other.x != positions[i].x || other.y != positions[i].y) &&
          !(exact[i] && exact[it->second])) {
        exact[i] = exact[it->second] = true;
        collided = true;
      }
    }
  }
  const std::vector<std::vector<Vertex>> runs = DrawnRuns(*path, positions);

  const bool rounded = path->pixel == PixelRule::kRoundHalfEven;
  const bool clip = static_cast<int64_t>(size.width) * kPictureHeight !=
                    static_cast<int64_t>(size.height) * kPictureWidth;
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
      std::to_string(size.width) + "\" height=\"" + std::to_string(size.height) +
      "\" viewBox=\"0 0 640 480\">\n";
  // A rounded position lies within half a pixel of its pixel's centre, a
  // truncated one inside its pixel's square: half a pixel moves the first onto
  // the picture's grid. The viewBox, or a clip path in the curve's (moved)
  // units when the document has another shape, keeps the curve's stroke to
  // the picture.
  if (clip) {
    svg += std::string("<clipPath id=\"picture\"><rect") +
           (rounded ? " x=\"-0.5\" y=\"-0.5\"" : "") +
           " width=\"640\" height=\"480\"/></clipPath>\n";
  }
  svg += Background(size, background);
  svg += "<path fill=\"none\" stroke=\"" + Hex(drawing) +
         "\" stroke-width=\"1\" stroke-linejoin=\"round\"" +
         (rounded ? " transform=\"translate(0.5 0.5)\"" : "") +
         (clip ? " clip-path=\"url(#picture)\"" : "") + " d=\"";
  size_t printed = 0;
  for (const std::vector<Vertex>& run : runs) {
    for (size_t i = 0; i < run.size(); ++i, ++printed) {
      if (printed > 0) svg += printed % 8 == 0 ? '\n' : ' ';
      if (i == 0) svg += 'M';
      svg += run[i].moved ? MovedText(run[i].pixel, path->pixel) : texts[run[i].sample];
    }
  }
  svg += "\"/>\n</svg>\n";
  return svg;
}
