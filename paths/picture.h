// The off-screen picture and the two raster operations that draw into it.
// Portable; no platform dependencies. Both operations accept any int32
// arguments and never touch memory outside the picture.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// A 24-bit colour packed as 0x00BBGGRR (red in the low byte); the top byte is ignored.
using Colour = uint32_t;

// A colour in web order, 0x00RRGGBB (red in the high byte, as "#RRGGBB" and
// most image formats and toolkits have it), from a Colour and back: the one
// exchange of red and blue.
constexpr uint32_t RgbOfColour(Colour c) {
  return (c >> 16 & 0xFF) | (c & 0xFF00) | (c & 0xFF) << 16;
}
constexpr Colour ColourOfRgb(uint32_t rgb) {
  return RgbOfColour(rgb);
}

// A colour as six upper-case hex digits in web order, "RRGGBB": the form the
// renderer reads and the SVG and the canvas's description print.
std::string RgbHex(Colour c);

constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;
constexpr int kPictureStride = kPictureWidth * 3;  // bytes per row, no padding at this width
constexpr int kPictureBytes = kPictureStride * kPictureHeight;

// 640x480 pixels, each as blue, green, red bytes. The rows are stored bottom
// row first, the order of a BMP file, so that saving writes the pixels as they
// lie and a Windows bitmap takes them in one copy. A new picture is black.
struct Picture {
  std::array<uint8_t, kPictureBytes> bgr{};
};

// The kPictureStride bytes of row y, counted from the top (0) down.
inline uint8_t* PictureRow(Picture& picture, int y) {
  return picture.bgr.data() + static_cast<size_t>(kPictureHeight - 1 - y) * kPictureStride;
}
inline const uint8_t* PictureRow(const Picture& picture, int y) {
  return picture.bgr.data() + static_cast<size_t>(kPictureHeight - 1 - y) * kPictureStride;
}

// Sets every pixel of the w by h rectangle at (x, y), cut to the picture.
// A negative w moves x by w and uses |w|; likewise h.
void FillRect(Picture& picture, int32_t x, int32_t y, int32_t w, int32_t h, Colour colour);

// Draws a one-pixel line with both end points included: straight runs for
// horizontal and vertical lines, otherwise end points clipped (x first, then y,
// truncating) and integer Bresenham from the end with the smaller major coordinate.
void DrawLine(Picture& picture, int32_t x1, int32_t y1, int32_t x2, int32_t y2, Colour colour);

// Moves the end points of a line onto the part of it DrawLine draws: clipped
// to the picture x first, then y, truncating. False when it draws nothing.
// An end point inside the picture never moves.
bool ClipLine(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2);

// The colour of the pixel at (x, y), which must lie inside the picture.
Colour PixelAt(const Picture& picture, int x, int y);
