// quorvile-render: writes the picture of one path as a BMP file, exactly as the
// desktop program saves it, or as PNG (the same pixels) or SVG (the same
// geometry, at any size), for scripts and batch export. Portable.
//
//   quorvile-render [--background RRGGBB] [--drawing RRGGBB] [--format bmp|png|svg]
//                   [--size WxH] PATH FILE
//   quorvile-render --help | --version
//
// The format follows FILE's ending (.png, .svg, any case; else BMP) unless
// --format gives it; FILE - is the standard output. Exit codes: 0 written, 1 the write failed
// (the picture, or the help or version text), 2 a bad argument.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/render_main.h"
#include "export/bmp.h"
#include "export/file_system.h"
#include "export/picture_format.h"
#include "export/picture_memory.h"
#include "export/png.h"
#include "export/svg.h"
#include "paths/render.h"

namespace {

constexpr const char* kUsage =
    "usage: quorvile-render [--background RRGGBB] [--drawing RRGGBB] [--format bmp|png|svg]\n"
    "                       [--size WxH] PATH FILE";
constexpr int kMostSvgUnits = 1000000;  // the largest --size width or height

struct Arguments {
  Colour background = kStartBackground;  // as the desktop program starts
  Colour drawing = kStartDrawing;
  PathId path = 0;
  std::string file;
  std::optional<PictureFormat> format;  // as FILE's ending says when not given
  std::optional<SvgSize> size;
  bool help = false;
  bool version = false;
};

// An argument as it may be echoed to a terminal: control characters become
// escapes (\n, \x1b), so that it cannot add lines or move the cursor.
std::string Shown(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      shown += c;
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\r') {
      shown += "\\r";
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      shown += escape;
    }
  }
  return shown;
}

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

// 0x00BBGGRR as web-order RRGGBB, the form ParseColour reads.
std::string WebOrder(Colour colour) {
  char text[7];
  std::snprintf(text, sizeof text, "%02X%02X%02X", static_cast<unsigned>(colour & 0xFF),
                static_cast<unsigned>(colour >> 8 & 0xFF),
                static_cast<unsigned>(colour >> 16 & 0xFF));
  return text;
}

// One dimension of --size: 1 to kMostSvgUnits in decimal digits.
std::optional<int> ParseUnits(std::string_view text) {
  if (text.empty() || text.size() > 7 || text[0] == '0') return std::nullopt;
  int units = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    units = units * 10 + (c - '0');
  }
  if (units > kMostSvgUnits) return std::nullopt;
  return units;
}

// WxH, both 1 to kMostSvgUnits.
std::optional<SvgSize> ParseSize(std::string_view text) {
  const size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const std::optional<int> w = ParseUnits(text.substr(0, x)), h = ParseUnits(text.substr(x + 1));
  if (!w || !h) return std::nullopt;
  return SvgSize{*w, *h};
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
      if (count == 2) return "unexpected argument '" + Shown(arg) + "'";
      positional[count++] = arg;
      continue;
    }
    const size_t eq = arg.find('=');
    const std::string_view option = arg.substr(0, eq);
    if (option == "--help" || option == "-h" || option == "--version") {
      if (eq != std::string_view::npos) return "option '" + Shown(option) + "' takes no value";
      (option == "--version" ? args.version : args.help) = true;
      return "";
    }
    const bool colourOption = option == "--background" || option == "--drawing";
    if (!colourOption && option != "--format" && option != "--size") {
      return "unknown option '" + Shown(option) + "'";
    }
    const char* what = colourOption ? "a colour" : option == "--format" ? "a format" : "a size";
    std::string_view value;
    if (eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      return "option '" + std::string(option) + "' needs " + what;
    }
    if (option == "--format") {
      args.format = ParseFormat(value);
      if (!args.format) return "bad format '" + Shown(value) + "' (expected bmp, png or svg)";
      continue;
    }
    if (option == "--size") {
      args.size = ParseSize(value);
      if (!args.size) {
        return "bad size '" + Shown(value) + "' (expected WxH, each 1 to " +
               std::to_string(kMostSvgUnits) + ")";
      }
      continue;
    }
    const std::optional<Colour> colour = ParseColour(value);
    if (!colour) {
      return "bad colour '" + Shown(value) + "' for " + std::string(option) + " (expected RRGGBB)";
    }
    (option == "--background" ? args.background : args.drawing) = *colour;
  }
  if (count == 0) return "missing PATH and FILE";
  const std::optional<PathId> path = ParsePath(positional[0]);
  if (!path) return "bad PATH '" + Shown(positional[0]) + "' (expected 1 to 9)";
  if (count == 1) return "missing FILE";
  if (positional[1].empty()) return "empty FILE name";
  args.path = *path;
  args.file = positional[1];
  if (args.size && FormatFor(args.file, args.format) != PictureFormat::kSvg) {
    return "--size applies to SVG only";
  }
  return "";
}

