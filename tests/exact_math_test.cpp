// The core's own sin, cos and exp (paths/exact_math.h) against MPFR: every
// argument the nine point rules pass, a million random arguments per function
// and kind, the accurate path alone, the fast path's error bound, the special
// values and the constant tables. Linux; needs MPFR (libmpfr-dev) and GNU
// ld's --wrap, through which the point rules' calls are logged (see
// tests/CMakeLists.txt). MPFR rounds correctly to any precision, so a 53-bit
// MPFR result with the double's exponent range is the one right answer.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "paths/exact_math.h"
#include "paths/exact_math_tables.h"
#include "paths/path_table.h"

// ---- The point rules' calls, logged through the linker ----------------------

enum class Function { kSin, kCos, kExp };

namespace {

struct Call {
  Function function;
  double x;
};
bool logging = false;
std::vector<Call> calls;

}  // namespace

// The point rules call ExactSin, ExactCos and ExactExp by these names; --wrap
// sends them here first.
extern "C" double __real__Z8ExactSind(double x);
extern "C" double __real__Z8ExactCosd(double x);
extern "C" double __real__Z8ExactExpd(double x);
extern "C" double __wrap__Z8ExactSind(double x) {
  if (logging) calls.push_back({Function::kSin, x});
  return __real__Z8ExactSind(x);
}
extern "C" double __wrap__Z8ExactCosd(double x) {
  if (logging) calls.push_back({Function::kCos, x});
  return __real__Z8ExactCosd(x);
}
extern "C" double __wrap__Z8ExactExpd(double x) {
  if (logging) calls.push_back({Function::kExp, x});
  return __real__Z8ExactExpd(x);
}

