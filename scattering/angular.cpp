#include "scattering/angular.hpp"

#include "scattering/complex_arith.hpp"

namespace scattering {
namespace {

// z + w componentwise.
template <NaNOrder O>
Complex64 add(Complex64 z, Complex64 w) {
  return {sumIn<O>(z.re, w.re), sumIn<O>(z.im, w.im)};
}

}  // namespace

template <NaNOrder O>
void addAngularTerm(ScalarAngularState& state, AmplitudeSums& sums, std::int32_t NANG, double n,
                    Complex64 a, Complex64 b, double w, double sigma) {
  const std::int32_t last = 2 * NANG - 2;  // 0-based index of 180 degrees

  // Forward half, 0 to 90 degrees.
  for (std::int32_t j = 0; j < NANG; ++j) {
    const double pi = state.piCur[j];
    const double tau = (n * state.mu[j]) * pi - (n + 1.0) * state.piPrev[j];
    state.tau[j] = tau;
    const Complex64 api = timesReal<O>(a, pi), btau = timesReal<O>(b, tau);
    const Complex64 u = add<O>(api, btau);  // a pi + b tau
    const Complex64 wu = timesReal<O>(u, w);
    sums.Are[j] = sumIn<O>(sums.Are[j], wu.re);
    sums.Aim[j] = sumIn<O>(sums.Aim[j], wu.im);
    const Complex64 atau = timesReal<O>(a, tau), bpi = timesReal<O>(b, pi);
    const Complex64 v = add<O>(atau, bpi);  // a tau + b pi
    const Complex64 wv = timesReal<O>(v, w);
    sums.Bre[j] = sumIn<O>(sums.Bre[j], wv.re);
    sums.Bim[j] = sumIn<O>(sums.Bim[j], wv.im);
  }

  // Mirrored half, over 90 up to 180 degrees: pi_n(-mu) = (-1)^(n-1) pi_n(mu) and
  // tau_n(-mu) = (-1)^n tau_n(mu). 90 degrees itself has no mirror.
  const double k = w * sigma;
  for (std::int32_t j = 0; j < NANG - 1; ++j) {
    const std::int32_t jm = last - j;
    const double pi = state.piCur[j];
    const double tau = state.tau[j];
    const Complex64 api = timesReal<O>(a, pi), btau = timesReal<O>(b, tau);
    const Complex64 d1 = {api.re - btau.re, api.im - btau.im};  // a pi - b tau
    const Complex64 kd1 = timesReal<O>(d1, k);
    sums.Are[jm] = sumIn<O>(sums.Are[jm], kd1.re);
    sums.Aim[jm] = sumIn<O>(sums.Aim[jm], kd1.im);
    const Complex64 bpi = timesReal<O>(b, pi), atau = timesReal<O>(a, tau);
    const Complex64 d2 = {bpi.re - atau.re, bpi.im - atau.im};  // b pi - a tau
    const Complex64 kd2 = timesReal<O>(d2, k);
    sums.Bre[jm] = sumIn<O>(sums.Bre[jm], kd2.re);
    sums.Bim[jm] = sumIn<O>(sums.Bim[jm], kd2.im);
  }

  // Upward step of the angular function.
  const double twoNPlusOne = 2.0 * n + 1.0;
  for (std::int32_t j = 0; j < NANG; ++j) {
    const double piNext =
        ((twoNPlusOne * state.mu[j]) * state.piCur[j] - (n + 1.0) * state.piPrev[j]) / n;
    state.piPrev[j] = state.piCur[j];
    state.piCur[j] = piNext;
  }
}

template void addAngularTerm<NaNOrder::Free>(ScalarAngularState&, AmplitudeSums&, std::int32_t,
                                             double, Complex64, Complex64, double, double);
template void addAngularTerm<NaNOrder::Ordered>(ScalarAngularState&, AmplitudeSums&, std::int32_t,
                                                double, Complex64, Complex64, double, double);

}  // namespace scattering
