// BMP encoding of the picture: an uncompressed 24-bit file of 640x480 pixels,
// rows bottom-up in blue, green, red order. Portable; the file is written
// through the file system layer.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "paths/picture.h"

constexpr int kBmpHeaderBytes = 54;  // 14-byte file header + 40-byte info header
constexpr int kBmpFileBytes = kBmpHeaderBytes + kPictureBytes;  // 921,654

using BmpHeader = std::array<uint8_t, kBmpHeaderBytes>;

// Writes the 14-byte file header and the 40-byte info header. The pixel data
// that follows is the picture's bytes as they lie: its rows are already
// bottom-up in blue, green, red, and 1920-byte rows need no padding.
void EncodeBmpHeader(BmpHeader& out);

// Writes the picture as a BMP file under name, as a plain overwrite would but
// never losing the file of that name (FsReplaceFile). Returns 1 when written,
// 0 when not; an empty name fails without touching the disk. On failure,
// reason (if given) receives the system's explanation.
int WritePicture(const Picture& picture, const std::string& name, std::string* reason = nullptr);
