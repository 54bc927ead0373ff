// The fuzzer's oracle for FillRect and DrawLine. Each property is a guarantee
// of the raster rules, not an approximation of them; the reasoning for each
// stands beside it.
#include "tests/fuzz/picture_checks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int64_t kMaxX = kPictureWidth - 1, kMaxY = kPictureHeight - 1;

struct Pixel {
  int64_t x, y;
};

const Operation* current = nullptr;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "property failed: %s\n  %s(%d, %d, %d, %d, 0x%08x)\n", what,
               current->fillRect ? "FillRect" : "DrawLine", current->a[0], current->a[1],
               current->a[2], current->a[3], current->colour);
  std::abort();
}

void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

// One row of pixels of colour c, in the picture's byte order.
void MakeRow(uint8_t* row, Colour c) {
  for (int x = 0; x < kPictureWidth; ++x) {
    row[3 * x] = static_cast<uint8_t>(c >> 16);
    row[3 * x + 1] = static_cast<uint8_t>(c >> 8);
    row[3 * x + 2] = static_cast<uint8_t>(c);
  }
}

const uint8_t* Row(const Picture& picture, int64_t y) {
  return PictureRow(picture, static_cast<int>(y));
}

bool SamePixel(const uint8_t* a, const uint8_t* b) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// The pixels that differ from the background; each must have taken the
// drawing colour whole, so no byte of a pixel was written alone.
std::vector<Pixel> ChangedPixels(const Picture& picture, const uint8_t* background,
                                 const uint8_t* drawn) {
  std::vector<Pixel> changed;
  for (int64_t y = 0; y < kPictureHeight; ++y) {
    const uint8_t* row = Row(picture, y);
    if (std::memcmp(row, background, kPictureStride) == 0) continue;
    for (int64_t x = 0; x < kPictureWidth; ++x) {
      if (SamePixel(row + 3 * x, background + 3 * x)) continue;
      Check(SamePixel(row + 3 * x, drawn + 3 * x), "a pixel holds neither colour");
      changed.push_back({x, y});
    }
  }
  return changed;
}

bool Contains(const std::vector<Pixel>& pixels, int64_t x, int64_t y) {
  return std::any_of(pixels.begin(), pixels.end(),
                     [&](const Pixel& p) { return p.x == x && p.y == y; });
}

bool Inside(int64_t x, int64_t y) {
  return x >= 0 && x <= kMaxX && y >= 0 && y <= kMaxY;
}

// True when the pixels, taken along one axis, form a Bresenham chain on it:
// one pixel for each value of a contiguous range, the other coordinate moving
// monotonically by at most one per step.
bool IsChain(std::vector<Pixel> pixels, bool yMajor) {
  auto major = [&](const Pixel& p) { return yMajor ? p.y : p.x; };
  auto minor = [&](const Pixel& p) { return yMajor ? p.x : p.y; };
  std::sort(pixels.begin(), pixels.end(),
            [&](const Pixel& l, const Pixel& r) { return major(l) < major(r); });
  int64_t direction = 0;
  for (size_t i = 1; i < pixels.size(); ++i) {
    if (major(pixels[i]) != major(pixels[i - 1]) + 1) return false;
    const int64_t step = minor(pixels[i]) - minor(pixels[i - 1]);
    if (step < -1 || step > 1) return false;
    if (step != 0) {
      if (direction != 0 && step != direction) return false;
      direction = step;
    }
  }
  return true;
}

}  // namespace

void FillPicture(Picture& picture, Colour colour) {
  uint8_t row[kPictureStride];
  MakeRow(row, colour);
  for (int y = 0; y < kPictureHeight; ++y) {
    std::memcpy(PictureRow(picture, y), row, kPictureStride);
  }
}

