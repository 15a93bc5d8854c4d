// The lane paths of the angular work against the scalar path, bit for bit, over many random
// cases and the cases whose values are not finite.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "driver/vorel.hpp"
#include "scattering/consumers/angular_sweep.hpp"
#include "scattering/series/call_storage.hpp"
#include "scattering/simd/angular_path.hpp"
#include "scattering/simd/simd_targets.hpp"
#include "scattering/simd/sphere_lane_path.hpp"
#include "support/forced_path.hpp"
#include "support/test_support.hpp"

namespace scattering {
namespace {

using driver::AmplitudeArray;
using driver::vorel;
using testing_support::ForcedPath;

struct Case {
  float x;
  Complex32 m;
  std::int32_t NANG;
};

std::string describe(const Case& c) {
  return "x=" + std::to_string(c.x) + " m=(" + std::to_string(c.m.re) + "," +
         std::to_string(c.m.im) + ") NANG=" + std::to_string(c.NANG);
}

// Every output of one call, as bits. The arrays start filled with a pattern so that elements the
// call must leave alone are compared too.
struct Outputs {
  std::int32_t NANG = 0;
  std::vector<std::uint32_t> bits;
};

Outputs run(const Case& c, AngularPath path) {
  ForcedPath forced(path);
  auto S_1 = std::make_unique<AmplitudeArray>();
  auto S_2 = std::make_unique<AmplitudeArray>();
  S_1->fill({-3.0f, 7.0f});
  S_2->fill({5.0f, -1.0f});
  float Qext = 1, Qsca = 2, Qbk = 3, g = 4;
  Outputs out;
  out.NANG = c.NANG;
  vorel(c.x, c.m, out.NANG, *S_1, *S_2, Qext, Qsca, Qbk, g);
  for (float v : {Qext, Qsca, Qbk, g})
    out.bits.push_back(std::bit_cast<std::uint32_t>(v));
  for (const AmplitudeArray* S : {S_1.get(), S_2.get()}) {
    for (const Complex32& z : *S) {
      out.bits.push_back(std::bit_cast<std::uint32_t>(z.re));
      out.bits.push_back(std::bit_cast<std::uint32_t>(z.im));
    }
  }
  return out;
}

const std::vector<AngularPath> kLanePaths = testing_support::angleLanePaths();

// Each comparison runs once per lane path, skipped where the build or the processor lacks it.
class LanePath : public testing::TestWithParam<AngularPath> {
 protected:
  void SetUp() override {
    if (!angularPathAvailable(GetParam()))
      GTEST_SKIP() << "the " << angularPathName(GetParam())
                   << " path is not in this build or not on this processor";
  }
};

void expectSameAsScalar(const Case& c, AngularPath p) {
  const Outputs want = run(c, AngularPath::Scalar);
  const Outputs got = run(c, p);
  ASSERT_EQ(got.NANG, want.NANG) << describe(c);
  ASSERT_EQ(got.bits.size(), want.bits.size());
  for (std::size_t i = 0; i < want.bits.size(); ++i) {
    // 0..3: Qext, Qsca, Qbk, g; then S_1 and S_2 as (re, im) pairs.
    ASSERT_EQ(got.bits[i], want.bits[i]) << describe(c) << " output word " << i;
  }
}

TEST(AngularPaths, ScalarIsAlwaysThereAndTheLanePathsWhereBuilt) {
  EXPECT_TRUE(angularPathAvailable(AngularPath::Scalar));
#if defined(__x86_64__) && !defined(CALLVOREL_SCALAR)
  EXPECT_TRUE(angularPathAvailable(AngularPath::Sse2));
  EXPECT_EQ(angularPathAvailable(AngularPath::Avx2), __builtin_cpu_supports("avx2") != 0);
  EXPECT_EQ(angularPathAvailable(AngularPath::Avx512), __builtin_cpu_supports("avx512f") != 0);
  {
    // A path the processor lacks falls back to the fastest one it has.
    ForcedPath forced(AngularPath::Avx512);
    const AngularPath fastest = __builtin_cpu_supports("avx512f") ? AngularPath::Avx512
                                : __builtin_cpu_supports("avx2")  ? AngularPath::Avx2
                                                                  : AngularPath::Sse2;
    EXPECT_EQ(activeAngularPath(), fastest);
  }
#else
  for (AngularPath p : kLanePaths)
    EXPECT_FALSE(angularPathAvailable(p)) << angularPathName(p);
#endif
  {
    ForcedPath forced(AngularPath::Scalar);
    EXPECT_EQ(activeAngularPath(), AngularPath::Scalar);
  }
  for (AngularPath p : kLanePaths) {
    if (!angularPathAvailable(p)) continue;
    ForcedPath forced(p);
    EXPECT_EQ(activeAngularPath(), p);
  }
}

TEST(SphereLanes, FollowTheAngularPathUnlessChosenApart) {
  if (std::getenv("CALLVOREL_SPHERE_LANES") == nullptr) {
    for (const SimdTargetRow& row : simdTargets()) {
      ForcedPath forced(row.target);
      EXPECT_EQ(activeSphereLanes(), activeAngularPath()) << row.name;
      EXPECT_EQ(activeSphereLaneKernel(), sphereLaneKernel(activeAngularPath())) << row.name;
    }
  }
  for (const SimdTargetRow& row : simdTargets()) {
    if (!simdTargetAvailable(row.target)) continue;
    // The sphere lanes chosen apart from an angular path of another target.
    ForcedPath forced(row.target == SimdTarget::Scalar ? SimdTarget::Sse2 : SimdTarget::Scalar);
    testing_support::ForcedSphereLanes lanes(row.target);
    EXPECT_EQ(activeSphereLanes(), row.target) << row.name;
    EXPECT_EQ(activeSphereLaneKernel(), row.sphereLanes) << row.name;
    EXPECT_EQ(row.sphereLanes != nullptr, row.withSphereLanes) << row.name;
  }
}

TEST_P(LanePath, RandomCasesMatchTheScalarPathBitForBit) {
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  auto logUniform = [&](double lo, double hi) {
    return std::exp(std::log(lo) + unit(rng) * (std::log(hi) - std::log(lo)));
  };
  // Work grows with terms times angles; large spheres get fewer angles so that the whole test
  // stays short (each case runs once per path).
  constexpr double kMaxAngleTerms = 2.0e7;
  constexpr int kCases = 200;
  for (int i = 0; i < kCases; ++i) {
    Case c;
    c.x = static_cast<float>(logUniform(1e-3, 9e4));
    const bool absorbing = unit(rng) < 0.6;
    c.m.re = static_cast<float>(1.0 + 2.0 * unit(rng));
    c.m.im = absorbing ? static_cast<float>(logUniform(1e-6, 3.0)) : 0.0f;
    if (unit(rng) < 0.15) c.m.re = static_cast<float>(0.2 + 0.8 * unit(rng));  // below the medium
    c.NANG = 2 + static_cast<std::int32_t>(std::floor(logUniform(1.0, 999.0)));
    if (c.NANG > kMaxNang) c.NANG = kMaxNang;
    const double terms = c.x + 4.0 * std::cbrt(c.x) + 2.0;
    if (terms * c.NANG > kMaxAngleTerms)
      c.NANG = std::max(2, static_cast<std::int32_t>(kMaxAngleTerms / terms));
    if (std::fabs(c.m.re * c.x) + 20.0 > kMaxSeriesLength)
      c.m.re = 1.5f;  // stay inside the series limit
    expectSameAsScalar(c, GetParam());
    if (HasFatalFailure()) return;
  }
}

TEST_P(LanePath, EdgeSizesAndAngleCountsMatch) {
  const Case cases[] = {
      {9.0e4f, {1.5f, 0.01f}, 1000},  // the largest case of the report
      {1.0f, {1.5f, 0.0f}, 1},        // raised to 2: 0, 90, 180 degrees
      {5.0f, {1.5f, 0.0f}, 3},
      {7.0f, {1.33f, 0.001f}, 5},    // one register of angles, partly filled
      {40.0f, {2.0f, 1.0f}, 9},      // lanes left over in both lane widths
      {40.0f, {2.0f, 1.0f}, 33},     // more than one block of registers
      {40.0f, {2.0f, 1.0f}, 65},     // more than one block at every width, the last one uneven
      {33.0f, {1.2f, 0.0f}, 1000},   // term count not a multiple of the chunk
      {14998.5f, {10.0f, 0.0f}, 2},  // NMX at its limit
      {-1.0f, {1.5f, 0.0f}, 4},      // no series: zero sums
  };
  for (const Case& c : cases) {
    expectSameAsScalar(c, GetParam());
    if (HasFatalFailure()) return;
  }
}

TEST_P(LanePath, ValuesThatAreNotFiniteMatch) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {0.0f, {1.5f, 0.0f}, 6},  // quotients by zero: NaN coefficients
      {nan, {1.5f, 0.0f}, 6},   // no series, NaN normalisation
      {2.0f, {inf, 0.0f}, 6},     {2.0f, {1.5f, inf}, 7},   {2.0f, {-inf, 1.0f}, 2},
      {2.0f, {nan, 0.0f}, 6},     {2.0f, {1.5f, nan}, 300}, {500.0f, {nan, nan}, 40},
      {0.0f, {2.0f, 1.0f}, 1000},
  };
  for (const Case& c : cases) {
    expectSameAsScalar(c, GetParam());
    if (HasFatalFailure()) return;
  }
}

