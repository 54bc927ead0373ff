// The nine point rules, each evaluated exactly as written: float stores where a
// value is held in single precision, double everywhere else, left to right.
// The build must keep -ffp-contract=off: a fused multiply-add moves points.
#include "paths/path_table.h"

#include <cmath>

// Written out rather than left to the rounding mode so the result cannot
// depend on the floating-point environment.
int32_t RoundHalfEven(double v) {
  const double floor = std::floor(v);
  const double fraction = v - floor;  // exact for the magnitudes of a picture
  double r = floor;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0)) r += 1.0;
  return static_cast<int32_t>(r);
}

namespace {

// Drops the fraction, toward zero.
int32_t Trunc(double v) {
  return static_cast<int32_t>(v);
}

// Constants that single precision cannot hold exactly are the float values.
constexpr double k6_333 = 6.333f;
constexpr double k1_05 = 1.05f;
constexpr double k3_05 = 3.05f;
constexpr double k1_4 = 1.4f;

PathPoint Path1(float tf) {
  const double t = tf;
  const float r = ((std::sin(t / 3) * std::sin(t / 2)) * 80) * (std::cos(k6_333 * t) + 3);
  return {RoundHalfEven(r * std::cos(t) + 320), RoundHalfEven(r * std::sin(t) + 240)};
}

PathPoint Path2(float tf) {
  const double t = tf;
  const float r = ((-(std::sin(5 * t) * 0.5)) * (std::cos(4 * t) * 0.5)) * 1000;
  const float a = t + std::sin(r / 100.0);
  return {Trunc(r * std::cos(double{a}) + 320), Trunc(r * std::sin(double{a}) + 240)};
}

PathPoint Path3(float tf) {
  const double t = tf;
  const float r = (std::sin(4.5 * t) + k1_05) * 100;
  const float a = t - std::cos(10 * t) / 10;
  return {RoundHalfEven(r * std::cos(double{a}) + 320),
          RoundHalfEven(r * std::sin(double{a}) + 240)};
}

PathPoint Path4(float tf) {
  const double t = tf;
  return {RoundHalfEven(std::sin(5 * t) * 200 + 320), RoundHalfEven(std::cos(5.5 * t) * 200 + 240)};
}

PathPoint Path5(float tf) {
  const double t = tf;
  return {RoundHalfEven((std::sin(5 * t) * std::cos(6 * t)) * 200 + 320),
          RoundHalfEven((std::cos(5.5 * t) * std::sin(6.5 * t)) * 200 + 240)};
}

// The argument is held in a float before the exponential, the result after it.
float E(double u) {
  const float su = u;
  const float e = std::exp(double{su});
  return e;
}

PathPoint Path6(float tf) {
  const double t = tf;
  const int32_t x0 = RoundHalfEven(E(std::sin(10 * t)) * 230.0 - 30);
  const float v = E(std::cos(9.5 * t)) * 180.0 - 30;
  // The wobble of y is driven by the integer x0, the wobble of x by v.
  const int32_t y = RoundHalfEven(v + std::sin(static_cast<double>(x0) / 20) * 20);
  const int32_t x = RoundHalfEven(std::sin(v / 20.0) * 20 + x0);
  return {x, y};
}

PathPoint Path7(float tf) {
  const double t = tf;
  const float p = std::sin(10 * t) * 230 + 320;
  const float q = std::cos(9.5 * t) * 200 + 240;
  const float a = p / 30.0 + q / 30.0;
  return {RoundHalfEven(p + std::cos(double{a}) * 20), RoundHalfEven(q + std::sin(double{a}) * 20)};
}

PathPoint Path8(float tf) {
  const double t = tf;
  const float p = (std::sin(t) * t) * 2 + 320;
  const float q = (std::cos(t) * t) * 2 + 240;
  const float a = p / 30.0 + q / 30.0;
  const float b = p / 30.0 - q / 30.0;
  return {RoundHalfEven((p + std::cos(double{a}) * 15) + std::cos(double{b}) * 15),
          RoundHalfEven((q + std::sin(double{a}) * 15) + std::sin(double{b}) * 15)};
}

PathPoint Path9(float tf) {
  const double t = tf;
  const float r = (std::sin(k3_05 * t) + k1_4) * 110;
  const float p = std::sin(t) * r + 320;
  const float q = std::cos(t) * r + 240;
  const float a = p / 20.0;
  const float b = q / 20.0;
  // The wobble of y follows p (the horizontal position), that of x follows q.
  return {RoundHalfEven(p + std::cos(double{b}) * 15), RoundHalfEven(q + std::sin(double{a}) * 15)};
}

// Limits are the floats nearest the multiples of pi; steps are float constants.
constexpr double kPi = 3.141592653589793;
constexpr PathDefinition kPathTable[] = {
    {static_cast<float>(12 * kPi), 0.05f, Path1}, {static_cast<float>(2 * kPi), 0.015f, Path2},
    {static_cast<float>(4 * kPi), 0.04f, Path3},  {static_cast<float>(4 * kPi), 0.02f, Path4},
    {static_cast<float>(2 * kPi), 0.02f, Path5},  {static_cast<float>(4 * kPi), 0.004f, Path6},
    {static_cast<float>(4 * kPi), 0.004f, Path7}, {160.0f, 0.06f, Path8},
    {static_cast<float>(40 * kPi), 0.04f, Path9},
};

}  // namespace

bool IsPathId(PathId id) {
  return id >= kFirstPath && id <= kLastPath;
}

std::optional<PathDefinition> FindPath(PathId id) {
  if (!IsPathId(id)) return std::nullopt;
  return kPathTable[id - kFirstPath];
}

PathPoint Point(PathId id, float t) {
  return kPathTable[id - kFirstPath].rule(t);
}
