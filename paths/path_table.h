// The catalogue of the nine built-in paths: their parameter ranges and point rules.
// Portable; sin, cos and exp are the core's own (paths/exact_math.h).
#pragma once

// Every picture depends on exact IEEE arithmetic in the point rules: build
// with -ffp-contract=off and without -ffast-math, -Ofast or the like.
#ifdef __FAST_MATH__
#error "quorvile needs exact floating point: remove -ffast-math (or -Ofast) from the flags"
#endif

#include <cstdint>
#include <optional>

// Identifier of a path, 1 to 9.
using PathId = int;

constexpr PathId kFirstPath = 1;
constexpr PathId kLastPath = 9;

struct PathPoint {
  int32_t x, y;  // pixels, x to the right and y downwards from the top-left corner
};

// A point rule's position just before it becomes a pixel.
struct PathPosition {
  double x, y;
};

// How a position becomes a pixel: to the nearest integer with halves to the
// even neighbour (2.5 -> 2, 3.5 -> 4), or by dropping the fraction.
enum class PixelRule { kRoundHalfEven, kTruncate };

using PositionRule = PathPosition (*)(float t);

struct PathDefinition {
  float limit;  // exclusive upper bound of t, compared in single precision
  float step;   // added to t in single precision after every point
  PositionRule position;
  PixelRule pixel;
};

// One coordinate of a position as a pixel coordinate under rule. Written out
// rather than left to the rounding mode, so the result cannot depend on the
// floating-point environment.
int32_t ToPixel(double v, PixelRule rule);

inline PathPoint ToPixel(PathPosition p, PixelRule rule) {
  return {ToPixel(p.x, rule), ToPixel(p.y, rule)};
}

// True for the identifiers 1 to 9.
bool IsPathId(PathId id);

// The definition of path id, or nothing when id is outside 1 to 9.
std::optional<PathDefinition> FindPath(PathId id);

// Applies the point rule of path id (which must be 1 to 9) to t.
PathPoint Point(PathId id, float t);

// The position of path id (which must be 1 to 9) at t, before its pixel rule.
PathPosition Position(PathId id, float t);

// Calls visit(position) for every sample point of the path in drawing order:
// t starts at 0 and grows by repeated single-precision addition of the step
// while it stays below the limit. Returns the value of t that ended the loop.
template <typename Visit>
float ForEachPosition(const PathDefinition& path, Visit&& visit) {
  float t = 0;
  while (t < path.limit) {
    visit(path.position(t));
    // Never k * step: the accumulated float is what places the points.
    t = t + path.step;
  }
  return t;
}

// As ForEachPosition, with each position made a pixel by the path's rule.
template <typename Visit>
float ForEachPoint(const PathDefinition& path, Visit&& visit) {
  return ForEachPosition(path, [&](PathPosition p) { visit(ToPixel(p, path.pixel)); });
}
