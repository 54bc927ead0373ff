// The BMP file the program writes, built in memory for the tests to compare
// with: the header, then the picture's bytes as they lie. The program itself
// never makes this copy; it writes the two parts straight to the file.
#pragma once

#include <array>
#include <cstdint>

#include "export/bmp.h"
#include "paths/picture.h"

using BmpFile = std::array<uint8_t, kBmpFileBytes>;

// Fills out with the two headers, then the bottom row first.
void EncodeBmp(const Picture& picture, BmpFile& out);
