#include "scattering/series/log_derivative.hpp"

#include <cmath>
#include <cstddef>
#include <vector>

#include "scattering/arith/nan_order.hpp"
#include "scattering/series/log_derivative_step.hpp"

namespace scattering {
template <NaNOrder O>
void logDerivativeDownward(Complex64 mx, std::int32_t nstart, Complex64* D) {
  D[nstart] = {0.0, 0.0};
  const InverseOf v = inverseOf(mx);
  for (std::int32_t k = nstart; k >= 2; --k)
    D[k - 1] = stepDown<O>(v, k, D[k]);
}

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
      a[k - 1] = stepDown<NaNOrder::Ordered>(v[j], k, a[k]);
      b[k - 1] = stepDown<NaNOrder::Ordered>(v[j + 1], k, b[k]);
      c[k - 1] = stepDown<NaNOrder::Ordered>(v[j + 2], k, c[k]);
    }
  }
  for (; j < mx.size(); ++j)
    for (std::int32_t k = nstart; k >= 2; --k)
      D[j][k - 1] = stepDown<NaNOrder::Ordered>(v[j], k, D[j][k]);
}

template void logDerivativeDownward<NaNOrder::Free>(Complex64, std::int32_t, Complex64*);
template void logDerivativeDownward<NaNOrder::Ordered>(Complex64, std::int32_t, Complex64*);

void realLogDerivativeDownward(double x, std::int32_t nstart, std::int32_t nlow, double* d) {
  realLogDerivativeKept(x, nstart, nlow, nstart, d + nlow);
}

void realLogDerivativeKept(double x, std::int32_t nstart, std::int32_t nlow, std::int32_t ntop,
                           double* d) {
  double D = 0.0;  // D_k, from k = nstart down
  if (nstart <= ntop) d[nstart - nlow] = D;
  for (std::int32_t k = nstart; k > nlow; --k) {
    const double nOverX = static_cast<double>(k) / x;
    D = nOverX - 1.0 / (D + nOverX);
    if (k - 1 <= ntop) d[k - 1 - nlow] = D;
  }
}

}  // namespace scattering
