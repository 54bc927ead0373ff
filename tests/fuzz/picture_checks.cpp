// The fuzzer's oracle for FillRect and DrawLine. Each property is a guarantee
// of the raster rules, not an approximation of them; the reasoning for each
// stands beside it. Every check reads only the pixels an operation may change
// and a ring around them, and puts the background back there, so an
// operation costs what it draws; CheckInputEnd reads everything once per
// input and so catches a write anywhere else.
#include "tests/fuzz/picture_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

namespace {

constexpr int64_t kMaxX = kPictureWidth - 1, kMaxY = kPictureHeight - 1;

// Every input starts on this colour: three different bytes, none 0 or 0xFF,
// so that neither a zeroed nor a saturated byte passes for the background.
constexpr Colour kStartBackground = 0x3C965A;

// How far, along its minor axis, a drawn pixel may lie from the ideal line
// through the end points as given. Bresenham keeps within half a pixel of
// the line between the end points it starts from. Clipping moves an end
// point along the line and truncates the other coordinate: less than one
// pixel off the line per pass, and the second pass moves along a chord whose
// ends are each less than a pixel off. So a pixel lies within 2.5 pixels
// (2.39 at most over two million random lines, clipped ones included); 3
// leaves room for the rounding of the double arithmetic. A pixel beyond the
// band would not pass unseen: CheckInputEnd finds it.
constexpr double kBand = 3;

const Operation* current = nullptr;  // the operation being checked; null at the input's end

void PrintOperation(const Operation& op) {
  std::fprintf(stderr, "  %s(%d, %d, %d, %d, 0x%08x)\n", op.fillRect ? "FillRect" : "DrawLine",
               op.a[0], op.a[1], op.a[2], op.a[3], op.colour);
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "property failed: %s\n", what);
  if (current) {
    PrintOperation(*current);
  } else {
    std::fprintf(stderr, "after the operations of this input:\n");
    const FuzzState& fuzz = Fuzz();
    for (size_t i = 0; i < fuzz.operations; ++i) PrintOperation(fuzz.input[i]);
  }
  std::abort();
}

void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

// The first count pixels of row in colour c, in the picture's byte order.
void MakeRow(uint8_t* row, Colour c, int64_t count) {
  for (int64_t x = 0; x < count; ++x) {
    row[3 * x] = static_cast<uint8_t>(c >> 16);
    row[3 * x + 1] = static_cast<uint8_t>(c >> 8);
    row[3 * x + 2] = static_cast<uint8_t>(c);
  }
}

uint8_t* Row(FuzzState& fuzz, int64_t y) {
  return PictureRow(fuzz.memory->picture, static_cast<int>(y));
}

bool SamePixel(const uint8_t* a, const uint8_t* b) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// Whether the first bytes of each of rows rows, stored one after another
// from first on, equal pattern. Every check of a span reads through here, a
// whole picture once per input: so it is left to the vector unit, without an
// early exit and without the sanitizers' checks, which the callers' bounds
// make needless (they cut every span to the fuzzer's own allocation).
__attribute__((no_sanitize("address", "undefined"))) bool RowsHold(const uint8_t* first,
                                                                   size_t rows, size_t bytes,
                                                                   const uint8_t* pattern) {
  uint8_t difference = 0;
  for (size_t r = 0; r < rows; ++r) {
    const uint8_t* row = first + r * kPictureStride;
    for (size_t i = 0; i < bytes; ++i) difference |= row[i] ^ pattern[i];
  }
  return difference == 0;
}

// Whether columns from..to (inclusive) of row y still hold the background.
bool RowIsBackground(FuzzState& fuzz, int64_t y, int64_t from, int64_t to) {
  return RowsHold(Row(fuzz, y) + 3 * from, 1, static_cast<size_t>(3 * (to - from + 1)),
                  fuzz.backgroundRow.data() + 3 * from);
}

// The guards hold rows of background; a write of any colour shows there.
void CheckGuards(FuzzState& fuzz) {
  constexpr size_t kRows = kGuardBytes / kPictureStride;
  const uint8_t* row = fuzz.backgroundRow.data();
  Check(RowsHold(fuzz.memory->before, kRows, kPictureStride, row) &&
            RowsHold(fuzz.memory->after, kRows, kPictureStride, row),
        "a write outside the picture, into the guard beside it");
}

