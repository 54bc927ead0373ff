// Choosing the file format. Portable: letters are compared as ASCII, so a
// name gives the same format on every platform.
#include "export/picture_format.h"

namespace {

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char c = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (c != b[i]) return false;
  }
  return true;
}

bool EndsWith(std::string_view file, std::string_view ending) {
  return file.size() >= ending.size() &&
         SameLetters(file.substr(file.size() - ending.size()), ending);
}

}  // namespace

std::optional<PictureFormat> ParseFormat(std::string_view name) {
  if (SameLetters(name, "bmp")) return PictureFormat::kBmp;
  if (SameLetters(name, "png")) return PictureFormat::kPng;
  if (SameLetters(name, "svg")) return PictureFormat::kSvg;
  return std::nullopt;
}

PictureFormat FormatFor(std::string_view file, std::optional<PictureFormat> chosen) {
  if (chosen) return *chosen;
  if (EndsWith(file, ".png")) return PictureFormat::kPng;
  if (EndsWith(file, ".svg")) return PictureFormat::kSvg;
  return PictureFormat::kBmp;
}
