// The per-angle quantities of the table and the angle step, bit for bit in binary32.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "binary32_steps.hpp"
#include "driver/report.hpp"

namespace {

using driver::RowValues;
using scattering::Complex32;
using namespace driver_test;

const float kHalfPi = std::bit_cast<float>(0x3FC90FDBu);  // 1.5707964
const float kPi = std::bit_cast<float>(0x40490FDBu);      // 3.1415927

TEST(AngleStep, HalfPiOverTheAngleCountLessOne) {
  EXPECT_EQ(bits(driver::angleStep(2)), 0x3FC90FDBu);
  EXPECT_EQ(bits(driver::angleStep(3)), 0x3F490FDBu);  // halving is exact
  for (std::int32_t count : {4, 7, 10, 19, 46, 999, 1000}) {
    EXPECT_EQ(bits(driver::angleStep(count)), bits(div(kHalfPi, static_cast<float>(count - 1))))
        << count;
  }
}

float thetaInSteps(std::int32_t j, float dtheta) {
  return div(mul(180.0f, mul(static_cast<float>(j - 1), dtheta)), kPi);
}

TEST(RowValues, ThetaInDegrees) {
  struct {
    std::int32_t count, j;
  } const cases[] = {
      {2, 1},   {2, 2},   {2, 3},    {3, 2},       {7, 5},
      {10, 19}, {19, 30}, {1000, 2}, {1000, 1000}, {1000, 1999},
  };
  const Complex32 s = {1.0f, 2.0f};
  for (const auto& c : cases) {
    const float dtheta = driver::angleStep(c.count);
    EXPECT_EQ(bits(driver::rowValues(c.j, dtheta, s, s).theta), bits(thetaInSteps(c.j, dtheta)))
        << "angle count " << c.count << ", row " << c.j;
  }
  // Row 1 is 0 degrees exactly; with two angles rows 2 and 3 land on 90 and 180.
  EXPECT_EQ(driver::rowValues(1, driver::angleStep(1000), s, s).theta, 0.0f);
  EXPECT_EQ(driver::rowValues(2, driver::angleStep(2), s, s).theta, 90.0f);
  EXPECT_EQ(driver::rowValues(3, driver::angleStep(2), s, s).theta, 180.0f);
}

RowValues valuesInSteps(Complex32 s1, Complex32 s2) {
  RowValues r{};
  const float q1 = add(mul(s1.re, s1.re), mul(s1.im, s1.im));
  const float q2 = add(mul(s2.re, s2.re), mul(s2.im, s2.im));
  r.S11 = mul(0.5f, add(q1, q2));
  r.S12 = mul(0.5f, sub(q2, q1));
  r.S33 = add(mul(s2.re, s1.re), mul(s2.im, s1.im));
  r.S34 = sub(mul(s2.im, s1.re), mul(s2.re, s1.im));
  r.P = -div(r.S12, r.S11);
  return r;
}

TEST(RowValues, MatrixElementsAndPolarisation) {
  const struct {
    Complex32 s1, s2;
  } cases[] = {
      // Rounding each product before the sums gives other last bits than binary64 sums would.
      {{-18.4756622f, -15.9784794f}, {13.5401764f, -17.8273411f}},
      {{-25.8870049f, -12.9786339f}, {-25.410223f, -17.2263412f}},
      {{-16.3372269f, 8.05820847f}, {18.8869476f, 15.6384697f}},
      // 0 degrees: S_1 = S_2, so S12 = 0 and P is a zero with the sign bit set.
      {{16.3765f, -18.2789f}, {16.3765f, -18.2789f}},
      // 180 degrees: S_2 = -S_1.
      {{1.25e-3f, 3.5e-2f}, {-1.25e-3f, -3.5e-2f}},
      {{0.123456f, -7.654321f}, {-3.3333f, 2.71828f}},
      {{1e-30f, 2e-30f}, {3e-30f, -1e-30f}},  // the squares underflow
      {{3e19f, 1.0f}, {1.0f, 1.0f}},          // q1 overflows
  };
  for (const auto& c : cases) {
    const RowValues want = valuesInSteps(c.s1, c.s2);
    const RowValues got = driver::rowValues(1, 1.0f, c.s1, c.s2);
    const std::string what = show(c.s1) + " " + show(c.s2);
    EXPECT_TRUE(sameValue(got.S11, want.S11)) << what << " S11 " << got.S11 << " " << want.S11;
    EXPECT_TRUE(sameValue(got.S12, want.S12)) << what << " S12 " << got.S12 << " " << want.S12;
    EXPECT_TRUE(sameValue(got.S33, want.S33)) << what << " S33 " << got.S33 << " " << want.S33;
    EXPECT_TRUE(sameValue(got.S34, want.S34)) << what << " S34 " << got.S34 << " " << want.S34;
    EXPECT_TRUE(sameValue(got.P, want.P)) << what << " P " << got.P << " " << want.P;
  }
  const RowValues forward =
      driver::rowValues(1, 1.0f, {16.3765f, -18.2789f}, {16.3765f, -18.2789f});
  EXPECT_EQ(bits(forward.P), 0x8000'0000u);
}

TEST(RowValues, ZeroAmplitudesGiveTheNegatedDefaultNaN) {
  // S11 = S12 = 0: the quotient 0/0 is the processor's default NaN, and P is its negation.
  volatile float zero = 0.0f;
  const float defaultNaN = zero / zero;
  const RowValues r = driver::rowValues(2, driver::angleStep(2), {0.0f, 0.0f}, {0.0f, 0.0f});
  EXPECT_EQ(bits(r.S11), 0u);
  EXPECT_EQ(bits(r.S12), 0u);
  EXPECT_EQ(bits(r.S33), 0u);
  EXPECT_EQ(bits(r.S34), 0u);
  ASSERT_TRUE(std::isnan(r.P));
  EXPECT_NE(std::signbit(r.P), std::signbit(defaultNaN));
  EXPECT_EQ(bits(-r.P), bits(defaultNaN));  // what the amplitude file shows in its last column
}

}  // namespace
