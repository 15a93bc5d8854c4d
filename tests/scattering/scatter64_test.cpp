// The binary64 functions: the batch against single calls, any angles against the grid, every
// angular path against the scalar one, the inputs they refuse and the conventions they keep.
#include "callvorel/scatter64.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "scattering/simd/angular_path.hpp"
#include "support/forced_path.hpp"
#include "support/result_words64.hpp"

namespace {

using callvorel::AngleSet;
using callvorel::Scattering64;
using scattering::AngularPath;
using testing_support::ForcedPath;
using testing_support::resultWords;

// Needed where the sign of a zero counts: a lossless Qabs must be +0, and == would accept -0 too.
std::uint64_t bits(double v) {
  return std::bit_cast<std::uint64_t>(v);
}

// On a processor without any lane path the list is empty, and the comparisons that loop over it do
// not run.
std::vector<AngularPath> lanePaths() {
  std::vector<AngularPath> paths;
  for (AngularPath p : testing_support::angleLanePaths())
    if (scattering::angularPathAvailable(p)) paths.push_back(p);
  return paths;
}

struct Sphere {
  double x;
  std::complex<double> m;
};

// std::to_string prints six decimals, so sizes such as 1e-60 and 1e-300 both read 0.000000 in a
// failure message; only the index tells these two apart.
std::string describe(const Sphere& s) {
  return "x=" + std::to_string(s.x) + " m=(" + std::to_string(s.m.real()) + "," +
         std::to_string(s.m.imag()) + ")";
}

// Cosines in no order, with the ends, 0 and a pair of equal ones.
std::vector<double> shuffledCosines(std::size_t count, std::uint64_t seed) {
  // The fixed seed makes the cosines repeatable from run to run.
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  // These five are always present, so a count below 5 still gives five cosines: shuffledCosines(1,
  // 3) returns 5 values, not 1.
  std::vector<double> mu = {1.0, -1.0, 0.0, 0.3, 0.3};
  while (mu.size() < count)
    mu.push_back(unit(rng));
  std::shuffle(mu.begin(), mu.end(), rng);
  return mu;
}

TEST(Scatter64, LanePathsGiveTheScalarBitsOnTheGridAndAtAnyAngles) {
  const Sphere spheres[] = {{0.1, {1.33, 0.0}},
                            {5.0, {1.5, 0.0}},
                            {40.0, {2.0, 1.0}},
                            {333.3, {1.5, 0.01}},
                            {2500.0, {1.05, 0}},
                            {69.374, {1.33, 0.0}},
                            {20.0, {10.0, 10.0}},
                            {7.0, {0.75, 0.0}},
                            // Sums that underflow (g NaN) and chi_n that overflows (every result
                            // NaN): the lanes hand the case back to the careful scalar form.
                            {1e-60, {1.5, 0.01}},
                            {1e-300, {1.5, 0.0}}};
  // Angle counts that fill registers partly, exactly, and over more than one block of them.
  const std::vector<AngleSet> angleSets = {callvorel::angleGrid(2),
                                           callvorel::angleGrid(5),
                                           callvorel::angleGrid(33),
                                           callvorel::anglesFromCosines(shuffledCosines(7, 1)),
                                           callvorel::anglesFromCosines(shuffledCosines(37, 2)),
                                           callvorel::anglesFromCosines(shuffledCosines(1, 3)),
                                           callvorel::anglesInDegrees({})};
  // Each sphere meets 3, 9 and 65 grid angles, then 7, 37 and 5 shuffled cosines, and finally no
  // angle at all.
  for (const Sphere& s : spheres) {
    for (const AngleSet& angles : angleSets) {
      std::vector<std::uint64_t> want;
      {
        // The scalar reference is computed in its own block, so that its forced path has ended
        // before a lane path is forced.
        ForcedPath forced(AngularPath::Scalar);
        want = resultWords(callvorel::scatter64(s.x, s.m, angles));
      }
      for (AngularPath p : lanePaths()) {
        ForcedPath forced(p);
        // Words are compared, not doubles: the NaN results of the tiniest spheres could never be
        // equal as values.
        ASSERT_EQ(resultWords(callvorel::scatter64(s.x, s.m, angles)), want)
            << describe(s) << " " << angles.theta.size() << " angles on "
            << scattering::angularPathName(p);
      }
    }
  }
}

TEST(Scatter64, AnglesInAnyOrderGiveEachAngleItsOwnBits) {
  const std::vector<double> mu = shuffledCosines(41, 7);
  // Angle j of the first call is angle n - 1 - j of the second: with 41 cosines, 0 pairs with 40
  // and 20 with itself.
  std::vector<double> reversed(mu.rbegin(), mu.rend());
  const Scattering64 a = callvorel::scatter64(150.0, {1.5, 0.01}, callvorel::anglesFromCosines(mu));
  const Scattering64 b =
      callvorel::scatter64(150.0, {1.5, 0.01}, callvorel::anglesFromCosines(reversed));
  const std::size_t n = mu.size();
  for (std::size_t j = 0; j < n; ++j) {
    // The cosines come back exactly as given and in the caller's order, so results can be matched
    // to inputs by position.
    EXPECT_EQ(a.mu[j], mu[j]);
    EXPECT_EQ(bits(a.s1[j].real()), bits(b.s1[n - 1 - j].real())) << j;
    EXPECT_EQ(bits(a.s2[j].imag()), bits(b.s2[n - 1 - j].imag())) << j;
    EXPECT_EQ(bits(a.s34[j]), bits(b.s34[n - 1 - j])) << j;
  }
  // The efficiencies do not depend on the angles at all.
  const Scattering64 none =
      callvorel::scatter64(150.0, {1.5, 0.01}, callvorel::anglesInDegrees({}));
  EXPECT_EQ(bits(none.qext), bits(a.qext));
  // The backscatter efficiency is there even though no angle of 180 degrees was asked for.
  EXPECT_EQ(bits(none.qbk), bits(a.qbk));
  EXPECT_TRUE(none.s1.empty());
}

TEST(Scatter64, AnArrayOfTheGridsAnglesGivesTheGridsValues) {
  for (const Sphere& s :
       {Sphere{3.0, {1.5, 0.0}}, Sphere{120.0, {1.33, 1e-4}}, Sphere{1000.0, {2.0, 1.0}}}) {
    // 46 gives 91 angles, 2 degrees apart.
    const Scattering64 grid = callvorel::scatter64(s.x, s.m, callvorel::angleGrid(46));
    // Turning the grid's angles into degrees and back to cosines may round differently from the
    // grid, so amplitudes are compared within a tolerance and not by their bits.
    const Scattering64 degrees =
        callvorel::scatter64(s.x, s.m, callvorel::anglesInDegrees(grid.theta));
    const Scattering64 cosines =
        callvorel::scatter64(s.x, s.m, callvorel::anglesFromCosines(grid.mu));
    const double largest = *std::max_element(grid.s11.begin(), grid.s11.end());
    for (const Scattering64* other : {&degrees, &cosines}) {
      ASSERT_EQ(other->s11.size(), grid.s11.size());
      for (std::size_t j = 0; j < grid.s11.size(); ++j) {
        // The square root of S11 is the size of the amplitudes at this angle. The second term is a
        // floor taken from the brightest angle: without it the tolerance would shrink to almost
        // nothing in a deep minimum.
        const double scale = std::sqrt(grid.s11[j]) + 1e-6 * std::sqrt(largest);
        EXPECT_LE(std::abs(other->s1[j] - grid.s1[j]), 1e-12 * scale) << describe(s) << " " << j;
        EXPECT_LE(std::abs(other->s2[j] - grid.s2[j]), 1e-12 * scale) << describe(s) << " " << j;
      }
      // The efficiencies are still held to equal bits, since they do not depend on how the angles
      // were given.
      EXPECT_EQ(bits(other->qext), bits(grid.qext));
    }
    // On the grid the forward and backward amplitudes keep their exact relations.
    EXPECT_EQ(grid.s1.front(), grid.s2.front());
    // Straight back the two amplitudes are opposite, straight ahead they are equal; both hold
    // exactly and not just within rounding.
    EXPECT_EQ(grid.s1.back(), -grid.s2.back());
  }
}

TEST(Scatter64, EveryBinary64SizeIsItsOwnSphere) {
  // Near a resonance of x = 69.374 whose half-width is far below a binary32 step: 200 size
  // parameters 1e-8 apart give 200 different results.
  std::set<std::uint64_t> qbk, qsca;
  // The 200 sizes span about 2e-6, less than one binary32 step near 69 (about 7.6e-6). If the size
  // passed through binary32 anywhere, nearly all results would coincide.
  for (int i = 0; i < 200; ++i) {
    const double x = 69.374 + 1e-8 * i;
    const Scattering64 s = callvorel::scatter64(x, {1.33, 0.0}, callvorel::angleGrid(2));
    // A set keeps each bit pattern once, so a size of 200 at the end means that no two spheres
    // gave the same value.
    qbk.insert(bits(s.qbk));
    qsca.insert(bits(s.qsca));
  }
  EXPECT_EQ(qbk.size(), 200u);
  EXPECT_EQ(qsca.size(), 200u);
}

TEST(Scatter64, LosslessSpheresAbsorbNothingAndQprHoldsTogether) {
  for (const Sphere& s : {Sphere{5.0, {1.5, 0.0}}, Sphere{1000.0, {1.33, 0.0}},
                          Sphere{0.1, {0.75, 0.0}}, Sphere{300.0, {4.0, 0.0}}}) {
    const Scattering64 r = callvorel::scatter64(s.x, s.m, callvorel::angleGrid(2));
    // Exactly +0: no remainder of rounding and no negative zero is accepted.
    EXPECT_EQ(bits(r.qabs), bits(0.0)) << describe(s);
    EXPECT_NEAR(r.qext, r.qsca, 1e-13 * r.qext) << describe(s);
    // Compared for equality, so Qpr has to be formed from the returned values by this same
    // expression.
    EXPECT_EQ(r.qpr, r.qext - r.g * r.qsca) << describe(s);
  }
  // A weak absorber keeps the digits its Qabs has; Qext - Qsca keeps few of them.
  const Scattering64 weak = callvorel::scatter64(10.0, {1.33, 1e-8}, callvorel::angleGrid(2));
  EXPECT_GT(weak.qabs, 0.0);
  // Qext and Qsca agree in most of their digits here, so their difference is a rough check of
  // Qabs. The 1e-14 allows for the rounding that the subtraction leaves.
  EXPECT_NEAR(weak.qext - weak.qsca, weak.qabs, 1e-6 * weak.qabs + 1e-14);
}

TEST(Scatter64, NegativeImaginaryIndexIsRefusedUnlessGainIsAsked) {
  const AngleSet angles = callvorel::angleGrid(3);
  // The message is examined as well as the type, which EXPECT_THROW alone cannot do.
  try {
    callvorel::scatter64(5.0, {1.5, -0.01}, angles);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("m = n + ik with k >= 0"), std::string::npos) << what;
    EXPECT_NE(what.find("n - ik is passed as its conjugate"), std::string::npos) << what;
    EXPECT_NE(what.find("the caller passes gain = true"), std::string::npos) << what;
  }
  EXPECT_THROW(callvorel::coefficients64(5.0, {1.5, -0.01}), std::invalid_argument);
  const double x[] = {1.0, 2.0};
  // Sphere 1 misses zero by just 1e-300, yet it is refused: there is no threshold below which a
  // negative part is ignored.
  const std::complex<double> m[] = {{1.5, 0.0}, {1.5, -1e-300}};
  // 7 is a mark that shows whether the batch wrote anything before it refused.
  double qext[2] = {7.0, 7.0};
  callvorel::BatchOutput64 out;
  out.qext = qext;
  try {
    callvorel::scatterMany64Into(x, m, angles, out);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    // rfind with position 0 finds the text only at the very start, so the sphere's number must
    // come first in the message.
    EXPECT_EQ(std::string(e.what()).rfind("sphere 1: ", 0), 0u) << e.what();
  }
  EXPECT_EQ(qext[0], 7.0);  // nothing written

