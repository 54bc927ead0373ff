// The core's own sin, cos and exp of a double, correctly rounded: each returns
// the double nearest the exact value (a tie cannot occur). The point rules use
// them so that every platform computes the same bits.
// Portable: integer and IEEE double basic operations only (no libm, no x87,
// no long double, no fused multiply-add), so neither compiler, processor nor
// C library can change a result. Needs doubles evaluated in their own format
// (FLT_EVAL_METHOD 0: x86-64, AArch64, WebAssembly) and -ffp-contract=off.
// Limits:
//   ExactSin, ExactCos: every finite x (the argument reduction is exact for
//     all of them); NaN and the infinities give NaN. ExactSin keeps the sign
//     of a zero. Fastest below |x| = 2^10, a little slower up to 2^20, and
//     about a microsecond a call beyond.
//   ExactExp: every x. Above 709.782712893384 the result overflows to +inf;
//     results in the subnormal range are correctly rounded too, and below
//     -745.1332191019411 (half the smallest subnormal) the result is +0.
//     NaN gives NaN, +inf gives +inf, -inf gives +0.
//   No floating-point exception flag and no errno is promised.
// Dependencies: the standard library's <bit>, <atomic> and <cstdint>.
#pragma once

#include <cstdint>

// The sine of x (radians), correctly rounded to nearest.
double ExactSin(double x);

// The cosine of x (radians), correctly rounded to nearest.
double ExactCos(double x);

// e to the power x, correctly rounded to nearest.
double ExactExp(double x);

// How many calls of each function took the accurate path since the program
// started: the fast path's rounding test could not decide, or the argument
// lies outside the fast path's range (|x| >= 2^20 for sin and cos, x outside
// [-707, 708] for exp).
struct ExactMathFallThroughs {
  uint64_t sin, cos, exp;
};

// The counts so far; cheap (three relaxed atomic loads).
ExactMathFallThroughs ExactMathFallThroughCounts();

// The two paths apart, for the tests and benchmarks that check each.
namespace exact_math_detail {

// The fast path's result: (hi + lo) scale, with err scale bounding its
// distance from the exact value; hi is hi + lo rounded to nearest and scale
// a power of two (1 but for exp). valid is false where the fast path does
// not apply.
struct FastResult {
  double hi, lo, err;
  bool valid;
  double scale;
};

// The fast path of each function, before its rounding test.
FastResult FastSin(double x);
FastResult FastCos(double x);
FastResult FastExp(double x);

// The accurate path of each function alone, for every finite x (ExactExp's
// whole finite range); correctly rounded like the functions above.
double AccurateSin(double x);
double AccurateCos(double x);
double AccurateExp(double x);

// One step of the accurate path at `limbs` fraction limbs of 64 bits (3, 6
// or 12), for arguments where the functions above use it (sin and cos:
// 2^-26 <= |x|, finite; exp: 2^-54 <= |x|, -746 < x < 710). False when that
// precision cannot decide the rounding; result is then the nearer guess.
bool AccurateSinAt(double x, int limbs, double& result);
bool AccurateCosAt(double x, int limbs, double& result);
bool AccurateExpAt(double x, int limbs, double& result);

// The 128-bit product of a and b, as the fast path's reduction computes it
// (with the compiler's 128-bit integers where there are any) and as the
// portable fallback of 32-bit halves does.
struct Wide {
  uint64_t hi, lo;
};
Wide MulWide(uint64_t a, uint64_t b);
Wide MulWidePortable(uint64_t a, uint64_t b);

}  // namespace exact_math_detail