// The double-precision sums themselves, before the rounding to single precision hides small
// differences: random coefficients (with zeros of both signs and tiny values among them) through
// the sweep in every path.
struct SweepSums {
  bool exact = false;
  std::vector<std::uint64_t> bits;
};

// On the grid of NANG forward angles with their mirrors, or (forwardOnly) at NANG cosines spread
// over [-1, 1] in no order, without mirrors; in the program's form or the accurate one (then with
// S12 and S34).
SweepSums sweepSums(std::int32_t NANG, const std::vector<Complex64>& a,
                    const std::vector<Complex64>& b, AngularPath path, bool forwardOnly = false,
                    AngularForm form = AngularForm::Program) {
  auto storage = makeCallStorage();
  AngularStorage& s = storage->angular;
  std::optional<AngularSweep<NaNOrder::Free>> sweep;
  AngleLayout layout{NANG, !forwardOnly};
  AngularTables tables = tablesOf(s.scalar, s.sums);
  std::vector<double> S12(kAmplitudeCapacity), S34(kAmplitudeCapacity);
  tables.S12 = S12.data();
  tables.S34 = S34.data();
  const LaneTables lanes{s.lanes.vectors.data(), &s.lanes};
  if (forwardOnly) {
    // 2.4 rad apart: every part of [-1, 1], unsorted; with both ends, the cosine where the
    // accurate form changes its recurrence and -0.
    for (std::int32_t j = 0; j < NANG; ++j)
      s.scalar.mu[j] = std::cos(2.4 * j);
    const double special[] = {-1.0, kDifferenceFormCosine, -kDifferenceFormCosine, -0.0,
                              std::nextafter(kDifferenceFormCosine, 0.0)};
    for (std::int32_t j = 3, i = 0; j < NANG && i < 5; j += 4, ++i)
      s.scalar.mu[j] = special[i];
    sweep.emplace(tables, lanes, layout, path, form);
  } else if (form == AngularForm::Accurate) {
    fillAngleGrid(s.scalar.mu.data(), NANG);
    sweep.emplace(tables, lanes, layout, path, form);
  } else {
    sweep.emplace(s, NANG, path);
  }
  double sigma = -1.0;
  for (std::size_t k = 0; k < a.size(); ++k) {
    const double n = static_cast<double>(k + 1);
    sigma = -sigma;
    sweep->addTerm(n, a[k], b[k], (2.0 * n + 1.0) / ((n + 1.0) * n), sigma);
  }
  SweepSums out;
  out.exact = sweep->finish();
  if (!out.exact) return out;
  for (std::int32_t j = 0; j < layout.count(); ++j) {
    for (double v : {s.sums.Are[j], s.sums.Aim[j], s.sums.Bre[j], s.sums.Bim[j]})
      out.bits.push_back(std::bit_cast<std::uint64_t>(v));
    if (form == AngularForm::Accurate)
      for (double v : {S12[j], S34[j]})
        out.bits.push_back(std::bit_cast<std::uint64_t>(v));
  }
  return out;
}