  // With gain the sphere amplifies: Qabs < 0 (in its Wronskian form as well as Qext - Qsca), and
  // it scatters more than the absorbing sphere of the conjugate index.
  const Scattering64 gain = callvorel::scatter64(5.0, {1.5, -0.01}, angles, true);
  const Scattering64 loss = callvorel::scatter64(5.0, {1.5, 0.01}, angles);
  EXPECT_LT(gain.qabs, 0.0);
  // Qabs must agree with the plain difference also when it is negative.
  EXPECT_NEAR(gain.qabs, gain.qext - gain.qsca, 1e-13);
  EXPECT_GT(gain.qsca, loss.qsca);
  // -0 is not negative.
  EXPECT_NO_THROW(callvorel::scatter64(5.0, {1.5, -0.0}, angles));
}

TEST(Scatter64, NegativeRealIndexIsRefusedUnlessGainIsAsked) {
  const AngleSet angles = callvorel::angleGrid(3);
  // The first entry spells out its type so that the list's element type is known; the others can
  // then use bare braces.
  for (const std::complex<double> m :
       {std::complex<double>(-1.5, 0.1), {-1.5, 0.0}, {-1e-300, 0.0}}) {
    try {
      callvorel::scatter64(1.0, m, angles);
      // Not FAIL(), which would return from the test and leave the remaining indices untried.
      ADD_FAILURE() << "no exception for m = " << m;
    } catch (const std::invalid_argument& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("has a negative real part"), std::string::npos) << what;
      EXPECT_NE(what.find("gain = true"), std::string::npos) << what;
    }
    EXPECT_THROW(callvorel::coefficients64(1.0, m), std::invalid_argument);
  }
  // Asked for, it is computed as given: the extinction of m = -1.5 + 0.1i is negative.
  EXPECT_LT(callvorel::scatter64(1.0, {-1.5, 0.1}, angles, true).qext, 0.0);
  // A negative zero counts as zero and needs no gain flag.
  EXPECT_NO_THROW(callvorel::scatter64(1.0, {-0.0, 0.1}, angles));
}

