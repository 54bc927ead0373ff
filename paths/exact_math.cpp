// The core's own correctly rounded sin, cos and exp (paths/exact_math.h).
// Portable C++20: 64-bit integers and IEEE double additions, subtractions
// and multiplications, each rounded to nearest; nothing from libm. Limits and
// special values as the header says. Dependencies: paths/exact_math_tables.h
// (constants written by tools/exact_math_tables.cpp).
//
// Each function works in two steps, after Ziv:
//   fast path      the argument reduced exactly enough, the value evaluated
//                  in double-double (an unevaluated sum hi + lo) together with
//                  a proven bound on its error; if every value within that
//                  bound rounds to the same double, that double is returned;
//   accurate path  otherwise, the same value in fixed point with 192 fraction
//                  bits (3 limbs of 64) and a bound in units of the last bit;
//                  if that does not decide either, 384 and then 768 bits.
//                  The hardest cases published for these functions need
//                  about 120 correct bits to round; the first step decided
//                  every argument the tests tried.
// The tests count how often the fast path falls through (about one call in
// 10^4) and compare both paths with MPFR.
//
// Why exact: the double nearest the exact value is the one result every
// platform can compute alike. Ties cannot occur: sin, cos and exp of a
// nonzero double are transcendental (Lindemann), so they are never a
// midpoint between two doubles, and the Ziv loop ends.
//
// ---- The fast path's error bounds -----------------------------------------
// u = 2^-53, the unit roundoff; every operation below is rounded to nearest,
// so it errs by at most u times its result, and Two-Product (Dekker, with
// Veltkamp's split) and Two-Sum (Knuth) are exact.
//
// sin and cos. The reduction gives x = k pi/512 + r, k an integer and
// |r| <= rho = pi/1024 (1 + 2^-33), as r = rh + rl:
//   2^-9 <= |x| < 2^10, by Cody and Waite: k = round(x 512/pi) in doubles
//     (off by at most 1/2 + 2^-35); pi/512 = c1 + c2 + c3 where c1 and c2
//     have 35 significant bits, so k c1 and k c2 are exact (|k| < 2^18);
//     x - k c1 is exact (both are multiples of ulp(x) >= 2^-61, as k != 0
//     needs |x| > 2^-8.4, and the difference is below 2^-8: under 2^53
//     units); Fast-Two-Sum subtracts k c2 exactly (|k c2| < 2^-29 < |a|
//     whenever |rh| >= 2^-23, the result used); k c3 (under 2^-66) and the
//     last subtraction err by 2^-118 each, c3 itself by |k| 2^-138: rh + rl
//     is within 2^-116 of r. Below |rh| = 2^-23 the integer reduction takes
//     over, so the error is under 2^-92 |r|; and |rl| < 2^-36 |rh|.
//   2^10 <= |x| < 2^20 (and those few), in integers: the 53-bit significand
//     times 512/pi held to 184 fraction bits (192 bits in all; truncation
//     errs by less than 2^-163 in the fraction f = x 512/pi - k), 128 bits
//     of f kept (less than 2^-128). Below |f| = 2^-40 the fast path gives
//     up, so f's leading 106 bits as fh + fl are within 2^-87.9 |f|, and
//     r = f pi/512 by Two-Product with the double-double pi/512 within
//     2^-87.8 |r|.
// With A = sin(k pi/512) and B = cos(k pi/512) from the table (1024
// double-doubles, each within 2^-106 of its value),
//   sin(x) = A cos r + B sin r = A + A (cos r - 1) + B r (sin r / r).
// The terms and their errors:
//   B r       b_h rh by Two-Product, plus b_h rl + b_l rh: the dropped b_l rl,
//             the two roundings and r's own error stay under 2^-87.5 |B r|.
//   rr        rh (rh + 2 rl) for r^2: rl^2 dropped (2^-72 r^2), two
//             roundings: |rr - r^2| <= 3u r^2.
//   cos r - 1 rr (-1/2 + rr (1/24 - rr/720)): the series' next term is under
//             rho^8/8! = 2^-82; the error is led by rr's 3u and two roundings
//             (5u in all) of r^2/2 <= 4.71e-6: 2.62e-21. Times a_h (one more
//             rounding, a_l's product dropped): 3.67e-21 |A|.
//   sin r / r - 1  rr (-1/6 + rr (1/120 - rr/5040)), next term under 2^-84:
//             6u of r^2/6 <= 1.57e-6, 1.05e-21; times p_h, with one rounding
//             and the dropped p_l and cross terms: 1.57e-21 |B r|.
//   sum       a_h + p_h by Fast-Two-Sum, exact as |p_h| < sin(pi/512) <= |a_h|
//             unless a_h = 0; the five small terms are added to its error,
//             each addition erring by u times a partial sum under
//             4.72e-6 |A| + 1.6e-6 |B r|: 2.62e-21 |A| + 0.89e-21 |B r|.
//             A last Fast-Two-Sum is exact.
// So |computed - sin(x)| <= 6.4e-21 (|A| + |B r|) <= 6.4e-21 (|a_h| + |p_h|)
// (1 + 2^-51); the code uses kSinCosError = 2^-66.5 = 8.8e-21 times
// |a_h| + |p_h|, a margin that also covers the rounding of that product.
// Relative to the result this is at most 3 times as much (the worst case:
// k = 1 and r = -rho, where |A| + |B r| = 3 sin(pi/1024) and the result is
// sin(pi/1024)), 2^-65 at worst and about 2^-66.5 mostly; the tests measure
// the error against MPFR and find at most 0.3 of the bound. cos(x) is the
// same evaluation at k + 256. Below |x| = 2^-9 no reduction is needed (k = 0,
// r = x exactly) and the same series give the same bound with A = 0 (sin) or
// A = 1 (cos); below 2^-26, sin(x) rounds to x itself, as |x^3/6| < 2^-54 |x|.
//
// exp. For -707 <= x <= 708, k = round(x 256/ln2) and r = x - k ln2/256 by
// Cody and Waite with ln2/256 = l1 + l2 + l3: l1 and l2 have 34 significant
// bits, so k l1 and k l2 are exact (|k| < 2^18); x - k l1 is exact (both are
// multiples of min(ulp(x), 2^-42) and the difference is below 2^-9 in
// magnitude, at most 2^53 such units); Two-Sum subtracts k l2 exactly; k l3
// and the last subtraction err by 2^-114 each and the three-part constant by
// 2^-115 times |k|: |rh + rl - r| < 2^-112.7, |r| <= ln2/512 = 0.001354.
// Then exp(x) = 2^(k div 256) T e^r with T = 2^((k mod 256)/256) from the
// table, e^r = 1 + r + q, q = r^2/2 + r^3/6 + ... + r^6/720 + (under
// r^7/7! = 2^-79):
//   q         rh^2 (1/2 + rh (1/6 + ...)) + rh rl: the rounding of rh^2, of
//             the constants and of the Horner steps, 5u of q <= 9.2e-7:
//             5.1e-22 of the result, rl^2 and rh^2 rl/2 under 2^-82;
//   T r       t_h rh by Two-Product; t_h (rl + q), t_l rh and t_l added:
//             two roundings of terms under 1.84e-6 T (2e-22 each), four
//             additions of partial sums of that size (4.1e-22).
// So |computed - T e^r| <= 1.3e-21 T e^r; kExpError = 2^-68 = 3.4e-21 of
// the result's leading double, with room to spare. Outside [-707, 708] the
// result may overflow or be subnormal, and the accurate path rounds it.
//
// ---- The rounding test ----------------------------------------------------
// hi = RN(hi + lo) and the exact value lies within err of hi + lo. If
// |lo| + err is below half the gap from hi to its neighbours (a quarter of
// the ulp when hi is a power of two, as the gap below it is half as wide:
// the test takes the narrower side either way), every such value rounds to
// hi. The sum |lo| + err is itself rounded, so it is compared with that half
// gap times 1 - 2^-52.
//
// ---- The accurate path's bounds --------------------------------------------
// Fixed point with n fraction limbs, truncating: every multiplication and
// division errs by less than one unit of the last limb (2^-64n); additions
// are exact. sin and cos: x 2/pi from a window of 2/pi's bits wide enough that
// the window's truncation is below 2^-64(n+1) (fraction to n limbs: 1 unit),
// pi/2 truncated (1 unit), the product (1 unit): theta within 5 units; the
// series' terms each within about 4 units, under 80 terms: 1024 units covers
// all. exp: r = |x| - |k| ln2 with ln2 truncated (|k| <= 1076 units), the
// series' terms within about 3 units each, under 130 terms: 4096 units.
#include "paths/exact_math.h"

