#include "scattering/series/layered_fields.hpp"

#include <cmath>

#include "scattering/series/layered_complex.hpp"
#include "scattering/series/log_derivative.hpp"

namespace scattering {
namespace {

using namespace layered;

// psi_n(z), xi_n(z) and their log-derivatives D_n, D3_n, n = 0 .. N, of one argument.
struct Functions {
  std::vector<Complex64> psi, xi, d1, d3;
};

// psi_n = psi_(n-1) / (D_n + n/z) from psi_0 = sin z; xi_n = xi_(n-1) / (D3_n + n/z) from
// xi_0 = -i exp(iz), D3_n upward from D3_0 = i; D_n from the downward table d.
// With `incoming`, xi_n^(2) = z h_n^(2)(z) in place of xi_n: xi^(2)_0 = i exp(-iz), D3_0 = -i.
Functions functionsAt(Complex64 z, const Complex64* d, std::int32_t N, bool incoming = false) {
  Functions f;
  const auto size = static_cast<std::size_t>(N) + 1;
  f.psi.resize(size);
  f.xi.resize(size);
  f.d1.assign(d, d + size);
  f.d3.resize(size);
  const double decay = std::exp(-z.im);
  f.psi[0] = {std::sin(z.re) * std::cosh(z.im), std::cos(z.re) * std::sinh(z.im)};
  const double growth = std::exp(z.im);
  f.xi[0] = incoming ? Complex64{growth * std::sin(z.re), growth * std::cos(z.re)}
                     : Complex64{decay * std::sin(z.re), -decay * std::cos(z.re)};
  f.d3[0] = {0.0, incoming ? -1.0 : 1.0};
  const Complex64 inverse = quotient(Complex64{1.0, 0.0}, z);
  for (std::int32_t n = 1; n <= N; ++n) {
    const auto k = static_cast<std::size_t>(n);
    const Complex64 nz = timesReal<kOrder>(inverse, static_cast<double>(n));
    f.d3[k] =
        plus(Complex64{-nz.re, -nz.im}, quotient(Complex64{1.0, 0.0}, minus(nz, f.d3[k - 1])));
    f.psi[k] = quotient(f.psi[k - 1], plus(f.d1[k], nz));
    f.xi[k] = quotient(f.xi[k - 1], plus(f.d3[k], nz));
  }
  return f;
}

// psi_n(z1)/psi_n(z2) and xi_n(z1)/xi_n(z2), n = 0 .. N, of a shell's inner and outer arguments,
// as products of the ratios 1/(D_n + n/z): they stay in range where the functions do not.
struct ShellRatios {
  std::vector<Complex64> psi, xi;
};

ShellRatios ratiosOf(Complex64 z1, Complex64 z2, const Functions& f1, const Functions& f2,
                     std::int32_t N, bool incoming) {
  ShellRatios r;
  const auto size = static_cast<std::size_t>(N) + 1;
  r.psi.resize(size);
  r.xi.resize(size);
  // sin z1 / sin z2 = exp(i(z2 - z1)) E(z1)/E(z2) for Im z >= 0, E(w) = exp(2iw) - 1; the mirror
  // form for a layer with gain.
  const Complex64 d = {z2.re - z1.re, z2.im - z1.im};
  if (z2.im >= 0.0) {
    r.psi[0] = product(expI(d), quotient(exp2izMinusOne(z1), exp2izMinusOne(z2)));
  } else {
    r.psi[0] =
        product(expI(Complex64{-d.re, -d.im}), quotient(exp2izMinusOne(Complex64{-z1.re, -z1.im}),
                                                        exp2izMinusOne(Complex64{-z2.re, -z2.im})));
  }
  r.xi[0] = incoming ? expI(d) : expI(Complex64{-d.re, -d.im});
  const Complex64 inverse1 = quotient(Complex64{1.0, 0.0}, z1);
  const Complex64 inverse2 = quotient(Complex64{1.0, 0.0}, z2);
  for (std::int32_t n = 1; n <= N; ++n) {
    const auto k = static_cast<std::size_t>(n);
    const Complex64 n1 = timesReal<kOrder>(inverse1, static_cast<double>(n));
    const Complex64 n2 = timesReal<kOrder>(inverse2, static_cast<double>(n));
    r.psi[k] = product(r.psi[k - 1], quotient(plus(f2.d1[k], n2), plus(f1.d1[k], n1)));
    r.xi[k] = product(r.xi[k - 1], quotient(plus(f2.d3[k], n2), plus(f1.d3[k], n1)));
  }
  return r;
}

bool isFinite(Complex64 z) {
  return std::isfinite(z.re) && std::isfinite(z.im);
}

double norm(Complex64 z) {
  return z.re * z.re + z.im * z.im;
}

}  // namespace

LayeredFieldCoefficients layeredFieldCoefficients(const LayeredSphere& sphere,
                                                  const SeriesLength64& length,
                                                  LayeredStorage& storage) {
  const std::size_t L = sphere.x.size();
  const std::int32_t N = length.N;
  const std::size_t stride = static_cast<std::size_t>(length.NSTART) + 1;
  if (L == 1) {
    // One layer: its log-derivatives are D_n(m x) itself.
    storage.D.resize(stride);
    logDerivativeDownward<kOrder>(timesReal<kOrder>(sphere.m[0], sphere.x[0]), length.NSTART,
                                  storage.D.data());
    storage.surfaceTM.assign(storage.D.begin(), storage.D.begin() + N + 1);
    storage.surfaceTE = storage.surfaceTM;
  } else {
    layeredLogDerivatives<kOrder>(sphere, length, storage, true);
  }
  // The functions at each layer's outer (and the shells' inner) argument, and at x.
  std::vector<Functions> outer;
  std::vector<ShellRatios> ratios;
  for (std::size_t l = 0; l < L; ++l) {
    const Complex64* d = storage.D.data() + (l == 0 ? 0 : 2 * l) * stride;
    const Complex64 z2 = timesReal<kOrder>(sphere.m[l], sphere.x[l]);
    const bool incoming = l > 0 && sphere.m[l].im < 0.0;  // a shell with gain: h_n^(2)
    outer.push_back(functionsAt(z2, d, N, incoming));
    if (l > 0) {
      const Complex64 z1 = timesReal<kOrder>(sphere.m[l], sphere.x[l - 1]);
      const Functions f1 = functionsAt(z1, storage.D.data() + (2 * l - 1) * stride, N, incoming);
      ratios.push_back(ratiosOf(z1, z2, f1, outer.back(), N, incoming));
    }
  }
  const double x = sphere.x.back();
  std::vector<Complex64> dx(stride);
  logDerivativeDownward<kOrder>(Complex64{x, 0.0}, length.NSTART, dx.data());
  const Functions medium = functionsAt(Complex64{x, 0.0}, dx.data(), N);

  LayeredFieldCoefficients c;
  c.layers = L;
  c.N = N;
  const std::size_t all = static_cast<std::size_t>(N) * L;
  c.a.resize(static_cast<std::size_t>(N));
  c.b.resize(static_cast<std::size_t>(N));
  c.teRegular.resize(all);
  c.teOutgoing.resize(all);
  c.tmRegular.resize(all);
  c.tmOutgoing.resize(all);
  c.outerFlux.assign(all, 0.0);
  const Complex64 one = {1.0, 0.0};
  for (std::int32_t n = 1; n <= N; ++n) {
    const auto k = static_cast<std::size_t>(n);
    for (const bool te : {false, true}) {
      const std::vector<Complex64>& surface = te ? storage.surfaceTE : storage.surfaceTM;
      // The medium: U = psi_n - c xi_n with c = (psi' - h psi)/(xi' - h xi), h the log-derivative
      // just outside: H_L/m_L for TM, m_L H_L for TE.
      const Complex64 mL = sphere.m[L - 1];
      const Complex64 HL = surface[k * L + L - 1];
      const Complex64 h = te ? product(mL, HL) : quotient(HL, mL);
      const Complex64 coefficient = quotient(product(medium.psi[k], minus(medium.d1[k], h)),
                                             product(medium.xi[k], minus(medium.d3[k], h)));
      (te ? c.b : c.a)[k - 1] = coefficient;
      Complex64 U = minus(medium.psi[k], product(coefficient, medium.xi[k]));
      Complex64 mOut = one;
      for (std::size_t l = L; l-- > 0;) {
        const Complex64 ml = sphere.m[l];
        // Into layer l across its outer surface: U/m continuous for TE, U for TM.
        const Complex64 U2 = te ? product(quotient(U, mOut), ml) : U;
        const Complex64 H2 = surface[k * L + l];
        const Functions& f = outer[l];
        // U = A psi_n (1 + t) at the outer surface, t from the layer's inner surface (no
        // difference of nearly equal log-derivatives): the regular part alpha = A psi_n and the
        // outgoing one beta = B xi_n = t alpha there.
        const Complex64 t = (te ? storage.transferTE : storage.transferTM)[k * L + l];
        const Complex64 alpha = l == 0 ? U2 : quotient(U2, plus(one, t));
        const Complex64 beta = l == 0 ? Complex64{0.0, 0.0} : product(t, alpha);
        // psi_n beyond binary64 (|Im z| above about 710): A itself is below its range, 0.
        const Complex64 A = isFinite(f.psi[k]) ? quotient(alpha, f.psi[k]) : Complex64{0.0, 0.0};
        const Complex64 B = l == 0 ? Complex64{0.0, 0.0} : quotient(beta, f.xi[k]);
        const std::size_t at = (k - 1) * L + l;
        // In a shell with gain the outgoing part came as B xi^(2) = B (2 psi - xi): in the
        // convention's psi, xi it is (A + 2B) psi - B xi.
        const bool incoming = l > 0 && ml.im < 0.0;
        // The radial flux through the outer surface: -|U|^2 Im(H/conj m) (TE), -|U|^2 Im(H/m)
        // (TM).
        const Complex64 scaled = quotient(H2, te ? Complex64{ml.re, -ml.im} : ml);
        c.outerFlux[at] -= norm(U2) * scaled.im;
        (te ? c.teRegular : c.tmRegular)[at] = incoming ? plus(A, timesReal<kOrder>(B, 2.0)) : A;
        (te ? c.teOutgoing : c.tmOutgoing)[at] = incoming ? negated(B) : B;
        if (l > 0)
          U = plus(product(alpha, ratios[l - 1].psi[k]), product(beta, ratios[l - 1].xi[k]));
        mOut = ml;
      }
    }
  }
  return c;
}

std::vector<double> layerAbsorption(const LayeredSphere& sphere,
                                    const LayeredFieldCoefficients& fields) {
  const std::size_t L = fields.layers;
  std::vector<double> sums(L, 0.0);
  for (std::int32_t n = 1; n <= fields.N; ++n) {
    const double weight = 2.0 * static_cast<double>(n) + 1.0;
    const std::size_t first = static_cast<std::size_t>(n - 1) * L;
    for (std::size_t l = 0; l < L; ++l) {
      if (sphere.m[l].im == 0.0) continue;  // a lossless layer absorbs nothing
      const double below = l == 0 ? 0.0 : fields.outerFlux[first + l - 1];
      sums[l] += weight * (fields.outerFlux[first + l] - below);
    }
  }
  const double x = sphere.x.back();
  for (double& v : sums)
    v *= 2.0 / (x * x);
  return sums;
}

}  // namespace scattering
