// The palette and the 1-bit rows that both PNG codecs write. Portable.
#include "export/png.h"

namespace {

Colour ColourAt(const uint8_t* bgr) {
  return static_cast<Colour>(bgr[2]) | static_cast<Colour>(bgr[1]) << 8 |
         static_cast<Colour>(bgr[0]) << 16;
}

}  // namespace

PngPalette PaletteOf(const Picture& picture) {
  PngPalette palette;
  for (int y = 0; y < kPictureHeight; ++y) {
    const uint8_t* row = PictureRow(picture, y);
    for (int x = 0; x < kPictureWidth; ++x) {
      const Colour c = ColourAt(row + 3 * x);
      if (palette.count >= 1 && c == palette.colour[0]) continue;
      if (palette.count == 2 && c == palette.colour[1]) continue;
      if (palette.count == 2) return PngPalette{};
      palette.colour[palette.count++] = c;
    }
  }
  return palette;
}

void PackIndexedRow(const Picture& picture, const PngPalette& palette, int y, uint8_t* out) {
  const uint8_t* row = PictureRow(picture, y);
  for (int byte = 0; byte < kPngIndexedRowBytes; ++byte) {
    uint8_t bits = 0;
    for (int bit = 0; bit < 8; ++bit) {
      const Colour c = ColourAt(row + 3 * (byte * 8 + bit));
      bits = static_cast<uint8_t>(bits << 1 | (c == palette.colour[0] ? 0 : 1));
    }
    out[byte] = bits;
  }
}
