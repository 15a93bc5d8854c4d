// The series of a batch in lanes across spheres against the one-sphere path, bit for bit, on each
// path that has such lanes: random spheres of very different lengths sharing groups, groups of
// every size, few angles (sums in the lanes) and many (each sphere's own sweep), and the spheres
// whose values are not finite, which are redone one at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "callvorel/scatter.hpp"
#include "callvorel/scatter64.hpp"
#include "scattering/batch/batch_run.hpp"
#include "scattering/batch/processor_set.hpp"
#include "scattering/series/sphere_lanes.hpp"
#include "scattering/simd/angular_path.hpp"
#include "scattering/simd/sphere_lane_path.hpp"
#include "support/forced_path.hpp"
#include "support/result_words64.hpp"

namespace {

using callvorel::Scattering;
using scattering::AngularPath;
using testing_support::ForcedPath;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

std::uint32_t bits(float v) {
  return std::bit_cast<std::uint32_t>(v);
}

// The words of a result in one list: the efficiencies, then per angle S_1, S_2 and the table.
std::vector<std::uint32_t> words(const Scattering& s) {
  std::vector<std::uint32_t> w = {bits(s.qext), bits(s.qsca), bits(s.qabs), bits(s.qbk), bits(s.g)};
  for (std::size_t j = 0; j < s.s1.size(); ++j) {
    for (float v : {s.s1[j].real(), s.s1[j].imag(), s.s2[j].real(), s.s2[j].imag(), s.s11[j],
                    s.s12[j], s.s33[j], s.s34[j], s.pol[j]})
      w.push_back(bits(v));
  }
  return w;
}

struct Spheres {
  std::vector<float> x;
  std::vector<std::complex<float>> m;
  void add(float xi, std::complex<float> mi) {
    x.push_back(xi);
    m.push_back(mi);
  }
};

// Random spheres: x log-uniform over [xMin, xMax], m with small or large absorption or below 1.
Spheres randomSpheres(std::size_t count, float xMin, float xMax, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> logX(std::log(xMin), std::log(xMax));
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  Spheres s;
  for (std::size_t i = 0; i < count; ++i) {
    const float x = std::exp(logX(rng));
    std::complex<float> m;
    switch (i % 4) {
      case 0:  // water or glass, small absorption
        m = {1.33f + 0.27f * unit(rng), 1e-6f + 1e-3f * unit(rng)};
        break;
      case 1:  // strongly absorbing, a metal
        m = {0.2f + 3.0f * unit(rng), 0.5f + 4.0f * unit(rng)};
        break;
      case 2:  // a bubble: below the medium's index
        m = {0.6f + 0.35f * unit(rng), 0.0f};
        break;
      default:  // lossless, high index
        m = {1.5f + 1.5f * unit(rng), 0.0f};
        break;
    }
    s.add(x, m);
  }
  return s;
}

const std::vector<AngularPath> kLanePaths = testing_support::sphereLaneTargets();

class SeriesLanes : public testing::TestWithParam<AngularPath> {
 protected:
  void SetUp() override {
    if (scattering::sphereLaneKernel(GetParam()) == nullptr)
      GTEST_SKIP() << "no series lanes for " << scattering::angularPathName(GetParam())
                   << " in this build or on this processor";
  }

