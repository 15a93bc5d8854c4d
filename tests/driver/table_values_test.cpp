// The program's table rows and the scattering library's table values are the same numbers.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

#include "driver/report.hpp"
#include "scattering/table_values.hpp"

namespace {

using scattering::Complex32;

std::uint32_t bits(float v) {
  return std::bit_cast<std::uint32_t>(v);
}

TEST(TableValues, AgreeWithTheProgramsRows) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    Complex32 s1, s2;
  } cases[] = {
      {{1.0f, 2.0f}, {3.0f, -4.0f}},
      {{0.0f, 0.0f}, {0.0f, 0.0f}},  // S11 = 0: P is NaN
      {{-0.0f, 0.0f}, {0.0f, -0.0f}},
      {{1e-30f, 3e-25f}, {2e-30f, 0.0f}},
      {{1e20f, 1e20f}, {1e19f, 0.0f}},
      {{nan, 1.0f}, {1.0f, 1.0f}},
      {{inf, 0.0f}, {inf, 0.0f}},
      {{24.7f, -0.31f}, {24.7f, -0.31f}},
      // NaN of either sign in either amplitude: the sign of each NaN result counts.
      {{-nan, 1.0f}, {nan, 2.0f}},
      {{1.0f, nan}, {-nan, -nan}},
      {{2.0f, 3.0f}, {-nan, 1.0f}},
      {{inf, -inf}, {0.0f, 1.0f}},
  };
  const float dtheta = driver::angleStep(5);
  for (const auto& c : cases) {
    const driver::RowValues row = driver::rowValues(2, dtheta, c.s1, c.s2);
    const scattering::TableValues t = scattering::tableValues(c.s1, c.s2);
    EXPECT_EQ(bits(t.S11), bits(row.S11)) << c.s1.re << " " << c.s2.re;
    EXPECT_EQ(bits(t.S12), bits(row.S12)) << c.s1.re << " " << c.s2.re;
    EXPECT_EQ(bits(t.S33), bits(row.S33)) << c.s1.re << " " << c.s2.re;
    EXPECT_EQ(bits(t.S34), bits(row.S34)) << c.s1.re << " " << c.s2.re;
    EXPECT_EQ(bits(t.P), bits(row.P)) << c.s1.re << " " << c.s2.re;
  }
}

}  // namespace
