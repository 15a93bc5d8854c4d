// One binary64 sphere with its angles across threads: the bits of the single-threaded call on
// every thread count and angular path, on the grid (whose pieces carry the mirrors of their angles)
// and at any angles, in the cases that fall back to the careful form, and the thread count a call
// is given.
#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "callvorel/scatter64.hpp"
#include "scattering/batch/processor_set.hpp"
#include "scattering/batch/sphere_on_threads.hpp"
#include "scattering/batch/worker_pool.hpp"
#include "scattering/series/log_derivative_stream.hpp"
#include "scattering/simd/angular_path.hpp"
#include "support/forced_path.hpp"
#include "support/result_words64.hpp"

namespace {

using callvorel::AngleSet;
using scattering::AngularPath;
using testing_support::resultWords;

std::vector<AngularPath> availablePaths() {
  std::vector<AngularPath> paths = {AngularPath::Scalar};
  for (AngularPath p : testing_support::angleLanePaths())
    if (scattering::angularPathAvailable(p)) paths.push_back(p);
  return paths;
}

std::vector<double> spread(std::size_t count) {
  std::vector<double> theta(count);
  for (std::size_t j = 0; j < count; ++j)
    theta[j] = 180.0 * static_cast<double>((j * 37) % count) / static_cast<double>(count);
  return theta;
}

TEST(SphereOnThreads, EveryThreadCountGivesTheBitsOfOneThread) {
  struct Case {
    double x;
    std::complex<double> m;
    AngleSet angles;
  };
  const Case cases[] = {
      // Grids whose forward angles split evenly, unevenly, and into pieces of the fewest angles.
      {1500.0, {1.5, 0.01}, callvorel::angleGrid(200)},
      {333.3, {1.33, 0.0}, callvorel::angleGrid(97)},
      {69.374, {1.33, 0.0}, callvorel::angleGrid(64)},
      {40.0, {2.0, 1.0}, callvorel::anglesInDegrees(spread(301))},
      {5.0, {10.0, 10.0}, callvorel::anglesInDegrees(spread(65))},
      // Sums that underflow (g NaN) and chi_n that overflows (every result NaN): the careful
      // form of the single call.
      {1e-60, {1.5, 0.01}, callvorel::angleGrid(100)},
      {1e-300, {1.5, 0.0}, callvorel::anglesInDegrees(spread(70))},
  };
  for (AngularPath path : availablePaths()) {
    testing_support::ForcedPath forced(path);
    for (const Case& c : cases) {
      const std::vector<std::uint64_t> one =
          resultWords(callvorel::scatter64(c.x, c.m, c.angles, false, 1));
      for (unsigned threads : {0u, 2u, 3u, 5u, 16u}) {
        ASSERT_EQ(resultWords(callvorel::scatter64(c.x, c.m, c.angles, false, threads)), one)
            << "x=" << c.x << " at " << c.angles.theta.size() << " angles on " << threads
            << " threads, " << scattering::angularPathName(path);
      }
    }
  }
}

TEST(SphereOnThreads, AStreamedSeriesGivesTheBitsOfOneThread) {
  // Past the whole table of D_n the angles follow a series that streams its recurrence.
  const AngleSet angles = callvorel::angleGrid(70);
  ASSERT_TRUE(scattering::isStreamed(scattering::sphereSize64(2e5, {1.5, 0.01}).length.NSTART));
  const std::vector<std::uint64_t> one =
      resultWords(callvorel::scatter64(2e5, {1.5, 0.01}, angles, false, 1));
  for (unsigned threads : {3u, 0u})
    EXPECT_EQ(resultWords(callvorel::scatter64(2e5, {1.5, 0.01}, angles, false, threads)), one)
        << threads;
}

TEST(SphereOnThreads, TheAnglesAreSplitOnlyWhereTheyAreWorthIt) {
  const auto size = [](double x, std::complex<double> m) {
    return scattering::sphereSize64(x, {m.real(), m.imag()});
  };
  const scattering::SphereSize64 huge = size(9e4, {1.5, 0.01});
  const scattering::SphereSize64 small = size(100.0, {1.5, 0.01});
  const scattering::AngleLayout grid1999{1000, true};
  const unsigned processors = scattering::availableProcessors();
  // Asked for: as given, within pieces of kMinPieceAngles forward angles.
  EXPECT_EQ(scattering::sphereThreads(huge, grid1999, 1), 1u);
  EXPECT_EQ(scattering::sphereThreads(huge, grid1999, 4), 4u);
  EXPECT_EQ(scattering::sphereThreads(small, {63, false}, 8), 1u);
  EXPECT_EQ(scattering::sphereThreads(small, {64, true}, 8), 2u);
  // By default: every processor for the huge sphere, the calling thread for the small one at the
  // web's 1-degree grid.
  EXPECT_EQ(scattering::sphereThreads(huge, grid1999, 0), std::min(processors, 31u));
  EXPECT_EQ(scattering::sphereThreads(small, {91, true}, 0), 1u);
}

TEST(SphereOnThreads, ASplitCallRunsOnThePool) {
  scattering::releasePool();
  callvorel::scatter64(1500.0, {1.5, 0.01}, callvorel::angleGrid(200), false, 3);
  // Fewer only when the system refuses a thread.
  EXPECT_LE(scattering::poolThreadCount(), 2u);
  EXPECT_GE(scattering::poolThreadCount(), 1u);
}

}  // namespace
