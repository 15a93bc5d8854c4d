/*
 * Runs the recurrence of D_n from a zero at nstart for one complex argument, several, a complex
 * one beside a real one, or a real one alone. Each value needs the one just above it, so only
 * independent recurrences are interleaved. They share stepDown and realStepDown, which is why the
 * combined loops give the bits of the single ones.
 */
#include "scattering/series/log_derivative.hpp"

#include <cmath>
#include <cstddef>
#include <vector>

#include "scattering/arith/nan_order.hpp"
#include "scattering/series/log_derivative_step.hpp"

namespace scattering {

template <NaNOrder O>
void logDerivativeDownward(Complex64 mx, std::int32_t nstart, Complex64* D) {
  // The index is n itself, so the table needs nstart + 1 entries; D[0] is not written.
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
  // With five arguments, 0 to 2 run together here, then 3 and 4 one after the other below.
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

namespace {

// D_{k-1}(x) from D_k(x).
inline double realStepDown(double x, std::int32_t k, double D) {
  // From D = 0 with x = 2 and k = 4, the quotient is 2 and the result 2 - 1/2 = 1.5.
  const double nOverX = static_cast<double>(k) / x;
  return nOverX - 1.0 / (D + nOverX);
}

}  // namespace

template <NaNOrder O>
void logDerivativeDownwardWithReal(Complex64 mx, std::int32_t nstart, Complex64* D, double x,
                                   std::int32_t nlow, std::int32_t ntop, double* d) {
  D[nstart] = {0.0, 0.0};
  const InverseOf v = inverseOf(mx);
  double real = 0.0;  // D_k(x), from k = nstart down
  if (nstart <= ntop) d[nstart - nlow] = real;
  std::int32_t k = nstart;
  // Runs while both recurrences have steps left. With nstart = 10 and nlow = 4 it takes k = 10 ..
  // 5, and the complex one goes on alone for 4 .. 2.
  for (; k >= 2 && k > nlow; --k) {
    D[k - 1] = stepDown<O>(v, k, D[k]);
    real = realStepDown(x, k, real);
    if (k - 1 <= ntop) d[k - 1 - nlow] = real;
  }
  for (std::int32_t j = k; j >= 2; --j)
    D[j - 1] = stepDown<O>(v, j, D[j]);
  // Has a step left when nlow = 0: the shared loop stopped at k = 1 and D_0(x) is still due.
  for (std::int32_t j = k; j > nlow; --j) {
    real = realStepDown(x, j, real);
    if (j - 1 <= ntop) d[j - 1 - nlow] = real;
  }
}

template void logDerivativeDownwardWithReal<NaNOrder::Free>(Complex64, std::int32_t, Complex64*,
                                                            double, std::int32_t, std::int32_t,
                                                            double*);
template void logDerivativeDownwardWithReal<NaNOrder::Ordered>(Complex64, std::int32_t, Complex64*,
                                                               double, std::int32_t, std::int32_t,
                                                               double*);

template void logDerivativesDownward<NaNOrder::Free>(std::span<const Complex64>, std::int32_t,
                                                     std::span<Complex64* const>);
template void logDerivativesDownward<NaNOrder::Ordered>(std::span<const Complex64>, std::int32_t,
                                                        std::span<Complex64* const>);
template void logDerivativeDownward<NaNOrder::Free>(Complex64, std::int32_t, Complex64*);
template void logDerivativeDownward<NaNOrder::Ordered>(Complex64, std::int32_t, Complex64*);

void realLogDerivativeDownward(double x, std::int32_t nstart, std::int32_t nlow, double* d) {
  // The shift by nlow puts the kept index n - nlow at d[n].
  realLogDerivativeKept(x, nstart, nlow, nstart, d + nlow);
}

void realLogDerivativeKept(double x, std::int32_t nstart, std::int32_t nlow, std::int32_t ntop,
                           double* d) {
  double D = 0.0;  // D_k, from k = nstart down
  if (nstart <= ntop) d[nstart - nlow] = D;
  for (std::int32_t k = nstart; k > nlow; --k) {
    D = realStepDown(x, k, D);
    // Values above ntop are needed for the next step but have no place in d.
    if (k - 1 <= ntop) d[k - 1 - nlow] = D;
  }
}

}  // namespace scattering