TEST(Scatter64, InputsOutsideTheirRangeAreRefused) {
  const AngleSet grid = callvorel::angleGrid(3);
  const double nan = std::nan("");
  const double inf = HUGE_VAL;
  // Zero, a negative size, NaN and infinity each have to be refused.
  for (double x : {0.0, -1.0, nan, inf})
    EXPECT_THROW(callvorel::scatter64(x, {1.5, 0.0}, grid), std::invalid_argument) << x;
  for (std::complex<double> m : {std::complex<double>{nan, 0.0}, {1.5, inf}})
    EXPECT_THROW(callvorel::scatter64(1.0, m, grid), std::invalid_argument);
  // A size that is valid in itself but too large to compute gives LimitError.
  EXPECT_THROW(callvorel::scatter64(1.4e9, {1.5, 0.0}, grid), callvorel::LimitError);
  // A large size within the limit is accepted; asking for no angles keeps this call short.
  EXPECT_NO_THROW(callvorel::scatter64(1.3e5, {1.5, 0.0}, callvorel::anglesInDegrees({})));
  // The second value is the next binary64 number above 1, so a cosine out of range gets no
  // allowance for rounding.
  EXPECT_THROW(callvorel::anglesFromCosines(std::vector<double>{0.5, 1.0000000000000002}),
               std::invalid_argument);
  EXPECT_THROW(callvorel::anglesFromCosines(std::vector<double>{nan}), std::invalid_argument);
  EXPECT_THROW(callvorel::anglesInDegrees(std::vector<double>{10.0, inf}), std::invalid_argument);
  // The fields of an AngleSet can be changed by hand, so the computation must check that they
  // agree. Here 5 angles are left with 4 cosines.
  AngleSet broken = grid;
  broken.mu.pop_back();
  EXPECT_THROW(callvorel::scatter64(1.0, {1.5, 0.0}, broken), std::invalid_argument);
  broken = grid;
  // A count of 4 stands for 7 angles, but the arrays hold 5.
  broken.nang = 4;
  EXPECT_THROW(callvorel::scatter64(1.0, {1.5, 0.0}, broken), std::invalid_argument);
}

