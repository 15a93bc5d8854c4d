#include "scattering/series/layered_coefficients.hpp"

#include <cmath>
#include <cstddef>

#include "scattering/series/coefficient_forms.hpp"
#include "scattering/series/layered_complex.hpp"
#include "scattering/series/log_derivative.hpp"

namespace scattering {
namespace {

using namespace layered;

// Q_0 = R_0(z1)/R_0(z2), R_0(z) = psi_0/xi_0 = (1 - exp(-2iz))/2, for z1 and z2 in one half-plane.
Complex64 startingQuotient(Complex64 z1, Complex64 z2) {
  if (z2.im >= 0.0) {
    // (exp(2iz1) - 1)/(exp(2iz2) - 1) exp(2i(z2 - z1)).
    const Complex64 w = minus(z2, z1);
    const double decay = std::exp(-2.0 * w.im);
    const Complex64 phase = {decay * std::cos(2.0 * w.re), decay * std::sin(2.0 * w.re)};
    return product(quotient(exp2izMinusOne(z1), exp2izMinusOne(z2)), phase);
  }
  // With gain the outgoing function is xi_n^(2) = z h_n^(2)(z), which falls off there:
  // R_0 = (1 - exp(2iz))/2 and Q_0 = exp(2i(z1 - z2)) (exp(-2iz1) - 1)/(exp(-2iz2) - 1).
  const Complex64 w = minus(z2, z1);
  const double decay = std::exp(2.0 * w.im);
  const Complex64 phase = {decay * std::cos(2.0 * w.re), -(decay * std::sin(2.0 * w.re))};
  const Complex64 n1 = negated(z1), n2 = negated(z2);
  return product(quotient(exp2izMinusOne(n1), exp2izMinusOne(n2)), phase);
}

// One argument's state in the upward pass: 1/z, D3_n(z).
struct Upward {
  Complex64 inverse;
  Complex64 d3;
};

// The state of a shell (layer l >= 1) in the upward pass.
struct Shell {
  Upward inner, outer;     // at z1 = m_l x_(l-1) and z2 = m_l x_l
  Complex64 q;             // Q_n
  Complex64 ratio;         // m_l / m_(l-1)
  Complex64 inverseRatio;  // m_(l-1) / m_l
  bool lossless;           // Im m_l == 0
  const Complex64* Dinner;
  const Complex64* Douter;
};

// D3_n from D3_(n-1): D3_n = -n/z + 1/(n/z - D3_(n-1)); returns n/z.
Complex64 stepUp(Upward& u, double n) {
  const Complex64 nz = timesReal<kOrder>(u.inverse, n);
  u.d3 = plus(Complex64{-nz.re, -nz.im}, quotient(Complex64{1.0, 0.0}, minus(nz, u.d3)));
  return nz;
}

// H at the outer surface of a shell from h at its inner one, with N1 = D_n(z1) - h and
// M1 = D3_n(z1) - h, t = -Q_n N1/M1:
//   H = (D_n(z2) + t D3_n(z2)) / (1 + t) = (M1 D_n(z2) - Q_n N1 D3_n(z2)) / (M1 - Q_n N1),
// one quotient, and finite whether t is small (Q_n underflows in an opaque shell) or large.
// With `transfer`, t itself there (the ratio of the outgoing to the regular part of U at z2).
// N1 and M1 are given: D_n(z1) - h and D3_n(z1) - h, or the limits of a conductor's core (below).
Complex64 across(const Shell& s, Complex64 N1, Complex64 M1, std::int32_t n, bool realH,
                 Complex64* transfer) {
  const Complex64 qN1 = product(s.q, N1);
  if (transfer != nullptr) *transfer = negated(quotient(qN1, M1));
  Complex64 H = quotient(minus(product(M1, s.Douter[n]), product(qN1, s.outer.d3)), minus(M1, qN1));
  if (realH && s.lossless) H.im = 0.0;
  return H;
}

}  // namespace

double largestModulusMx(const LayeredSphere& sphere) {
  double largest = 0.0;
  for (std::size_t l = isPerfectConductor(sphere.m[0]) ? 1 : 0; l < sphere.x.size(); ++l) {
    const double outer = modulus(timesReal<kOrder>(sphere.m[l], sphere.x[l]));
    if (outer > largest) largest = outer;
  }
  // |m_l x_(l-1)| < |m_l x_l|: the outer surfaces bound every argument.
  return largest;
}

SeriesLength64 layeredSeriesLength(const LayeredSphere& sphere) {
  return seriesLength64(sphere.x.back(), largestModulusMx(sphere));
}

void layeredLogDerivatives(const LayeredSphere& sphere, const SeriesLength64& length,
                           LayeredStorage& storage, bool keepSurfaces) {
  const std::size_t L = sphere.x.size();
  const std::int32_t N = length.N, NSTART = length.NSTART;
  const std::size_t stride = static_cast<std::size_t>(NSTART) + 1;
  storage.D.resize((keepSurfaces || L < 2 ? 2 * L - 1 : 3) * stride);
  storage.tm.resize(static_cast<std::size_t>(N) + 1);
  storage.te.resize(static_cast<std::size_t>(N) + 1);
  if (keepSurfaces) {
    storage.surfaceTM.resize((static_cast<std::size_t>(N) + 1) * L);
    storage.surfaceTE.resize((static_cast<std::size_t>(N) + 1) * L);
    storage.transferTM.assign((static_cast<std::size_t>(N) + 1) * L, Complex64{0.0, 0.0});
    storage.transferTE.assign((static_cast<std::size_t>(N) + 1) * L, Complex64{0.0, 0.0});
  }

  // Shell by shell outward, each over every order: the core's D_n(m_1 x_1) and the first shell's
  // two arguments side by side, then two at a time. Without keepSurfaces three tables serve every
  // shell, so that the storage does not grow with the layers.
  const auto tableAt = [&](std::size_t k) {
    return storage.D.data() + (keepSurfaces ? k : (k == 0 ? 0 : 2 - k % 2)) * stride;
  };
  // A perfectly conducting core has no D_n of its own: its table takes the first shell's inner
  // argument, and is not read.
  const bool conductor = isPerfectConductor(sphere.m[0]);
  const Complex64 coreArgument =
      timesReal<kOrder>(conductor && L > 1 ? sphere.m[1] : sphere.m[0], sphere.x[0]);
  if (L == 1) {
    logDerivativeDownward<kOrder>(coreArgument, NSTART, tableAt(0));
  } else {
    const Complex64 arguments[] = {coreArgument, timesReal<kOrder>(sphere.m[1], sphere.x[0]),
                                   timesReal<kOrder>(sphere.m[1], sphere.x[1])};
    Complex64* const tables[] = {tableAt(0), tableAt(1), tableAt(2)};
    logDerivativesDownward(arguments, NSTART, tables);
  }
  const Complex64* core = tableAt(0);
  bool realSoFar = sphere.m[0].im == 0.0;  // every layer up to here lossless
  for (std::int32_t n = 1; n <= N; ++n) {
    const auto k = static_cast<std::size_t>(n);
    storage.tm[k] = storage.te[k] = core[n];
    if (keepSurfaces) storage.surfaceTM[k * L] = storage.surfaceTE[k * L] = core[n];
  }
  for (std::size_t l = 1; l < L; ++l) {
    Shell s;
    const Complex64 z1 = timesReal<kOrder>(sphere.m[l], sphere.x[l - 1]);
    const Complex64 z2 = timesReal<kOrder>(sphere.m[l], sphere.x[l]);
    Complex64* inner = tableAt(2 * l - 1);
    Complex64* outer = tableAt(2 * l);
    if (l > 1) {
      const Complex64 arguments[] = {z1, z2};
      Complex64* const tables[] = {inner, outer};
      logDerivativesDownward(arguments, NSTART, tables);
    }
    s.Dinner = inner;
    s.Douter = outer;
    // D3_0 = i for xi_n = z h_n^(1), -i for z h_n^(2) in a shell with gain.
    const Complex64 d3Start = {0.0, sphere.m[l].im < 0.0 ? -1.0 : 1.0};
    s.inner = {quotient(Complex64{1.0, 0.0}, z1), d3Start};
    s.outer = {quotient(Complex64{1.0, 0.0}, z2), d3Start};
    s.q = startingQuotient(z1, z2);
    s.ratio = quotient(sphere.m[l], sphere.m[l - 1]);
    s.inverseRatio = quotient(sphere.m[l - 1], sphere.m[l]);
    s.lossless = sphere.m[l].im == 0.0;
    realSoFar = realSoFar && s.lossless;
    for (std::int32_t n = 1; n <= N; ++n) {
      const auto k = static_cast<std::size_t>(n);
      const double nd = static_cast<double>(n);
      // Q_n = Q_(n-1) [(D3_n(z1) + n/z1)/(D_n(z1) + n/z1)] [(D_n(z2) + n/z2)/(D3_n(z2) + n/z2)].
      const Complex64 n1 = stepUp(s.inner, nd);
      const Complex64 n2 = stepUp(s.outer, nd);
      const Complex64 up = product(plus(s.inner.d3, n1), plus(s.Douter[n], n2));
      const Complex64 down = product(plus(s.Dinner[n], n1), plus(s.outer.d3, n2));
      s.q = product(s.q, quotient(up, down));
      const std::size_t at = k * L + l;
      Complex64 tmN1, tmM1, teN1, teM1;
      if (l == 1 && conductor) {
        // On a perfect conductor tangential E vanishes: the TM potential has U' = 0 (h = 0), the
        // TE one U = 0 (h infinite, (D_n - h)/(D3_n - h) = 1).
        tmN1 = s.Dinner[n];
        tmM1 = s.inner.d3;
        teN1 = teM1 = {1.0, 0.0};
      } else {
        const Complex64 hTM = product(s.ratio, storage.tm[k]);
        const Complex64 hTE = product(storage.te[k], s.inverseRatio);
        tmN1 = minus(s.Dinner[n], hTM);
        tmM1 = minus(s.inner.d3, hTM);
        teN1 = minus(s.Dinner[n], hTE);
        teM1 = minus(s.inner.d3, hTE);
      }
      const Complex64 tm = across(s, tmN1, tmM1, n, realSoFar,
                                  keepSurfaces ? storage.transferTM.data() + at : nullptr);
      const Complex64 te = across(s, teN1, teM1, n, realSoFar,
                                  keepSurfaces ? storage.transferTE.data() + at : nullptr);
      storage.tm[k] = tm;
      storage.te[k] = te;
      if (keepSurfaces) {
        storage.surfaceTM[at] = tm;
        storage.surfaceTE[at] = te;
      }
    }
  }
  // Just outside: H_L/m_L for TM, m_L H_L for TE.
  const Complex64 mL = sphere.m[L - 1];
  for (std::int32_t n = 1; n <= N; ++n) {
    const auto k = static_cast<std::size_t>(n);
    Complex64 a = quotient(storage.tm[k], mL), b = product(mL, storage.te[k]);
    if (realSoFar) a.im = b.im = 0.0;
    storage.tm[k] = a;
    storage.te[k] = b;
  }
}

}  // namespace scattering
