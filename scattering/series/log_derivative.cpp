#include "scattering/series/log_derivative.hpp"

#include <cmath>
#include <cstddef>
#include <vector>

#include "scattering/arith/complex_arith.hpp"
#include "scattering/arith/nan_order.hpp"

namespace scattering {

namespace {

// The quotient n/(m x) by Smith's method, its branch and the divisor's ratio chosen once: they
// depend on m x alone.
struct InverseOf {
  bool reIsLarger;
  double ratio;
  double denominator;
};

InverseOf inverseOf(Complex64 mx) {
  InverseOf v;
  v.reIsLarger = std::fabs(mx.re) > std::fabs(mx.im);
  v.ratio = v.reIsLarger ? mx.im / mx.re : mx.re / mx.im;
  v.denominator = v.reIsLarger ? sumNaNFirst(mx.re, productNaNFirst(mx.im, v.ratio))
                               : sumNaNFirst(productNaNFirst(mx.re, v.ratio), mx.im);
  return v;
}

// D_{k-1} from D_k.
template <NaNOrder O>
inline Complex64 stepDown(const InverseOf& v, std::int32_t k, Complex64 d) {
  const double n = static_cast<double>(k);
  // q = n / (m x). Each imaginary part is the negated quotient, as computed, kept on both sides:
  // a compiler may otherwise fold -(a/b) into (-a)/b, which gives a NaN divisor's NaN the other
  // sign, or q.im - v into -(a/b + v), whose operands it may swap.
  Complex64 q;
  if (v.reIsLarger) {
    q = {n / v.denominator, opaque(-opaque((n * v.ratio) / v.denominator))};
  } else {
    q = {(n * v.ratio) / v.denominator, opaque(-opaque(n / v.denominator))};
  }
  const Complex64 z = {sumIn<O>(d.re, q.re), sumIn<O>(d.im, q.im)};
  const Complex64 inverse = smithQuotient<O>(Complex64{1.0, 0.0}, z);
  return {q.re - inverse.re, q.im - inverse.im};
}

}  // namespace

template <NaNOrder O>
void logDerivativeDownward(Complex64 mx, std::int32_t nstart, Complex64* D) {
  D[nstart] = {0.0, 0.0};
  const InverseOf v = inverseOf(mx);
  for (std::int32_t k = nstart; k >= 2; --k)
    D[k - 1] = stepDown<O>(v, k, D[k]);
}

template <NaNOrder O>
void logDerivativesDownward(std::span<const Complex64> mx, std::int32_t nstart,
                            std::span<Complex64* const> D) {
  // The recurrences side by side, each with the bits of its own logDerivativeDownward: their
  // steps overlap in the processor where one alone waits for its quotient.
  std::vector<InverseOf> v;
  v.reserve(mx.size());
  for (std::size_t j = 0; j < mx.size(); ++j) {
    v.push_back(inverseOf(mx[j]));
    D[j][nstart] = {0.0, 0.0};
  }
  std::size_t j = 0;
  for (; j + 3 <= mx.size(); j += 3) {
    Complex64 *a = D[j], *b = D[j + 1], *c = D[j + 2];
    for (std::int32_t k = nstart; k >= 2; --k) {
      a[k - 1] = stepDown<O>(v[j], k, a[k]);
      b[k - 1] = stepDown<O>(v[j + 1], k, b[k]);
      c[k - 1] = stepDown<O>(v[j + 2], k, c[k]);
    }
  }
  for (; j < mx.size(); ++j)
    for (std::int32_t k = nstart; k >= 2; --k)
      D[j][k - 1] = stepDown<O>(v[j], k, D[j][k]);
}

template void logDerivativesDownward<NaNOrder::Free>(std::span<const Complex64>, std::int32_t,
                                                     std::span<Complex64* const>);
template void logDerivativesDownward<NaNOrder::Ordered>(std::span<const Complex64>, std::int32_t,
                                                        std::span<Complex64* const>);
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