  // Every sphere of the batch, on `threads` threads, as scatter gives it.
  static void expectAsScatter(const Spheres& s, int nang, unsigned threads,
                              const std::string& what) {
    const std::vector<Scattering> many = callvorel::scatterMany(s.x, s.m, nang, threads);
    ASSERT_EQ(many.size(), s.x.size());
    for (std::size_t i = 0; i < s.x.size(); ++i) {
      const std::vector<std::uint32_t> want = words(callvorel::scatter(s.x[i], s.m[i], nang));
      const std::vector<std::uint32_t> got = words(many[i]);
      ASSERT_EQ(got.size(), want.size());
      for (std::size_t k = 0; k < want.size(); ++k)
        ASSERT_EQ(got[k], want[k])
            << what << ": sphere " << i << " x=" << s.x[i] << " m=(" << s.m[i].real() << ","
            << s.m[i].imag() << ") nang=" << nang << " word " << k;
    }
  }
};

TEST_P(SeriesLanes, RandomSpheresOfMixedLengthsKeepTheirBits) {
  const ForcedPath forced(GetParam());
  const Spheres s = randomSpheres(120, 0.1f, 1e4f, 20);
  // Up to kMaxLaneAngles angles the sums run in the lanes; above, each sphere has its own sweep.
  for (int nang : {2, 5, scattering::kMaxLaneAngles, scattering::kMaxLaneAngles + 1, 91})
    expectAsScatter(s, nang, 1, "random");
}

TEST_P(SeriesLanes, GroupsOfEverySize) {
  const ForcedPath forced(GetParam());
  const Spheres all = randomSpheres(scattering::kMaxSphereLanes + 1, 0.1f, 300.0f, 7);
  for (std::size_t count = 1; count <= all.x.size(); ++count) {
    Spheres s;
    for (std::size_t i = 0; i < count; ++i)
      s.add(all.x[i], all.m[i]);
    for (int nang : {3, 50})
      expectAsScatter(s, nang, 1, std::to_string(count) + " spheres");
  }
}

// Spheres with no series, and spheres whose lanes meet values that are not finite, among ordinary
// ones in the same groups: each as the one-sphere path gives it, NaN signs included.
TEST_P(SeriesLanes, ValuesThatAreNotFiniteAreRedoneOneAtATime) {
  const ForcedPath forced(GetParam());
  Spheres s;
  const std::complex<float> glass = {1.5f, 0.001f};
  const std::complex<float> odd[] = {{kNaN, 0.0f}, {1.5f, kNaN}, {kInf, 0.0f},  {1.5f, -kInf},
                                     {0.0f, 0.0f}, {1.5f, 0.0f}, {-1.5f, 0.2f}, {1.0f, 1e3f},
                                     {1e3f, 1e3f}, {1.5f, -1.0f}};
  for (const std::complex<float>& m : odd) {
    s.add(20.0f, glass);
    s.add(30.0f, m);
    s.add(25.0f, glass);
  }
  for (float x : {0.0f, -0.0f, -1.0f, kNaN, -kInf, 1e-30f, 1e-3f}) {
    s.add(5.0f, glass);
    s.add(x, glass);
  }
  for (int nang : {2, 40})
    expectAsScatter(s, nang, 1, "not finite");
}

TEST_P(SeriesLanes, SameBitsOnEveryThreadCount) {
  const ForcedPath forced(GetParam());
  const Spheres s = randomSpheres(200, 0.1f, 1e3f, 5);
  for (int nang : {2, 40}) {
    const std::vector<Scattering> one = callvorel::scatterMany(s.x, s.m, nang, 1);
    for (unsigned threads : {2u, 3u, 8u, 0u}) {
      const std::vector<Scattering> many = callvorel::scatterMany(s.x, s.m, nang, threads);
      for (std::size_t i = 0; i < s.x.size(); ++i)
        ASSERT_EQ(words(many[i]), words(one[i]))
            << "threads=" << threads << " nang=" << nang << " sphere " << i;
    }
  }
}

// The binary64 batch against scatter64, every output word, on `threads` threads: random spheres
// over x from 0.1 to 1e4 (psi_n from D_n(x) above n = x in every one), a few angles and many, and
// spheres whose sums overflow.
void expectBinary64AsScatter64(const std::vector<double>& x,
                               const std::vector<std::complex<double>>& m,
                               const callvorel::AngleSet& angles, unsigned threads,
                               const std::string& what) {
  const std::vector<std::vector<std::uint64_t>> got =
      testing_support::batchWords(x, m, angles, threads);
  for (std::size_t i = 0; i < x.size(); ++i) {
    const std::vector<std::uint64_t> want =
        testing_support::resultWords(callvorel::scatter64(x[i], m[i], angles));
    ASSERT_EQ(got[i].size(), want.size());
    // 0..5: the efficiencies; then per angle S_1, S_2 (re, im), S11, S12, S33, S34, P.
    for (std::size_t k = 0; k < want.size(); ++k)
      ASSERT_EQ(got[i][k], want[k])
          << what << ": sphere " << i << " x=" << x[i] << " m=" << m[i] << " word " << k;
  }
}

TEST_P(SeriesLanes, Binary64SpheresKeepTheirBits) {
  const ForcedPath forced(GetParam());
  const Spheres s = randomSpheres(100, 0.1f, 1e4f, 11);
  std::vector<double> x;
  std::vector<std::complex<double>> m;
  for (std::size_t i = 0; i < s.x.size(); ++i) {
    // Values with more digits than binary32 holds.
    x.push_back(static_cast<double>(s.x[i]) * (1.0 + 1e-12 * static_cast<double>(i)));
    m.push_back({s.m[i].real() + 1e-13, s.m[i].imag()});
  }
  // Sums that underflow (g NaN) and chi_n that overflows (every result NaN), among ordinary
  // spheres: each such sphere is computed again on its own.
  for (double tiny : {1e-60, 1e-300}) {
    x.push_back(tiny);
    m.push_back({1.5, 0.01});
    x.push_back(3.0);
    m.push_back({1.5, 1e-3});
  }
  // Grids (forward angles and their mirrors) with the sums in the lanes and not, and angles of
  // any cosines (no mirrors).
  const std::vector<double> cosines = {1.0, 0.3, -0.7, -1.0, 0.05};
  for (const callvorel::AngleSet& angles :
       {callvorel::angleGrid(2), callvorel::angleGrid(scattering::kMaxLaneAngles),
        callvorel::angleGrid(46), callvorel::anglesFromCosines(cosines),
        callvorel::anglesInDegrees({})})
    for (unsigned threads : {1u, 3u})
      expectBinary64AsScatter64(
          x, m, angles, threads,
          "angles " + std::to_string(angles.theta.size()) + ", threads " + std::to_string(threads));
}

// Every sphere in exactly one unit; groups only of spheres with a series, at most groupSize of
// them, the costliest first; the others alone.
TEST(BatchUnits, GroupsOfSpheresWithASeriesTheOthersAlone) {
  std::vector<scattering::SphereSize> sizes;
  const float x[] = {5.0f, -1.0f, 300.0f, 1.0f, kNaN, 40.0f, 2.0f, 7.0f, 0.5f, 90.0f, -3.0f, 2e4f};
  for (float xi : x)
    sizes.push_back(scattering::sphereSize(xi, {1.5f, 0.01f}, 3));
  for (std::int32_t groupSize : {0, 1, 3, 8}) {
    const scattering::BatchPlan plan = scattering::planBatch(sizes, groupSize);
    std::vector<int> seen(sizes.size(), 0);
    double lastFirstCost = 1e300;
    for (const scattering::BatchUnit& u : plan.units) {
      ASSERT_GE(u.count, 1);
      EXPECT_LE(u.count, u.inLanes ? groupSize : 1) << groupSize;
      for (std::int32_t l = 0; l < u.count; ++l) {
        const std::size_t i = plan.spheres[u.begin + static_cast<std::size_t>(l)];
        ++seen[i];
        EXPECT_EQ(groupSize > 0 && scattering::runsInLanes(sizes[i]), u.inLanes) << "sphere " << i;
      }
      if (u.inLanes) {  // groups in order of cost
        const double first = sizes[plan.spheres[u.begin]].length.N;
        EXPECT_LE(first, lastFirstCost);
        lastFirstCost = first;
      }
    }
    EXPECT_EQ(seen, std::vector<int>(sizes.size(), 1)) << groupSize;
  }
  // No series, or one too long for the group's tables: alone.
  EXPECT_TRUE(scattering::runsInLanes(sizes[2]));
  EXPECT_FALSE(scattering::runsInLanes(sizes[1]));
  EXPECT_FALSE(scattering::runsInLanes(sizes[4]));
  EXPECT_GT(sizes.back().length.NSTART, scattering::kMaxLaneStart);
  EXPECT_FALSE(scattering::runsInLanes(sizes.back()));
}

// A batch is cut into whole groups before it gets its threads: at most one thread per unit, the
// threads its units' work is worth by default, and a group costs less than its members alone.
TEST(BatchUnits, WholeGroupsFirstThenTheThreads) {
  const auto schedule = [](std::size_t spheres, double cost, unsigned threads, std::int32_t lanes) {
    const std::vector<double> costs(spheres, cost);
    const std::unique_ptr<bool[]> inLanes(new bool[spheres]);
    std::fill_n(inLanes.get(), spheres, true);
    return scattering::scheduleBatch(costs, {inLanes.get(), spheres}, threads, lanes);
  };
  struct Case {
    std::size_t spheres;
    double cost;  // of each sphere
    unsigned threads;
    std::int32_t lanes;
    std::size_t units;
    unsigned workers;
  };
  const unsigned all = scattering::availableProcessors();
  const double worthOne = scattering::kMinCostPerThread;
  const Case cases[] = {
      {8, 2 * worthOne, 0, 8, 1, 1},   // a group of 8: its lanes, the calling thread
      {8, 2 * worthOne, 15, 8, 1, 1},  // however many threads are asked for
      {64, 2 * worthOne, 8, 8, 8, 8},  // eight whole groups on eight threads
      {64, 2 * worthOne, 0, 8, 8, std::min(all, 8u)},
      {32, 1e-3 * worthOne, 0, 8, 4, 1},  // groups not worth a second thread
      {5, 2 * worthOne, 8, 4, 2, 2},      // a group of 4 and the one left over
      {5, 2 * worthOne, 8, 0, 5, 5},      // no lanes: every sphere alone
  };
  for (const Case& c : cases) {
    const scattering::BatchSchedule s = schedule(c.spheres, c.cost, c.threads, c.lanes);
    EXPECT_EQ(s.plan.units.size(), c.units) << c.spheres << " spheres, " << c.lanes << " lanes";
    EXPECT_EQ(s.threads, c.workers) << c.spheres << " spheres, " << c.threads << " threads";
    for (const scattering::BatchUnit& u : s.plan.units)
      EXPECT_TRUE(u.count == c.lanes || u.begin + u.count == c.spheres || c.lanes == 0);
  }
  const scattering::BatchSchedule eight = schedule(8, 1.0, 1, 8);
  const std::vector<double> costs = {4.0, 1.0, 2.0, 1.0, 1.0, 1.0, 1.0, 1.0};
  EXPECT_DOUBLE_EQ(scattering::unitCost(eight.plan, eight.plan.units[0], costs),
                   4.0 + scattering::kGroupMemberShare * 8.0);
}

// The costly units are taken first in the plan's order, the many small ones after them from
// runs far apart, so that the units under way write to distant places; every unit once.
TEST(BatchUnits, SmallUnitsAreTakenFromRunsFarApart) {
  struct Case {
    const char* name;
    std::vector<double> costs;  // of the units, costliest first
    unsigned threads;
    std::size_t head;  // the units kept in the plan's order
    bool runs;         // the rest taken from runs
  };
  std::vector<double> skewed(400, 1.0);
  skewed[0] = 1e6;  // a sixteenth of a thread's share and more: costly
  skewed[1] = 1e5;
  skewed[2] = 1.0;
  skewed[3] = 1e5;  // costly after a small one: the head reaches it
  const Case cases[] = {
      {"even", std::vector<double>(400, 1.0), 4, 0, true},
      {"skewed", skewed, 4, 4, true},
      {"one thread", std::vector<double>(400, 1.0), 1, 400, false},
      {"too few for runs", std::vector<double>(15, 1.0), 4, 15, false},
  };
  for (const Case& c : cases) {
    double total = 0;
    for (double v : c.costs)
      total += v;
    const std::vector<std::size_t> order = scattering::unitOrder(c.costs, total, c.threads);
    std::vector<std::size_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::size_t> all(c.costs.size());
    std::iota(all.begin(), all.end(), std::size_t{0});
    EXPECT_EQ(sorted, all) << c.name;
    for (std::size_t k = 0; k < c.head; ++k)
      EXPECT_EQ(order[k], k) << c.name;
    if (!c.runs) continue;
    // Each round takes one unit from each run: consecutive units a run's length apart.
    const std::size_t run = (c.costs.size() - c.head) / c.threads;
    for (std::size_t k = c.head; k + 1 < c.head + c.threads; ++k)
      EXPECT_EQ(order[k + 1] - order[k], run) << c.name << " at " << k;
    EXPECT_EQ(order[c.head + c.threads], c.head + 1) << c.name;
  }
}

// The sort of a large batch by its work, shared by threads, gives the order of one stable sort:
// costliest first, equal costs in index order.
TEST(BatchUnits, TheSortOnThreadsIsTheStableSort) {
  std::mt19937_64 random(7);
  for (const std::size_t n : {std::size_t{50001}, std::size_t{20000}}) {
    std::vector<double> costs(n);
    for (double& c : costs)
      c = static_cast<double>(random() % 300);  // many equal costs
    std::vector<std::size_t> stable(n);
    std::iota(stable.begin(), stable.end(), std::size_t{0});
    std::stable_sort(stable.begin(), stable.end(),
                     [&](std::size_t a, std::size_t b) { return costs[a] > costs[b]; });
    for (unsigned threads : {1u, 2u, 3u, 8u, 0u})
      EXPECT_EQ(scattering::costliestFirst(costs, threads), stable)
          << n << " spheres, threads " << threads;
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, SeriesLanes, testing::ValuesIn(kLanePaths),
                         [](const testing::TestParamInfo<AngularPath>& info) {
                           return std::string(scattering::angularPathName(info.param));
                         });

}  // namespace
