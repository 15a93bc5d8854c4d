/*
 * Checks how a sphere's series is sized: the size parameter gives an estimate E = 4 x^0.3333 + x +
 * 2, which rounds to the term count N. The larger of E and |mx|, plus 15, gives NMX, and a margin
 * from the cube root of |mx| is added to that for NSTART. The remaining tests cover the limit of
 * 150000 on NMX, estimates that are NaN, and rounding at a half.
 */
#include "scattering/series/program_series_length.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace scattering {
namespace {

struct LengthCase {
  const char* name;
  float x;
  double modulusMx;
  std::int32_t N, NMX;
};

TEST(SeriesLength, TermCountsAndRecurrenceLengths) {
  // For x = 5, E is about 6.84 + 5 + 2 = 13.84, so N = 14 and NMX = 29; with |mx| = 30 at x = 1,
  // NMX = 30 + 15 = 45.
  const LengthCase cases[] = {
      {"x=1 glass: x^0.3333 = 1, E = 7", 1.0f, 1.5, 7, 22},
      {"x=1 with |mx| above the estimate", 1.0f, 30.0, 7, 45},
      {"x=5 (14 terms)", 5.0f, 7.5, 14, 29},
      {"x=0: E = 2", 0.0f, 0.0, 2, 17},
      {"NMX exactly at the limit", 14998.5f, 149985.0, 15099, 150000},
  };
  for (const LengthCase& c : cases) {
    const SeriesLength s = seriesLength(c.x, c.modulusMx);
    EXPECT_TRUE(s.hasSeries) << c.name;
    EXPECT_FALSE(s.exceedsLimit) << c.name;
    EXPECT_EQ(s.N, c.N) << c.name;
    EXPECT_EQ(s.NMX, c.NMX) << c.name;
    // For |mx| = 1.5 the margin is 8 * 2, so NSTART = 22 + 16 = 38.
    EXPECT_EQ(s.NSTART, c.NMX + 8 * startMarginCube(c.modulusMx)) << c.name;
  }
}

TEST(SeriesLength, LimitIsTestedOnTheFullValue) {
  const double inf = std::numeric_limits<double>::infinity();
  // NMX = 150001, an |mx| beyond 32 bits, an infinite estimate.
  EXPECT_TRUE(seriesLength(14998.6f, 149986.0).exceedsLimit);
  EXPECT_TRUE(seriesLength(3.0e9f, 4.5e9).exceedsLimit);
  EXPECT_TRUE(seriesLength(1.0f, 1e300).exceedsLimit);
  EXPECT_TRUE(seriesLength(std::numeric_limits<float>::infinity(), inf).exceedsLimit);
}

TEST(SeriesLength, NoSeriesWhenTheEstimateIsNotANumber) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A negative base with a fractional exponent makes pow return NaN, however small the base.
  for (float x : {-1.0f, -1e-30f, nan}) {
    const SeriesLength s = seriesLength(x, 1e9);  // no limit test either
    EXPECT_FALSE(s.hasSeries) << x;
    EXPECT_FALSE(s.exceedsLimit) << x;
    EXPECT_EQ(s.N, 0) << x;
  }
  // |mx| not a number: NMX follows the estimate.
  EXPECT_EQ(seriesLength(1.0f, std::nan("")).NMX, 22);
}

TEST(SeriesLength, HalfwayEstimateRoundsAwayFromZero) {
  // Find the binary32 x just above 1 whose estimate (4 x^0.3333 + x) + 2 is exactly 7.5.
  float found = 0;
  for (float x = 1.0f; x < 1.3f; x = std::nextafter(x, 2.0f)) {
    // Each step is stored as a float, so the sum rounds to binary32 after every operation.
    float E = 4.0f * std::pow(x, 0.3333f);
    E = E + x;
    E = E + 2.0f;
    if (E == 7.5f) {
      found = x;
      break;
    }
  }
  ASSERT_NE(found, 0.0f) << "no binary32 x with estimate 7.5";
  EXPECT_EQ(seriesLength(found, 1.0).N, 8);
}

// The result is at least 1, even for 0 and NaN; 53 cubed is 148877, so that modulus still gives
// 53.
TEST(SeriesLength, StartMarginIsTheCeilingCubeRoot) {
  const struct {
    double modulus;
    std::int32_t c;
  } cases[] = {{0.0, 1},       {1.0, 1},       {1.5, 2},       {8.0, 2},
               {8.0000001, 3}, {148877.0, 53}, {149985.0, 54}, {std::nan(""), 1}};
  for (const auto& c : cases)
    EXPECT_EQ(startMarginCube(c.modulus), c.c) << c.modulus;
}

}  // namespace
}  // namespace scattering
