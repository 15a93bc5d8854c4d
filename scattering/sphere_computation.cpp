// The computation for one sphere in its order: the logarithmic derivative, the series with its
// angular sums, and the normalisation of the efficiencies.
#include "scattering/sphere_computation.hpp"

#include <cmath>

#include "scattering/angle_count.hpp"
#include "scattering/angular_path.hpp"
#include "scattering/angular_sweep.hpp"
#include "scattering/complex_arith.hpp"
#include "scattering/log_derivative.hpp"
#include "scattering/nan_order.hpp"

namespace scattering {
namespace {

// m x in binary64, with x taken as (x, 0).
Complex64 sizeTimesIndex(float x, Complex32 m) {
  return timesReal<NaNOrder::Ordered>(Complex64{m.re, m.im}, static_cast<double>(x));
}

// a_n (or b_n) from t = D_n/m (or m D_n):
//   q = t + n/x,  a_n = (q psi_n - psi_{n-1}) / (q xi_n - xi_{n-1}),  xi_n = psi_n - i chi_n.
template <NaNOrder O>
Complex64 coefficient(Complex64 t, double nOverX, double psi, Complex64 xi, double psiPrev,
                      double chiPrev) {
  const Complex64 q = {sumIn<O>(t.re, nOverX), t.im + 0.0};
  const Complex64 qpsi = timesReal<O>(q, psi);
  const Complex64 numerator = {qpsi.re - psiPrev, qpsi.im - 0.0};
  const Complex64 qxi = times<O>(q, xi);
  const Complex64 denominator = {qxi.re - psiPrev, qxi.im + chiPrev};
  return smithQuotient<O>(numerator, denominator);
}

// The unnormalised sums of Qsca and g, binary32.
struct SeriesSums {
  float Q, G;
};

// The series loop with its efficiency sums and the angular work on the given path, each sum of
// two values that may both be NaN in the NaN order O. The sums of the angular work, or nullptr
// when the lane path met a value that is not finite and the series must be redone on the scalar
// path.
template <NaNOrder O>
const AmplitudeSums* runSeries(CallStorage& storage, double xd, Complex64 md, std::int32_t N,
                               std::int32_t nang, AngularPath path, SeriesSums& sums) {
  const LogDerivativeTable& D = storage.D;
  AngularSweep<O> angular(storage.angular, nang, path);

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
    a = coefficient<O>(smithQuotient<O>(D[k], md), nOverX, psi, xi, psiPrev, chiPrev);
    b = coefficient<O>(times<O>(md, D[k]), nOverX, psi, xi, psiPrev, chiPrev);

    // Qsca sum: (2n+1)(|a_n|^2 + |b_n|^2).
    const double modA = scaledModulus<O>(a), modB = scaledModulus<O>(b);
    const double squares = sumIn<O>(modA * modA, modB * modB);
    qscaSum = sumIn<O>(qscaSum, static_cast<float>(squares * (2.0 * n + 1.0)));

    // g sum: w_n Re(a_n conj b_n) + ((n-1)(n+1)/n) Re(a_{n-1} conj a_n + b_{n-1} conj b_n).
    const double w = (2.0 * n + 1.0) / ((n + 1.0) * n);
    const double ab = sumIn<O>(productIn<O>(b.re, a.re), productIn<O>(b.im, a.im));
    gSum = sumIn<O>(gSum, static_cast<float>(ab * w));
    if (k > 1) {
      const double aa = sumIn<O>(productIn<O>(a.im, aPrev.im), productIn<O>(a.re, aPrev.re));
      const double bba = sumIn<O>(productIn<O>(b.re, bPrev.re), aa);
      const double s = sumIn<O>(productIn<O>(b.im, bPrev.im), bba);
      gSum = sumIn<O>(gSum, static_cast<float>((((n - 1.0) * (n + 1.0)) / n) * s));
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

// True when Q, G and the amplitude sums at every angle are finite.
bool allFinite(const AmplitudeSums& amplitudes, std::int32_t nang, SeriesSums sums) {
  if (!std::isfinite(sums.Q) || !std::isfinite(sums.G)) return false;
  for (std::int32_t j = 0; j < 2 * nang - 1; ++j) {
    if (!std::isfinite(amplitudes.Are[j]) || !std::isfinite(amplitudes.Aim[j]) ||
        !std::isfinite(amplitudes.Bre[j]) || !std::isfinite(amplitudes.Bim[j]))
      return false;
  }
  return true;
}

// Qsca = (2/x^2) Q, g = 2G/Q, Qext = (4/x^2) Re A(0 deg), Qbk = 4 (|A(180 deg)|/x)^2.
Efficiencies normalise(const AmplitudeSums& amplitudes, double xd, std::int32_t nang,
                       SeriesSums sums) {
  const std::int32_t last = 2 * nang - 2;  // 0-based index of 180 degrees
  const double xx = xd * xd;
  Efficiencies e;
  e.Qsca = static_cast<float>(productNaNFirst(2.0 / xx, static_cast<double>(sums.Q)));
  e.g = static_cast<float>((2.0 * static_cast<double>(sums.G)) / static_cast<double>(sums.Q));
  e.Qext = static_cast<float>(productNaNFirst(4.0 / xx, amplitudes.Are[0]));
  const double back =
      scaledModulus<NaNOrder::Ordered>(Complex64{amplitudes.Are[last], amplitudes.Aim[last]}) / xd;
  e.Qbk = static_cast<float>(4.0 * (back * back));
  return e;
}

}  // namespace

SphereSize sphereSize(float x, Complex32 m, std::int32_t NANG) {
  SphereSize size;
  size.nang = gridNang(NANG);
  size.modulusMx = scaledModulus<NaNOrder::Ordered>(sizeTimesIndex(x, m));
  size.length = seriesLength(x, size.modulusMx);
  return size;
}

Efficiencies computeSphere(float x, Complex32 m, const SphereSize& size, CallStorage& storage) {
  const double xd = x;
  const Complex64 md = {m.re, m.im};
  const Complex64 mx = sizeTimesIndex(x, m);
  const std::int32_t nang = size.nang;
  const std::int32_t N = size.length.N;
  if (size.length.hasSeries)
    logDerivativeDownward<NaNOrder::Free>(mx, size.length.NSTART, storage.D.data());

  // The series with the operands in any order, on the fastest path. A NaN met on the way stays in
  // the sums it reaches, and every NaN of the recurrence reaches D_1 and with it a_1, so results
  // that are all finite were computed without a NaN operand and have the bits of the careful
  // form. Otherwise, and when the lane path cannot vouch for its bits (see lane_sweep.hpp), the
  // case is redone in the careful form on the scalar path, which fixes the sign of every NaN.
  SeriesSums sums;
  const AmplitudeSums* amplitudes =
      runSeries<NaNOrder::Free>(storage, xd, md, N, nang, activeAngularPath(), sums);
  if (amplitudes == nullptr || !allFinite(*amplitudes, nang, sums)) {
    if (size.length.hasSeries)
      logDerivativeDownward<NaNOrder::Ordered>(mx, size.length.NSTART, storage.D.data());
    amplitudes = runSeries<NaNOrder::Ordered>(storage, xd, md, N, nang, AngularPath::Scalar, sums);
  }
  return normalise(*amplitudes, xd, nang, sums);
}

}  // namespace scattering
