// FillRect and DrawLine down to the pixel, including clipping and int32 extremes.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "paths/picture.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

// All three colour bytes are equal and non-zero, so the line and rectangle cases can tell painted
// from unpainted but can't show a swapped channel. The byte order has a test of its own at the
// end.
constexpr Colour kWhite = 0xFFFFFF;

// The pixels that differ from black.
Pixels SetPixels(const Picture& picture) {
  // Black pixels are left out, so the callers count on a fresh Picture being all black.
  // std::make_unique value-initialises it, where a plain `new Picture` might leave the bytes
  // unset. Painting with 0 would be invisible to this helper.
  Pixels set;
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      if (PixelAt(picture, x, y) != 0) set.insert({x, y});
    }
  }
  return set;
}

// The name becomes the suffix of the test's name, so it must be unique within the suite and hold
// only letters, digits and underscores. The one expected set serves both directions of the line.
struct LineCase {
  const char* name;
  int32_t x1, y1, x2, y2;
  Pixels expected;
};

class DrawLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(DrawLineTest, SetsExactlyThesePixelsInEitherDirection) {
  const LineCase& c = GetParam();
  // Each direction gets its own picture. Drawn into one, pixels from the forward line would hide
  // any that the backward line misses.
  auto forward = std::make_unique<Picture>();
  DrawLine(*forward, c.x1, c.y1, c.x2, c.y2, kWhite);
  // Comparing whole sets catches a missing pixel and a stray one alike, anywhere in the picture.
  EXPECT_EQ(SetPixels(*forward), c.expected);
  auto backward = std::make_unique<Picture>();
  // The same line with its ends exchanged. Rounding and clipping must not depend on the end it
  // starts from, or a tie such as y = 0.5 would fall on different rows in the two pictures.
  DrawLine(*backward, c.x2, c.y2, c.x1, c.y1, kWhite);
  EXPECT_EQ(SetPixels(*backward), c.expected);
}

// Gives n pixels from (0,0) to (n-1,n-1), so Diagonal(480) ends at (479,479) on the bottom row.
// With n = 0 the set is empty.
Pixels Diagonal(int n) {
  Pixels p;
  for (int i = 0; i < n; ++i) p.insert({i, i});
  return p;
}

// Both ends are inclusive, so Column(639, 0, 479) is the full height of 480 pixels. If from is
// greater than to, the set is empty.
Pixels Column(int x, int from, int to) {
  Pixels p;
  for (int y = from; y <= to; ++y) p.insert({x, y});
  return p;
}

