// BMP encoding. Portable and pure.
#include "export/bmp.h"

#include <cstring>

namespace {

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

BmpFile EncodeBmp(const Picture& picture, BmpHeader& header) {
  uint8_t* h = header.data();
  std::memset(h, 0, kBmpHeaderBytes);
  // BITMAPFILEHEADER
  h[0] = 'B';
  h[1] = 'M';
  Put32(h + 2, kBmpFileBytes);     // bfSize
  Put32(h + 10, kBmpHeaderBytes);  // bfOffBits
  // BITMAPINFOHEADER; resolution, palette and reserved fields stay 0
  Put32(h + 14, 40);              // biSize
  Put32(h + 18, kPictureWidth);   // biWidth
  Put32(h + 22, kPictureHeight);  // biHeight, positive: rows bottom-up
  Put16(h + 26, 1);               // biPlanes
  Put16(h + 28, 24);              // biBitCount
  Put32(h + 34, kPictureBytes);   // biSizeImage; biCompression 0 = BI_RGB
  return {std::span<const uint8_t>(header), std::span<const uint8_t>(picture.bgr)};
}