#include <atomic>
#include <bit>
#include <cfloat>

#include "paths/exact_math_tables.h"

#ifdef __FAST_MATH__
#error "the core's sin, cos and exp need exact IEEE arithmetic: no -ffast-math"
#endif
// The bounds assume that every double operation is rounded once, to double.
static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must not use a wider format (x87)");

using exact_math_detail::FastResult;
using exact_math_detail::Wide;
using exact_math_tables::DoubleDouble;

namespace {

// ---- Doubles as bits --------------------------------------------------------

uint64_t Bits(double x) {
  return std::bit_cast<uint64_t>(x);
}

double FromBits(uint64_t b) {
  return std::bit_cast<double>(b);
}

// 2^e for a normal power of two, -1022 <= e <= 1023; exact.
double Pow2(int e) {
  return FromBits(static_cast<uint64_t>(e + 1023) << 52);
}

double Abs(double x) {
  return FromBits(Bits(x) & ~(uint64_t{1} << 63));
}

constexpr uint64_t kSignBit = uint64_t{1} << 63;
constexpr uint64_t kExponentMask = uint64_t{0x7FF} << 52;
constexpr uint64_t kSignificandMask = (uint64_t{1} << 52) - 1;

// ---- Exact double-double steps ----------------------------------------------

// a b = p + e exactly (Dekker's product over Veltkamp's split into 26-bit
// halves; needs |a|, |b| < 2^995 so that the split cannot overflow).
inline void TwoProduct(double a, double b, double& p, double& e) {
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  p = a * b;
  const double ca = kSplit * a;
  const double ah = ca - (ca - a);
  const double al = a - ah;
  const double cb = kSplit * b;
  const double bh = cb - (cb - b);
  const double bl = b - bh;
  e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

// a + b = s + e exactly, whatever the magnitudes (Knuth).
void TwoSum(double a, double b, double& s, double& e) {
  s = a + b;
  const double bb = s - a;
  e = (a - (s - bb)) + (b - bb);
}

// a + b = s + e exactly when |a| >= |b| or a is 0 (Dekker).
void FastTwoSum(double a, double b, double& s, double& e) {
  s = a + b;
  e = b - (s - a);
}

// True when every value within err of hi + lo rounds to hi (see the top of
// the file); hi = RN(hi + lo) must be a normal double.
inline bool RoundsToHi(double hi, double lo, double err) {
  const uint64_t b = Bits(hi);
  // Half an ulp of hi, 2^(E - 53) for 2^E <= |hi| < 2^(E+1); half as much
  // for a power of two, where the gap below is half as wide.
  // Both factors are taken times 1 - 2^-52 (exactly), see the top of the file.
  constexpr double kHalfUlp = 0x1p-53 * (1.0 - 0x1p-52);
  constexpr double kQuarterUlp = 0x1p-54 * (1.0 - 0x1p-52);
  const double half =
      FromBits(b & kExponentMask) * ((b & kSignificandMask) ? kHalfUlp : kQuarterUlp);
  return Abs(lo) + err <= half;
}

std::atomic<uint64_t> sinFallThroughs{0};
std::atomic<uint64_t> cosFallThroughs{0};
std::atomic<uint64_t> expFallThroughs{0};

// ---- Fast sin and cos ---------------------------------------------------------

constexpr double kSinCosError = 0x1.6a09e667f3bcdp-67;  // 2^-66.5
constexpr double kExpError = 0x1p-68;

// sin and cos of j pi/512 for any j, from the quarter turn the table holds:
// the second quarter is the first in reverse, and the second half the first
// negated; cos(j pi/512) is sin((j + 256) pi/512). Each is the same real
// number rounded the same way, so these are the very double-doubles a table of
// the whole turn would hold, but for the sign of the zero low part at 3 pi/2,
// which no sum can show (it is added to -1). A quarter keeps the browser
// page's module 12 KiB smaller.
inline void StepsAt(uint32_t j, DoubleDouble& sine, DoubleDouble& cosine) {
  const uint32_t quarter = j >> 8 & 3, k = j & 255;
  const uint32_t i = quarter & 1 ? 256 - k : k;
  const DoubleDouble& s = exact_math_tables::kSinStep[i];
  const DoubleDouble& c = exact_math_tables::kSinStep[256 - i];
  // +1 or -1, so that the products are exact.
  const double sineSign = 1.0 - static_cast<double>(quarter & 2);
  const double cosineSign = 1.0 - static_cast<double>((quarter + 1) & 2);
  sine = {s.hi * sineSign, s.lo * sineSign};
  cosine = {c.hi * cosineSign, c.lo * cosineSign};
}

// sin(j pi/512 + r) for |r| <= pi/1024 (and a hair), r = rh + rl with
// |rl| < 2^-36 |rh|.
inline FastResult SinOfStep(uint32_t j, double rh, double rl) {
  DoubleDouble a, b;  // sin(j pi/512), cos(j pi/512)
  StepsAt(j, a, b);
  double ph, pl;
  TwoProduct(b.hi, rh, ph, pl);  // the leading part of cos(j pi/512) r
  const double cross = b.hi * rl + b.lo * rh;
  const double rr = rh * (rh + 2 * rl);  // r^2 but for rl^2
  const double cosMinusOne = rr * (-0.5 + rr * (1.0 / 24 - rr * (1.0 / 720)));
  const double sincMinusOne = rr * (-1.0 / 6 + rr * (1.0 / 120 - rr * (1.0 / 5040)));
  // |ph| <= sin(pi/1024) < sin(pi/512): a.hi is 0 or the larger one.
  double s, e;
  FastTwoSum(a.hi, ph, s, e);
  const double tail = e + (a.lo + (pl + (cross + (a.hi * cosMinusOne + ph * sincMinusOne))));
  FastResult result;
  FastTwoSum(s, tail, result.hi, result.lo);
  result.err = kSinCosError * (Abs(a.hi) + Abs(ph));
  result.valid = true;
  result.scale = 1;
  return result;
}

// The reduction of 2^-9 <= |x| < 2^10 by Cody and Waite (see the top of the
// file): x = k pi/512 + rh + rl. False when |rh| < 2^-23, where the
// reduction's absolute error would be too large a part of r.
inline bool ReduceNear(double x, uint32_t& k, double& rh, double& rl) {
  using namespace exact_math_tables;
  // Adding and subtracting 1.5 2^52 rounds to an integer (|x 512/pi| < 2^51).
  constexpr double kRound = 0x1.8p52;
  const double kd = (x * k512OverPi + kRound) - kRound;
  const double a = x - kd * kPiOver512[0];  // exact
  // Fast-Two-Sum is exact when |a| >= |k c2| (under 2^-29), and whenever
  // |rh| >= 2^-23 it was; below that the result is not used.
  FastTwoSum(a, -(kd * kPiOver512[1]), rh, rl);
  rl = rl - kd * kPiOver512[2];
  k = static_cast<uint32_t>(static_cast<int32_t>(kd));
  return Abs(rh) >= 0x1p-23;
}

// The reduction of 2^-9 <= |x| < 2^20 in integers (see the top of the file):
// x = (k + f) pi/512, returned as k and r = f pi/512 = rh + rl. False when
// |f| < 2^-40, where f's 128 bits would not carry enough significant ones.
bool ReduceFar(double x, uint32_t& k, double& rh, double& rl) {
  using exact_math_detail::MulWide;
  const uint64_t b = Bits(x);
  const int e = static_cast<int>((b & kExponentMask) >> 52) - 1075;  // |x| = m 2^e, -61 <= e <= -33
  const uint64_t m = (b & kSignificandMask) | (uint64_t{1} << 52);
  // 512/pi 2^184 = 2/pi 2^192: the first three words of 2/pi's bits.
  const uint64_t* K = exact_math_tables::kTwoOverPi;
  const Wide p0 = MulWide(m, K[2]);
  const Wide p1 = MulWide(m, K[1]);
  const Wide p2 = MulWide(m, K[0]);
  // m K = w3 w2 w1 (w0 = p0.lo is below every bit used).
  const uint64_t w1 = p0.hi + p1.lo;
  uint64_t carry = w1 < p1.lo;
  uint64_t w2 = p1.hi + carry;
  carry = w2 < carry;
  w2 += p2.lo;
  carry += w2 < p2.lo;
  const uint64_t w3 = p2.hi + carry;
  // The binary point of x 512/pi lies 184 - e bits up: s = 184 - e - 192 bits into w3.
  const int s = -8 - e;  // 25 to 53
  uint64_t steps = w3 >> s;
  uint64_t fHi = (w3 << (64 - s)) | (w2 >> s);
  uint64_t fLo = (w2 << (64 - s)) | (w1 >> s);
  // To the nearest k: a fraction of 1/2 or more is f - 1, the same bits read
  // as a signed 128-bit number, whose magnitude 1 - f is the two's
  // complement. Then sin(-x) = -sin(x): -k and -f.
  const uint64_t up = fHi >> 63;
  const uint64_t flip = 0 - up;  // all ones when up
  steps += up;
  fLo = (fLo ^ flip) + up;
  fHi = (fHi ^ flip) + (up & (fLo == 0));
  const uint64_t minus = b >> 63;
  steps = (steps ^ (0 - minus)) + minus;
  const uint64_t negative = up ^ minus;
  k = static_cast<uint32_t>(steps);
  if (fHi < (uint64_t{1} << 24)) return false;  // |f| < 2^-40
  // |f| 2^128 = fHi fLo, at most 2^127; its leading 106 bits as fh + fl.
  const int lz = std::countl_zero(fHi);  // 0 (only for f = -1/2 exactly) to 39
  const uint64_t u1 = lz == 0 ? fHi : (fHi << lz) | (fLo >> (64 - lz));
  const uint64_t u0 = fLo << lz;
  const double hi53 = static_cast<double>(static_cast<int64_t>(u1 >> 11));
  const double lo53 = static_cast<double>(static_cast<int64_t>(((u1 & 0x7FF) << 42) | (u0 >> 22)));
  const double sign = FromBits(Bits(1.0) | negative << 63);
  const double fh = sign * (hi53 * Pow2(-53 - lz));
  const double fl = sign * (lo53 * Pow2(-106 - lz));
  // r = f pi/512, to 2^-104 of itself.
  double ph, pl;
  TwoProduct(fh, exact_math_tables::kStep.hi, ph, pl);
  pl = pl + (fh * exact_math_tables::kStep.lo + fl * exact_math_tables::kStep.hi);
  FastTwoSum(ph, pl, rh, rl);
  return true;
}

// The fast sin (cosine false) or cos of x outside [2^-9, 2^10): below, where
// no reduction is needed, and above, where it is done in integers.
FastResult FastSinCosElsewhere(double x, bool cosine) {
  const double ax = Abs(x);
  if (ax < 0x1p-9) {
    // r = x exactly, and the series of the top of the file directly.
    const double z = x * x;
    FastResult result;
    if (cosine) {
      const double cosMinusOne = z * (-0.5 + z * (1.0 / 24 - z * (1.0 / 720)));
      FastTwoSum(1.0, cosMinusOne, result.hi, result.lo);
      result.err = kSinCosError;
    } else {
      const double sincMinusOne = z * (-1.0 / 6 + z * (1.0 / 120 - z * (1.0 / 5040)));
      FastTwoSum(x, x * sincMinusOne, result.hi, result.lo);
      result.err = kSinCosError * ax;
    }
    result.valid = true;
    result.scale = 1;
    return result;
  }
  uint32_t k;
  double rh, rl;
  if (!(ax < 0x1p20 && ReduceFar(x, k, rh, rl))) return {0, 0, 0, false, 1};  // also NaN
  return SinOfStep(cosine ? k + 256 : k, rh, rl);
}

// The fast sin (cosine false) or cos of x; the common case inline.
inline FastResult FastSinCos(double x, bool cosine) {
  const double ax = Abs(x);
  uint32_t k;
  double rh, rl;
  if (ax >= 0x1p-9 && ax < 0x1p10 && ReduceNear(x, k, rh, rl))
    return SinOfStep(cosine ? k + 256 : k, rh, rl);
  return FastSinCosElsewhere(x, cosine);
}

// ---- Fast exp -----------------------------------------------------------------

// exp(x) for -707 <= x <= 708, before the scaling by 2^(k div 256), which is
// exact there; scale gets 2^(k div 256).
FastResult FastExpUnscaled(double x, double& scale) {
  using namespace exact_math_tables;
  // k = round(x 256/ln2): adding and subtracting 1.5 2^52 rounds to an integer
  // (|x 256/ln2| < 2^51, rounding to nearest).
  constexpr double kRound = 0x1.8p52;
  const double kd = (x * k256OverLn2 + kRound) - kRound;
  const int k = static_cast<int>(kd);
  const double a = x - kd * kLn2Over256[0];  // exact, see the top of the file
  double rh, rl;
  TwoSum(a, -(kd * kLn2Over256[1]), rh, rl);
  rl = rl - kd * kLn2Over256[2];
  const DoubleDouble& t = kExp2Step[k & 255];
  scale = Pow2(k >> 8);  // an arithmetic shift: k div 256 rounded down
  const double q =
      rh * rh * (0.5 + rh * (1.0 / 6 + rh * (1.0 / 24 + rh * (1.0 / 120 + rh * (1.0 / 720))))) +
      rh * rl;
  double ph, pl;
  TwoProduct(t.hi, rh, ph, pl);
  double s, e;
  FastTwoSum(t.hi, ph, s, e);
  const double tail = e + (pl + (t.lo + (t.lo * rh + t.hi * (rl + q))));
  FastResult result;
  FastTwoSum(s, tail, result.hi, result.lo);
  result.err = kExpError * result.hi;
  result.valid = true;
  result.scale = 1;
  return result;
}

// ---- The accurate path: fixed point ---------------------------------------------

constexpr int kMaxLimbs = 12;  // fraction limbs at the highest precision

// A non-negative number in fixed point with n fraction limbs of 64 bits:
// w[0] is the least significant, w[n] the integer part.
struct Fixed {
  uint64_t w[kMaxLimbs + 1];
};

Fixed Zero() {
  return Fixed{};
}

Fixed One(int n) {
  Fixed f{};
  f.w[n] = 1;
  return f;
}

// a + b, exactly (the integer part must not overflow).
Fixed Add(const Fixed& a, const Fixed& b, int n) {
  Fixed r{};
  uint64_t carry = 0;
  for (int i = 0; i <= n; ++i) {
    const uint64_t t = a.w[i] + carry;
    carry = t < carry;
    r.w[i] = t + b.w[i];
    carry += r.w[i] < t;
  }
  return r;
}

// a - b for a >= b, exactly.
Fixed Sub(const Fixed& a, const Fixed& b, int n) {
  Fixed r{};
  uint64_t borrow = 0;
  for (int i = 0; i <= n; ++i) {
    const uint64_t t = a.w[i] - borrow;
    borrow = a.w[i] < borrow;
    r.w[i] = t - b.w[i];
    borrow += t < b.w[i];
  }
  return r;
}

bool Less(const Fixed& a, const Fixed& b, int n) {
  for (int i = n; i >= 0; --i)
    if (a.w[i] != b.w[i]) return a.w[i] < b.w[i];
  return false;
}

bool IsZero(const Fixed& a, int n) {
  for (int i = 0; i <= n; ++i)
    if (a.w[i] != 0) return false;
  return true;
}

// a b truncated to n fraction limbs (an error below one unit); the product
// must be below 2^64.
Fixed Mul(const Fixed& a, const Fixed& b, int n) {
  using exact_math_detail::MulWide;
  uint64_t product[2 * kMaxLimbs + 2] = {};
  for (int i = 0; i <= n; ++i) {
    uint64_t carry = 0;
    for (int j = 0; j <= n; ++j) {
      Wide t = MulWide(a.w[i], b.w[j]);
      t.lo += product[i + j];
      t.hi += t.lo < product[i + j];
      t.lo += carry;
      t.hi += t.lo < carry;
      product[i + j] = t.lo;
      carry = t.hi;
    }
    product[i + n + 1] = carry;
  }
  Fixed r{};
  for (int i = 0; i <= n; ++i) r.w[i] = product[i + n];
  return r;
}

// a m, exactly (the product must be below 2^64).
Fixed MulSmall(const Fixed& a, uint64_t m, int n) {
  using exact_math_detail::MulWide;
  Fixed r{};
  uint64_t carry = 0;
  for (int i = 0; i <= n; ++i) {
    Wide t = MulWide(a.w[i], m);
    t.lo += carry;
    t.hi += t.lo < carry;
    r.w[i] = t.lo;
    carry = t.hi;
  }
  return r;
}

// a / d truncated (an error below one unit), 0 < d < 2^32: 32 bits at a time,
// so that every step is a 64-bit division.
Fixed DivSmall(const Fixed& a, uint64_t d, int n) {
  Fixed r{};
  uint64_t rest = 0;
  for (int i = n; i >= 0; --i) {
    const uint64_t high = (rest << 32) | (a.w[i] >> 32);
    rest = high % d;
    const uint64_t low = (rest << 32) | (a.w[i] & 0xFFFFFFFF);
    rest = low % d;
    r.w[i] = (high / d) << 32 | (low / d);
  }
  return r;
}

// The 64 bits from bit pos up of the little-endian integer words[0..count),
// zero beyond either end.
uint64_t BitsAt(const uint64_t* words, int count, int pos) {
  const int word = pos >= 0 ? pos / 64 : -((63 - pos) / 64);
  const int offset = pos - 64 * word;
  auto at = [&](int i) { return i >= 0 && i < count ? words[i] : uint64_t{0}; };
  const uint64_t low = at(word) >> offset;
  return offset == 0 ? low : low | at(word + 1) << (64 - offset);
}

// v 2^scale rounded to the nearest double, ties to even; overflow gives +inf,
// and subnormals are rounded at their own last bit.
double RoundFixed(const Fixed& v, int n, int scale) {
  int top = -1;  // the index of v's highest set bit, counting from w[0]'s lowest
  for (int i = n; i >= 0 && top < 0; --i)
    if (v.w[i] != 0) top = 64 * i + 63 - std::countl_zero(v.w[i]);
  if (top < 0) return 0.0;
  const int unit = scale - 64 * n;  // the weight of bit 0 is 2^unit
  const int topExponent = top + unit;
  if (topExponent > 1023) return FromBits(kExponentMask);  // +inf
  const int lastExponent = topExponent - 52 > -1074 ? topExponent - 52 : -1074;
  const int last = lastExponent - unit;  // the result's last bit in v
  uint64_t significand = BitsAt(v.w, n + 1, last);
  if (last >= 1 && last - 1 <= top) {
    const bool half = (BitsAt(v.w, n + 1, last - 1) & 1) != 0;
    bool sticky = false;
    for (int i = 0; i <= n && !sticky; ++i) {
      const int below = last - 1 - 64 * i;  // bits of w[i] under the half bit
      if (below <= 0) break;
      const uint64_t mask = below >= 64 ? ~uint64_t{0} : (uint64_t{1} << below) - 1;
      sticky = (v.w[i] & mask) != 0;
    }
    if (half && (sticky || (significand & 1))) ++significand;
  }
  // The significand may have grown to 2^53: the sum carries into the exponent.
  const uint64_t bits = (static_cast<uint64_t>(lastExponent + 1074) << 52) + significand;
  return FromBits(bits >= kExponentMask ? kExponentMask : bits);
}

// Rounds v 2^scale, known within err units; false when the ends of that
// interval round apart.
bool RoundDecided(const Fixed& v, uint64_t err, int n, int scale, double& result) {
  Fixed e{};
  e.w[0] = err;
  const double low = RoundFixed(Sub(v, e, n), n, scale);
  const double high = RoundFixed(Add(v, e, n), n, scale);
  result = low;
  return low == high;
}

// sin t (cosine false) or cos t for 0 <= t < 1, with the terms' signs
// alternating: the positive and negative terms summed apart.
Fixed SinCosSeries(const Fixed& t, bool cosine, int n) {
  const Fixed z = Mul(t, t, n);
  Fixed term = cosine ? One(n) : t;
  Fixed positive = term, negative = Zero();
  for (uint64_t i = cosine ? 1 : 2; !IsZero(term, n); i += 2) {
    term = DivSmall(Mul(term, z, n), i * (i + 1), n);
    if (i % 4 == (cosine ? 1u : 2u)) {
      negative = Add(negative, term, n);
    } else {
      positive = Add(positive, term, n);
    }
  }
  return Sub(positive, negative, n);
}

// The accurate sin or cos of x, 2^-26 <= |x| finite, at n fraction limbs.
bool AccurateSinCosAt(double x, bool cosine, int n, double& result) {
  const uint64_t b = Bits(x);
  const int e = static_cast<int>((b & kExponentMask) >> 52) - 1075;  // |x| = m 2^e
  const uint64_t m = (b & kSignificandMask) | (uint64_t{1} << 52);
  // |x| 2/pi = sum of m bit_j 2^(e - j) over 2/pi's bits j = 1, 2, ...; the
  // bits j <= e - 2 add multiples of 4, which no sine needs. The window ends
  // where its truncation is below 2^-64(n+1).
  const int first = e - 1 > 1 ? e - 1 : 1;
  const int last = e + 53 + 64 * (n + 1);
  const int firstWord = (first - 1) / 64;
  const int endWord = (last + 63) / 64;
  const int words = endWord - firstWord;
  // product = m times the window, little-endian; its point lies `point` bits up.
  uint64_t product[40] = {};
  uint64_t carry = 0;
  for (int i = 0; i < words; ++i) {
    Wide t = exact_math_detail::MulWide(m, exact_math_tables::kTwoOverPi[endWord - 1 - i]);
    t.lo += carry;
    t.hi += t.lo < carry;
    product[i] = t.lo;
    carry = t.hi;
  }
  product[words] = carry;
  const int point = 64 * endWord - e;
  uint64_t quarter = BitsAt(product, words + 1, point) & 3;
  Fixed f{};
  for (int i = 1; i <= n; ++i) f.w[n - i] = BitsAt(product, words + 1, point - 64 * i);
  bool mirrored = false;  // the angle is quarter pi/2 - t rather than + t
  if (f.w[n - 1] >> 63) {
    f = Sub(One(n), f, n);
    quarter += 1;
    mirrored = true;
  }
  Fixed halfPi = One(n);
  for (int i = 1; i <= n; ++i) halfPi.w[n - i] = exact_math_tables::kHalfPiFraction[i - 1];
  const Fixed t = Mul(f, halfPi, n);
  // sin(q pi/2 + s t), s = +-1: q = 0: s sin t; 1: cos t; 2: -s sin t; 3: -cos t.
  // cos(x) = sin(x + pi/2); sin(-x) = -sin(x), cos(-x) = cos(x).
  const uint64_t q = (quarter + (cosine ? 1 : 0)) & 3;
  const bool useCos = (q & 1) != 0;
  bool negative = (q & 2) != 0;
  if (!useCos && mirrored) negative = !negative;
  if (!cosine && (b & kSignBit)) negative = !negative;
  const Fixed value = SinCosSeries(t, useCos, n);
  if (!RoundDecided(value, 1024, n, 0, result)) return false;
  if (negative) result = -result;
  return true;
}

double AccurateSinCos(double x, bool cosine) {
  double result = 0;
  for (int n = 3; n <= kMaxLimbs; n *= 2)
    if (AccurateSinCosAt(x, cosine, n, result)) return result;
  return result;  // 768 bits undecided: never met (see the top of the file)
}

// The accurate exp of x, 2^-54 <= |x|, -746 < x < 710, at n fraction limbs.
bool AccurateExpSteps(double x, int n, double& result) {
  const bool below = x < 0;
  // k, near x/ln2: any integer within 1/2 + 2^-40 of it keeps |r| < 0.35.
  const double kd = x * 0x1.71547652b82fep0;
  const int k = static_cast<int>(kd + (below ? -0.5 : 0.5));  // truncation
  const uint64_t b = Bits(x);
  const int e = static_cast<int>((b & kExponentMask) >> 52) - 1075;  // |x| = m 2^e, e >= -106
  const uint64_t m = (b & kSignificandMask) | (uint64_t{1} << 52);
  Fixed ax{};
  for (int i = 0; i <= n; ++i) {
    const int s = e + 64 * (n - i);  // limb i holds m 2^(e + 64(n - i)) mod 2^64
    ax.w[i] = s >= 64 || s <= -64 ? 0 : s >= 0 ? m << s : m >> -s;
  }
  Fixed ln2{};
  for (int i = 1; i <= n; ++i) ln2.w[n - i] = exact_math_tables::kLn2Fraction[i - 1];
  const Fixed kln2 = MulSmall(ln2, static_cast<uint64_t>(k < 0 ? -k : k), n);
  // r = x - k ln2 has the sign of x when |x| >= |k| ln2.
  const bool xLarger = !Less(ax, kln2, n);
  const Fixed r = xLarger ? Sub(ax, kln2, n) : Sub(kln2, ax, n);
  const bool negative = xLarger == below;
  Fixed term = One(n), positive = One(n), negatives = Zero();
  for (uint64_t i = 1; !IsZero(term, n); ++i) {
    term = DivSmall(Mul(term, r, n), i, n);
    if (negative && (i & 1)) {
      negatives = Add(negatives, term, n);
    } else {
      positive = Add(positive, term, n);
    }
  }
  return RoundDecided(Sub(positive, negatives, n), 4096, n, k, result);
}

double AccurateExpOf(double x) {
  double result = 0;
  for (int n = 3; n <= kMaxLimbs; n *= 2)
    if (AccurateExpSteps(x, n, result)) return result;
  return result;  // 768 bits undecided: never met
}

// ---- Special arguments ---------------------------------------------------------

bool IsFinite(double x) {
  return (Bits(x) & kExponentMask) != kExponentMask;
}

// NaN for NaN and the infinities: x - x is NaN for both.
double NotANumber(double x) {
  return x - x;
}

}  // namespace

// ---- The interface ----------------------------------------------------------------

namespace exact_math_detail {

Wide MulWidePortable(uint64_t a, uint64_t b) {
  const uint64_t a0 = a & 0xFFFFFFFF, a1 = a >> 32;
  const uint64_t b0 = b & 0xFFFFFFFF, b1 = b >> 32;
  const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFF) + (p10 & 0xFFFFFFFF);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xFFFFFFFF)};
}

