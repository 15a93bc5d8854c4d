// The computation for one sphere in its order: the logarithmic derivative, the series with its
// angular sums, and the normalisation of the efficiencies.
#include "scattering/sphere_computation.hpp"

#include <cmath>

#include "scattering/angular_path.hpp"
#include "scattering/angular_sweep.hpp"
#include "scattering/complex_arith.hpp"
#include "scattering/log_derivative.hpp"

namespace scattering {
namespace {

// m x in binary64, with x taken as (x, 0).
Complex64 sizeTimesIndex(float x, Complex32 m) {
  return timesReal(Complex64{m.re, m.im}, static_cast<double>(x));
}

// a_n (or b_n) from t = D_n/m (or m D_n):
//   q = t + n/x,  a_n = (q psi_n - psi_{n-1}) / (q xi_n - xi_{n-1}),  xi_n = psi_n - i chi_n.
Complex64 coefficient(Complex64 t, double nOverX, double psi, Complex64 xi, double psiPrev,
                      double chiPrev) {
  const Complex64 q = {t.re + nOverX, t.im + 0.0};
  const Complex64 qpsi = timesReal(q, psi);
  const Complex64 numerator = {qpsi.re - psiPrev, qpsi.im - 0.0};
  const Complex64 qxi = times(q, xi);
  const Complex64 denominator = {qxi.re - psiPrev, qxi.im + chiPrev};
  return smithQuotient(numerator, denominator);
}

// The unnormalised sums of Qsca and g, binary32.
struct SeriesSums {
  float Q, G;
};

// The series loop with its efficiency sums and the angular work on the given path. The sums of
// the angular work, or nullptr when the lane path met a value that is not finite and the series
// must be redone on the scalar path.
const AmplitudeSums* runSeries(CallStorage& storage, double xd, Complex64 md, std::int32_t N,
                               std::int32_t nang, AngularPath path, SeriesSums& sums) {
  const LogDerivativeTable& D = storage.D;
  AngularSweep angular(storage.angular, nang, path);

  // psi_n and chi_n by upward recurrence from psi_0 = sin x, psi_{-1} = cos x, chi_0 = cos x,
  // chi_{-1} = -sin x.
  const double sinx = std::sin(xd), cosx = std::cos(xd);
  double psiPrev = sinx, psiPrev2 = cosx;   // psi_{n-1}, psi_{n-2}
  double chiPrev = cosx, chiPrev2 = -sinx;  // chi_{n-1}, chi_{n-2}
  Complex64 a = {0.0, 0.0}, b = {0.0, 0.0};
  Complex64 aPrev = a, bPrev = b;
  double sigma = -1.0;
  float qscaSum = 0.0f, gSum = 0.0f;

  for (std::int32_t k = 1; k <= N; ++k) {
    const double n = static_cast<double>(k);
    const double f = 2.0 * n + -1.0;  // 2n - 1

    // psi_n = (2n-1) psi_{n-1}/x - psi_{n-2}, the same for chi_n; xi_n = psi_n - i chi_n.
    const double psi = (psiPrev * f) / xd - psiPrev2;
    const double chi = (chiPrev * f) / xd - chiPrev2;
    const Complex64 xi = {psi, chiPrev2 - (chiPrev * f) / xd};

    if (k > 1) {
      aPrev = a;
      bPrev = b;
    }
    const double nOverX = n / xd;
    a = coefficient(smithQuotient(D[k], md), nOverX, psi, xi, psiPrev, chiPrev);
    b = coefficient(times(md, D[k]), nOverX, psi, xi, psiPrev, chiPrev);

    // Qsca sum: (2n+1)(|a_n|^2 + |b_n|^2).
    const double modA = scaledModulus(a), modB = scaledModulus(b);
    qscaSum = qscaSum + static_cast<float>((modA * modA + modB * modB) * (2.0 * n + 1.0));

    // g sum: w_n Re(a_n conj b_n) + ((n-1)(n+1)/n) Re(a_{n-1} conj a_n + b_{n-1} conj b_n).
    const double w = (2.0 * n + 1.0) / ((n + 1.0) * n);
    gSum = gSum + static_cast<float>((b.re * a.re + b.im * a.im) * w);
    if (k > 1) {
      const double s = b.im * bPrev.im + (b.re * bPrev.re + (a.im * aPrev.im + a.re * aPrev.re));
      gSum = gSum + static_cast<float>((((n - 1.0) * (n + 1.0)) / n) * s);
    }

    sigma = -sigma;
    angular.addTerm(n, a, b, w, sigma);

    psiPrev2 = psiPrev;
    psiPrev = psi;
    chiPrev2 = chiPrev;
    chiPrev = chi;
  }
  sums = {qscaSum, gSum};
  return angular.finish();
}

// Qsca = (2/x^2) Q, g = 2G/Q, Qext = (4/x^2) Re A(0 deg), Qbk = 4 (|A(180 deg)|/x)^2.
Efficiencies normalise(const AmplitudeSums& amplitudes, double xd, std::int32_t nang,
                       SeriesSums sums) {
  const std::int32_t last = 2 * nang - 2;  // 0-based index of 180 degrees
  const double xx = xd * xd;
  Efficiencies e;
  e.Qsca = static_cast<float>((2.0 / xx) * static_cast<double>(sums.Q));
  e.g = static_cast<float>((2.0 * static_cast<double>(sums.G)) / static_cast<double>(sums.Q));
  e.Qext = static_cast<float>((4.0 / xx) * amplitudes.Are[0]);
  const double back = scaledModulus(Complex64{amplitudes.Are[last], amplitudes.Aim[last]}) / xd;
  e.Qbk = static_cast<float>(4.0 * (back * back));
  return e;
}

}  // namespace

SphereSize sphereSize(float x, Complex32 m, std::int32_t NANG) {
  SphereSize size;
  size.nang = NANG < 2 ? 2 : NANG;
  size.modulusMx = scaledModulus(sizeTimesIndex(x, m));
  size.length = seriesLength(x, size.modulusMx);
  return size;
}

Efficiencies computeSphere(float x, Complex32 m, const SphereSize& size, CallStorage& storage) {
  const double xd = x;
  const Complex64 md = {m.re, m.im};
  const std::int32_t nang = size.nang;
  if (size.length.hasSeries)
    logDerivativeDownward(sizeTimesIndex(x, m), size.length.NSTART, storage.D.data());

  // The series, redone on the scalar path when the lane path cannot vouch for its bits (a value
  // that is not finite, see lane_sweep.hpp).
  SeriesSums sums;
  const AmplitudeSums* amplitudes =
      runSeries(storage, xd, md, size.length.N, nang, activeAngularPath(), sums);
  if (amplitudes == nullptr)
    amplitudes = runSeries(storage, xd, md, size.length.N, nang, AngularPath::Scalar, sums);
  return normalise(*amplitudes, xd, nang, sums);
}

}  // namespace scattering