void FillGuard(uint8_t* guard, const uint8_t* row) {
  for (size_t at = 0; at < kGuardBytes; at += kPictureStride) {
    std::memcpy(guard + at, row, kPictureStride);
  }
}

// Makes colour the background: of the guards now, of the picture when the
// caller has made it so.
void SetBackground(FuzzState& fuzz, Colour colour) {
  fuzz.background = colour & 0xFFFFFF;
  MakeRow(fuzz.backgroundRow.data(), fuzz.background, kPictureWidth);
  FillGuard(fuzz.memory->before, fuzz.backgroundRow.data());
  FillGuard(fuzz.memory->after, fuzz.backgroundRow.data());
}

// Makes colour the background of the whole picture and its guards.
void FillAll(FuzzState& fuzz, Colour colour) {
  SetBackground(fuzz, colour);
  for (int64_t y = 0; y <= kMaxY; ++y) {
    std::memcpy(Row(fuzz, y), fuzz.backgroundRow.data(), kPictureStride);
  }
}

// Calls visit(y, from, to) for each row of what DrawLine(op) may change plus
// a ring of one pixel, cut to the picture, from the top row down. Straight
// runs: their span. Other lines: the band of kBand pixels around the ideal
// line, within the end points' bounding box grown by the one pixel clipping
// may add and one more for the ring.
template <typename Visit>
void ForEachLineRow(const Operation& op, Visit&& visit) {
  const int64_t x1 = op.a[0], y1 = op.a[1], x2 = op.a[2], y2 = op.a[3];
  const int64_t minX = std::min(x1, x2), maxX = std::max(x1, x2);
  const int64_t minY = std::min(y1, y2), maxY = std::max(y1, y2);
  if (y1 == y2 || x1 == x2) {
    const int64_t from = std::max<int64_t>(minX - 1, 0), to = std::min<int64_t>(maxX + 1, kMaxX);
    if (from > to) return;
    for (int64_t y = std::max<int64_t>(minY - 1, 0); y <= std::min<int64_t>(maxY + 1, kMaxY); ++y) {
      visit(y, from, to);
    }
    return;
  }
  // Columns per row along the ideal line; the band is kBand rows tall for a
  // shallow line, kBand columns wide for a steep one. (y - y1) is exact in
  // double, and where the result lands in the picture its error is far below
  // a pixel.
  const double slope = static_cast<double>(x2 - x1) / static_cast<double>(y2 - y1);
  const double half = kBand * std::max(1.0, std::fabs(slope));
  const double left = static_cast<double>(std::max<int64_t>(minX - 2, 0));
  const double right = static_cast<double>(std::min<int64_t>(maxX + 2, kMaxX));
  for (int64_t y = std::max<int64_t>(minY - 2, 0); y <= std::min<int64_t>(maxY + 2, kMaxY); ++y) {
    const double x = static_cast<double>(x1) + static_cast<double>(y - y1) * slope;
    const double from = std::max(x - half, left), to = std::min(x + half, right);
    if (from > to) continue;
    visit(y, static_cast<int64_t>(std::floor(from)), static_cast<int64_t>(std::ceil(to)));
  }
}

std::span<const Pixel> Pixels(const LinePixels& line) {
  return {line.at.data(), line.count};
}

// The first i from at on, below bytes, where row and pattern differ, or bytes
// when they agree to the end; equal stretches pass eight bytes at a time.
// Not memcmp, which libFuzzer would take for a comparison worth learning
// from, and like RowsHold without the sanitizers' checks: ScanLine's spans
// are cut to the picture.
__attribute__((no_sanitize("address", "undefined"))) size_t FirstDifference(const uint8_t* row,
                                                                            const uint8_t* pattern,
                                                                            size_t at,
                                                                            size_t bytes) {
  for (; at + 8 <= bytes; at += 8) {
    uint64_t a, b;
    std::memcpy(&a, row + at, 8);
    std::memcpy(&b, pattern + at, 8);
    if (a != b) break;
  }
  while (at < bytes && row[at] == pattern[at]) ++at;
  return at;
}

