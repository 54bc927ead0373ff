// The palette and 1-bit rows of a picture of at most two colours, which
// both platforms' PNG codecs write, so that both give the same file content.
// Portable.
#pragma once

#include <cstdint>

#include "paths/picture.h"

// A picture of at most two colours as palette indices: the palette in the
// order of the colours' first appearance from the top row down, left to
// right, and the rows top-down at 1 bit per pixel, the leftmost pixel in the
// high bit. Shared by both codecs, so that both write the same file content.
constexpr int kPngIndexedRowBytes = kPictureWidth / 8;
struct PngIndexed {
  int count = 0;     // colours in the palette: 1 or 2, or 0 for more than two
  Colour colour[2];  // 0x00BBGGRR
  int marked = 0;    // bytes of the rows holding a pixel of the second colour
  int repeated = 0;  // of those, the bytes equal to the byte above them
  uint8_t bits[kPngIndexedRowBytes * kPictureHeight];
};

// Fills indexed from the picture; a count of 0 leaves its bits, marked and
// repeated undefined.
void IndexPicture(const Picture& picture, PngIndexed& indexed);
