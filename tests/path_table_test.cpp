// The path catalogue against the figures that pin its numeric rules down.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "paths/path_table.h"

namespace {

// Collects the walk's points in the order ForEachPoint visits them. The id must be one FindPath
// knows, since its result is dereferenced straight away. When finalT is given, it receives what
// the walk returns: the parameter value at which the loop stopped.
std::vector<PathPoint> Points(PathId id, float* finalT = nullptr) {
  std::vector<PathPoint> points;
  const float t = ForEachPoint(*FindPath(id), [&](PathPoint p) { points.push_back(p); });
  if (finalT) *finalT = t;
  return points;
}

// How many points equal the point before them.
int Repeats(const std::vector<PathPoint>& p) {
  // Each comparison adds 0 or 1, so a run of three equal points counts as two repeats. Starting at
  // 1 keeps p[i - 1] valid and gives 0 for an empty or one-point list.
  int repeats = 0;
  for (size_t i = 1; i < p.size(); ++i) repeats += p[i].x == p[i - 1].x && p[i].y == p[i - 1].y;
  return repeats;
}

// Both ends are inclusive: x = 639 and y = 479 are the last column and row of a 640 by 480
// picture, so x = 640 is already outside.
bool Inside(PathPoint p) {
  return p.x >= 0 && p.x <= 639 && p.y >= 0 && p.y <= 479;
}

// The limit and step are written as the exact double values of the floats in the catalogue, such
// as 0.05000000074505806 for the float nearest 0.05.
struct PathFigures {
  PathId id;
  double limit, step;
  // The count includes the point at t = 0. For path 8, 160 / 0.06 is about 2666.7, so steps 0 to
  // 2666 lie below the limit and make 2667 points.
  size_t points;
  PathPoint first;
};

class PathFiguresTest : public testing::TestWithParam<PathFigures> {};

TEST_P(PathFiguresTest, LimitStepCountAndFirstPoint) {
  const PathFigures& f = GetParam();
  const PathDefinition path = *FindPath(f.id);
  // Widening a float to double loses nothing, so these comparisons need no tolerance. Twelve pi
  // kept in double would be 37.699111843..., and would not equal path 1's 37.69911193847656.
  EXPECT_EQ(static_cast<double>(path.limit), f.limit);
  EXPECT_EQ(static_cast<double>(path.step), f.step);
  const std::vector<PathPoint> points = Points(f.id);
  // This has to be an ASSERT: the lines after it read points[0], which needs a list that is not
  // empty.
  ASSERT_EQ(points.size(), f.points);
  EXPECT_EQ(points[0].x, f.first.x);
  EXPECT_EQ(points[0].y, f.first.y);
  EXPECT_EQ(Point(f.id, 0).x, f.first.x);  // Point and the walk agree
}

INSTANTIATE_TEST_SUITE_P(Catalogue, PathFiguresTest,
                         testing::Values(PathFigures{.id = 1,
                                                     .limit = 37.69911193847656,
                                                     .step = 0.05000000074505806,
                                                     .points = 754,
                                                     .first = {320, 240}},
                                         PathFigures{.id = 2,
                                                     .limit = 6.2831854820251465,
                                                     .step = 0.014999999664723873,
                                                     .points = 419,
                                                     .first = {320, 240}},
                                         PathFigures{.id = 3,
                                                     .limit = 12.566370964050293,
                                                     .step = 0.03999999910593033,
                                                     .points = 315,
                                                     .first = {424, 230}},
                                         PathFigures{.id = 4,
                                                     .limit = 12.566370964050293,
                                                     .step = 0.019999999552965164,
                                                     .points = 629,
                                                     .first = {320, 440}},
                                         PathFigures{.id = 5,
                                                     .limit = 6.2831854820251465,
                                                     .step = 0.019999999552965164,
                                                     .points = 315,
                                                     .first = {320, 240}},
                                         PathFigures{.id = 6,
                                                     .limit = 12.566370964050293,
                                                     .step = 0.004000000189989805,
                                                     .points = 3142,
                                                     .first = {183, 448}},
                                         PathFigures{.id = 7,
                                                     .limit = 12.566370964050293,
                                                     .step = 0.004000000189989805,
                                                     .points = 3142,
                                                     .first = {340, 444}},
                                         PathFigures{.id = 8,
                                                     .limit = 160,
                                                     .step = 0.05999999865889549,
                                                     .points = 2667,
                                                     .first = {321, 244}},
                                         PathFigures{.id = 9,
                                                     .limit = 125.66370391845703,
                                                     .step = 0.03999999910593033,
                                                     .points = 3142,
                                                     .first = {330, 390}}),
                         [](const auto& info) { return "Path" + std::to_string(info.param.id); });

TEST(PathCatalogue, OnlyOneToNineExist) {
  // 0 and 10 are the nearest ids on either side of the valid range, so an off-by-one at either end
  // shows here.
  for (PathId id : {-1, 0, 10, 1000}) EXPECT_FALSE(FindPath(id)) << id;
  // The other tests dereference FindPath's result for these ids without checking it, so they rely
  // on what this loop pins.
  for (PathId id = 1; id <= 9; ++id) EXPECT_TRUE(FindPath(id)) << id;
}

// Together with path 1's first point in the table above, (320, 240), this shows that the second
// sample falls on the same pixel as the first and only the third moves, one column to the right.
TEST(PathCatalogue, PathOneStartsAndEndsAtTheCentre) {
  const std::vector<PathPoint> p = Points(1);
  EXPECT_EQ(p[1].x, 320);
  EXPECT_EQ(p[1].y, 240);
  EXPECT_EQ(p[2].x, 321);
  EXPECT_EQ(p[2].y, 240);
  EXPECT_EQ(p.back().x, 320);
  EXPECT_EQ(p.back().y, 240);
}

// The extremes are inclusive pixel coordinates of the sampled points, not of the lines between
// them. Path 4's figures, 120 to 520 and 40 to 440, describe a square of 400 centred on (320,
// 240).
struct Span {
  PathId id;
  int minX, maxX, minY, maxY;
  int outside;
  int repeats;  // consecutive equal points
};

class PathSpanTest : public testing::TestWithParam<Span> {};

TEST_P(PathSpanTest, SpanPointsOutsideAndRepeats) {
  const Span& s = GetParam();
  const std::vector<PathPoint> p = Points(s.id);
  // Both results are iterators into p, so p must be neither empty nor changed while they are in
  // use. The comparison looks at x alone, so only the x of the points found has a meaning; the
  // pair below does the same for y.
  auto [minX, maxX] =
      std::minmax_element(p.begin(), p.end(), [](auto a, auto b) { return a.x < b.x; });
  auto [minY, maxY] =
      std::minmax_element(p.begin(), p.end(), [](auto a, auto b) { return a.y < b.y; });
  EXPECT_EQ(minX->x, s.minX);
  EXPECT_EQ(maxX->x, s.maxX);
  EXPECT_EQ(minY->y, s.minY);
  EXPECT_EQ(maxY->y, s.maxY);
  // A point beyond two edges at once still counts once, because Inside judges the whole point.
  EXPECT_EQ(std::count_if(p.begin(), p.end(), [](auto q) { return !Inside(q); }), s.outside);
  // Any negative figure skips the check, while 0 would demand that no two neighbouring points are
  // equal.
  if (s.repeats >= 0) {
    EXPECT_EQ(Repeats(p), s.repeats);
  }
}

// -1 where the count of repeats is not a known figure.
INSTANTIATE_TEST_SUITE_P(Catalogue, PathSpanTest,
                         testing::Values(Span{.id = 4,
                                              .minX = 120,
                                              .maxX = 520,
                                              .minY = 40,
                                              .maxY = 440,
                                              .outside = 0,
                                              .repeats = -1},
                                         Span{.id = 8,
                                              .minX = -16,
                                              .maxX = 654,
                                              .minY = -84,
                                              .maxY = 566,
                                              .outside = 235,
                                              .repeats = 61}),
                         [](const auto& info) { return "Path" + std::to_string(info.param.id); });

TEST(PathCatalogue, PathsOneToSevenStayInside) {
  for (PathId id = 1; id <= 7; ++id) {
    const std::vector<PathPoint> p = Points(id);
    EXPECT_TRUE(std::all_of(p.begin(), p.end(), Inside)) << "path " << id;
  }
  // Path 6 reaches 479, the last row that Inside accepts, so a shift of one pixel downwards would
  // take it out of the picture.
  const std::vector<PathPoint> p6 = Points(6);
  EXPECT_EQ(std::max_element(p6.begin(), p6.end(), [](auto a, auto b) { return a.y < b.y; })->y,
            479);
}

// The seven include the pair at the very start, where the second point equals the first.
TEST(PathCatalogue, RepeatedPointsOfPathOne) {
  const std::vector<PathPoint> p = Points(1);
  EXPECT_EQ(Repeats(p), 7);
}

TEST(PathCatalogue, PathEightEndsOutsideAndNineSpillsVertically) {
  const std::vector<PathPoint> p8 = Points(8);
  // The final y of -84 is also path 8's smallest y in the span table, so the walk stops at its
  // topmost row.
  EXPECT_EQ(p8.back().x, 391);
  EXPECT_EQ(p8.back().y, -84);
  const std::vector<PathPoint> p9 = Points(9);
  auto [minY, maxY] =
      std::minmax_element(p9.begin(), p9.end(), [](auto a, auto b) { return a.y < b.y; });
  // The spill is the same at both edges: -37 is 37 rows above row 0, and 516 is 37 rows below row
  // 479.
  EXPECT_EQ(minY->y, -37);
  EXPECT_EQ(maxY->y, 516);
  EXPECT_EQ(std::count_if(p9.begin(), p9.end(), [](auto q) { return !Inside(q); }), 144);
}

// t is a float sum of floats, not k * step: the loop ends on these values.
TEST(PathCatalogue, ParameterAccumulatesInSinglePrecision) {
  // Each final value is the first one past the limit, after as many additions as the path has
  // points. For path 4, 629 steps of 0.02 would give 12.58, but the sum has drifted to about
  // 12.5801; for path 8, 2667 steps of 0.06 would give 160.02, but the sum is about 160.0167.
  // Computing t by multiplication or in double would miss these values.
  float t4 = 0, t8 = 0;
  Points(4, &t4);
  Points(8, &t8);
  EXPECT_EQ(static_cast<double>(t4), 12.580098152160645);
  EXPECT_EQ(static_cast<double>(t8), 160.01673889160156);
}

// The name becomes the end of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
struct PixelCase {
  const char* name;
  double position;
  PixelRule rule;
  int32_t pixel;
};

class ToPixelTest : public testing::TestWithParam<PixelCase> {};

TEST_P(ToPixelTest, GivesThePixel) {
  EXPECT_EQ(ToPixel(GetParam().position, GetParam().rule), GetParam().pixel);
}

// Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Rounding halves away from zero
// would turn 2.5 into 3, and adding a half and taking the floor would do the same.
constexpr PixelRule kRound = PixelRule::kRoundHalfEven;
// Truncation drops the fraction towards zero on both sides: -0.7 gives 0 and -16.2 gives -16,
// where a floor would give -1 and -17.
constexpr PixelRule kTrunc = PixelRule::kTruncate;
// No sample point of the nine paths lies on an exact half, so the pictures
// cannot show the tie rule: the rounding cases pin it.
INSTANTIATE_TEST_SUITE_P(
    Rules, ToPixelTest,
    testing::Values(
        PixelCase{.name = "HalfToEvenBelow", .position = 2.5, .rule = kRound, .pixel = 2},
        PixelCase{.name = "HalfToEvenAbove", .position = 3.5, .rule = kRound, .pixel = 4},
        PixelCase{.name = "HalfOfZero", .position = 0.5, .rule = kRound, .pixel = 0},
        PixelCase{.name = "NegativeHalfToEvenAbove", .position = -2.5, .rule = kRound, .pixel = -2},
        PixelCase{.name = "NegativeHalfToEvenBelow", .position = -3.5, .rule = kRound, .pixel = -4},
        PixelCase{.name = "NegativeHalfOfZero", .position = -0.5, .rule = kRound, .pixel = 0},
        PixelCase{
            .name = "JustBelowAHalf", .position = 2.4999999999999996, .rule = kRound, .pixel = 2},
        PixelCase{
            .name = "JustAboveAHalf", .position = 2.5000000000000004, .rule = kRound, .pixel = 3},
        PixelCase{.name = "NegativeJustBeyondAHalf",
                  .position = -2.5000000000000004,
                  .rule = kRound,
                  .pixel = -3},
        PixelCase{.name = "Whole", .position = -7.0, .rule = kRound, .pixel = -7},
        PixelCase{.name = "FarOutside", .position = 100000.5, .rule = kRound, .pixel = 100000},
        PixelCase{.name = "NegativeHalfToEven", .position = -1.5, .rule = kRound, .pixel = -2},
        PixelCase{.name = "NegativeHalfToZero", .position = -0.5, .rule = kRound, .pixel = 0},
        PixelCase{
            .name = "JustBelowHalf", .position = 332.49999200345462, .rule = kRound, .pixel = 332},
        PixelCase{
            .name = "JustAboveHalf", .position = 332.50000462597353, .rule = kRound, .pixel = 333},
        PixelCase{
            .name = "TruncateDropsNearlyOne", .position = 300.9, .rule = kTrunc, .pixel = 300},
        PixelCase{.name = "TruncateTowardZero", .position = -0.7, .rule = kTrunc, .pixel = 0},
        PixelCase{.name = "TruncateNegative", .position = -16.2, .rule = kTrunc, .pixel = -16}),
    [](const auto& info) { return std::string(info.param.name); });

// Every point is its position under the path's own pixel rule, and the walk
// by positions visits the same points in the same order as the walk by pixels.
TEST(PathCatalogue, PointsArePositionsUnderThePixelRule) {
  for (PathId id = kFirstPath; id <= kLastPath; ++id) {
    const PathDefinition path = *FindPath(id);
    // Path 2 alone truncates, so applying one rule to the whole catalogue would fail here before
    // any point is compared.
    EXPECT_EQ(path.pixel, id == 2 ? kTrunc : kRound) << "path " << id;
    const std::vector<PathPoint> points = Points(id);
    size_t i = 0;
    // Mirrors the walk's own parameter. It must stay a float and start at 0 for each path, or
    // Position would be asked about other values than the walk used.
    float t = 0;
    ForEachPosition(path, [&](PathPosition p) {
      // A failure here returns from the lambda, not from the test, so the walk goes on; each
      // further call stops at this line too and never reads past the end of points.
      ASSERT_LT(i, points.size());
      const PathPoint q = ToPixel(p, path.pixel);
      const PathPosition direct = Position(id, t);
      EXPECT_TRUE(q.x == points[i].x && q.y == points[i].y) << "path " << id << " point " << i;
      // The coordinates are compared for exact equality, which leaves no room for a t that differs
      // from the walk's in its last bits.
      EXPECT_TRUE(direct.x == p.x && direct.y == p.y) << "path " << id << " point " << i;
      ++i;
      // Advances only after Position has used t for this point, and by repeated addition rather
      // than i * step, so that it gathers the same rounding as the walk.
      t = t + path.step;
    });
    // Catches a walk by positions that stops early; one that runs too long is caught by the bound
    // check inside the lambda.
    EXPECT_EQ(i, points.size());
  }
}

}  // namespace
