// The file formats the renderer writes, and how one is chosen for a file name.
// Portable.
#pragma once

#include <optional>
#include <string_view>

enum class PictureFormat { kBmp, kPng, kSvg };

// The format named "bmp", "png" or "svg" (any case), or nothing.
std::optional<PictureFormat> ParseFormat(std::string_view name);

// The format to write file in: the chosen one when there is one; otherwise
// ".png" and ".svg" endings (any case) give PNG and SVG, and every other name,
// "-" (the standard output) among them, gives BMP.
PictureFormat FormatFor(std::string_view file, std::optional<PictureFormat> chosen);
