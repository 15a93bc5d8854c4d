#include "scattering/consumers/angular.hpp"

#include "scattering/arith/complex_arith.hpp"

namespace scattering {
namespace {

// z + w componentwise.
template <NaNOrder O>
Complex64 add(Complex64 z, Complex64 w) {
  return {sumIn<O>(z.re, w.re), sumIn<O>(z.im, w.im)};
}

}  // namespace

template <NaNOrder O>
void addAngularTerm(const AngularTables& t, AngleLayout layout, double n, Complex64 a, Complex64 b,
                    double w, double sigma) {
  const std::int32_t forward = layout.forward;

  // Forward angles (on the grid 0 to 90 degrees).
  for (std::int32_t j = 0; j < forward; ++j) {
    const double pi = t.piCur[j];
    const double tau = (n * t.mu[j]) * pi - (n + 1.0) * t.piPrev[j];
    t.tau[j] = tau;
    const Complex64 api = timesReal<O>(a, pi), btau = timesReal<O>(b, tau);
    const Complex64 u = add<O>(api, btau);  // a pi + b tau
    const Complex64 wu = timesReal<O>(u, w);
    t.Are[j] = sumIn<O>(t.Are[j], wu.re);
    t.Aim[j] = sumIn<O>(t.Aim[j], wu.im);
    const Complex64 atau = timesReal<O>(a, tau), bpi = timesReal<O>(b, pi);
    const Complex64 v = add<O>(atau, bpi);  // a tau + b pi
    const Complex64 wv = timesReal<O>(v, w);
    t.Bre[j] = sumIn<O>(t.Bre[j], wv.re);
    t.Bim[j] = sumIn<O>(t.Bim[j], wv.im);
  }

  // Mirrored half of the grid, over 90 up to 180 degrees: pi_n(-mu) = (-1)^(n-1) pi_n(mu) and
  // tau_n(-mu) = (-1)^n tau_n(mu). 90 degrees itself has no mirror.
  if (layout.mirror) {
    const std::int32_t last = 2 * forward - 2;  // 0-based index of 180 degrees
    const double k = w * sigma;
    for (std::int32_t j = 0; j < forward - 1; ++j) {
      const std::int32_t jm = last - j;
      const double pi = t.piCur[j];
      const double tau = t.tau[j];
      const Complex64 api = timesReal<O>(a, pi), btau = timesReal<O>(b, tau);
      const Complex64 d1 = {api.re - btau.re, api.im - btau.im};  // a pi - b tau
      const Complex64 kd1 = timesReal<O>(d1, k);
      t.Are[jm] = sumIn<O>(t.Are[jm], kd1.re);
      t.Aim[jm] = sumIn<O>(t.Aim[jm], kd1.im);
      const Complex64 bpi = timesReal<O>(b, pi), atau = timesReal<O>(a, tau);
      const Complex64 d2 = {bpi.re - atau.re, bpi.im - atau.im};  // b pi - a tau
      const Complex64 kd2 = timesReal<O>(d2, k);
      t.Bre[jm] = sumIn<O>(t.Bre[jm], kd2.re);
      t.Bim[jm] = sumIn<O>(t.Bim[jm], kd2.im);
    }
  }

  // Upward step of the angular function.
  const double twoNPlusOne = 2.0 * n + 1.0;
  for (std::int32_t j = 0; j < forward; ++j) {
    const double piNext = ((twoNPlusOne * t.mu[j]) * t.piCur[j] - (n + 1.0) * t.piPrev[j]) / n;
    t.piPrev[j] = t.piCur[j];
    t.piCur[j] = piNext;
  }
}

template void addAngularTerm<NaNOrder::Free>(const AngularTables&, AngleLayout, double, Complex64,
                                             Complex64, double, double);
template void addAngularTerm<NaNOrder::Ordered>(const AngularTables&, AngleLayout, double,
                                                Complex64, Complex64, double, double);

}  // namespace scattering
