/*
 * Joins a freshly encoded header and the picture's pixels by two plain copies.
 */
#include "tests/bmp_file.h"

#include <cstring>

void EncodeBmp(const Picture& picture, BmpFile& out) {
  BmpHeader header;
  EncodeBmpHeader(header);
  std::memcpy(out.data(), header.data(), kBmpHeaderBytes);
  std::memcpy(out.data() + kBmpHeaderBytes, picture.bgr.data(), kPictureBytes);
}
