// The properties the fuzzer checks after each raster operation. Compiled
// without coverage instrumentation: scanning whole pictures is the oracle's
// work, not code whose branches the fuzzer should steer by.
#pragma once

#include <cstdint>

#include "paths/picture.h"

// One raster operation with its arguments as DrawLine or FillRect take them.
struct Operation {
  bool fillRect;  // false: DrawLine(x1, y1, x2, y2); true: FillRect(x, y, w, h)
  int32_t a[4];
  Colour colour;
};

// Fills every pixel with colour, without the code under test.
void FillPicture(Picture& picture, Colour colour);

// Checks a FillRect that ran on a picture of uniform background; aborts with
// the operation named when a property fails.
void CheckFillRect(const Operation& op, const Picture& after, Colour background);

// Checks a DrawLine that ran on a picture of uniform background, and the same
// line drawn with its end points swapped; aborts when a property fails.
void CheckDrawLine(const Operation& op, const Picture& after, const Picture& reversed,
                   Colour background);
