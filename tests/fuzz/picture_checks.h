// The properties the fuzzer checks after each raster operation, in time
// proportional to what the operation may change: the clipped rectangle, or
// the band a line can fall in, and a ring of one pixel around it. A stray
// write anywhere else is found once per input, when the whole picture and the
// guards around it are compared with the background. Compiled without
// coverage instrumentation: the oracle's loops are not code the fuzzer should
// steer by.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "paths/picture.h"

// One raster operation with its arguments as DrawLine or FillRect take them.
struct Operation {
  bool fillRect;  // false: DrawLine(x1, y1, x2, y2); true: FillRect(x, y, w, h)
  int32_t a[4];
  Colour colour;
};

// The most operations one input holds (scripts/fuzz.sh: -max_len=1344, 21
// bytes each).
constexpr size_t kMaxOperations = 64;

// Two rows of pixels on either side of the picture in memory: a write just
// outside the picture lands in memory the fuzzer owns and shows there.
constexpr size_t kGuardBytes = 2 * kPictureStride;

struct GuardedPicture {
  uint8_t before[kGuardBytes];
  Picture picture;
  uint8_t after[kGuardBytes];
};

struct Pixel {
  int64_t x, y;
};

// The pixels one line set. A line is a chain along one axis, so it sets at
// most one pixel per column or per row: never more than the picture's width.
struct LinePixels {
  std::array<Pixel, kPictureWidth> at;
  size_t count = 0;
};

// The fuzzer's picture and what the checks know of it. Between operations
// every pixel and every guard byte holds the background colour.
struct FuzzState {
  std::unique_ptr<GuardedPicture> memory;
  Colour background;
  std::array<uint8_t, kPictureStride> backgroundRow;  // one row of the background
  std::array<uint8_t, kPictureStride> colourRow;      // FillRect's colour, as far as it reaches
  std::array<Operation, kMaxOperations> input;        // the input's operations so far
  size_t operations = 0;                              // how many of them
  LinePixels forward;                                 // the pixels of the line just drawn
  LinePixels reversed;                                // the same line from its other end
};

// The state with a fresh picture of the start colour, made on first use.
FuzzState& Fuzz();

// The colour with each of its three bytes made to differ from the
// background's, so that every byte an operation writes shows. The top byte,
// which the operations ignore, is kept.
Colour Visible(Colour colour, Colour background);

// Checks a FillRect that ran on the uniform picture, then makes it uniform
// again; aborts with the operation named when a property fails.
void CheckFillRect(FuzzState& fuzz, const Operation& op);

// Checks a DrawLine that ran on the uniform picture and makes it uniform
// again. The caller then draws the line with its end points swapped and
// calls CheckReversedLine.
void CheckDrawLine(FuzzState& fuzz, const Operation& op);
void CheckReversedLine(FuzzState& fuzz, const Operation& op);

// Checks the whole picture and its guards once the input's operations have
// run, and starts the next input from the start colour.
void CheckInputEnd(FuzzState& fuzz);