TEST_P(LanePath, DoublePrecisionSumsMatchBitForBit) {
  std::mt19937_64 rng(77);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  auto draw = [&]() -> double {
    const double u = unit(rng);
    if (u < -0.9) return -0.0;
    if (u < -0.8) return 0.0;
    if (u < -0.75) return 1e-310 * unit(rng);  // subnormal
    return unit(rng) * std::exp(20.0 * unit(rng));
  };
  for (std::int32_t NANG : {2, 3, 5, 8, 9, 17, 33, 64, 200, 1000}) {
    const std::size_t terms = NANG >= 200 ? 77 : 300;  // several chunks and a partial one
    std::vector<Complex64> a(terms), b(terms);
    for (std::size_t k = 0; k < terms; ++k) {
      a[k] = {draw(), draw()};
      b[k] = {draw(), draw()};
    }
    for (AngularForm form : {AngularForm::Program, AngularForm::Accurate}) {
      for (bool forwardOnly : {false, true}) {
        const SweepSums want = sweepSums(NANG, a, b, AngularPath::Scalar, forwardOnly, form);
        ASSERT_TRUE(want.exact);
        const SweepSums got = sweepSums(NANG, a, b, GetParam(), forwardOnly, form);
        ASSERT_TRUE(got.exact) << NANG;
        for (std::size_t i = 0; i < want.bits.size(); ++i)
          ASSERT_EQ(got.bits[i], want.bits[i])
              << "NANG=" << NANG << " forward only " << forwardOnly << " accurate form "
              << (form == AngularForm::Accurate) << " sum word " << i;
      }
    }
  }
}