TEST(Scatter64, AngleSetsInDegreesAndCosines) {
  // With 2 in place of 1 the grid has 2 * 2 - 1 = 3 angles.
  const AngleSet g = callvorel::angleGrid(1);  // raised to 2
  EXPECT_EQ(g.nang, 2);
  EXPECT_EQ(g.theta, (std::vector<double>{0.0, 90.0, 180.0}));
  EXPECT_EQ(g.mu[0], 1.0);
  EXPECT_EQ(g.mu[2], -1.0);
  EXPECT_EQ(g.mu[1], std::cos(std::bit_cast<double>(0x3FF921FB54442D18ull)));
  // No angle cap: a 0.05 degree grid.
  EXPECT_EQ(callvorel::angleGrid(1801).theta.size(), 3601u);
  // The grid is held to the angle count every computation checks, before it takes any memory:
  // 2*nang-1 angles, not nang.
  for (int nang : {static_cast<int>(callvorel::kMaxAngles64 / 2) + 1, INT_MAX})
    EXPECT_THROW(callvorel::angleGrid(nang), callvorel::LimitError) << nang;
  // The angles are out of order on purpose: each result must stay at the place of its input.
  const AngleSet d = callvorel::anglesInDegrees(std::vector<double>{180.0, 0.0, 60.0});
  // The two ends are exact in both directions, while 60 degrees is held only to a small rounding
  // error.
  EXPECT_EQ(d.mu[0], -1.0);
  EXPECT_EQ(d.mu[1], 1.0);
  EXPECT_NEAR(d.mu[2], 0.5, 1e-15);
  const AngleSet c = callvorel::anglesFromCosines(std::vector<double>{-1.0, 1.0, 0.5});
  EXPECT_EQ(c.theta[0], 180.0);
  EXPECT_EQ(c.theta[1], 0.0);
  EXPECT_NEAR(c.theta[2], 60.0, 1e-12);
}

