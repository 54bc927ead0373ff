// quorvile-render: writes the picture of one path as a BMP file, exactly as the
// desktop program saves it, for scripts and batch export. Portable.
//
//   quorvile-render [--background RRGGBB] [--drawing RRGGBB] PATH FILE
//   quorvile-render --help | --version
//
// FILE - is the standard output. Exit codes: 0 written, 1 the write failed
// (the picture, or the help or version text), 2 a bad argument.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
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
  Colour background = kStartBackground;  // as the desktop program starts
  Colour drawing = kStartDrawing;
  PathId path = 0;
  std::string file;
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
    if (option != "--background" && option != "--drawing") {
      return "unknown option '" + Shown(option) + "'";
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
  return "";
}

// Writes text to the standard output; false (errno set) when it cannot.
bool PutOut(const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
         std::fflush(stdout) == 0;
}

// Writes the picture as a BMP file to the standard output.
bool WriteToOutput(const Picture& picture, std::string& reason) {
#ifdef SIGPIPE
  // A reader that goes away gives EPIPE, reported, rather than a silent end.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  BmpHeader header;
  EncodeBmpHeader(header);
  errno = 0;
  if (std::fwrite(header.data(), 1, header.size(), stdout) == header.size() &&
      std::fwrite(picture.bgr.data(), 1, picture.bgr.size(), stdout) == picture.bgr.size() &&
      std::fflush(stdout) == 0) {
    return true;
  }
  reason = errno != 0 ? std::strerror(errno) : "short write";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  const std::string problem = Parse(argc, argv, args);
  if (args.help || args.version) {
    const std::string text =
        args.version
            ? std::string("quorvile-render ") + QUORVILE_VERSION + "\n"
            : std::string(kUsage) +
                  "\n       quorvile-render --help | --version\n\n"
                  "Writes the picture of path PATH (1 to 9) to FILE as a 640x480 24-bit BMP;\n"
                  "FILE - is the standard output. Colours are web-order hex, default\n"
                  "background " +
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
  const auto picture = std::make_unique<Picture>();
  RenderPath(*picture, args.path, args.background, args.drawing);
  std::string reason;
  const bool written = args.file == "-" ? WriteToOutput(*picture, reason)
                                        : WritePicture(*picture, args.file, &reason) != 0;
  if (!written) {
    std::fprintf(stderr, "quorvile-render: Error writing file! %s: %s\n", Shown(args.file).c_str(),
                 reason.c_str());
    return 1;
  }
  return 0;
}