void CheckFillRect(const Operation& op, const Picture& after, Colour background) {
  current = &op;
  uint8_t backgroundRow[kPictureStride], drawnRow[kPictureStride], rectRow[kPictureStride];
  MakeRow(backgroundRow, background);
  MakeRow(drawnRow, op.colour);

  // The rectangle as stated, in 64 bits: a negative size moves the corner.
  int64_t left = op.a[0], top = op.a[1];
  const int64_t w = op.a[2], h = op.a[3];
  if (w < 0) left += w;
  if (h < 0) top += h;
  const int64_t right = std::min<int64_t>(left + (w < 0 ? -w : w), kPictureWidth);
  const int64_t bottom = std::min<int64_t>(top + (h < 0 ? -h : h), kPictureHeight);
  left = std::max<int64_t>(left, 0);
  top = std::max<int64_t>(top, 0);

  std::memcpy(rectRow, backgroundRow, kPictureStride);
  if (left < right) std::memcpy(rectRow + 3 * left, drawnRow + 3 * left, 3 * (right - left));
  for (int64_t y = 0; y < kPictureHeight; ++y) {
    const bool inRect = y >= top && y < bottom;
    Check(std::memcmp(Row(after, y), inRect ? rectRow : backgroundRow, kPictureStride) == 0,
          "FillRect changed a pixel outside its clipped rectangle or missed one inside");
  }
}

void CheckDrawLine(const Operation& op, const Picture& after, const Picture& reversed,
                   Colour background) {
  current = &op;
  uint8_t backgroundRow[kPictureStride], drawnRow[kPictureStride];
  MakeRow(backgroundRow, background);
  MakeRow(drawnRow, op.colour);
  const std::vector<Pixel> pixels = ChangedPixels(after, backgroundRow, drawnRow);

  // A line and its reverse set the same pixels, clipped or not: a clipping
  // pass gets the same double slope either way and moves each end point on
  // its own, and drawing starts from the end with the smaller major coordinate.
  Check(after.bgr == reversed.bgr, "DrawLine depends on the order of its end points");

  const int64_t x1 = op.a[0], y1 = op.a[1], x2 = op.a[2], y2 = op.a[3];
  const int64_t minX = std::min(x1, x2), maxX = std::max(x1, x2);
  const int64_t minY = std::min(y1, y2), maxY = std::max(y1, y2);

  if (y1 == y2 || x1 == x2) {
    // Straight runs are exact: the span cut to the picture, nothing else.
    const bool horizontal = y1 == y2;
    const int64_t line = horizontal ? y1 : x1, lineMax = horizontal ? kMaxY : kMaxX;
    const int64_t from = std::max<int64_t>(horizontal ? minX : minY, 0);
    const int64_t to = std::min<int64_t>(horizontal ? maxX : maxY, horizontal ? kMaxX : kMaxY);
    const int64_t count = line < 0 || line > lineMax || from > to ? 0 : to - from + 1;
    Check(static_cast<int64_t>(pixels.size()) == count, "a straight run has the wrong length");
    for (const Pixel& p : pixels) {
      const int64_t along = horizontal ? p.x : p.y, across = horizontal ? p.y : p.x;
      Check(across == line && along >= from && along <= to, "a straight run left its span");
    }
    return;
  }

  // Clipping truncates b + (bound - a) * m computed in double, which can land
  // one pixel beyond the end points' range: DrawLine(4, -187, 1, 0) moves the
  // first end to (0, 0). The rounding error stays far below one (the product
  // is at most |b2 - b1| <= 2^32 in size), so one pixel of margin is a
  // guarantee, pass after pass.
  for (const Pixel& p : pixels) {
    Check(p.x >= minX - 1 && p.x <= maxX + 1 && p.y >= minY - 1 && p.y <= maxY + 1,
          "a pixel beyond the end points' bounding box");
  }
  Check(IsChain(pixels, false) || IsChain(pixels, true), "the pixels are not one Bresenham chain");

  // Clipping never moves an end point that lies inside the picture.
  if (Inside(x1, y1)) Check(Contains(pixels, x1, y1), "an inside end point was not drawn");
  if (Inside(x2, y2)) Check(Contains(pixels, x2, y2), "an inside end point was not drawn");
  if (Inside(x1, y1) && Inside(x2, y2)) {
    const int64_t major = std::max(maxX - minX, maxY - minY);
    Check(static_cast<int64_t>(pixels.size()) == major + 1,
          "an unclipped line does not have |major delta| + 1 pixels");
    for (const Pixel& p : pixels) {
      Check(p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY,
            "an unclipped line left its end points' bounding box");
    }
  }
}
