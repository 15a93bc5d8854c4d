// Spheres past the whole table of D_n(m x): the streamed recurrence gives every D_n the bits of the
// whole one, and the efficiencies of x = 1e5 and 1e6 hold against a high-precision calculation
// (tests/data/reference/large_sphere_reference.json).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "callvorel/scatter64.hpp"
#include "scattering/arith/complex_arith.hpp"
#include "scattering/series/converged_series_length.hpp"
#include "scattering/series/log_derivative.hpp"
#include "scattering/series/log_derivative_stream.hpp"
#include "scattering/series/sphere_computation64.hpp"
#include "support/json_reader.hpp"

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

// The tolerances, relative. g's series of about x terms rounds to a few 1e-12 at x = 1e6. At
// m = 1.33 + 1e-8i, x = 1e6 Qabs and Qbk move by 1.4e-12 and 2.2e-8 when x moves by one ulp: their
// floor in binary64, which the computation meets.
struct Tolerance {
  double qext = 1e-13, qsca = 1e-13, qabs = 1e-13, qbk = 1e-11, g = 1e-13;
};
const std::map<std::string, Tolerance> kTolerances = {
    {"x=1e5 m=1.5+0.01i", {}},
    {"x=1e6 m=1.5+0.01i", {.g = 5e-12}},
    {"x=1e6 m=1.33+1e-8i", {.qabs = 3e-12, .qbk = 3e-8, .g = 5e-12}},
};

TEST(LargeSphere, EfficienciesHoldAgainstTheHighPrecisionValues) {
  const testing_support::JsonValue doc = testing_support::readJsonFile(
      std::string(CALLVOREL_TEST_DATA) + "/reference/large_sphere_reference.json");
  const callvorel::AngleSet none = callvorel::anglesInDegrees({});
  for (const testing_support::JsonValue& c : doc["spheres"].items) {
    const std::string name = c["name"].text;
    const Tolerance& t = kTolerances.at(name);
    const callvorel::Scattering64 s =
        callvorel::scatter64(c["x"].number, {c["m"][0].number, c["m"][1].number}, none, false, 1u);
    const auto error = [&](const char* q, double value) {
      const long double ref = std::stold(c[q].text);
      return static_cast<double>(std::fabs((value - ref) / ref));
    };
    EXPECT_LE(error("qext", s.qext), t.qext) << name;
    EXPECT_LE(error("qsca", s.qsca), t.qsca) << name;
    EXPECT_LE(error("qabs", s.qabs), t.qabs) << name;
    EXPECT_LE(error("qbk", s.qbk), t.qbk) << name;
    EXPECT_LE(error("g", s.g), t.g) << name;
  }
}

}  // namespace