// Takes the row first and then the x range, while the pairs it stores are (x, y). Both ends are
// inclusive: Row(0, 0, 5) is six pixels.
Pixels Row(int y, int from, int to) {
  Pixels p;
  for (int x = from; x <= to; ++x) p.insert({x, y});
  return p;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DrawLineTest,
    testing::Values(
        LineCase{.name = "ShallowTieStepsMinor",
                 .x1 = 0,
                 .y1 = 0,
                 .x2 = 2,
                 .y2 = 1,
                 .expected = {{0, 0}, {1, 1}, {2, 1}}},
        LineCase{.name = "SteepIsYMajor",
                 .x1 = 0,
                 .y1 = 0,
                 .x2 = 1,
                 .y2 = 2,
                 .expected = {{0, 0}, {1, 1}, {1, 2}}},
        LineCase{
            .name = "ExactDiagonal", .x1 = 0, .y1 = 0, .x2 = 3, .y2 = 3, .expected = Diagonal(4)},
        LineCase{.name = "RisingDiagonal",
                 .x1 = 0,
                 .y1 = 3,
                 .x2 = 3,
                 .y2 = 0,
                 .expected = {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
        LineCase{.name = "SinglePoint", .x1 = 5, .y1 = 5, .x2 = 5, .y2 = 5, .expected = {{5, 5}}},
        LineCase{
            .name = "SinglePointOutside", .x1 = -1, .y1 = 5, .x2 = -1, .y2 = 5, .expected = {}},
        LineCase{.name = "ClippedAtRightEdge",
                 .x1 = 630,
                 .y1 = 10,
                 .x2 = 645,
                 .y2 = 13,
                 .expected = {{630, 10},
                              {631, 10},
                              {632, 10},
                              {633, 10},
                              {634, 10},
                              {635, 11},
                              {636, 11},
                              {637, 11},
                              {638, 11},
                              {639, 11}}},
        LineCase{.name = "ClippedAtLeftEdge",
                 .x1 = -3,
                 .y1 = 100,
                 .x2 = 5,
                 .y2 = 102,
                 .expected = {{0, 100}, {1, 100}, {2, 101}, {3, 101}, {4, 102}, {5, 102}}},
        LineCase{.name = "WhollyRight", .x1 = 700, .y1 = 10, .x2 = 650, .y2 = 20, .expected = {}},
        LineCase{.name = "WhollyAbove", .x1 = 10, .y1 = -1, .x2 = 20, .y2 = -50, .expected = {}},
        LineCase{.name = "HorizontalRunCut",
                 .x1 = -5,
                 .y1 = 0,
                 .x2 = 5,
                 .y2 = 0,
                 .expected = Row(0, 0, 5)},
        LineCase{.name = "HorizontalRowOutside",
                 .x1 = 0,
                 .y1 = 480,
                 .x2 = 100,
                 .y2 = 480,
                 .expected = {}},
        LineCase{.name = "VerticalRunCut",
                 .x1 = 639,
                 .y1 = -100,
                 .x2 = 639,
                 .y2 = 1000,
                 .expected = Column(639, 0, 479)},
        LineCase{.name = "VerticalColumnOutside",
                 .x1 = 640,
                 .y1 = 0,
                 .x2 = 640,
                 .y2 = 10,
                 .expected = {}},
        // Clipped on x first, then on y: (0,0) to (479,479).
        LineCase{.name = "Int32Extremes",
                 .x1 = INT32_MIN,
                 .y1 = INT32_MIN,
                 .x2 = INT32_MAX,
                 .y2 = INT32_MAX,
                 .expected = Diagonal(480)},
        LineCase{.name = "Int32Row",
                 .x1 = INT32_MIN,
                 .y1 = 7,
                 .x2 = INT32_MAX,
                 .y2 = 7,
                 .expected = Row(7, 0, 639)},
        LineCase{.name = "Int32Column",
                 .x1 = 3,
                 .y1 = INT32_MAX,
                 .x2 = 3,
                 .y2 = INT32_MIN,
                 .expected = Column(3, 0, 479)}),
    [](const auto& info) { return std::string(info.param.name); });

// Both lines span the whole int32 range in y but only one step in x, so y is the major axis and
// its difference, 4294967295, doesn't fit in 32 bits. A wrapped difference could bring the line
// into view.
TEST(DrawLine, HugeSteepLineMissesThePicture) {
  auto picture = std::make_unique<Picture>();
  // Stays at the two smallest x values, far to the left of column 0, although its y range crosses
  // every row of the picture.
  DrawLine(*picture, INT32_MIN, INT32_MAX, INT32_MIN + 1, INT32_MIN, kWhite);
  // The mirrored case runs the other way in y at the two largest x values, far to the right of
  // column 639. It shares the picture with the first line, so one empty set at the end clears
  // both.
  DrawLine(*picture, INT32_MAX, INT32_MIN, INT32_MAX - 1, INT32_MAX, kWhite);
  EXPECT_TRUE(SetPixels(*picture).empty());
}

// The first four numbers are the arguments of FillRect, the last four the corners expected after
// clipping. The expected corners are written out by hand and not computed, so that the test
// doesn't repeat the arithmetic it checks.
struct RectCase {
  const char* name;
  int32_t x, y, w, h;
  int left, top, right, bottom;  // inclusive; right < left means nothing
};

class FillRectTest : public testing::TestWithParam<RectCase> {};

TEST_P(FillRectTest, FillsTheClippedRectangleOnly) {
  const RectCase& c = GetParam();
  auto picture = std::make_unique<Picture>();
  FillRect(*picture, c.x, c.y, c.w, c.h, kWhite);
  Pixels expected;
  // For the cases that draw nothing, top is 1 and bottom 0, so the loop never runs and the
  // expected set stays empty.
  for (int y = c.top; y <= c.bottom; ++y) {
    for (int x = c.left; x <= c.right; ++x) expected.insert({x, y});
  }
  // As with the lines, a pixel outside the rectangle fails the test just as a hole in it does.
  EXPECT_EQ(SetPixels(*picture), expected);
}

// A rectangle covers x up to but not including x + w, and a negative size extends it the other
// way. With x = 10 and w = -5 it covers 5 to 9, leaving out column 10. Int32Negative has x + w =
// 2147483647 - 2147483648 = -1, so it covers all columns, and y = 3 with h = -1 gives row 2 alone.
// INT32_MIN can't be negated in 32 bits, so code that flips the sign of w first fails there.
// Int32FarAway ends at -1 on both axes, just short of the picture.
INSTANTIATE_TEST_SUITE_P(Rects, FillRectTest,
                         testing::Values(RectCase{.name = "Plain",
                                                  .x = 1,
                                                  .y = 2,
                                                  .w = 3,
                                                  .h = 2,
                                                  .left = 1,
                                                  .top = 2,
                                                  .right = 3,
                                                  .bottom = 3},
                                         RectCase{.name = "NegativeSizesMoveTheCorner",
                                                  .x = 10,
                                                  .y = 10,
                                                  .w = -5,
                                                  .h = -5,
                                                  .left = 5,
                                                  .top = 5,
                                                  .right = 9,
                                                  .bottom = 9},
                                         RectCase{.name = "CutToThePicture",
                                                  .x = 635,
                                                  .y = 475,
                                                  .w = 10,
                                                  .h = 10,
                                                  .left = 635,
                                                  .top = 475,
                                                  .right = 639,
                                                  .bottom = 479},
                                         RectCase{.name = "Empty",
                                                  .x = 5,
                                                  .y = 5,
                                                  .w = 0,
                                                  .h = 5,
                                                  .left = 1,
                                                  .top = 1,
                                                  .right = 0,
                                                  .bottom = 0},
                                         RectCase{.name = "WhollyOutside",
                                                  .x = 640,
                                                  .y = 0,
                                                  .w = 5,
                                                  .h = 5,
                                                  .left = 1,
                                                  .top = 1,
                                                  .right = 0,
                                                  .bottom = 0},
                                         RectCase{.name = "Int32Cover",
                                                  .x = -10,
                                                  .y = -10,
                                                  .w = INT32_MAX,
                                                  .h = INT32_MAX,
                                                  .left = 0,
                                                  .top = 0,
                                                  .right = 639,
                                                  .bottom = 479},
                                         RectCase{.name = "Int32Negative",
                                                  .x = INT32_MAX,
                                                  .y = 3,
                                                  .w = INT32_MIN,
                                                  .h = -1,
                                                  .left = 0,
                                                  .top = 2,
                                                  .right = 639,
                                                  .bottom = 2},
                                         RectCase{.name = "Int32FarAway",
                                                  .x = INT32_MIN,
                                                  .y = INT32_MIN,
                                                  .w = INT32_MAX,
                                                  .h = INT32_MAX,
                                                  .left = 1,
                                                  .top = 1,
                                                  .right = 0,
                                                  .bottom = 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Fixes the layout of a Colour: blue in bits 16 to 23, green in bits 8 to 15, red in the low byte.
// The three bytes differ, so any exchange of channels shows, and 0xAA must appear nowhere.
TEST(FillRect, StoresBlueGreenRedAndIgnoresTheTopByte) {
  auto picture = std::make_unique<Picture>();
  FillRect(*picture, 0, 0, kPictureWidth, kPictureHeight, 0xAA112233);
  // Steps over whole pixels, three bytes each with no padding between rows. The ASSERTs stop at
  // the first wrong byte, where EXPECTs could report a failure for each of the picture's pixels.
  for (size_t i = 0; i < picture->bgr.size(); i += 3) {
    ASSERT_EQ(picture->bgr[i], 0x11);
    ASSERT_EQ(picture->bgr[i + 1], 0x22);
    ASSERT_EQ(picture->bgr[i + 2], 0x33);
  }
  // Reads the last pixel back through PixelAt, which must put the three bytes together in the same
  // order and leave the top byte zero.
  EXPECT_EQ(PixelAt(*picture, 639, 479), 0x112233u);
}

}  // namespace