Wide MulWide(uint64_t a, uint64_t b) {
#if defined(__SIZEOF_INT128__)
  __extension__ using U128 = unsigned __int128;
  const U128 p = static_cast<U128>(a) * b;
  return {static_cast<uint64_t>(p >> 64), static_cast<uint64_t>(p)};
#else
  return MulWidePortable(a, b);
#endif
}

FastResult FastSin(double x) {
  if (Abs(x) < 0x1p-26) return {0, 0, 0, false, 1};  // returned as x itself
  return FastSinCos(x, false);
}

FastResult FastCos(double x) {
  return FastSinCos(x, true);
}

FastResult FastExp(double x) {
  if (!(x >= -707 && x <= 708)) return {0, 0, 0, false, 1};
  double scale;
  FastResult r = FastExpUnscaled(x, scale);
  r.scale = scale;
  return r;
}

bool AccurateSinAt(double x, int limbs, double& result) {
  return AccurateSinCosAt(x, false, limbs, result);
}

bool AccurateCosAt(double x, int limbs, double& result) {
  return AccurateSinCosAt(x, true, limbs, result);
}

bool AccurateExpAt(double x, int limbs, double& result) {
  return AccurateExpSteps(x, limbs, result);
}

double AccurateSin(double x) {
  if (!IsFinite(x)) return NotANumber(x);
  if (Abs(x) < 0x1p-26) return x;
  return AccurateSinCos(x, false);
}

