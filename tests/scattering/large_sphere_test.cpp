// Spheres past the whole table of D_n(m x): the streamed recurrence gives every D_n the bits of the
// whole one, and the real D_n(x) started near N the bits of its start at NSTART.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <vector>

#include "callvorel/scatter64.hpp"
#include "scattering/arith/complex_arith.hpp"
#include "scattering/series/coefficient_forms.hpp"
#include "scattering/series/converged_series_length.hpp"
#include "scattering/series/difference_stream.hpp"
#include "scattering/series/log_derivative.hpp"
#include "scattering/series/log_derivative_stream.hpp"
#include "scattering/series/sphere_computation.hpp"
#include "scattering/series/sphere_source.hpp"
#include "support/result_words64.hpp"

namespace {

using scattering::Complex64;
using scattering::NaNOrder;

bool sameBits(Complex64 a, Complex64 b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

template <NaNOrder O>
void expectStreamedAsWhole(double x, Complex64 m) {
  const scattering::SphereSize64 size = scattering::sphereSize64(x, m);
  const std::int32_t N = size.length.N, nstart = size.length.NSTART;
  ASSERT_TRUE(scattering::isStreamed(nstart)) << x;
  const Complex64 mx = scattering::timesReal<NaNOrder::Ordered>(m, x);
  std::vector<Complex64> whole(static_cast<std::size_t>(nstart) + 1);
  scattering::logDerivativeDownward<O>(mx, nstart, whole.data());

  std::vector<Complex64> window, tops;
  scattering::SeriesInput in{};
  scattering::StreamedLogDerivative<O> stream(mx, nstart, N, window, tops, in);
  std::int32_t differ = 0;
  for (std::int32_t k = 1; k <= N;) {
    const std::int32_t end = stream.fill(k);
    // A window ends where its segments do, whatever else: at a multiple of their length or at N.
    const std::int32_t expected =
        std::min(k - 1 + scattering::kSegmentsAtOnce * scattering::kLogDerivativeSegment, N);
    ASSERT_EQ(end, expected) << x << " at " << k;
    for (std::int32_t n = k; n <= end; ++n)
      if (!sameBits(in.D[n - in.dBase], whole[static_cast<std::size_t>(n)])) ++differ;
    k = end + 1;
  }
  EXPECT_EQ(differ, 0) << x;
}

TEST(LargeSphere, StreamedLogDerivativeHasTheBitsOfTheWholeTable) {
  // A lossless, a weakly and a strongly absorbing sphere past the whole table; N of the first two
  // is no multiple of a window, so their last window is short, with a short last segment.
  expectStreamedAsWhole<NaNOrder::Ordered>(1.8e5, {1.5, 0.0});
  expectStreamedAsWhole<NaNOrder::Free>(2.2e5, {1.33, 1e-8});
  expectStreamedAsWhole<NaNOrder::Ordered>(1.2e5, {2.5, 1.0});
}

bool sameBits(const scattering::TermDifferences& a, const scattering::TermDifferences& b) {
  return sameBits(a.E, b.E) && sameBits(a.F, b.F);
}

template <NaNOrder O>
void expectStreamedDifferencesAsWhole(double x, Complex64 m) {
  const scattering::SphereSize64 size = scattering::sphereSize64(x, m);
  const std::int32_t N = size.length.N, nstart = size.length.NSTART;
  ASSERT_TRUE(scattering::isStreamed(nstart) && scattering::takesDifferenceForms(x, m)) << x;
  // The series' own psi_n(x) below x, carried as the series carries them.
  scattering::SeriesInput in{};
  in.x = x;
  in.m = m;
  in.N = N;
  in.upwardEnd = scattering::psiUpwardEnd(x, N);
  in.carried = scattering::takesCarriedRecurrences(nstart);
  std::vector<double> psi(static_cast<std::size_t>(in.upwardEnd) + 1);
  scattering::upwardPsiOf(in, psi.data());
  std::vector<scattering::TermDifferences> whole(static_cast<std::size_t>(nstart));
  scattering::differencesDownward<O>(x, scattering::indexDifference<O>(m), nstart, psi.data(),
                                     in.upwardEnd, whole.data());

  std::vector<scattering::TermDifferences> window;
  std::vector<scattering::DifferenceTop> tops;
  std::vector<double> segmentPsi;
  scattering::StreamedDifferences<O> stream(nstart, window, tops, segmentPsi, in);
  std::int32_t differ = 0;
  for (std::int32_t k = 1; k <= N;
       k += scattering::kSegmentsAtOnce * scattering::kLogDerivativeSegment) {
    stream.fill(k);
    const std::int32_t end =
        std::min(k - 1 + scattering::kSegmentsAtOnce * scattering::kLogDerivativeSegment, N);
    for (std::int32_t n = k; n <= end; ++n)
      if (!sameBits(in.diff[n - in.diffBase], whole[static_cast<std::size_t>(n)])) ++differ;
  }
  EXPECT_EQ(differ, 0) << x;
}

TEST(LargeSphere, StreamedDifferencesHaveTheBitsOfTheWholeTable) {
  // Spheres near m = 1 past the whole table, lossless, weakly and more absorbing; the last
  // windows of all three are short.
  expectStreamedDifferencesAsWhole<NaNOrder::Ordered>(2.5e5, {1.1, 0.0});
  expectStreamedDifferencesAsWhole<NaNOrder::Free>(2.7e5, {1.0 + 1e-8, 1e-8});
  expectStreamedDifferencesAsWhole<NaNOrder::Free>(2.65e5, {0.9, 0.05});
}

TEST(LargeSphere, AStreamedSphereAskedForTheDifferenceFormsTakesThem) {
  // x = 2.7e5, m = 1 + 1e-6 past the whole table: the usual forms lose about 1e-16/|m - 1| of
  // Qext (1.3e-10 here), the difference forms, streamed, none. Its value in 40 digits (mpmath, by
  // the method of tests/data/reference/make_large_sphere_reference.py) is
  // 1.434553305871998197e-1.
  const double x = 2.7e5;
  const Complex64 m = {1.000001, 0.0};
  scattering::SphereSize64 size = scattering::sphereSize64(x, m);
  ASSERT_TRUE(scattering::isStreamed(size.length.NSTART));
  const scattering::SeriesAngles none{{0, false}, nullptr};
  const auto storage = scattering::makeSizedStorage();
  const double usual = scattering::computeSphere64(x, m, size, none, *storage).efficiencies.Qext;
  size.differenceForms = true;
  const double forms = scattering::computeSphere64(x, m, size, none, *storage).efficiencies.Qext;
  const double want = 1.434553305871998197e-1;
  EXPECT_GT(std::fabs(usual - want), 5e-11 * want);
  EXPECT_LT(std::fabs(forms - want), 2e-12 * want);
  // Its storage stays that of a window: the differences are not kept for every term.
  EXPECT_LE(storage->diff.size(), static_cast<std::size_t>(scattering::kWindowEntries));
}

TEST(LargeSphere, TheRealRecurrenceStartedNearNGivesTheBitsOfOneFromNstart) {
  // A streamed series starts D_n(x) at N + 15 + 16 ceil(N^(1/3)) rather than at NSTART.
  for (const double x : {0.5, 30.0, 1e3, 1e5, 1.8e5}) {
    const scattering::SphereSize64 size = scattering::sphereSize64(x, {2.0, 0.0});
    const std::int32_t N = size.length.N, low = scattering::psiUpwardEnd(x, N);
    const auto kept = static_cast<std::size_t>(N - low) + 1;
    std::vector<double> fromStart(kept), nearN(kept);
    scattering::realLogDerivativeKept(x, size.length.NSTART, low, N, fromStart.data());
    scattering::realLogDerivativeKept(x, scattering::realRecurrenceStart64(N), low, N,
                                      nearN.data());
    EXPECT_EQ(std::memcmp(fromStart.data(), nearN.data(), kept * sizeof(double)), 0) << x;
  }
}

// The largest error of psi_n(x) and chi_n(x) from the source's functions of x (carried or not),
// n = 1 .. x, relative to sqrt(psi_n^2 + chi_n^2), against the same recurrences in long double.
double outsideDrift(double x, bool carried) {
  scattering::SeriesInput in{};
  in.x = x;
  in.N = static_cast<std::int32_t>(x);
  in.upwardEnd = in.N;
  in.carried = carried;
  scattering::OutsideFunctions<true> outside(in);
  const long double X = x;
  long double psi1 = std::sin(X), psi2 = std::cos(X), chi1 = std::cos(X), chi2 = -std::sin(X);
  double worst = 0.0;
  for (std::int32_t k = 1; k <= in.N; ++k) {
    const scattering::OutsideTerm t = outside.next(k);
    const long double f = 2.0L * k - 1.0L;
    const long double psi = psi1 * f / X - psi2, chi = chi1 * f / X - chi2;
    psi2 = psi1;
    psi1 = psi;
    chi2 = chi1;
    chi1 = chi;
    if (k % 4096 != 0 && k != in.N) continue;
    const long double modulus = std::sqrt(psi * psi + chi * chi);
    worst = std::max({worst, static_cast<double>(std::fabs(t.psi - psi) / modulus),
                      static_cast<double>(std::fabs(-t.xi.im - chi) / modulus)});
  }
  return worst;
}

TEST(LargeSphere, CarriedRecurrencesOfPsiAndChiDoNotDrift) {
  // Plain, the upward recurrences drift by about sqrt(n) ulps (1.7e-13 at n = x = 1e6); with
  // their rounding carried they stay within a few ulps of the modulus.
  EXPECT_GT(outsideDrift(1e6, false), 3e-14);
  EXPECT_LT(outsideDrift(1e6, true), 2e-15);
}

TEST(LargeSphere, ABatchGivesAStreamedSphereTheBitsOfTheSingleCall) {
  const std::vector<double> x = {2e5, 10.0, 1.9e5};
  const std::vector<std::complex<double>> m = {{1.5, 0.01}, {1.5, 0.01}, {1.33, 1e-8}};
  ASSERT_TRUE(scattering::isStreamed(scattering::sphereSize64(x[0], {1.5, 0.01}).length.NSTART));
  const callvorel::AngleSet angles = callvorel::anglesInDegrees(std::vector<double>{0, 90, 180});
  const std::vector<std::vector<std::uint64_t>> batch =
      testing_support::batchWords(x, m, angles, 2);
  for (std::size_t i = 0; i < x.size(); ++i)
    EXPECT_EQ(batch[i],
              testing_support::resultWords(callvorel::scatter64(x[i], m[i], angles, false, 1)))
        << x[i];
}

}  // namespace
