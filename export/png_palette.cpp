// The palette and the 1-bit rows that both PNG codecs write. Portable.
#include "export/png.h"

#include <cstring>

namespace {

Colour ColourAt(const uint8_t* bgr) {
  return static_cast<Colour>(bgr[2]) | static_cast<Colour>(bgr[1]) << 8 |
         static_cast<Colour>(bgr[0]) << 16;
}

bool SamePixel(const uint8_t* a, const uint8_t* b) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

}  // namespace

void IndexPicture(const Picture& picture, PngIndexed& indexed) {
  // Index 0 is the top-left pixel's colour. Runs of eight pixels of it, the
  // most of any picture, are one comparison with a run of eight.
  const uint8_t* first = PictureRow(picture, 0);
  uint8_t eight[24];
  for (int i = 0; i < 8; ++i) std::memcpy(eight + 3 * i, first, 3);
  const uint8_t* second = nullptr;
  uint8_t* out = indexed.bits;
  for (int y = 0; y < kPictureHeight; ++y) {
    const uint8_t* p = PictureRow(picture, y);
    for (int byte = 0; byte < kPngIndexedRowBytes; ++byte, p += 24) {
      if (std::memcmp(p, eight, 24) == 0) {
        *out++ = 0;
        continue;
      }
      uint8_t bits = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const uint8_t* pixel = p + 3 * bit;
        const bool other = !SamePixel(pixel, first);
        if (other && !second) second = pixel;
        if (other && !SamePixel(pixel, second)) {
          indexed.count = 0;
          return;
        }
        bits = static_cast<uint8_t>(bits << 1 | (other ? 1 : 0));
      }
      *out++ = bits;
    }
  }
  indexed.count = second ? 2 : 1;
  indexed.colour[0] = ColourAt(first);
  indexed.colour[1] = second ? ColourAt(second) : 0;
}
