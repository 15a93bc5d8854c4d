// The inputs of a case as the dialogue derives them from the answers: the index from epsilon, the
// relative index, lambda for the x question, x from radius and wavelength, and the angle count.
#include "driver/case_inputs.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "binary32_steps.hpp"

namespace {

using driver::Complex32;
using namespace driver_test;

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kTwoPi = std::bit_cast<float>(0x40C90FDBu);  // 6.2831855

void expectSame(Complex32 got, Complex32 want, const std::string& what) {
  EXPECT_TRUE(sameValue(got.re, want.re))
      << what << ": real part " << got.re << " (bits " << std::hex << bits(got.re) << "), want "
      << want.re << " (bits " << bits(want.re) << ")";
  EXPECT_TRUE(sameValue(got.im, want.im))
      << what << ": imaginary part " << got.im << " (bits " << std::hex << bits(got.im)
      << "), want " << want.im << " (bits " << bits(want.im) << ")";
}

// The principal root of epsilon = (a, b), one binary32 operation after the other.
Complex32 rootInSteps(float a, float b) {
  if (a == 0.0f && b == 0.0f) return {0.0f, 0.0f};
  const bool realIsLarger = magnitude(a) > magnitude(b);
  const float L = realIsLarger ? a : b;
  const float S = realIsLarger ? b : a;
  const float t = div(S, L);
  const float r = mul(root(add(1.0f, mul(t, t))), magnitude(L));
  const float w = root(mul(add(r, magnitude(a)), 0.5f));
  if (a > 0.0f) return {w, mul(div(b, w), 0.5f)};
  const float v = (a <= 0.0f && b < 0.0f) ? -w : w;
  return {mul(div(b, v), 0.5f), v};
}

// The same root with every step in binary64, rounded at the end: what a root taken in the wrong
// precision would give.
Complex32 rootInBinary64(float a, float b) {
  const double da = a, db = b;
  const double r = std::hypot(da, db);
  const double w = std::sqrt((r + std::fabs(da)) * 0.5);
  if (a > 0.0f) return {static_cast<float>(w), static_cast<float>(db / w * 0.5)};
  const double v = (a <= 0.0f && b < 0.0f) ? -w : w;
  return {static_cast<float>(db / v * 0.5), static_cast<float>(v)};
}

TEST(IndexFromEpsilon, PrincipalRootExamples) {
  const struct {
    Complex32 epsilon, index;
  } cases[] = {
      {{3.0f, 4.0f}, {2.0f, 1.0f}},  {{-3.0f, -4.0f}, {1.0f, -2.0f}},
      {{-4.0f, 0.0f}, {0.0f, 2.0f}},  // real part zero: this index ends the dialogue
      {{0.0f, 0.0f}, {0.0f, 0.0f}},  {{4.0f, 0.0f}, {2.0f, 0.0f}},
      {{9.0f, 0.0f}, {3.0f, 0.0f}},
  };
  for (const auto& c : cases) {
    expectSame(driver::indexFromEpsilon(c.epsilon), c.index, "epsilon " + show(c.epsilon));
  }
}

TEST(IndexFromEpsilon, EveryStepRoundedToBinary32) {
  // Roots whose binary32 steps end elsewhere than the binary64 root does, in both branches.
  const Complex32 orderSensitive[] = {
      {2.91386509f, -2.70096707f}, {3.09317398f, -1.1619153f},  {-1.99322009f, 4.04336452f},
      {-3.26299357f, 1.55775833f}, {-3.52116442f, 3.93214512f},
  };
  for (const Complex32& e : orderSensitive) {
    const Complex32 want = rootInSteps(e.re, e.im);
    const Complex32 wide = rootInBinary64(e.re, e.im);
    ASSERT_TRUE(bits(want.re) != bits(wide.re) || bits(want.im) != bits(wide.im)) << show(e);
    expectSame(driver::indexFromEpsilon(e), want, "epsilon " + show(e));
  }

  // Ties, a zero real part with either sign of b, tiny, huge, infinite and NaN parts.
  const Complex32 edges[] = {
      {1.0f, 1.0f},   {-1.0f, 1.0f},  {1.0f, -1.0f},  {0.0f, -4.0f},     {0.0f, 4.0f},
      {-0.0f, 2.5f},  {-5.0f, -0.0f}, {1e-40f, 0.0f}, {1e-30f, -3e-31f}, {1e30f, 1e30f},
      {3e38f, 3e38f}, {kInf, 1.0f},   {-kInf, 1.0f},  {1.0f, kInf},      {kNaN, 1.0f},
      {1.0f, kNaN},   {-10.5f, 1.2f}, {2.25f, 0.37f}, {-1.7f, -3.3f},    {0.5f, 1e-20f},
  };
  for (const Complex32& e : edges) {
    expectSame(driver::indexFromEpsilon(e), rootInSteps(e.re, e.im), "epsilon " + show(e));
  }
}

TEST(IndexFromEpsilon, RealPartIsNeverNegative) {
  for (float a : {-7.5f, -1.0f, -0.0f, 0.0f, 0.25f, 6.0f}) {
    for (float b : {-3.0f, -0.5f, 0.0f, 0.5f, 3.0f}) {
      const Complex32 index = driver::indexFromEpsilon({a, b});
      EXPECT_FALSE(index.re < 0.0f) << show({a, b}) << " -> " << show(index);
    }
  }
}

// sphere / (medium, 0) by Smith's quotient, in binary32 steps.
Complex32 quotientInSteps(Complex32 sphere, float medium) {
  const float a = sphere.re, b = sphere.im, u = medium, v = 0.0f;
  if (magnitude(u) > magnitude(v)) {
    const float r = div(v, u);
    const float den = add(u, mul(v, r));
    return {div(add(a, mul(b, r)), den), div(sub(b, mul(a, r)), den)};
  }
  const float r = div(u, v);
  const float den = add(mul(u, r), v);
  return {div(add(mul(a, r), b), den), div(sub(mul(b, r), a), den)};
}

TEST(RelativeIndex, SmithQuotientByTheMediumIndex) {
  const struct {
    Complex32 sphere;
    float medium;
  } cases[] = {
      {{1.55f, 0.002f}, 1.33f}, {{1.5f, 0.0f}, 1.0f},     {{3.0f, 1.0f}, 2.0f},
      {{1.5f, 0.25f}, -2.0f},   {{1.5f, 0.0f}, -2.0f},    {{2.0f, -1.0f}, 1e-40f},
      {{1.5f, 0.5f}, 0.0f},     {{1.5f, 0.5f}, -0.0f},    {{1.5f, 0.5f}, kInf},
      {{1.5f, 0.5f}, kNaN},     {{kNaN, 0.5f}, 1.33f},    {{kInf, 0.0f}, 1.33f},
      {{1.5f, 0.5f}, 3e38f},    {{1e-38f, 1e-38f}, 7.0f},
  };
  for (const auto& c : cases) {
    const std::string what = show(c.sphere) + " / " + std::to_string(c.medium);
    const Complex32 got = driver::relativeIndex(c.sphere, c.medium);
    expectSame(got, quotientInSteps(c.sphere, c.medium), what);
    // A finite non-zero medium index divides each finite part on its own.
    if (std::isfinite(c.medium) && c.medium != 0.0f && std::isfinite(c.sphere.re) &&
        std::isfinite(c.sphere.im)) {
      expectSame(got, {div(c.sphere.re, c.medium), div(c.sphere.im, c.medium)}, what);
    }
  }
  // A medium index of 0 leaves no finite part.
  const Complex32 none = driver::relativeIndex({1.5f, 0.5f}, 0.0f);
  EXPECT_TRUE(std::isnan(none.re) && std::isnan(none.im));
  // A negative medium index turns the real part negative; it is used unchanged.
  expectSame(driver::relativeIndex({1.5f, 0.25f}, -2.0f), {-0.75f, -0.125f}, "negative medium");
}

TEST(LambdaForSizeParameter, TwoPiTimesXOverX) {
  const struct {
    float x;
    std::uint32_t lambdaBits;
  } cases[] = {
      {5.0f, 0x40C90FDBu},
      {0.1f, 0x40C90FDBu},
      {1000.0f, 0x40C90FDBu},
      // The product rounds away from 2 pi x, and the quotient lands on a neighbour of 2 pi.
      {std::bit_cast<float>(0x3FA2F9B4u), 0x40C90FDAu},
      {std::bit_cast<float>(0x3FA32796u), 0x40C90FDCu},
      // 2 pi times the smallest subnormal is six of it.
      {std::numeric_limits<float>::denorm_min(), std::bit_cast<std::uint32_t>(6.0f)},
      // The product overflows.
      {3e38f, std::bit_cast<std::uint32_t>(kInf)},
  };
  for (const auto& c : cases) {
    const float want = div(mul(kTwoPi, c.x), c.x);
    ASSERT_EQ(bits(want), c.lambdaBits) << c.x;
    EXPECT_EQ(bits(driver::lambdaForSizeParameter(c.x)), c.lambdaBits) << c.x;
  }
  EXPECT_TRUE(std::isnan(driver::lambdaForSizeParameter(kInf)));
  EXPECT_TRUE(std::isnan(driver::lambdaForSizeParameter(kNaN)));
}

TEST(SizeParameter, TwoPiRadiusTimesMediumOverLambda) {
  const struct {
    float radius, medium, lambda;
  } cases[] = {
      {0.4f, 1.33f, 0.55f},
      {0.8f, 1.33f, 0.55f},
      {1.0f, 1.0f, 0.5f},
      // Each order of the three operations gives its own last bit here.
      {3.09309244f, 9.9905014f, 1.55288327f},
      {7.80605268f, 8.02737141f, 7.18810797f},
      {0.686507642f, 8.79361057f, 6.73822737f},
      {1.0f, 1.0f, -1.0f},   // a negative wavelength gives a negative x
      {1.0f, -1.33f, 0.5f},  // so does a negative medium index
      {1.0f, 2.0f, 0.0f},    // wavelength 0: infinite x
      {1.0f, 0.0f, 0.0f},    // 0 / 0
      {2e38f, 1.0f, 1.0f},   // the product overflows
  };
  for (const auto& c : cases) {
    const float want = div(mul(mul(kTwoPi, c.radius), c.medium), c.lambda);
    const float got = driver::sizeParameter(c.radius, c.medium, c.lambda);
    EXPECT_TRUE(sameValue(got, want))
        << c.radius << " " << c.medium << " " << c.lambda << ": " << got << " want " << want;
  }
  const float ordered = driver::sizeParameter(3.09309244f, 9.9905014f, 1.55288327f);
  EXPECT_NE(bits(ordered), bits(div(mul(kTwoPi, mul(3.09309244f, 9.9905014f)), 1.55288327f)));
  EXPECT_EQ(driver::sizeParameter(1.0f, 2.0f, 0.0f), kInf);
  EXPECT_TRUE(std::isnan(driver::sizeParameter(1.0f, 0.0f, 0.0f)));
}

}  // namespace
