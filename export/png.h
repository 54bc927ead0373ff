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

// A picture of at most two colours as palette indices: the palette in the
// order of the colours' first appearance from the top row down, left to
// right, and the rows top-down at 1 bit per pixel, the leftmost pixel in the
// high bit. Shared by both codecs, so that both write the same file content.
constexpr int kPngIndexedRowBytes = kPictureWidth / 8;
struct PngIndexed {
  int count = 0;     // colours in the palette: 1 or 2, or 0 for more than two
  Colour colour[2];  // 0x00BBGGRR
  uint8_t bits[kPngIndexedRowBytes * kPictureHeight];
};

// Fills indexed from the picture; a count of 0 leaves its bits undefined.
void IndexPicture(const Picture& picture, PngIndexed& indexed);

// Replaces out with the PNG file of the picture. On failure returns false with
// the codec's explanation in reason (if given).
bool EncodePng(const Picture& picture, std::vector<uint8_t>& out, std::string* reason);
