#include "scattering/series/log_derivative.hpp"

#include <cmath>

#include "scattering/arith/complex_arith.hpp"
#include "scattering/arith/nan_order.hpp"

namespace scattering {

template <NaNOrder O>
void logDerivativeDownward(Complex64 mx, std::int32_t nstart, Complex64* D) {
  D[nstart] = {0.0, 0.0};
  // Smith's quotient n/(m x) with the branch and the divisor's ratio chosen once: they depend on
  // m x alone.
  const bool reIsLarger = std::fabs(mx.re) > std::fabs(mx.im);
  const double ratio = reIsLarger ? mx.im / mx.re : mx.re / mx.im;
  const double denominator = reIsLarger ? sumNaNFirst(mx.re, productNaNFirst(mx.im, ratio))
                                        : sumNaNFirst(productNaNFirst(mx.re, ratio), mx.im);
  for (std::int32_t k = nstart; k >= 2; --k) {
    const double n = static_cast<double>(k);
    // q = n / (m x). Each imaginary part is the negated quotient, as computed, kept on both sides:
    // a compiler may otherwise fold -(a/b) into (-a)/b, which gives a NaN divisor's NaN the other
    // sign, or q.im - v into -(a/b + v), whose operands it may swap.
    Complex64 q;
    if (reIsLarger) {
      q = {n / denominator, opaque(-opaque((n * ratio) / denominator))};
    } else {
      q = {(n * ratio) / denominator, opaque(-opaque(n / denominator))};
    }
    const Complex64 z = {sumIn<O>(D[k].re, q.re), sumIn<O>(D[k].im, q.im)};
    const Complex64 inverse = smithQuotient<O>(Complex64{1.0, 0.0}, z);
    D[k - 1] = {q.re - inverse.re, q.im - inverse.im};
  }
}

template void logDerivativeDownward<NaNOrder::Free>(Complex64, std::int32_t, Complex64*);
template void logDerivativeDownward<NaNOrder::Ordered>(Complex64, std::int32_t, Complex64*);

void realLogDerivativeDownward(double x, std::int32_t nstart, std::int32_t nlow, double* d) {
  d[nstart] = 0.0;
  for (std::int32_t k = nstart; k > nlow; --k) {
    const double nOverX = static_cast<double>(k) / x;
    d[k - 1] = nOverX - 1.0 / (d[k] + nOverX);
  }
}

}  // namespace scattering
