// Writes paths/exact_math_tables.h, the constants of the core's own sin, cos
// and exp (paths/exact_math.cpp), to the standard output:
//   bash: build/tools/exact_math_tables > paths/exact_math_tables.h
// Every value is computed with MPFR at 3000 bits and rounded once. Linux;
// needs MPFR (libmpfr-dev). The unit suite checks the written tables against
// MPFR again (tests/exact_math_test.cpp), so a hand edit cannot slip through.
#include <mpfr.h>

#include <cstdint>
#include <cstdio>

namespace {

constexpr mpfr_prec_t kPrecision = 3000;

// The double nearest v, and the double nearest what is left.
void PrintDoubleDouble(const mpfr_t v, const char* separator) {
  mpfr_t rest;
  mpfr_init2(rest, kPrecision);
  const double hi = mpfr_get_d(v, MPFR_RNDN);
  mpfr_sub_d(rest, v, hi, MPFR_RNDN);
  const double lo = mpfr_get_d(rest, MPFR_RNDN);
  std::printf("{%a, %a}%s", hi, lo, separator);
  mpfr_clear(rest);
}

// The first `count` 64-bit words of the fraction of v (0 <= v), most
// significant first, truncated.
void PrintFractionWords(const mpfr_t v, int count) {
  mpfr_t f;
  mpfr_init2(f, kPrecision);
  mpfr_frac(f, v, MPFR_RNDZ);
  for (int i = 0; i < count; ++i) {
    mpfr_mul_2ui(f, f, 32, MPFR_RNDZ);
    const uint64_t high = mpfr_get_ui(f, MPFR_RNDZ);
    mpfr_frac(f, f, MPFR_RNDZ);
    mpfr_mul_2ui(f, f, 32, MPFR_RNDZ);
    const uint64_t low = mpfr_get_ui(f, MPFR_RNDZ);
    mpfr_frac(f, f, MPFR_RNDZ);
    std::printf("    0x%016llxull,%s", static_cast<unsigned long long>(high << 32 | low),
                i % 3 == 2 || i == count - 1 ? "\n" : "");
  }
  mpfr_clear(f);
}

// v rounded toward zero to `bits` significant bits, as a double.
double Truncated(const mpfr_t v, int bits) {
  mpfr_t t;
  mpfr_init2(t, bits);
  mpfr_set(t, v, MPFR_RNDZ);
  const double d = mpfr_get_d(t, MPFR_RNDN);  // exact: bits <= 53
  mpfr_clear(t);
  return d;
}

}  // namespace