TEST(Scatter64, BatchGivesTheBitsOfSingleCallsOnAnyThreadCount) {
  std::vector<double> x;
  std::vector<std::complex<double>> m;
  for (int i = 0; i < 40; ++i) {
    // Sizes run from 0.3 to 1443.3, so the spheres of one batch differ widely in work.
    x.push_back(0.3 + 37.0 * i);
    // Every third sphere is lossless; the others absorb more as i grows, up to 0.038 at i = 38.
    m.emplace_back(1.33 + 0.01 * i, i % 3 == 0 ? 0.0 : 1e-3 * i);
  }
  const AngleSet angles = callvorel::anglesInDegrees(std::vector<double>{0.02, 1.0, 20.0, 179.9});
  const std::size_t n = x.size();
  for (unsigned threads : {1u, 3u, 0u}) {
    // One list of words per sphere, in the order of the input, whichever thread computed it.
    const std::vector<std::vector<std::uint64_t>> got =
        testing_support::batchWords(x, m, angles, threads);
    for (std::size_t i = 0; i < n; ++i)
      ASSERT_EQ(got[i], resultWords(callvorel::scatter64(x[i], m[i], angles)))
          << "sphere " << i << " threads " << threads;
  }
  // One index for every sphere, and no sphere at all.
  double qext[2];
  callvorel::BatchOutput64 few;
  few.qext = qext;
  const std::complex<double> one[] = {{1.5, 0.0}};
  // A single index serves both sizes, so the second result must be that of x = 4 with one[0].
  callvorel::scatterMany64Into(std::vector<double>{2.0, 4.0}, one, angles, few);
  EXPECT_EQ(qext[1], callvorel::scatter64(4.0, one[0], angles).qext);
  EXPECT_NO_THROW(callvorel::scatterMany64Into({}, one, angles, few));
  // A stop request that asks at once, however short the batch: no sphere starts.
  std::vector<double> q(x.size(), -1.0);
  callvorel::BatchOutput64 some;
  some.qext = q.data();
  EXPECT_THROW(callvorel::scatterMany64Into(x, one, angles, some, 2, false, [] { return true; }),
               callvorel::BatchStopped);
  // Every mark is still in place, so no sphere had been written when the exception came.
  EXPECT_EQ(std::count(q.begin(), q.end(), -1.0), static_cast<std::ptrdiff_t>(q.size()));
  // Two indices fit neither rule, one for all or one for each of the 40 spheres. The output has
  // room for only two values, so the refusal must come before any result is written.
  EXPECT_THROW(callvorel::scatterMany64Into(x, std::vector<std::complex<double>>(2), angles, few),
               std::invalid_argument);
}

TEST(Scatter64, CoefficientsAreTheSeriesOfTheEfficiencies) {
  const double x = 25.0;
  const std::complex<double> m = {1.5, 0.02};
  const callvorel::Coefficients64 c = callvorel::coefficients64(x, m);
  ASSERT_EQ(c.a.size(), c.b.size());
  // For x = 25 this is 25 + 23.39 + 3 = 51.39, rounded up to 52 terms.
  EXPECT_EQ(c.a.size(), static_cast<std::size_t>(std::ceil(x + 8.0 * std::cbrt(x) + 3.0)));
  double ext = 0, sca = 0;
  for (std::size_t k = 0; k < c.a.size(); ++k) {
    // Entry k holds the order n = k + 1, whose weight is 2n + 1: the first term is weighted by 3,
    // the second by 5.
    const double w = 2.0 * static_cast<double>(k + 1) + 1.0;
    // Extinction is linear in the coefficients and takes their real parts; scattering sums their
    // squared magnitudes.
    ext += w * (c.a[k] + c.b[k]).real();
    sca += w * (std::norm(c.a[k]) + std::norm(c.b[k]));
  }
  const Scattering64 s = callvorel::scatter64(x, m, callvorel::angleGrid(2));
  // The factor 2 / x^2 turns each sum into an efficiency. The tolerance leaves room for a
  // different order of summation.
  EXPECT_NEAR(2.0 / (x * x) * ext, s.qext, 1e-14 * s.qext);
  EXPECT_NEAR(2.0 / (x * x) * sca, s.qsca, 1e-14 * s.qsca);
  // A lossless sphere: Re a_n = |a_n|^2.
  const callvorel::Coefficients64 l = callvorel::coefficients64(3.0, {1.5, 0.0});
  // Term by term, this is why extinction equals scattering in a sphere that absorbs nothing.
  for (const std::complex<double>& a : l.a)
    EXPECT_NEAR(a.real(), std::norm(a), 1e-15);
}

}  // namespace