double AccurateCos(double x) {
  if (!IsFinite(x)) return NotANumber(x);
  if (Abs(x) < 0x1p-27) return 1.0;  // 1 - x^2/2 rounds to 1
  return AccurateSinCos(x, true);
}

double AccurateExp(double x) {
  if (x != x) return x + x;
  if (x > 710) return FromBits(kExponentMask);  // +inf, also for +inf
  if (x < -746) return 0.0;                     // also for -inf
  if (Abs(x) < 0x1p-54) return 1.0;             // 1 + x rounds to 1
  return AccurateExpOf(x);
}

}  // namespace exact_math_detail

double ExactSin(double x) {
  // Below 2^-26 (zeros and subnormals included), x itself: |x^3/6| is under
  // a quarter of x's ulp.
  if (Abs(x) < 0x1p-26) return x;
  const FastResult r = FastSinCos(x, false);
  if (r.valid && RoundsToHi(r.hi, r.lo, r.err)) return r.hi;
  sinFallThroughs.fetch_add(1, std::memory_order_relaxed);
  return exact_math_detail::AccurateSin(x);
}

double ExactCos(double x) {
  const FastResult r = FastSinCos(x, true);
  if (r.valid && RoundsToHi(r.hi, r.lo, r.err)) return r.hi;
  if (!IsFinite(x)) return NotANumber(x);
  cosFallThroughs.fetch_add(1, std::memory_order_relaxed);
  return exact_math_detail::AccurateCos(x);
}

double ExactExp(double x) {
  if (x >= -707 && x <= 708) {
    double scale;
    const FastResult r = FastExpUnscaled(x, scale);
    // The unscaled result is normal and the scaling exact, so the rounding
    // carries over.
    if (RoundsToHi(r.hi, r.lo, r.err)) return r.hi * scale;
  } else if (!(x > -746 && x < 710)) {
    return exact_math_detail::AccurateExp(x);  // NaN, 0, +inf: no rounding at all
  }
  expFallThroughs.fetch_add(1, std::memory_order_relaxed);
  return exact_math_detail::AccurateExp(x);
}

ExactMathFallThroughs ExactMathFallThroughCounts() {
  return {sinFallThroughs.load(std::memory_order_relaxed),
          cosFallThroughs.load(std::memory_order_relaxed),
          expFallThroughs.load(std::memory_order_relaxed)};
}