TEST_P(LanePath, OverflowInTheLanesAsksForTheScalarPath) {
  // Finite coefficients whose products overflow: the lanes cannot vouch for their sums.
  const std::vector<Complex64> a = {{1.0, 0.5}, {1e308, -1e308}, {0.25, 0.0}};
  const std::vector<Complex64> b = {{0.5, 1.0}, {1e308, 1e308}, {0.0, 0.25}};
  EXPECT_TRUE(sweepSums(40, a, b, AngularPath::Scalar).exact);
  for (AngularForm form : {AngularForm::Program, AngularForm::Accurate}) {
    EXPECT_FALSE(sweepSums(40, a, b, GetParam(), false, form).exact);
    EXPECT_FALSE(sweepSums(40, a, b, GetParam(), true, form).exact);
  }
  // And a coefficient that is not a number stops the lane work at once.
  const std::vector<Complex64> nanA = {{1.0, 0.5}, {std::nan(""), 0.0}};
  const std::vector<Complex64> nanB = {{0.5, 1.0}, {0.5, 1.0}};
  EXPECT_FALSE(sweepSums(3, nanA, nanB, GetParam()).exact);
}

INSTANTIATE_TEST_SUITE_P(AngularPaths, LanePath, testing::ValuesIn(kLanePaths),
                         [](const testing::TestParamInfo<AngularPath>& info) {
                           return std::string(angularPathName(info.param));
                         });

TEST(AngularPaths, EnvironmentChoosesThePathOfTheWholeProgram) {
  // The same dialogue through the program with each path named in CALLVOREL_ANGULAR (and an
  // unknown name, which falls back to the fastest path): the same bytes everywhere.
  const std::string input = "1.0\n0\n(1.5,0.01)\n1\n300.0\n50\n2.5\n7\n0\n(0,0)\n";
  std::optional<std::string> first;
  for (const char* name : {"scalar", "sse2", "avx2", "avx512", "no-such-path"}) {
    testing_support::ScratchDir dir;
    testing_support::RunOptions options;
    options.directory = dir.path();
    options.input = input;
    const testing_support::ScopedEnvironment path("CALLVOREL_ANGULAR", name);
    const testing_support::RunResult r =
        testing_support::runProgram(testing_support::programPath(), options);
    ASSERT_EQ(r.status, 0) << name;
    const std::string all = r.out + "|" + r.err + "|" +
                            testing_support::readFile(dir.path() / "callvorel.out") + "|" +
                            testing_support::readFile(dir.path() / "callvorel.outS_j");
    if (!first) {
      first = all;
    } else {
      EXPECT_EQ(all, *first) << name;
    }
  }
}

}  // namespace
}  // namespace scattering