namespace {

const char* Name(Function f) {
  return f == Function::kSin ? "sin" : f == Function::kCos ? "cos" : "exp";
}

uint64_t Bits(double x) {
  return std::bit_cast<uint64_t>(x);
}

// The correctly rounded f(x), from MPFR: 53 bits in the double's exponent
// range, subnormals included.
double Reference(Function f, double x) {
  mpfr_set_emin(-1073);
  mpfr_set_emax(1024);
  mpfr_t v;
  mpfr_init2(v, 53);
  mpfr_set_d(v, x, MPFR_RNDN);
  int ternary = f == Function::kSin   ? mpfr_sin(v, v, MPFR_RNDN)
                : f == Function::kCos ? mpfr_cos(v, v, MPFR_RNDN)
                                      : mpfr_exp(v, v, MPFR_RNDN);
  ternary = mpfr_check_range(v, ternary, MPFR_RNDN);
  mpfr_subnormalize(v, ternary, MPFR_RNDN);
  const double d = mpfr_get_d(v, MPFR_RNDN);
  mpfr_clear(v);
  mpfr_set_emin(mpfr_get_emin_min());  // MPFR's own range again, for everything else
  mpfr_set_emax(mpfr_get_emax_max());
  return d;
}

double Exact(Function f, double x) {
  return f == Function::kSin ? ExactSin(x) : f == Function::kCos ? ExactCos(x) : ExactExp(x);
}

double Accurate(Function f, double x) {
  using namespace exact_math_detail;
  return f == Function::kSin   ? AccurateSin(x)
         : f == Function::kCos ? AccurateCos(x)
                               : AccurateExp(x);
}

// Compares f over the arguments with MPFR; returns the number of differences,
// printing the first few.
template <typename Evaluate>
int Differences(Function f, const std::vector<double>& xs, Evaluate&& evaluate) {
  int differences = 0;
  for (const double x : xs) {
    const double got = evaluate(f, x);
    const double want = Reference(f, x);
    if (Bits(got) != Bits(want) && !(got != got && want != want)) {
      if (++differences <= 5)
        ADD_FAILURE() << Name(f) << "(" << std::hexfloat << x << ") = " << got << ", not " << want;
    }
  }
  return differences;
}

// MPFR keeps the constants it computed (pi, ln 2) until asked to free them;
// the leak checker of the sanitizer build would count them.
class FreeMpfrCaches : public testing::Environment {
 public:
  void TearDown() override { mpfr_free_cache(); }
};
[[maybe_unused]] testing::Environment* const kFreeMpfrCaches =
    testing::AddGlobalTestEnvironment(new FreeMpfrCaches);

// ---- Random arguments ----------------------------------------------------------

enum class Kind {
  kPathRange,   // uniform in the range the point rules use
  kBitPattern,  // any bits within the function's finite domain
  kFinerRange,  // exp: bit patterns with 2^-30 <= |x| < 746, where results vary
};

constexpr int kShards = 4;
constexpr int kPerShard = 250'000;  // a million per function and kind

// Argument `count` of a shard's sequence: reproducible (mt19937_64 is fixed
// by the standard; the conversions are our own).
std::vector<double> RandomArguments(Function f, Kind kind, int shard, int count) {
  std::mt19937_64 bits(static_cast<uint64_t>(f) * 1000 + static_cast<uint64_t>(kind) * 10 + shard);
  std::vector<double> xs;
  xs.reserve(count);
  while (static_cast<int>(xs.size()) < count) {
    const uint64_t b = bits();
    const double unit = static_cast<double>(b >> 11) * 0x1p-53;  // [0, 1)
    double x = 0;
    switch (kind) {
      case Kind::kPathRange:
        // sin and cos see up to 3.05 times 40 pi (383.3); exp sees sin and cos.
        x = f == Function::kExp ? 2 * unit - 1 : 800 * unit - 400;
        break;
      case Kind::kBitPattern:
        x = std::bit_cast<double>(b);
        if ((b & 0x7FF0000000000000) == 0x7FF0000000000000) continue;  // NaN, infinities
        if (f == Function::kExp && !(x > -746 && x < 710)) continue;
        break;
      case Kind::kFinerRange: {
        const int exponent = static_cast<int>(bits() % 40) - 30;  // 2^-30 to 2^9
        x = std::bit_cast<double>((b & 0x800FFFFFFFFFFFFF) | static_cast<uint64_t>(exponent + 1023)
                                                                 << 52);
        if (!(x > -746 && x < 710)) continue;
        break;
      }
    }
    xs.push_back(x);
  }
  return xs;
}

struct RandomCase {
  const char* name;
  Function function;
  Kind kind;
};

constexpr RandomCase kRandomCases[] = {
    {.name = "SinPathRange", .function = Function::kSin, .kind = Kind::kPathRange},
    {.name = "SinBitPatterns", .function = Function::kSin, .kind = Kind::kBitPattern},
    {.name = "CosPathRange", .function = Function::kCos, .kind = Kind::kPathRange},
    {.name = "CosBitPatterns", .function = Function::kCos, .kind = Kind::kBitPattern},
    {.name = "ExpPathRange", .function = Function::kExp, .kind = Kind::kPathRange},
    {.name = "ExpBitPatterns", .function = Function::kExp, .kind = Kind::kBitPattern},
    {.name = "ExpBitPatternsWhereResultsVary",
     .function = Function::kExp,
     .kind = Kind::kFinerRange},
};

class RandomArgumentsTest : public testing::TestWithParam<std::tuple<RandomCase, int>> {};

TEST_P(RandomArgumentsTest, MatchMpfr) {
  const auto& [c, shard] = GetParam();
  const std::vector<double> xs = RandomArguments(c.function, c.kind, shard, kPerShard);
  EXPECT_EQ(Differences(c.function, xs, Exact), 0);
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomArgumentsTest,
                         testing::Combine(testing::ValuesIn(kRandomCases),
                                          testing::Range(0, kShards)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "Shard" +
                                  std::to_string(std::get<1>(info.param));
                         });

// The accurate path alone, which the fast path leaves about one call in 10^4.
class AccuratePathTest : public testing::TestWithParam<RandomCase> {};

TEST_P(AccuratePathTest, MatchesMpfr) {
  const RandomCase& c = GetParam();
  const std::vector<double> xs = RandomArguments(c.function, c.kind, 99, 100'000);
  EXPECT_EQ(Differences(c.function, xs, Accurate), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, AccuratePathTest, testing::ValuesIn(kRandomCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each precision of the accurate path, though the first decides everything
// the tests try: every step must decide and round alike.
TEST(ExactMath, EveryStepOfTheAccuratePathRoundsCorrectly) {
  for (const Function f : {Function::kSin, Function::kCos, Function::kExp}) {
    std::vector<double> xs = RandomArguments(f, Kind::kPathRange, 42, 1000);
    const std::vector<double> wide = RandomArguments(f, Kind::kBitPattern, 42, 1000);
    xs.insert(xs.end(), wide.begin(), wide.end());
    for (const int limbs : {3, 6, 12}) {
      int differences = 0;
      for (const double x : xs) {
        const double ax = x < 0 ? -x : x;
        if (f == Function::kExp ? ax < 0x1p-54 : ax < 0x1p-26) continue;  // not used there
        double got = 0;
        const bool decided = f == Function::kSin ? exact_math_detail::AccurateSinAt(x, limbs, got)
                             : f == Function::kCos
                                 ? exact_math_detail::AccurateCosAt(x, limbs, got)
                                 : exact_math_detail::AccurateExpAt(x, limbs, got);
        if (!decided || Bits(got) != Bits(Reference(f, x))) ++differences;
      }
      EXPECT_EQ(differences, 0) << Name(f) << " at " << limbs << " limbs";
    }
  }
}

// ---- The point rules' own arguments ------------------------------------------------

TEST(ExactMath, EveryArgumentOfTheNinePathsMatchesMpfr) {
  calls.clear();
  const ExactMathFallThroughs before = ExactMathFallThroughCounts();
  logging = true;
  for (PathId id = kFirstPath; id <= kLastPath; ++id)
    ForEachPosition(*FindPath(id), [](PathPosition) {});
  logging = false;
  const ExactMathFallThroughs after = ExactMathFallThroughCounts();
  // 14,525 points of one to eight calls each.
  ASSERT_GT(calls.size(), 70'000u);
  std::vector<double> xs[3];
  for (const Call& call : calls) xs[static_cast<int>(call.function)].push_back(call.x);
  for (const Function f : {Function::kSin, Function::kCos, Function::kExp})
    EXPECT_EQ(Differences(f, xs[static_cast<int>(f)], Exact), 0) << Name(f);
  const uint64_t fallThroughs =
      (after.sin - before.sin) + (after.cos - before.cos) + (after.exp - before.exp);
  std::printf("%zu calls (sin %zu, cos %zu, exp %zu); %llu took the accurate path\n", calls.size(),
              xs[0].size(), xs[1].size(), xs[2].size(),
              static_cast<unsigned long long>(fallThroughs));
  // One in 10^4 is expected; a bound or test gone loose shows here first.
  EXPECT_LT(fallThroughs, calls.size() / 1000);
}

// ---- The fast path's error bound -----------------------------------------------------

TEST(ExactMath, FastPathStaysWithinItsErrorBound) {
  using exact_math_detail::FastResult;
  mpfr_t exact, computed, bound;
  mpfr_inits2(300, exact, computed, bound, static_cast<mpfr_ptr>(nullptr));
  for (const Function f : {Function::kSin, Function::kCos, Function::kExp}) {
    std::vector<double> xs = RandomArguments(f, Kind::kPathRange, 7, 100'000);
    const std::vector<double> wide = RandomArguments(f, Kind::kFinerRange, 7, 100'000);
    xs.insert(xs.end(), wide.begin(), wide.end());
    double worst = 0;  // the largest error as a part of the bound
    int checked = 0;
    for (const double x : xs) {
      const FastResult r = f == Function::kSin   ? exact_math_detail::FastSin(x)
                           : f == Function::kCos ? exact_math_detail::FastCos(x)
                                                 : exact_math_detail::FastExp(x);
      if (!r.valid) continue;
      ++checked;
      mpfr_set_d(exact, x, MPFR_RNDN);
      if (f == Function::kSin) mpfr_sin(exact, exact, MPFR_RNDN);
      if (f == Function::kCos) mpfr_cos(exact, exact, MPFR_RNDN);
      if (f == Function::kExp) mpfr_exp(exact, exact, MPFR_RNDN);
      mpfr_set_d(computed, r.hi, MPFR_RNDN);  // each step exact at 300 bits
      mpfr_add_d(computed, computed, r.lo, MPFR_RNDN);
      mpfr_mul_d(computed, computed, r.scale, MPFR_RNDN);
      mpfr_sub(computed, computed, exact, MPFR_RNDN);
      mpfr_abs(computed, computed, MPFR_RNDN);
      mpfr_set_d(bound, r.err, MPFR_RNDN);
      mpfr_mul_d(bound, bound, r.scale, MPFR_RNDN);
      mpfr_div(computed, computed, bound, MPFR_RNDN);
      const double part = mpfr_get_d(computed, MPFR_RNDN);
      if (part > worst) worst = part;
      if (!(part < 1)) {
        ADD_FAILURE() << Name(f) << "(" << std::hexfloat << x << "): error " << part
                      << " of the bound";
        break;
      }
    }
    EXPECT_GT(checked, 150'000) << Name(f);
    std::printf("%s: the largest error is %.3f of the bound\n", Name(f), worst);
  }
  mpfr_clears(exact, computed, bound, static_cast<mpfr_ptr>(nullptr));
}

// ---- Special values and the edges of the domains ---------------------------------------

enum class Expect { kMpfr, kNaN, kPlusInfinity, kPlusZero, kMinusZero };

struct SpecialCase {
  const char* name;
  Function function;
  double x;
  Expect expect;
};

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kTiny = std::numeric_limits<double>::denorm_min();

constexpr SpecialCase kSpecialCases[] = {
    {.name = "SinNaN", .function = Function::kSin, .x = kNaN, .expect = Expect::kNaN},
    {.name = "SinPlusInfinity", .function = Function::kSin, .x = kInf, .expect = Expect::kNaN},
    {.name = "SinMinusInfinity", .function = Function::kSin, .x = -kInf, .expect = Expect::kNaN},
    {.name = "SinPlusZero", .function = Function::kSin, .x = 0.0, .expect = Expect::kPlusZero},
    {.name = "SinMinusZero", .function = Function::kSin, .x = -0.0, .expect = Expect::kMinusZero},
    {.name = "SinSmallestSubnormal",
     .function = Function::kSin,
     .x = -kTiny,
     .expect = Expect::kMpfr},
    {.name = "SinJustBelowTwoToMinus26",
     .function = Function::kSin,
     .x = 0x1.fffffffffffffp-27,
     .expect = Expect::kMpfr},
    {.name = "SinJustBelowTwoTo20",
     .function = Function::kSin,
     .x = 0x1.fffffffffffffp19,
     .expect = Expect::kMpfr},
    {.name = "SinTwoTo20", .function = Function::kSin, .x = 0x1p20, .expect = Expect::kMpfr},
    {.name = "SinLargestDouble", .function = Function::kSin, .x = kMax, .expect = Expect::kMpfr},
    {.name = "SinNearestDoubleToPi",
     .function = Function::kSin,
     .x = 3.141592653589793,
     .expect = Expect::kMpfr},
    // 6381956970095103 2^797 lies 4.7e-19 from a multiple of pi/2: the
    // reduction must hold its 60 leading zero bits and more.
    {.name = "SinNearAMultipleOfHalfPi",
     .function = Function::kSin,
     .x = 0x1.6ac5b262ca1ffp+849,
     .expect = Expect::kMpfr},
    {.name = "CosNaN", .function = Function::kCos, .x = kNaN, .expect = Expect::kNaN},
    {.name = "CosPlusInfinity", .function = Function::kCos, .x = kInf, .expect = Expect::kNaN},
    {.name = "CosMinusZero", .function = Function::kCos, .x = -0.0, .expect = Expect::kMpfr},
    {.name = "CosSmallestSubnormal",
     .function = Function::kCos,
     .x = kTiny,
     .expect = Expect::kMpfr},
    {.name = "CosNearestDoubleToHalfPi",
     .function = Function::kCos,
     .x = 1.5707963267948966,
     .expect = Expect::kMpfr},
    {.name = "CosLargestDouble", .function = Function::kCos, .x = -kMax, .expect = Expect::kMpfr},
    {.name = "ExpNaN", .function = Function::kExp, .x = kNaN, .expect = Expect::kNaN},
    {.name = "ExpPlusInfinity",
     .function = Function::kExp,
     .x = kInf,
     .expect = Expect::kPlusInfinity},
    {.name = "ExpMinusInfinity",
     .function = Function::kExp,
     .x = -kInf,
     .expect = Expect::kPlusZero},
    {.name = "ExpMinusZero", .function = Function::kExp, .x = -0.0, .expect = Expect::kMpfr},
    {.name = "ExpSmallestSubnormal",
     .function = Function::kExp,
     .x = kTiny,
     .expect = Expect::kMpfr},
    {.name = "ExpLargestFiniteResult",
     .function = Function::kExp,
     .x = 709.782712893384,
     .expect = Expect::kMpfr},
    {.name = "ExpOverflows",
     .function = Function::kExp,
     .x = 709.7827128933841,
     .expect = Expect::kPlusInfinity},
    {.name = "ExpLargestDouble",
     .function = Function::kExp,
     .x = kMax,
     .expect = Expect::kPlusInfinity},
    {.name = "ExpEdgeOfTheFastPathAbove",
     .function = Function::kExp,
     .x = 708,
     .expect = Expect::kMpfr},
    {.name = "ExpEdgeOfTheFastPathBelow",
     .function = Function::kExp,
     .x = -707,
     .expect = Expect::kMpfr},
    {.name = "ExpSmallestNormalResult",
     .function = Function::kExp,
     .x = -708.3964185322641,
     .expect = Expect::kMpfr},
    {.name = "ExpSubnormalResult",
     .function = Function::kExp,
     .x = -740.5,
     .expect = Expect::kMpfr},
    {.name = "ExpSmallestSubnormalResult",
     .function = Function::kExp,
     .x = -745.1332191019411,
     .expect = Expect::kMpfr},
    {.name = "ExpUnderflowsToZero",
     .function = Function::kExp,
     .x = -745.1332191019412,
     .expect = Expect::kPlusZero},
    {.name = "ExpLowestDouble",
     .function = Function::kExp,
     .x = -kMax,
     .expect = Expect::kPlusZero},
};

class SpecialValueTest : public testing::TestWithParam<SpecialCase> {};

TEST_P(SpecialValueTest, IsAsDocumented) {
  const SpecialCase& c = GetParam();
  const double got = Exact(c.function, c.x);
  switch (c.expect) {
    case Expect::kMpfr:
      EXPECT_EQ(Bits(got), Bits(Reference(c.function, c.x))) << std::hexfloat << got;
      break;
    case Expect::kNaN:
      EXPECT_NE(got, got) << got;
      break;
    case Expect::kPlusInfinity:
      EXPECT_EQ(Bits(got), Bits(kInf)) << got;
      break;
    case Expect::kPlusZero:
      EXPECT_EQ(Bits(got), Bits(0.0)) << got;
      break;
    case Expect::kMinusZero:
      EXPECT_EQ(Bits(got), Bits(-0.0)) << got;
      break;
  }
  // The accurate path agrees wherever it applies.
  if (c.expect != Expect::kNaN) {
    EXPECT_EQ(Bits(Accurate(c.function, c.x)), Bits(got)) << std::hexfloat << c.x;
  }
}

INSTANTIATE_TEST_SUITE_P(Edges, SpecialValueTest, testing::ValuesIn(kSpecialCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The fall-through count -------------------------------------------------------------

TEST(ExactMath, CountsTheCallsThatTookTheAccuratePath) {
  const ExactMathFallThroughs before = ExactMathFallThroughCounts();
  ExactSin(1e10);  // beyond the fast path's range
  ExactCos(1e10);
  ExactExp(-720);
  ExactSin(0.5);  // all decided by the fast path (checked below)
  ExactCos(0.5);
  ExactExp(0.5);
  const ExactMathFallThroughs after = ExactMathFallThroughCounts();
  EXPECT_EQ(after.sin - before.sin, 1u);
  EXPECT_EQ(after.cos - before.cos, 1u);
  EXPECT_EQ(after.exp - before.exp, 1u);
}

// ---- The constants, against MPFR -------------------------------------------------------------

class Mpfr3000 {
 public:
  Mpfr3000() { mpfr_init2(v_, 3000); }
  ~Mpfr3000() { mpfr_clear(v_); }
  Mpfr3000(const Mpfr3000&) = delete;
  Mpfr3000& operator=(const Mpfr3000&) = delete;
  mpfr_ptr get() { return v_; }

 private:
  mpfr_t v_;
};

// True when hi is v rounded to nearest and lo is the rest rounded to nearest.
bool IsDoubleDouble(mpfr_ptr v, exact_math_tables::DoubleDouble d) {
  Mpfr3000 rest;
  if (mpfr_get_d(v, MPFR_RNDN) != d.hi) return false;
  mpfr_sub_d(rest.get(), v, d.hi, MPFR_RNDN);
  return mpfr_get_d(rest.get(), MPFR_RNDN) == d.lo;
}

// True when words are the leading fraction bits of v (v >= 0), truncated.
bool AreFractionWords(mpfr_ptr v, const uint64_t* words, int count) {
  Mpfr3000 f;
  mpfr_frac(f.get(), v, MPFR_RNDZ);
  for (int i = 0; i < count; ++i) {
    mpfr_mul_2ui(f.get(), f.get(), 64, MPFR_RNDZ);
    Mpfr3000 word;
    mpfr_set_ui(word.get(), static_cast<unsigned long>(words[i] >> 32), MPFR_RNDZ);
    mpfr_mul_2ui(word.get(), word.get(), 32, MPFR_RNDZ);
    mpfr_add_ui(word.get(), word.get(), static_cast<unsigned long>(words[i] & 0xFFFFFFFF),
                MPFR_RNDZ);
    mpfr_sub(f.get(), f.get(), word.get(), MPFR_RNDZ);  // what is left must be in [0, 1)
    if (mpfr_sgn(f.get()) < 0 || mpfr_cmp_ui(f.get(), 1) >= 0) return false;
  }
  return true;
}

// The number of significant bits of d.
int SignificantBits(double d) {
  uint64_t significand = (Bits(d) & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  return 53 - std::countr_zero(significand);
}

TEST(ExactMathTables, HoldTheValuesTheyName) {
  using namespace exact_math_tables;
  Mpfr3000 pi, v, ln2, sum;
  mpfr_const_pi(pi.get(), MPFR_RNDN);
  mpfr_const_log2(ln2.get(), MPFR_RNDN);
  for (int i = 0; i <= 256; ++i) {
    mpfr_mul_ui(v.get(), pi.get(), i, MPFR_RNDN);
    mpfr_div_ui(v.get(), v.get(), 512, MPFR_RNDN);
    mpfr_sin(v.get(), v.get(), MPFR_RNDN);
    EXPECT_TRUE(IsDoubleDouble(v.get(), kSinStep[i])) << "sin(" << i << " pi/512)";
  }
  for (int j = 0; j < 256; ++j) {
    mpfr_set_ui(v.get(), j, MPFR_RNDN);
    mpfr_div_ui(v.get(), v.get(), 256, MPFR_RNDN);
    mpfr_exp2(v.get(), v.get(), MPFR_RNDN);
    EXPECT_TRUE(IsDoubleDouble(v.get(), kExp2Step[j])) << "2^(" << j << "/256)";
  }
  mpfr_ui_div(v.get(), 2, pi.get(), MPFR_RNDN);
  EXPECT_TRUE(AreFractionWords(v.get(), kTwoOverPi, 32)) << "2/pi";
  mpfr_div_ui(v.get(), pi.get(), 2, MPFR_RNDN);
  EXPECT_TRUE(AreFractionWords(v.get(), kHalfPiFraction, 12)) << "pi/2";
  EXPECT_TRUE(AreFractionWords(ln2.get(), kLn2Fraction, 12)) << "ln 2";

  mpfr_div_ui(v.get(), pi.get(), 512, MPFR_RNDN);
  EXPECT_TRUE(IsDoubleDouble(v.get(), kStep)) << "pi/512";
  EXPECT_LE(SignificantBits(kPiOver512[0]), 35);
  EXPECT_LE(SignificantBits(kPiOver512[1]), 35);
  mpfr_set_d(sum.get(), kPiOver512[0], MPFR_RNDN);
  mpfr_add_d(sum.get(), sum.get(), kPiOver512[1], MPFR_RNDN);
  mpfr_add_d(sum.get(), sum.get(), kPiOver512[2], MPFR_RNDN);
  mpfr_sub(sum.get(), sum.get(), v.get(), MPFR_RNDN);
  EXPECT_LT(mpfr_get_exp(sum.get()), -137) << "pi/512 in three parts";

  mpfr_div_ui(v.get(), ln2.get(), 256, MPFR_RNDN);
  EXPECT_LE(SignificantBits(kLn2Over256[0]), 34);
  EXPECT_LE(SignificantBits(kLn2Over256[1]), 34);
  mpfr_set_d(sum.get(), kLn2Over256[0], MPFR_RNDN);
  mpfr_add_d(sum.get(), sum.get(), kLn2Over256[1], MPFR_RNDN);
  mpfr_add_d(sum.get(), sum.get(), kLn2Over256[2], MPFR_RNDN);
  mpfr_sub(sum.get(), sum.get(), v.get(), MPFR_RNDN);
  EXPECT_LT(mpfr_get_exp(sum.get()), -131) << "ln2/256 in three parts";

  mpfr_ui_div(v.get(), 512, pi.get(), MPFR_RNDN);
  EXPECT_EQ(k512OverPi, mpfr_get_d(v.get(), MPFR_RNDN));
  mpfr_ui_div(v.get(), 256, ln2.get(), MPFR_RNDN);
  EXPECT_EQ(k256OverLn2, mpfr_get_d(v.get(), MPFR_RNDN));
}

// ---- 128-bit products ---------------------------------------------------------------------

TEST(ExactMath, WideProductsAgreeWithTheirPortableForm) {
  using namespace exact_math_detail;
  std::mt19937_64 bits(5);
  std::vector<std::pair<uint64_t, uint64_t>> pairs = {
      {~uint64_t{0}, ~uint64_t{0}}, {~uint64_t{0}, 1}, {0, ~uint64_t{0}}, {uint64_t{1} << 63, 2}};
  for (int i = 0; i < 10'000; ++i) pairs.push_back({bits(), bits()});
  for (const auto& [a, b] : pairs) {
    const Wide fast = MulWide(a, b);
    const Wide portable = MulWidePortable(a, b);
    ASSERT_EQ(fast.hi, portable.hi) << a << " " << b;
    ASSERT_EQ(fast.lo, portable.lo) << a << " " << b;
    ASSERT_EQ(fast.lo, a * b);  // the low word is the wrapped product
  }
  const Wide top = MulWidePortable(~uint64_t{0}, ~uint64_t{0});  // (2^64 - 1)^2
  EXPECT_EQ(top.hi, ~uint64_t{0} - 1);
  EXPECT_EQ(top.lo, 1u);
}

}  // namespace