// The pixels of the line's rows that differ from the background, top row
// first and left to right; each must hold the drawing colour whole, so no
// byte of a pixel was written alone.
void ScanLine(FuzzState& fuzz, const Operation& op, LinePixels& pixels) {
  pixels.count = 0;
  uint8_t drawn[3];
  MakeRow(drawn, op.colour, 1);
  ForEachLineRow(op, [&](int64_t y, int64_t from, int64_t to) {
    const uint8_t* row = Row(fuzz, y) + 3 * from;
    const uint8_t* background = fuzz.backgroundRow.data() + 3 * from;
    const size_t bytes = static_cast<size_t>(3 * (to - from + 1));
    for (size_t i = FirstDifference(row, background, 0, bytes); i < bytes;) {
      const size_t pixel = i / 3;
      Check(SamePixel(row + 3 * pixel, drawn), "a pixel holds neither colour");
      Check(pixels.count < pixels.at.size(), "a line set more pixels than the picture is wide");
      pixels.at[pixels.count++] = {from + static_cast<int64_t>(pixel), y};
      i = FirstDifference(row, background, 3 * (pixel + 1), bytes);
    }
  });
}

void Restore(FuzzState& fuzz, std::span<const Pixel> pixels) {
  const uint8_t* background = fuzz.backgroundRow.data();
  for (const Pixel& p : pixels) {
    uint8_t* pixel = Row(fuzz, p.y) + 3 * p.x;
    pixel[0] = background[3 * p.x];
    pixel[1] = background[3 * p.x + 1];
    pixel[2] = background[3 * p.x + 2];
  }
}

bool Contains(std::span<const Pixel> pixels, int64_t x, int64_t y) {
  return std::any_of(pixels.begin(), pixels.end(),
                     [&](const Pixel& p) { return p.x == x && p.y == y; });
}

bool Inside(int64_t x, int64_t y) {
  return x >= 0 && x <= kMaxX && y >= 0 && y <= kMaxY;
}

// True when the pixels, taken along one axis, form a Bresenham chain on it:
// one pixel for each value of a contiguous range, the other coordinate moving
// monotonically by at most one per step. Linear in the number of pixels.
bool IsChain(std::span<const Pixel> pixels, bool yMajor) {
  if (pixels.empty()) return true;
  auto major = [&](const Pixel& p) { return yMajor ? p.y : p.x; };
  auto minor = [&](const Pixel& p) { return yMajor ? p.x : p.y; };
  int64_t low = major(pixels[0]), high = low;
  for (const Pixel& p : pixels) {
    low = std::min(low, major(p));
    high = std::max(high, major(p));
  }
  // As many pixels as values in the range, each value taken once.
  if (high - low + 1 != static_cast<int64_t>(pixels.size())) return false;
  constexpr int64_t kNone = -1;  // no coordinate in the picture is negative
  static int64_t minorAt[std::max(kPictureWidth, kPictureHeight)];
  std::fill(minorAt, minorAt + (high - low + 1), kNone);
  for (const Pixel& p : pixels) {
    int64_t& slot = minorAt[major(p) - low];
    if (slot != kNone) return false;
    slot = minor(p);
  }
  int64_t direction = 0;
  for (int64_t i = 1; i <= high - low; ++i) {
    const int64_t step = minorAt[i] - minorAt[i - 1];
    if (step < -1 || step > 1) return false;
    if (step != 0) {
      if (direction != 0 && step != direction) return false;
      direction = step;
    }
  }
  return true;
}

}  // namespace

FuzzState& Fuzz() {
  static FuzzState fuzz;
  if (!fuzz.memory) {
    fuzz.memory = std::make_unique<GuardedPicture>();
    FillAll(fuzz, kStartBackground);
  }
  return fuzz;
}

Colour Visible(Colour colour, Colour background) {
  for (int shift = 0; shift < 24; shift += 8) {
    if (((colour ^ background) >> shift & 0xFF) == 0) colour ^= 0xFFu << shift;
  }
  return colour;
}

