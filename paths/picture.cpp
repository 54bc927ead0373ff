// Raster operations on the picture: filled rectangle and clipped Bresenham line.
// Portable. No int32 argument can overflow or reach memory outside the
// picture: rectangles are cut in 64 bits, line clipping is computed in double,
// and the line's int deltas are taken only between end points inside the
// picture, so they stay below 640 in size.
#include "paths/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

std::string RgbHex(Colour c) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  const uint32_t rgb = RgbOfColour(c);
  std::string text(6, '0');
  for (int i = 0; i < 6; ++i) text[i] = kDigits[rgb >> (20 - 4 * i) & 0xF];
  return text;
}

namespace {

struct Bgr {
  uint8_t b, g, r;
};

Bgr Split(Colour c) {
  return {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
}

void Put(uint8_t* p, Bgr c) {
  p[0] = c.b;
  p[1] = c.g;
  p[2] = c.r;
}

void SetPixel(Picture& picture, int x, int y, Bgr c) {
  Put(PictureRow(picture, y) + static_cast<size_t>(x) * 3, c);
}

// Fills columns x0..x1 of row y; the caller has cut both to the picture.
void FillRow(Picture& picture, int x0, int x1, int y, Bgr c) {
  for (int x = x0; x <= x1; ++x) SetPixel(picture, x, y, c);
}

// Truncates toward zero, saturating at the int32 range so the conversion is
// always defined. Clipped coordinates lie between two int32 values, so the
// saturation never changes a real result.
int32_t TruncToInt32(double v) {
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// One clipping pass on the axis a (b is the other axis) against [0, upper].
// Returns false when both end points lie beyond the same bound.
bool ClipAxis(int32_t& a1, int32_t& b1, int32_t& a2, int32_t& b2, int32_t upper) {
  if ((a1 < 0 && a2 < 0) || (a1 > upper && a2 > upper)) return false;
  // The slope comes from the end points as they stand at the start of the
  // pass; it is only needed when an end point moves, and a1 != a2 then.
  const double sa1 = a1, sb1 = b1, sa2 = a2, sb2 = b2;
  auto move = [&](int32_t& a, int32_t& b) {
    const double bound = a < 0 ? 0.0 : upper;
    const double m = (sb2 - sb1) / (sa2 - sa1);
    // Product first, then the sum, truncated toward zero.
    b = TruncToInt32(b + (bound - a) * m);
    a = static_cast<int32_t>(bound);
  };
  if (a1 < 0 || a1 > upper) move(a1, b1);
  if (a2 < 0 || a2 > upper) move(a2, b2);
  return true;
}

}  // namespace

void FillRect(Picture& picture, int32_t x, int32_t y, int32_t w, int32_t h, Colour colour) {
  int64_t left = x, top = y;
  if (w < 0) left += w;
  if (h < 0) top += h;
  const int64_t right = std::min<int64_t>(left + std::llabs(w), kPictureWidth);
  const int64_t bottom = std::min<int64_t>(top + std::llabs(h), kPictureHeight);
  left = std::max<int64_t>(left, 0);
  top = std::max<int64_t>(top, 0);
  if (left >= right || top >= bottom) return;
  // Fill the first row pixel by pixel, then copy it down: a whole-picture
  // clear runs at memory speed.
  FillRow(picture, static_cast<int>(left), static_cast<int>(right - 1), static_cast<int>(top),
          Split(colour));
  const uint8_t* first = PictureRow(picture, static_cast<int>(top)) + left * 3;
  const size_t bytes = static_cast<size_t>(right - left) * 3;
  for (int64_t row = top + 1; row < bottom; ++row) {
    std::memcpy(PictureRow(picture, static_cast<int>(row)) + left * 3, first, bytes);
  }
}

bool ClipLine(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
  constexpr int32_t kMaxX = kPictureWidth - 1, kMaxY = kPictureHeight - 1;
  if (!ClipAxis(x1, y1, x2, y2, kMaxX)) return false;
  if (!ClipAxis(y1, x1, y2, x2, kMaxY)) return false;
  // Clipping leaves both ends inside; this check makes that a guarantee
  // instead of an argument about rounding.
  return std::min(x1, x2) >= 0 && std::max(x1, x2) <= kMaxX && std::min(y1, y2) >= 0 &&
         std::max(y1, y2) <= kMaxY;
}

void DrawLine(Picture& picture, int32_t x1, int32_t y1, int32_t x2, int32_t y2, Colour colour) {
  constexpr int32_t kMaxX = kPictureWidth - 1, kMaxY = kPictureHeight - 1;
  const Bgr c = Split(colour);
  if (y1 == y2) {
    if (y1 < 0 || y1 > kMaxY) return;
    const int32_t from = std::max(std::min(x1, x2), 0), to = std::min(std::max(x1, x2), kMaxX);
    if (from <= to) FillRow(picture, from, to, y1, c);
    return;
  }
  if (x1 == x2) {
    if (x1 < 0 || x1 > kMaxX) return;
    const int32_t from = std::max(std::min(y1, y2), 0), to = std::min(std::max(y1, y2), kMaxY);
    for (int32_t y = from; y <= to; ++y) SetPixel(picture, x1, y, c);
    return;
  }
  const bool inside = std::min(x1, x2) >= 0 && std::max(x1, x2) <= kMaxX && std::min(y1, y2) >= 0 &&
                      std::max(y1, y2) <= kMaxY;
  // Clipping moves nothing when both ends are inside.
  if (!inside && !ClipLine(x1, y1, x2, y2)) return;

  const int dx = x2 - x1, dy = y2 - y1;
  const bool yMajor = std::abs(dy) > std::abs(dx);  // an exact diagonal is x-major
  // Start from the end with the smaller major coordinate, whatever the
  // argument order, so a line and its reverse set the same pixels.
  if ((yMajor ? dy : dx) < 0) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int majorDelta = std::abs(yMajor ? dy : dx), minorDelta = std::abs(yMajor ? dx : dy);
  // Steps through the pixel memory: one pixel right is 3 bytes on, one row
  // down is a row back, since rows are stored bottom-up.
  constexpr ptrdiff_t kRight = 3, kDown = -kPictureStride;
  const ptrdiff_t majorStep = yMajor ? kDown : kRight;
  const ptrdiff_t minorStep = yMajor ? (x2 < x1 ? -kRight : kRight) : (y2 < y1 ? -kDown : kDown);

  uint8_t* p = PictureRow(picture, y1) + static_cast<ptrdiff_t>(x1) * 3;
  Put(p, c);
  int d = 2 * minorDelta - majorDelta;
  for (int i = 0; i < majorDelta; ++i) {
    p += majorStep;
    if (d < 0) {
      d += 2 * minorDelta;
    } else {  // a tie (d == 0) steps the minor coordinate
      p += minorStep;
      d += 2 * (minorDelta - majorDelta);
    }
    Put(p, c);
  }
}

Colour PixelAt(const Picture& picture, int x, int y) {
  const uint8_t* p = PictureRow(picture, y) + static_cast<size_t>(x) * 3;
  return static_cast<Colour>(p[2]) | static_cast<Colour>(p[1]) << 8 |
         static_cast<Colour>(p[0]) << 16;
}
