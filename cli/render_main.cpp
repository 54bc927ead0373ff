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
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/render_main.h"
#include "export/bmp.h"
#include "export/picture_format.h"
#include "export/svg.h"
#include "paths/render.h"
#include "platform/file_system.h"
#include "platform/png.h"

namespace {

constexpr const char* kUsage =
    "usage: quorvile-render [--background RRGGBB] [--drawing RRGGBB] [--format bmp|png|svg]\n"
    "                       [--size WxH] PATH FILE";
constexpr int kMostSvgUnits = 1000000;  // the largest --size width or height, as kOptions says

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
  return ColourOfRgb(rgb);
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

// Stores an option's value in args; false when the value is bad.
using OptionParse = bool (*)(std::string_view value, Arguments& args);

bool SetBackground(std::string_view value, Arguments& args) {
  const std::optional<Colour> colour = ParseColour(value);
  if (colour) args.background = *colour;
  return colour.has_value();
}

bool SetDrawing(std::string_view value, Arguments& args) {
  const std::optional<Colour> colour = ParseColour(value);
  if (colour) args.drawing = *colour;
  return colour.has_value();
}

bool SetFormat(std::string_view value, Arguments& args) {
  args.format = ParseFormat(value);
  return args.format.has_value();
}

bool SetSize(std::string_view value, Arguments& args) {
  args.size = ParseSize(value);
  return args.size.has_value();
}

bool SetHelp(std::string_view, Arguments& args) {
  return args.help = true;
}

bool SetVersion(std::string_view, Arguments& args) {
  return args.version = true;
}

struct Option {
  std::string_view name;
  OptionParse parse;
  const char* value = nullptr;     // what the value is ("a colour"); null for an option without one
  const char* bad = nullptr;       // the problem with a bad value, before the value itself
  const char* expected = nullptr;  // and after it
};

// Every option; a help or version option ends the parsing at once.
constexpr Option kOptions[] = {
    {.name = "--background",
     .parse = SetBackground,
     .value = "a colour",
     .bad = "bad colour",
     .expected = " for --background (expected RRGGBB)"},
    {.name = "--drawing",
     .parse = SetDrawing,
     .value = "a colour",
     .bad = "bad colour",
     .expected = " for --drawing (expected RRGGBB)"},
    {.name = "--format",
     .parse = SetFormat,
     .value = "a format",
     .bad = "bad format",
     .expected = " (expected bmp, png or svg)"},
    {.name = "--size",
     .parse = SetSize,
     .value = "a size",
     .bad = "bad size",
     .expected = " (expected WxH, each 1 to 1000000)"},  // kMostSvgUnits
    {.name = "--help", .parse = SetHelp},
    {.name = "-h", .parse = SetHelp},
    {.name = "--version", .parse = SetVersion},
};

const Option* FindOption(std::string_view name) {
  for (const Option& option : kOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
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
    const std::string_view name = arg.substr(0, eq);
    const Option* option = FindOption(name);
    if (!option) return "unknown option '" + Shown(name) + "'";
    if (!option->value) {
      if (eq != std::string_view::npos) return "option '" + Shown(name) + "' takes no value";
      option->parse({}, args);
      return "";
    }
    std::string_view value;
    if (eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      return "option '" + std::string(name) + "' needs " + option->value;
    }
    if (!option->parse(value, args)) {
      return std::string(option->bad) + " '" + Shown(value) + "'" + option->expected;
    }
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
    written = written && std::fwrite(part.data(), 1, part.size(), stdout) == part.size();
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
    const FsBytes parts[] = {FsTextBytes(svg)};
    return WriteTo(args.file, parts, reason);
  }
  const auto picture = std::make_unique<Picture>();
  RenderPath(*picture, args.path, args.background, args.drawing);
  if (format == PictureFormat::kPng) {
    std::vector<uint8_t> png;
    if (!EncodePng(*picture, png, &reason)) return false;
    const FsBytes parts[] = {png};
    return WriteTo(args.file, parts, reason);
  }
  BmpHeader header;
  return WriteTo(args.file, EncodeBmp(*picture, header), reason);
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
                  RgbHex(kStartBackground) + " and drawing " + RgbHex(kStartDrawing) + ".\n";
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
