// BMP encoding and writing. Portable: the file itself is replaced through the
// platform layer's atomic file replacement.
#include "export/bmp.h"

#include <cstring>
#include <memory>

#include "ui/ui.h"

namespace {

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

void EncodeBmp(const Picture& picture, BmpFile& out) {
  uint8_t* h = out.data();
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
  // Rows are 1920 bytes, already a multiple of 4, so no padding. memmove,
  // though the rows never overlap: GCC expands a memcpy of this constant
  // size inline as rep movsq, at a fifth of the library routine's speed on
  // current x86, and leaves memmove to the library.
  uint8_t* row = h + kBmpHeaderBytes;
  for (int y = kPictureHeight - 1; y >= 0; --y, row += kPictureStride) {
    std::memmove(row, &picture.bgr[static_cast<size_t>(y) * kPictureStride], kPictureStride);
  }
}

int WritePicture(const Picture& picture, const std::string& name, std::string* reason) {
  if (name.empty()) {
    if (reason) *reason = "empty file name";
    return 0;
  }
  const auto file = std::make_unique<BmpFile>();
  EncodeBmp(picture, *file);
  return UiReplaceFile(name, file->data(), file->size(), reason) ? 1 : 0;
}
