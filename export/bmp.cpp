// BMP encoding and writing. Portable: the file itself is replaced through the
// file system layer's safe file replacement.
#include "export/bmp.h"

#include <cstring>

#include "export/file_system.h"

namespace {

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

void EncodeBmpHeader(BmpHeader& out) {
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
}

int WritePicture(const Picture& picture, const std::string& name, std::string* reason) {
  if (name.empty()) {
    if (reason) *reason = "empty file name";
    return 0;
  }
  // Written straight from the picture: no second 900 KiB buffer.
  BmpHeader header;
  EncodeBmpHeader(header);
  const FsBytes parts[] = {{header.data(), header.size()},
                           {picture.bgr.data(), picture.bgr.size()}};
  return FsReplaceFile(name, parts, reason) ? 1 : 0;
}
