// quorvile-render: writes the picture of one path as a BMP file, exactly as the
// desktop program saves it, for scripts and batch export. Portable.
//
//   quorvile-render [--background RRGGBB] [--drawing RRGGBB] PATH FILE
//
// Exit codes: 0 written, 1 the write failed, 2 a bad argument.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "export/bmp.h"
#include "paths/render.h"

namespace {

constexpr const char* kUsage =
    "usage: quorvile-render [--background RRGGBB] [--drawing RRGGBB] PATH FILE";

struct Arguments {
  Colour background = 0;      // black, as the desktop program starts
  Colour drawing = 0xFFFFFF;  // white
  PathId path = 0;
  std::string file;
  bool help = false;
};

// Parses web-order RRGGBB (optionally after '#') into 0x00BBGGRR.
std::optional<Colour> ParseColour(std::string_view text) {
  if (!text.empty() && text[0] == '#') text.remove_prefix(1);
  if (text.size() != 6) return std::nullopt;
  uint32_t rgb = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return std::nullopt;
    rgb = rgb << 4 | static_cast<uint32_t>(digit);
  }
  return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
}

std::optional<PathId> ParsePath(std::string_view text) {
  if (text.size() != 1 || text[0] < '1' || text[0] > '9') return std::nullopt;
  return text[0] - '0';
}

// Fills args from argv; returns the problem as one line, or "" when all is well.
std::string Parse(int argc, char** argv, Arguments& args) {
  std::string positional[2];
  int count = 0;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    // A leading digit makes "-3" a (bad) PATH rather than an option.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-' || (arg[1] >= '0' && arg[1] <= '9')) {
      if (count == 2) return "unexpected argument '" + std::string(arg) + "'";
      positional[count++] = arg;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      args.help = true;
      return "";
    }
    const size_t eq = arg.find('=');
    const std::string_view option = arg.substr(0, eq);
    if (option != "--background" && option != "--drawing") {
      return "unknown option '" + std::string(option) + "'";
    }
    std::string_view value;
    if (eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      return "option '" + std::string(option) + "' needs a colour";
    }
    const std::optional<Colour> colour = ParseColour(value);
    if (!colour) {
      return "bad colour '" + std::string(value) + "' for " + std::string(option) +
             " (expected RRGGBB)";
    }
    (option == "--background" ? args.background : args.drawing) = *colour;
  }
  if (count == 0) return "missing PATH and FILE";
  const std::optional<PathId> path = ParsePath(positional[0]);
  if (!path) return "bad PATH '" + positional[0] + "' (expected 1 to 9)";
  if (count == 1) return "missing FILE";
  if (positional[1].empty()) return "empty FILE name";
  args.path = *path;
  args.file = positional[1];
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  const std::string problem = Parse(argc, argv, args);
  if (args.help) {
    std::printf(
        "%s\n\nWrites the picture of path PATH (1 to 9) to FILE as a 640x480 24-bit BMP.\n"
        "Colours are web-order hex, default background 000000 and drawing FFFFFF.\n",
        kUsage);
    return 0;
  }
  if (!problem.empty()) {
    std::fprintf(stderr, "quorvile-render: %s\n%s\n", problem.c_str(), kUsage);
    return 2;
  }
  const auto picture = std::make_unique<Picture>();
  RenderPath(*picture, args.path, args.background, args.drawing);
  std::string reason;
  if (WritePicture(*picture, args.file, &reason) == 0) {
    std::fprintf(stderr, "quorvile-render: Error writing file! %s: %s\n", args.file.c_str(),
                 reason.c_str());
    return 1;
  }
  return 0;
}
