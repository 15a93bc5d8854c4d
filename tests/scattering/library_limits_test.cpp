/*
 * Tests the limits on angle counts and series lengths, and the cost estimates made ahead of a
 * batch. Refusals are compared as text through thrown(), which turns an exception into its kind
 * and message, so two entry points agree only if both match. The batch itself is the reference:
 * checkBatch and batchCosts must refuse what scatterManyInto refuses, in the same words. The cost
 * tests then ask for finite, growing estimates that do not depend on the caller's rounding mode.
 */
#include "scattering/batch/sphere_checks.hpp"

#include <gtest/gtest.h>

#include <cfenv>
#include <climits>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "callvorel/batch_plan.hpp"
#include "callvorel/scatter.hpp"
#include "scattering/consumers/angle_count.hpp"

namespace scattering {
namespace {

using callvorel::batchCosts;
using callvorel::checkBatch;
using callvorel::LimitError;

// What f throws, its kind and message, or "" when it throws nothing.
template <class F>
std::string thrown(F f) {
  // LimitError is caught first, so that it keeps its own prefix even if it derives from
  // std::invalid_argument.
  try {
    f();
  } catch (const LimitError& e) {
    return std::string("LimitError: ") + e.what();
  } catch (const std::invalid_argument& e) {
    return std::string("invalid_argument: ") + e.what();
  }
  return "";
}

TEST(AngleCount, RaisedToTwoAndTestedAgainstTheLimit) {
  // The grid is the larger of nang and 2, and the results are 2 * grid - 1: 1000 gives 1999, while
  // -7 is raised to 2 and gives 3.
  const struct {
    long long nang;
    std::int32_t grid, results;
  } within[] = {
      {2, 2, 3}, {3, 3, 5},  {1000, 1000, 1999}, {1, 2, 3},
      {0, 2, 3}, {-7, 2, 3}, {INT_MIN, 2, 3},    {LLONG_MIN, 2, 3},
  };
  for (const auto& c : within) {
    EXPECT_EQ(checkedNang(c.nang), c.grid) << c.nang;
    EXPECT_EQ(checkedAngleCount(c.nang), c.results) << c.nang;
    // The 32-bit functions can only be asked about counts that survive the cast; LLONG_MIN would
    // not.
    if (c.nang >= INT_MIN) {
      EXPECT_EQ(gridNang(static_cast<std::int32_t>(c.nang)), c.grid) << c.nang;
      EXPECT_EQ(resultAngleCount(static_cast<std::int32_t>(c.nang)), c.results) << c.nang;
    }
  }
  // Above the limit, also beyond the range of int: one message, naming the count as given.
  for (long long nang : {1001LL, static_cast<long long>(INT_MAX), 1LL << 40, LLONG_MAX}) {
    EXPECT_TRUE(nangBeyondLimit(nang));
    EXPECT_EQ(thrown([&] { checkedNang(nang); }), "LimitError: nang = " + std::to_string(nang) +
                                                      " exceeds the largest angle count 1000");
  }
  EXPECT_EQ(thrown([] { callvorel::angleCount(1001); }), thrown([] { checkedAngleCount(1001); }));
}

// The checks asked before a batch are the batch's own, with its messages.
TEST(BatchPlan, ChecksAsTheBatchDoes) {
  // Spheres 1 and 3 are both bad, so the message also shows which one is reported first.
  const std::vector<float> x = {1.0f, 3.0e9f, 2.0f, std::numeric_limits<float>::infinity()};
  const std::vector<std::complex<float>> m = {{1.5f, 0.0f}};
  const std::vector<std::complex<float>> two = {{1.5f, 0.0f}, {1.33f, 0.0f}};
  const auto batch = [&](std::span<const std::complex<float>> mm, int nang) {
    // The span is captured by value because the returned lambda outlives the parameter mm.
    return [&x, mm, nang] { callvorel::scatterManyInto(x, mm, nang, {}); };
  };
  const struct {
    std::span<const std::complex<float>> m;
    int nang;
  } cases[] = {{m, 5}, {two, 5}, {m, 1001}};
  for (const auto& c : cases) {
    for (const auto& ask : {std::function<void()>([&] { checkBatch(x, c.m, c.nang); }),
                            std::function<void()>([&] { batchCosts(x, c.m, c.nang); })}) {
      const std::string want = thrown(batch(c.m, c.nang));
      // Without this check, two calls that both throw nothing would count as agreeing.
      EXPECT_NE(want, "");
      EXPECT_EQ(thrown(ask), want);
    }
  }
  EXPECT_EQ(thrown([&] { checkBatch(x, m, 5); }),
            "LimitError: sphere 1: the series for |m|x = 4.5e+09 is longer than the largest series "
            "length "
            "150000");
  const std::vector<float> fine = {1.0f, 2.0f};
  EXPECT_NO_THROW(checkBatch(fine, m, 5));
  EXPECT_NO_THROW(checkBatch({}, {}, 5));
}

TEST(BatchPlan, CostsGrowWithTheSeriesAndTheAngles) {
  const std::vector<std::complex<float>> m = {{1.33f, 0.0f}};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The first four sizes rise. The last two are no valid sizes, yet their cost must still be a
  // finite positive number.
  const std::vector<float> x = {0.1f, 10.0f, 1000.0f, 1.0e4f, -1.0f, nan};
  const std::vector<double> few = batchCosts(x, m, 2), many = batchCosts(x, m, 1000);
  ASSERT_EQ(few.size(), x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    EXPECT_TRUE(std::isfinite(few[i]) && few[i] > 0) << i;
    EXPECT_GT(many[i], few[i]) << i;
  }
  // Stops before the negative size and the NaN, which have no place in the order.
  for (std::size_t i = 1; i < 4; ++i)
    EXPECT_GT(few[i], few[i - 1]) << i;
  // A large index lengthens the recurrence alone.
  const std::vector<std::complex<float>> dense = {{100.0f, 0.0f}};
  // few[1] is the same size, x = 10, with the index 1.33.
  EXPECT_GT(batchCosts(std::vector<float>{10.0f}, dense, 2)[0], few[1]);
  EXPECT_TRUE(batchCosts({}, m, 2).empty());
}

// The series length is decided in the computation's arithmetic: under upward rounding this
// sphere's estimate would round to another term count.
TEST(BatchPlan, CostsWhateverTheCallersRounding) {
  const std::vector<float> x = {50.6975899f, 1.0e4f};
  const std::vector<std::complex<float>> m = {{1.5f, 0.0f}, {1.33f, 0.0f}};
  const std::vector<double> want = batchCosts(x, m, 19);
  for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    // Only the call under test runs in the changed mode. Rounding to nearest is set again before
    // the comparison and before the next mode.
    std::fesetround(mode);
    const std::vector<double> got = batchCosts(x, m, 19);
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(got, want) << mode;
  }
}

}  // namespace
}  // namespace scattering
