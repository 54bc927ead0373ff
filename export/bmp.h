// BMP encoding of the picture: an uncompressed 24-bit file of 640x480 pixels,
// rows bottom-up in blue, green, red order. Portable and pure: the bytes are
// made in memory, and writing them is the caller's.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "paths/picture.h"

constexpr int kBmpHeaderBytes = 54;  // 14-byte file header + 40-byte info header
constexpr int kBmpFileBytes = kBmpHeaderBytes + kPictureBytes;  // 921,654

using BmpHeader = std::array<uint8_t, kBmpHeaderBytes>;

// The runs of bytes that make the BMP file of a picture, in file order.
using BmpFile = std::array<std::span<const uint8_t>, 2>;

// The BMP file of picture: header, filled here with the 14-byte file header
// and the 40-byte info header, then the picture's own bytes as they lie (its
// rows are already bottom-up in blue, green, red, and 1920-byte rows need no
// padding), so that a file is written straight from the picture, with no
// second 900 KiB buffer. Both must outlive the result.
BmpFile EncodeBmp(const Picture& picture, BmpHeader& header);
