// One sphere's terms in the lanes of a sphere-lane kernel, a term per lane: the results of every
// kernel have the bits of the series term by term (no kernel), for short series (fewer terms than
// lanes), series with a short last block, a streamed one, the coefficients handed out, the angles,
// spheres whose fast form falls back to the careful one, and those whose forms stay term by term.
#include <gtest/gtest.h>

#include <bit>
#include <complex>
#include <cstdint>
#include <vector>

#include "callvorel/scatter64.hpp"
#include "scattering/simd/simd_targets.hpp"
#include "scattering/simd/sphere_lane_path.hpp"
#include "support/forced_path.hpp"
#include "support/result_words64.hpp"

namespace {

using scattering::SimdTarget;

struct Case {
  double x;
  std::complex<double> m;
};

// Every result bit of scatter64 at a few angles and of coefficients64.
std::vector<std::uint64_t> words(const Case& c) {
  const callvorel::AngleSet angles = callvorel::anglesInDegrees(std::vector<double>{0, 33, 180});
  std::vector<std::uint64_t> w =
      testing_support::resultWords(callvorel::scatter64(c.x, c.m, angles, false, 1));
  const callvorel::Coefficients64 k = callvorel::coefficients64(c.x, c.m);
  for (const auto* v : {&k.a, &k.b})
    for (const std::complex<double> z : *v) {
      w.push_back(std::bit_cast<std::uint64_t>(z.real()));
      w.push_back(std::bit_cast<std::uint64_t>(z.imag()));
    }
  return w;
}

TEST(BlockedSeries, EveryKernelGivesTheBitsOfTheSeriesTermByTerm) {
  const Case cases[] = {
      {0.3, {1.5, 0.01}},      // 7 terms: one block, fewer terms than lanes
      {37.3, {1.33, 0.0}},     // lossless
      {700.0, {2.5, 1.5}},     // a short last block
      {3000.0, {1.05, 1e-6}},  // many blocks
      {1e-300, {1.5, 0.0}},    // chi_n overflows: the careful form
      {2e5, {1.5, 0.01}},      // streamed D_n
      {2e5, {1.05, 0.0}},      // near 1, streamed: the usual forms
      {50.0, {1.05, 1e-3}},    // near 1: the difference forms, term by term
      {50.0, callvorel::kPerfectConductor},
  };
  for (const Case& c : cases) {
    std::vector<std::uint64_t> plain;
    {
      const testing_support::ForcedSphereLanes none(SimdTarget::Scalar);
      plain = words(c);
    }
    for (const SimdTarget t : {SimdTarget::Avx2, SimdTarget::Avx512}) {
      if (scattering::sphereLaneKernel(t) == nullptr) continue;
      const testing_support::ForcedSphereLanes forced(t);
      EXPECT_EQ(words(c), plain) << "x=" << c.x << " on " << scattering::simdTargetRow(t).name;
    }
  }
}

}  // namespace
