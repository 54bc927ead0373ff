// The PNG codec: the third seam, beside the window system and the file
// system. This header includes no platform header; each platform provides
// EncodePng in one file of its own:
//   posix/png.cpp   Linux and other POSIX systems, libpng
//   win32/png.cpp   Windows, the Windows Imaging Component
// A picture of at most two colours becomes a PNG of 1 bit per pixel
// (export/png_palette.h): greyscale when its colours are black and white,
// otherwise indexed with a palette of its one or two colours; any other
// picture an 8-bit RGB PNG. Decoding it gives exactly the picture's pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "paths/picture.h"

// Replaces out with the PNG file of the picture. On failure returns false with
// the codec's explanation in reason (if given).
bool EncodePng(const Picture& picture, std::vector<uint8_t>& out, std::string* reason);