void CheckFillRect(FuzzState& fuzz, const Operation& op) {
  current = &op;
  // The rectangle as stated, in 64 bits: a negative size moves the corner.
  int64_t left = op.a[0], top = op.a[1];
  const int64_t w = op.a[2], h = op.a[3];
  if (w < 0) left += w;
  if (h < 0) top += h;
  const int64_t right = std::min<int64_t>(left + (w < 0 ? -w : w), kPictureWidth);
  const int64_t bottom = std::min<int64_t>(top + (h < 0 ? -h : h), kPictureHeight);
  left = std::max<int64_t>(left, 0);
  top = std::max<int64_t>(top, 0);
  CheckGuards(fuzz);
  // An empty rectangle may change nothing; CheckInputEnd sees if it did.
  if (left >= right || top >= bottom) {
    current = nullptr;
    return;
  }

  const int64_t width = right - left;
  MakeRow(fuzz.colourRow.data(), op.colour, width);
  // Rows top..bottom - 1 lie in memory from the bottom one up.
  Check(RowsHold(Row(fuzz, bottom - 1) + 3 * left, static_cast<size_t>(bottom - top),
                 static_cast<size_t>(3 * width), fuzz.colourRow.data()),
        "FillRect left a pixel of its clipped rectangle without the colour");
  // The ring of one pixel around the rectangle, where it lies in the picture.
  const char* outside = "FillRect changed a pixel outside its clipped rectangle";
  const int64_t ringLeft = std::max<int64_t>(left - 1, 0);
  const int64_t ringRight = std::min<int64_t>(right, kMaxX);
  for (const int64_t y : {top - 1, bottom}) {
    if (y >= 0 && y <= kMaxY) Check(RowIsBackground(fuzz, y, ringLeft, ringRight), outside);
  }
  for (const int64_t x : {left - 1, right}) {
    if (x < 0 || x > kMaxX) continue;
    for (int64_t y = top; y < bottom; ++y) {
      Check(SamePixel(Row(fuzz, y) + 3 * x, fuzz.backgroundRow.data() + 3 * x), outside);
    }
  }

  // A rectangle over the whole picture leaves it uniform in the new colour,
  // which becomes the background; anything smaller is painted back.
  if (left == 0 && top == 0 && right == kPictureWidth && bottom == kPictureHeight) {
    SetBackground(fuzz, op.colour);
  } else {
    for (int64_t y = top; y < bottom; ++y) {
      std::memcpy(Row(fuzz, y) + 3 * left, fuzz.backgroundRow.data() + 3 * left, 3 * width);
    }
  }
  current = nullptr;
}

void CheckDrawLine(FuzzState& fuzz, const Operation& op) {
  current = &op;
  CheckGuards(fuzz);
  ScanLine(fuzz, op, fuzz.forward);
  const std::span<const Pixel> pixels = Pixels(fuzz.forward);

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
  } else {
    // Clipping truncates b + (bound - a) * m computed in double, which can
    // land one pixel beyond the end points' range: DrawLine(4, -187, 1, 0)
    // moves the first end to (0, 0). The rounding error stays far below one
    // (the product is at most |b2 - b1| <= 2^32 in size), so one pixel of
    // margin is a guarantee, pass after pass.
    for (const Pixel& p : pixels) {
      Check(p.x >= minX - 1 && p.x <= maxX + 1 && p.y >= minY - 1 && p.y <= maxY + 1,
            "a pixel beyond the end points' bounding box");
    }
    Check(IsChain(pixels, false) || IsChain(pixels, true),
          "the pixels are not one Bresenham chain");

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
  Restore(fuzz, pixels);
  current = nullptr;
}

void CheckReversedLine(FuzzState& fuzz, const Operation& op) {
  current = &op;
  CheckGuards(fuzz);
  ScanLine(fuzz, op, fuzz.reversed);
  // A line and its reverse set the same pixels, clipped or not: a clipping
  // pass gets the same double slope either way and moves each end point on
  // its own, and drawing starts from the end with the smaller major
  // coordinate. Both lists come from the same rows in the same order.
  const std::span<const Pixel> forward = Pixels(fuzz.forward), reversed = Pixels(fuzz.reversed);
  Check(std::equal(forward.begin(), forward.end(), reversed.begin(), reversed.end(),
                   [](const Pixel& a, const Pixel& b) { return a.x == b.x && a.y == b.y; }),
        "DrawLine depends on the order of its end points");
  Restore(fuzz, reversed);
  current = nullptr;
}

void CheckInputEnd(FuzzState& fuzz) {
  current = nullptr;
  CheckGuards(fuzz);
  Check(RowsHold(fuzz.memory->picture.bgr.data(), kPictureHeight, kPictureStride,
                 fuzz.backgroundRow.data()),
        "a pixel changed outside what its operation may change");
  if (fuzz.background != kStartBackground) FillAll(fuzz, kStartBackground);
  fuzz.operations = 0;
}
