#include "scattering/consumers/scaled_bessel.hpp"

#include <algorithm>
#include <cmath>

#include "scattering/arith/complex_arith.hpp"

namespace scattering {

namespace {

// Below this |Re z| + |Im z|, sin z / z from its series 1 - z^2/6 + z^4/120, whose next term
// (z^6/5040) is below 1e-19 there.
constexpr double kSeriesBelow = 1e-3;

}  // namespace

Complex64 scaledSinc(Complex64 z) {
  const double b = std::fabs(z.im);
  const double decay = std::exp(-b);
  if (std::fabs(z.re) + b < kSeriesBelow) {
    const Complex64 z2 = times<NaNOrder::Free>(z, z);
    const Complex64 z4 = times<NaNOrder::Free>(z2, z2);
    const double re = 1.0 - z2.re / 6.0 + z4.re / 120.0;
    const double im = z4.im / 120.0 - z2.im / 6.0;
    return {re * decay, im * decay};
  }
  // sin(a + ib) exp(-|b|) = sin a (1 + e^{-2|b|})/2 + i sign(b) cos a (1 - e^{-2|b|})/2
  const double e2 = std::exp(-2.0 * b);
  const double oneMinus = -std::expm1(-2.0 * b);
  const double sign = z.im < 0 ? -1.0 : 1.0;
  const Complex64 s{std::sin(z.re) * ((1.0 + e2) * 0.5), sign * std::cos(z.re) * (oneMinus * 0.5)};
  return smithQuotient<NaNOrder::Free>(s, z);
}

std::int32_t besselRatioStart(std::int32_t nmax, Complex64 z) {
  const double modulus = scaledModulus<NaNOrder::Free>(z);
  const std::int32_t m = std::max(nmax, static_cast<std::int32_t>(std::ceil(modulus)));
  return m + 15 + 16 * static_cast<std::int32_t>(std::ceil(std::cbrt(static_cast<double>(m))));
}

void scaledRegularBessel(Complex64 z, std::int32_t nmax, Complex64* jhat) {
  Complex64 r{0.0, 0.0};
  for (std::int32_t n = besselRatioStart(nmax, z); n >= 1; --n) {
    const Complex64 zr = times<NaNOrder::Free>(z, r);
    r = smithQuotient<NaNOrder::Free>(z, Complex64{(2.0 * n + 1.0) - zr.re, -zr.im});
    if (n <= nmax) jhat[n] = r;
  }
  jhat[0] = scaledSinc(z);
  for (std::int32_t n = 1; n <= nmax; ++n)
    jhat[n] = times<NaNOrder::Free>(jhat[n], jhat[n - 1]);
}

}  // namespace scattering
