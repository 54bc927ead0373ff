// The nine point rules, each evaluated exactly as written: float stores where a
// value is held in single precision, double everywhere else, left to right.
// sin, cos and exp are the core's own correctly rounded ones (exact_math.h),
// so every platform computes the same points. The build must keep
// -ffp-contract=off: a fused multiply-add moves points.
#include "paths/path_table.h"

#include <cmath>

#include "paths/exact_math.h"

int32_t ToPixel(double v, PixelRule rule) {
  if (rule == PixelRule::kTruncate) return static_cast<int32_t>(v);  // toward zero
  const double floor = std::floor(v);
  const double fraction = v - floor;  // exact for the magnitudes of a picture
  double r = floor;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0)) r += 1.0;
  return static_cast<int32_t>(r);
}

namespace {

// Path 6 rounds one intermediate to an integer.
int32_t Round(double v) {
  return ToPixel(v, PixelRule::kRoundHalfEven);
}

// Constants that single precision cannot hold exactly are the float values.
constexpr double k6_333 = 6.333f;
constexpr double k1_05 = 1.05f;
constexpr double k3_05 = 3.05f;
constexpr double k1_4 = 1.4f;

PathPosition Path1(float tf) {
  const double t = tf;
  const float r = ((ExactSin(t / 3) * ExactSin(t / 2)) * 80) * (ExactCos(k6_333 * t) + 3);
  return {r * ExactCos(t) + 320, r * ExactSin(t) + 240};
}

PathPosition Path2(float tf) {
  const double t = tf;
  const float r = ((-(ExactSin(5 * t) * 0.5)) * (ExactCos(4 * t) * 0.5)) * 1000;
  const float a = t + ExactSin(r / 100.0);
  return {r * ExactCos(double{a}) + 320, r * ExactSin(double{a}) + 240};
}

PathPosition Path3(float tf) {
  const double t = tf;
  const float r = (ExactSin(4.5 * t) + k1_05) * 100;
  const float a = t - ExactCos(10 * t) / 10;
  return {r * ExactCos(double{a}) + 320, r * ExactSin(double{a}) + 240};
}

PathPosition Path4(float tf) {
  const double t = tf;
  return {ExactSin(5 * t) * 200 + 320, ExactCos(5.5 * t) * 200 + 240};
}

PathPosition Path5(float tf) {
  const double t = tf;
  return {(ExactSin(5 * t) * ExactCos(6 * t)) * 200 + 320,
          (ExactCos(5.5 * t) * ExactSin(6.5 * t)) * 200 + 240};
}

// The argument is held in a float before the exponential, the result after it.
float E(double u) {
  const float su = u;
  const float e = ExactExp(double{su});
  return e;
}

PathPosition Path6(float tf) {
  const double t = tf;
  const int32_t x0 = Round(E(ExactSin(10 * t)) * 230.0 - 30);
  const float v = E(ExactCos(9.5 * t)) * 180.0 - 30;
  // The wobble of y is driven by the integer x0, the wobble of x by v.
  const double y = v + ExactSin(static_cast<double>(x0) / 20) * 20;
  const double x = ExactSin(v / 20.0) * 20 + x0;
  return {x, y};
}

PathPosition Path7(float tf) {
  const double t = tf;
  const float p = ExactSin(10 * t) * 230 + 320;
  const float q = ExactCos(9.5 * t) * 200 + 240;
  const float a = p / 30.0 + q / 30.0;
  return {p + ExactCos(double{a}) * 20, q + ExactSin(double{a}) * 20};
}

PathPosition Path8(float tf) {
  const double t = tf;
  const float p = (ExactSin(t) * t) * 2 + 320;
  const float q = (ExactCos(t) * t) * 2 + 240;
  const float a = p / 30.0 + q / 30.0;
  const float b = p / 30.0 - q / 30.0;
  return {(p + ExactCos(double{a}) * 15) + ExactCos(double{b}) * 15,
          (q + ExactSin(double{a}) * 15) + ExactSin(double{b}) * 15};
}

PathPosition Path9(float tf) {
  const double t = tf;
  const float r = (ExactSin(k3_05 * t) + k1_4) * 110;
  const float p = ExactSin(t) * r + 320;
  const float q = ExactCos(t) * r + 240;
  const float a = p / 20.0;
  const float b = q / 20.0;
  // The wobble of y follows p (the horizontal position), that of x follows q.
  return {p + ExactCos(double{b}) * 15, q + ExactSin(double{a}) * 15};
}

// Limits are the floats nearest the multiples of pi; steps are float constants.
// Path 2 alone truncates.
constexpr double kPi = 3.141592653589793;
constexpr PixelRule kRound = PixelRule::kRoundHalfEven;
constexpr PathDefinition kPathTable[] = {
    {static_cast<float>(12 * kPi), 0.05f, Path1, kRound},
    {static_cast<float>(2 * kPi), 0.015f, Path2, PixelRule::kTruncate},
    {static_cast<float>(4 * kPi), 0.04f, Path3, kRound},
    {static_cast<float>(4 * kPi), 0.02f, Path4, kRound},
    {static_cast<float>(2 * kPi), 0.02f, Path5, kRound},
    {static_cast<float>(4 * kPi), 0.004f, Path6, kRound},
    {static_cast<float>(4 * kPi), 0.004f, Path7, kRound},
    {160.0f, 0.06f, Path8, kRound},
    {static_cast<float>(40 * kPi), 0.04f, Path9, kRound},
};

}  // namespace

bool IsPathId(PathId id) {
  return id >= kFirstPath && id <= kLastPath;
}

std::optional<PathDefinition> FindPath(PathId id) {
  if (!IsPathId(id)) return std::nullopt;
  return kPathTable[id - kFirstPath];
}

PathPosition Position(PathId id, float t) {
  return kPathTable[id - kFirstPath].position(t);
}

PathPoint Point(PathId id, float t) {
  const PathDefinition& path = kPathTable[id - kFirstPath];
  return ToPixel(path.position(t), path.pixel);
}
