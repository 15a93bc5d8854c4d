#include "driver/case_inputs.hpp"

#include <bit>
#include <cmath>

#include "scattering/arith/complex_arith.hpp"
#include "scattering/arith/nan_order.hpp"

namespace driver {
namespace {

constexpr float kTwoPi = std::bit_cast<float>(0x40C90FDBu);  // 6.2831855

}  // namespace

Complex32 indexFromEpsilon(Complex32 epsilon) {
  const float a = epsilon.re, b = epsilon.im;
  if (a == 0.0f && b == 0.0f) return {0.0f, 0.0f};
  // r = |epsilon|, scaled by the larger part.
  const bool reIsLarger = std::fabs(a) > std::fabs(b);
  const float L = reIsLarger ? a : b;
  const float S = reIsLarger ? b : a;
  const float t = S / L;
  // The root before |L|, as the modulus of epsilon is written here; each NaN from its operand.
  const float r = scattering::productNaNFirst(std::sqrt(1.0f + t * t), std::fabs(L));
  const float w = std::sqrt(scattering::sumNaNFirst(r, std::fabs(a)) * 0.5f);
  if (a > 0.0f) return {w, (b / w) * 0.5f};
  // a zero, negative or NaN: the root's imaginary part takes the sign of b.
  const float v = (a <= 0.0f && b < 0.0f) ? -w : w;
  return {(b / v) * 0.5f, v};
}

Complex32 relativeIndex(Complex32 sphere, float medium) {
  return scattering::smithQuotient<scattering::NaNOrder::Ordered>(sphere, Complex32{medium, 0.0f});
}

float lambdaForSizeParameter(float x) {
  const float product = kTwoPi * x;
  return product / x;
}

float sizeParameter(float radius, float medium, float lambda) {
  float x = kTwoPi * radius;
  x = scattering::productNaNFirst(x, medium);  // a NaN radius before a NaN medium
  return x / lambda;
}

}  // namespace driver
