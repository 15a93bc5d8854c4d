#include "scattering/log_derivative.hpp"

#include <cmath>

#include "scattering/complex_arith.hpp"

namespace scattering {

void logDerivativeDownward(Complex64 mx, std::int32_t nstart, Complex64* D) {
  D[nstart] = {0.0, 0.0};
  // Smith's quotient n/(m x) with the branch and the divisor's ratio chosen once: they depend on
  // m x alone.
  const bool reIsLarger = std::fabs(mx.re) > std::fabs(mx.im);
  const double ratio = reIsLarger ? mx.im / mx.re : mx.re / mx.im;
  const double denominator = reIsLarger ? mx.re + mx.im * ratio : mx.re * ratio + mx.im;
  for (std::int32_t k = nstart; k >= 2; --k) {
    const double n = static_cast<double>(k);
    Complex64 q;  // n / (m x)
    if (reIsLarger) {
      q = {n / denominator, -(n * ratio) / denominator};
    } else {
      q = {(n * ratio) / denominator, -n / denominator};
    }
    const Complex64 z = {D[k].re + q.re, D[k].im + q.im};
    const Complex64 inverse = smithQuotient<double>({1.0, 0.0}, z);
    D[k - 1] = {q.re - inverse.re, q.im - inverse.im};
  }
}

}  // namespace scattering