// Writes text to the standard output; false (errno set) when it cannot.
bool PutOut(const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
         std::fflush(stdout) == 0;
}

// Writes the parts one after another to the standard output.
bool WriteToOutput(std::span<const FsBytes> parts, std::string& reason) {
#ifdef SIGPIPE
  // A reader that goes away gives EPIPE, reported, rather than a silent end.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  errno = 0;
  bool written = true;
  for (const FsBytes& part : parts) {
    written = written && std::fwrite(part.data, 1, part.size, stdout) == part.size;
  }
  if (written && std::fflush(stdout) == 0) return true;
  reason = errno != 0 ? std::strerror(errno) : "short write";
  return false;
}

// Writes the parts to FILE, or to the standard output for "-".
bool WriteTo(const std::string& file, std::span<const FsBytes> parts, std::string& reason) {
  return file == "-" ? WriteToOutput(parts, reason) : FsReplaceFile(file, parts, &reason);
}

// Writes path args.path to args.file in its format.
bool WriteFile(const Arguments& args, std::string& reason) {
  const PictureFormat format = FormatFor(args.file, args.format);
  if (format == PictureFormat::kSvg) {
    const std::string svg =
        SvgPicture(args.path, args.background, args.drawing, args.size.value_or(SvgSize{}));
    const FsBytes parts[] = {{svg.data(), svg.size()}};
    return WriteTo(args.file, parts, reason);
  }
  Picture& picture = NewProcessPicture();
  RenderPath(picture, args.path, args.background, args.drawing);
  if (format == PictureFormat::kPng) {
    std::vector<uint8_t> png;
    if (!EncodePng(picture, png, &reason)) return false;
    const FsBytes parts[] = {{png.data(), png.size()}};
    return WriteTo(args.file, parts, reason);
  }
  // The BMP is written straight from the picture: no second 900 KiB buffer.
  BmpHeader header;
  EncodeBmpHeader(header);
  const FsBytes parts[] = {{header.data(), header.size()},
                           {picture.bgr.data(), picture.bgr.size()}};
  return WriteTo(args.file, parts, reason);
}

}  // namespace

int RenderMain(int argc, char** argv) {
  Arguments args;
  const std::string problem = Parse(argc, argv, args);
  if (args.help || args.version) {
    const std::string text =
        args.version
            ? std::string("quorvile-render ") + QUORVILE_VERSION + "\n"
            : std::string(kUsage) +
                  "\n       quorvile-render --help | --version\n\n"
                  "Writes the picture of path PATH (1 to 9) to FILE as a 640x480 24-bit BMP,\n"
                  "a PNG of the same pixels, or an SVG of the same curve. The format is\n"
                  "--format's, else FILE's ending (.png, .svg, any case), else BMP; FILE - is\n"
                  "the standard output. --size sets an SVG's width and height (default\n"
                  "640x480). Colours are web-order hex, default background " +
                  WebOrder(kStartBackground) + " and drawing " + WebOrder(kStartDrawing) + ".\n";
    if (!PutOut(text)) {
      std::fprintf(stderr, "quorvile-render: cannot write to the standard output: %s\n",
                   std::strerror(errno));
      return 1;
    }
    return 0;
  }
  if (!problem.empty()) {
    std::fprintf(stderr, "quorvile-render: %s\n%s\n", problem.c_str(), kUsage);
    return 2;
  }
  std::string reason;
  if (!WriteFile(args, reason)) {
    std::fprintf(stderr, "quorvile-render: Error writing file! %s: %s\n", Shown(args.file).c_str(),
                 reason.c_str());
    return 1;
  }
  return 0;
}

#ifndef _WIN32  // Windows: cli/arguments_win32.cpp, from the wide command line
int main(int argc, char** argv) {
  return RenderMain(argc, argv);
}
#endif
