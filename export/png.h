// PNG encoding of the picture through the platform's own codec, one file per
// platform beside the file system layer:
//   png_libpng.cpp   Linux and other POSIX systems, libpng
//   png_wic.cpp      Windows, the Windows Imaging Component
// A picture of at most two colours becomes an indexed PNG with a two-entry
// palette and 1 bit per pixel, any other an 8-bit RGB PNG. Decoding it gives
// exactly the picture's pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "paths/picture.h"

// The palette of a picture of at most two colours, in the order of their first
// appearance from the top row down, left to right; empty for more colours.
// Shared by both codecs, so that both write the same palette.
struct PngPalette {
  int count = 0;     // 0 (more than two colours), 1 or 2
  Colour colour[2];  // 0x00BBGGRR
};
PngPalette PaletteOf(const Picture& picture);

constexpr int kPngIndexedRowBytes = kPictureWidth / 8;  // 1 bit per pixel

// Row y (from the top) as palette indices at 1 bit per pixel, the leftmost
// pixel in the high bit. The palette must hold every colour of the row.
void PackIndexedRow(const Picture& picture, const PngPalette& palette, int y, uint8_t* out);

// Replaces out with the PNG file of the picture. On failure returns false with
// the codec's explanation in reason (if given).
bool EncodePng(const Picture& picture, std::vector<uint8_t>& out, std::string* reason);
