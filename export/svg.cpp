// The SVG document of a path. Portable: numbers are printed and read back by
// std::to_chars and std::from_chars, which do not depend on the locale and
// give the same text on every platform.
#include "export/svg.h"

#include <charconv>
#include <cstdio>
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
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(RgbOfColour(c)));
  return text;
}

std::string PointText(PathPosition p, PixelRule rule, bool exact) {
  return SvgCoordinate(p.x, rule, exact) + "," + SvgCoordinate(p.y, rule, exact);
}

}  // namespace

std::string SvgCoordinate(double v, PixelRule rule, bool exact) {
  if (!exact) {
    const int32_t pixel = ToPixel(v, rule);
    for (int decimals = kFewestDecimals; decimals <= kMostDecimals; ++decimals) {
      std::string text = Fixed(v, decimals);
      if (ToPixel(Read(text), rule) == pixel) return text;
    }
  }
  return Fixed(v, -1);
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
      if (!fresh && (other.x != positions[i].x || other.y != positions[i].y)) {
        exact[i] = exact[it->second] = true;
        collided = true;
      }
    }
  }

  const std::string w = std::to_string(size.width), h = std::to_string(size.height);
  const bool clip = static_cast<int64_t>(size.width) * kPictureHeight !=
                    static_cast<int64_t>(size.height) * kPictureWidth;
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
      w + "\" height=\"" + h + "\" viewBox=\"0 0 640 480\">\n";
  // A rounded position lies within half a pixel of its pixel's centre, a
  // truncated one inside its pixel's square: half a pixel moves the first onto
  // the picture's grid, so that the viewBox keeps exactly the points the
  // picture keeps. The clip path is in the polyline's (moved) units.
  const bool rounded = path->pixel == PixelRule::kRoundHalfEven;
  if (clip) {
    svg += std::string("<clipPath id=\"picture\"><rect") +
           (rounded ? " x=\"-0.5\" y=\"-0.5\"" : "") +
           " width=\"640\" height=\"480\"/></clipPath>\n";
  }
  svg += "<rect width=\"640\" height=\"480\" fill=\"" + Hex(background) + "\"/>\n";
  svg += "<polyline fill=\"none\" stroke=\"" + Hex(drawing) +
         "\" stroke-width=\"1\" stroke-linejoin=\"round\"" +
         (rounded ? " transform=\"translate(0.5 0.5)\"" : "") +
         (clip ? " clip-path=\"url(#picture)\"" : "") + " points=\"";
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) svg += i % 8 == 0 ? '\n' : ' ';
    svg += texts[i];
  }
  svg += "\"/>\n</svg>\n";
  return svg;
}