int main() {
  mpfr_t pi, v, w;
  mpfr_inits2(kPrecision, pi, v, w, static_cast<mpfr_ptr>(nullptr));
  mpfr_const_pi(pi, MPFR_RNDN);

  std::printf(
      "// Constants of the core's own sin, cos and exp (paths/exact_math.cpp), written\n"
      "// by tools/exact_math_tables.cpp from MPFR at 3000 bits; checked against\n"
      "// MPFR by tests/exact_math_test.cpp. Do not edit: regenerate.\n"
      "// Portable; included by paths/exact_math.cpp alone.\n"
      "#pragma once\n\n#include <cstdint>\n\nnamespace exact_math_tables {\n\n"
      "// A value as the nearest double and the nearest double to the rest.\n"
      "struct DoubleDouble {\n  double hi, lo;\n};\n\n");

  std::printf(
      "// sin(i pi/512) for i = 0 to 256, a quarter turn in 256 steps; the rest of\n"
      "// the turn is these values, or their negatives, in reverse for odd quarters.\n");
  std::printf("constexpr DoubleDouble kSinStep[257] = {\n");
  for (int i = 0; i <= 256; ++i) {
    mpfr_mul_ui(v, pi, i, MPFR_RNDN);
    mpfr_div_ui(v, v, 512, MPFR_RNDN);
    mpfr_sin(v, v, MPFR_RNDN);
    std::printf("    ");
    PrintDoubleDouble(v, ",\n");
  }
  std::printf("};\n\n");

  std::printf("// 2^(j/256) for j = 0 to 255.\n");
  std::printf("constexpr DoubleDouble kExp2Step[256] = {\n");
  for (int j = 0; j < 256; ++j) {
    mpfr_set_ui(v, j, MPFR_RNDN);
    mpfr_div_ui(v, v, 256, MPFR_RNDN);
    mpfr_exp2(v, v, MPFR_RNDN);
    std::printf("    ");
    PrintDoubleDouble(v, ",\n");
  }
  std::printf("};\n\n");

  std::printf("// The bits of 2/pi after the binary point, most significant first.\n");
  std::printf("constexpr uint64_t kTwoOverPi[32] = {\n");
  mpfr_ui_div(v, 2, pi, MPFR_RNDN);
  PrintFractionWords(v, 32);
  std::printf("};\n\n");

  std::printf("// The fraction of pi/2 (whose integer part is 1), most significant word first.\n");
  std::printf("constexpr uint64_t kHalfPiFraction[12] = {\n");
  mpfr_div_ui(v, pi, 2, MPFR_RNDN);
  PrintFractionWords(v, 12);
  std::printf("};\n\n");

  std::printf("// The fraction of ln 2, most significant word first.\n");
  std::printf("constexpr uint64_t kLn2Fraction[12] = {\n");
  mpfr_const_log2(w, MPFR_RNDN);
  PrintFractionWords(w, 12);
  std::printf("};\n\n");

  std::printf("// pi/512, the step of kSinStep, as a double-double.\n");
  mpfr_div_ui(v, pi, 512, MPFR_RNDN);
  std::printf("constexpr DoubleDouble kStep = ");
  PrintDoubleDouble(v, ";\n");
  // pi/512 in three parts: the first two have 35 significant bits, so that
  // k times either is exact for |k| < 2^18.
  const double c1 = Truncated(v, 35);
  mpfr_sub_d(v, v, c1, MPFR_RNDN);
  const double c2 = Truncated(v, 35);
  mpfr_sub_d(v, v, c2, MPFR_RNDN);
  const double c3 = mpfr_get_d(v, MPFR_RNDN);
  std::printf(
      "// pi/512 as c1 + c2 + c3: c1 and c2 have 35 significant bits each, so that\n"
      "// k c1 and k c2 are exact for |k| < 2^18; c3 is the nearest double to the rest.\n");
  std::printf("constexpr double kPiOver512[3] = {%a, %a, %a};\n", c1, c2, c3);
  mpfr_ui_div(v, 512, pi, MPFR_RNDN);
  std::printf("// 512/pi, the nearest double.\nconstexpr double k512OverPi = %a;\n\n",
              mpfr_get_d(v, MPFR_RNDN));

  // ln2/256 in three parts: the first two have 34 significant bits, so that
  // k times either is exact for |k| < 2^19.
  mpfr_div_ui(v, w, 256, MPFR_RNDN);
  const double l1 = Truncated(v, 34);
  mpfr_sub_d(v, v, l1, MPFR_RNDN);
  const double l2 = Truncated(v, 34);
  mpfr_sub_d(v, v, l2, MPFR_RNDN);
  const double l3 = mpfr_get_d(v, MPFR_RNDN);
  std::printf(
      "// ln2/256 as l1 + l2 + l3: l1 and l2 have 34 significant bits each, so that\n"
      "// k l1 and k l2 are exact for |k| < 2^19; l3 is the nearest double to the rest.\n");
  std::printf("constexpr double kLn2Over256[3] = {%a, %a, %a};\n", l1, l2, l3);
  mpfr_ui_div(v, 256, w, MPFR_RNDN);
  std::printf("// 256/ln2, the nearest double.\nconstexpr double k256OverLn2 = %a;\n\n",
              mpfr_get_d(v, MPFR_RNDN));

  std::printf("}  // namespace exact_math_tables\n");
  mpfr_clears(pi, v, w, static_cast<mpfr_ptr>(nullptr));
  mpfr_free_cache();
  return 0;
}
