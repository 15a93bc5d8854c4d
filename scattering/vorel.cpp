// The scattering routine: the phases of one call in their order.
#include "scattering/vorel.hpp"

#include <bit>
#include <cmath>

#include "scattering/angular_path.hpp"
#include "scattering/angular_sweep.hpp"
#include "scattering/call_storage.hpp"
#include "scattering/complex_arith.hpp"
#include "scattering/log_derivative.hpp"
#include "scattering/series_length.hpp"
#include "textio/free_form.hpp"
#include "textio/termination.hpp"

namespace scattering {
namespace {

constexpr double kHalfPi = std::bit_cast<double>(0x3FF921FB54442D18ull);  // pi/2 in binary64

[[noreturn]] void stopForAngleLimit() {
  textio::stopProgram("***Error: NANG &gt; MXNANG in vorel", textio::StopKind::LimitStop);
}

[[noreturn]] void stopForSeriesLimit(double modulusMx) {
  using textio::FreeFormItem;
  textio::writeFreeForm(textio::kErrorUnit,
                        {FreeFormItem::Text("Error: NMX &gt; NMXX="), FreeFormItem::Integer(NMXX),
                         FreeFormItem::Text(" for |m|x="), FreeFormItem::Real(modulusMx)});
  textio::stopProgram(" ", textio::StopKind::LimitStop);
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

// Phases 6 and 8: the start values of the angular tables and sums, then the series loop with its
// efficiency sums (in the caller's Qsca and g) and the angular work in the given form. False when
// the lane form met a value that is not finite and the case must be redone in the full form.
bool runSeries(CallStorage& storage, double xd, Complex64 md, std::int32_t N, std::int32_t nang,
               AngularPath path, float& Qsca, float& g) {
  Workspace& ws = storage.ws;
  for (std::int32_t j = 0; j < nang; ++j) {
    ws.piPrev[j] = 0.0;
    ws.piCur[j] = 1.0;
  }
  const std::int32_t angles = 2 * nang - 1;
  for (std::int32_t j = 0; j < angles; ++j) {
    ws.Are[j] = ws.Aim[j] = ws.Bre[j] = ws.Bim[j] = 0.0;
  }
  AngularSweep angular(storage, nang, path);

  // psi_n and chi_n by upward recurrence from psi_0 = sin x, psi_{-1} = cos x, chi_0 = cos x,
  // chi_{-1} = -sin x.
  const double sinx = std::sin(xd), cosx = std::cos(xd);
  double psiPrev = sinx, psiPrev2 = cosx;   // psi_{n-1}, psi_{n-2}
  double chiPrev = cosx, chiPrev2 = -sinx;  // chi_{n-1}, chi_{n-2}
  Complex64 a = {0.0, 0.0}, b = {0.0, 0.0};
  Complex64 aPrev = a, bPrev = b;
  double sigma = -1.0;
  // The single-precision sums of Qsca and g, handed to the caller's variables at the end (held in
  // registers meanwhile; the bits are the same).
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
    a = coefficient(smithQuotient(ws.D[k], md), nOverX, psi, xi, psiPrev, chiPrev);
    b = coefficient(times(md, ws.D[k]), nOverX, psi, xi, psiPrev, chiPrev);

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
  Qsca = qscaSum;
  g = gSum;
  return angular.finish();
}

}  // namespace

void vorel(const float& x, const Complex32& m, std::int32_t& NANG, AmplitudeArray& S_1,
           AmplitudeArray& S_2, float& Qext, float& Qsca, float& Qbk, float& g) {
  // 1. Angle limit, before anything else.
  if (NANG > MXNANG) stopForAngleLimit();

  // 2. The complex argument m x, with x taken as (x, 0).
  const double xd = x;
  const Complex64 md = {m.re, m.im};
  const Complex64 mx = {md.re * xd - md.im * 0.0, md.re * 0.0 + md.im * xd};

  // 3. At least the angles 0, 90 and 180 degrees.
  if (NANG < 2) NANG = 2;
  const std::int32_t nang = NANG;

  // 4. Term count and recurrence length.
  const double modulusMx = scaledModulus(mx);
  const SeriesLength length = seriesLength(x, modulusMx);
  if (length.exceedsLimit) stopForSeriesLimit(modulusMx);

  std::unique_ptr<CallStorage> storage = makeCallStorage();
  Workspace& ws = storage->ws;

  // 5. Angle grid: mu_j = cos((j-1) delta), delta = (pi/2)/(NANG-1).
  const double delta = kHalfPi / static_cast<double>(nang - 1);
  for (std::int32_t j = 0; j < nang; ++j)
    ws.mu[j] = std::cos(static_cast<double>(j) * delta);

  // 7. Logarithmic derivative, downward from NSTART (it does not depend on the angular tables of
  // phase 6, which runSeries sets up).
  if (length.hasSeries) logDerivativeDownward(mx, length.NSTART, ws.D.data());

  // 6 and 8. The series, redone in the full scalar form when the lane form cannot vouch for its
  // bits (a value that is not finite, see lane_sweep.hpp).
  const AngularPath path = activeAngularPath();
  if (!runSeries(*storage, xd, md, length.N, nang, path, Qsca, g))
    runSeries(*storage, xd, md, length.N, nang, AngularPath::Scalar, Qsca, g);

  // 9. Normalisation and the amplitudes in single precision.
  const std::int32_t angles = 2 * nang - 1;
  const float Q = Qsca, G = g;
  const double xx = xd * xd;
  Qsca = static_cast<float>((2.0 / xx) * static_cast<double>(Q));
  g = static_cast<float>((2.0 * static_cast<double>(G)) / static_cast<double>(Q));
  Qext = static_cast<float>((4.0 / xx) * ws.Are[0]);
  const double back = scaledModulus(Complex64{ws.Are[angles - 1], ws.Aim[angles - 1]}) / xd;
  Qbk = static_cast<float>(4.0 * (back * back));

  for (std::int32_t j = 0; j < angles; ++j) {
    S_1[j] = {static_cast<float>(ws.Are[j]), static_cast<float>(ws.Aim[j])};
    S_2[j] = {static_cast<float>(ws.Bre[j]), static_cast<float>(ws.Bim[j])};
  }
}

}  // namespace scattering
