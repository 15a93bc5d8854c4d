#include "scattering/series/layered_coefficients.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>

#include "scattering/series/coefficient_forms.hpp"
#include "scattering/series/layered_complex.hpp"
#include "scattering/series/layered_lanes.hpp"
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

// D_n of one argument as the downward pass left it: in a table of its own, or in one lane of a
// table of lane rows (rows 2n, 2n+1).
struct TableColumn {
  const Complex64* D;
  Complex64 operator[](std::int32_t n) const { return D[n]; }
};
struct LaneColumn {
  const double* rows;  // rows of `width` doubles
  std::int32_t lane, width;
  Complex64 operator[](std::int32_t n) const {
    return {rows[2 * n * width + lane], rows[(2 * n + 1) * width + lane]};
  }
};

// One argument's state in the upward pass: 1/z, D3_n(z).
struct Upward {
  Complex64 inverse;
  Complex64 d3;
};

// The state of a shell (layer l >= 1) in the upward pass.
template <class Column>
struct Shell {
  Upward inner, outer;     // at z1 = m_l x_(l-1) and z2 = m_l x_l
  Complex64 q;             // Q_n
  Complex64 ratio;         // m_l / m_(l-1)
  Complex64 inverseRatio;  // m_(l-1) / m_l
  bool lossless;           // Im m_l == 0
  Column Dinner, Douter;
};

// D3_n from D3_(n-1): D3_n = -n/z + 1/(n/z - D3_(n-1)); returns n/z.
template <NaNOrder O>
Complex64 stepUp(Upward& u, double n) {
  const Complex64 nz = timesReal<O>(u.inverse, n);
  u.d3 = plus(Complex64{-nz.re, -nz.im}, smithQuotient<O>(Complex64{1.0, 0.0}, minus(nz, u.d3)));
  return nz;
}

// H at the outer surface of a shell from h at its inner one, with N1 = D_n(z1) - h and
// M1 = D3_n(z1) - h, t = -Q_n N1/M1:
//   H = (D_n(z2) + t D3_n(z2)) / (1 + t) = (M1 D_n(z2) - Q_n N1 D3_n(z2)) / (M1 - Q_n N1),
// one quotient, and finite whether t is small (Q_n underflows in an opaque shell) or large.
// With `transfer`, t itself there (the ratio of the outgoing to the regular part of U at z2).
// acrossFrom takes N1 and M1 as given: those of h, or the limits of a conducting core (below).
template <NaNOrder O, class Column>
Complex64 acrossFrom(const Shell<Column>& s, std::int32_t n, Complex64 N1, Complex64 M1, bool realH,
                     Complex64* transfer) {
  const Complex64 qN1 = times<O>(s.q, N1);
  if (transfer != nullptr) *transfer = negated(smithQuotient<O>(qN1, M1));
  Complex64 H =
      smithQuotient<O>(minus(times<O>(M1, s.Douter[n]), times<O>(qN1, s.outer.d3)), minus(M1, qN1));
  if (realH && s.lossless) H.im = 0.0;
  return H;
}

template <NaNOrder O, class Column>
Complex64 across(const Shell<Column>& s, std::int32_t n, Complex64 h, bool realH,
                 Complex64* transfer) {
  return acrossFrom<O>(s, n, minus(s.Dinner[n], h), minus(s.inner.d3, h), realH, transfer);
}

// The state of shell l at n = 0, its D_n in Dinner and Douter.
template <class Column>
Shell<Column> shellOf(const LayeredSphere& sphere, std::size_t l, Column Dinner, Column Douter) {
  const ShellStart v = shellStart(sphere, l);
  return {{v.inverseInner, {0.0, v.d3Start}},
          {v.inverseOuter, {0.0, v.d3Start}},
          v.q0,
          v.ratio,
          v.inverseRatio,
          v.lossless,
          Dinner,
          Douter};
}

// Shell l's pass over every order: Q_n and the log-derivatives carried across it. realSoFar:
// every layer up to this one is lossless.
// On a perfectly conducting core (onConductor, the first shell) tangential E vanishes: the TM
// potential has U' = 0 there (h = 0), the TE one U = 0 (h infinite: (D_n - h)/(D3_n - h) = 1).
template <NaNOrder O, class Column>
void shellPass(Shell<Column> s, std::size_t l, std::size_t L, std::int32_t N, bool realSoFar,
               LayeredStorage& storage, bool keepSurfaces, bool onConductor = false) {
  for (std::int32_t n = 1; n <= N; ++n) {
    const auto k = static_cast<std::size_t>(n);
    const double nd = static_cast<double>(n);
    // Q_n = Q_(n-1) [(D3_n(z1) + n/z1)/(D_n(z1) + n/z1)] [(D_n(z2) + n/z2)/(D3_n(z2) + n/z2)].
    const Complex64 n1 = stepUp<O>(s.inner, nd);
    const Complex64 n2 = stepUp<O>(s.outer, nd);
    const Complex64 up = times<O>(plus(s.inner.d3, n1), plus(s.Douter[n], n2));
    const Complex64 down = times<O>(plus(s.Dinner[n], n1), plus(s.outer.d3, n2));
    s.q = times<O>(s.q, smithQuotient<O>(up, down));
    const std::size_t at = k * L + l;
    Complex64* const transferTM = keepSurfaces ? storage.transferTM.data() + at : nullptr;
    Complex64* const transferTE = keepSurfaces ? storage.transferTE.data() + at : nullptr;
    const Complex64 one = {1.0, 0.0};
    const Complex64 tm =
        onConductor ? acrossFrom<O>(s, n, s.Dinner[n], s.inner.d3, realSoFar, transferTM)
                    : across<O>(s, n, times<O>(s.ratio, storage.tm[k]), realSoFar, transferTM);
    const Complex64 te = onConductor ? acrossFrom<O>(s, n, one, one, realSoFar, transferTE)
                                     : across<O>(s, n, times<O>(storage.te[k], s.inverseRatio),
                                                 realSoFar, transferTE);
    storage.tm[k] = tm;
    storage.te[k] = te;
    if (keepSurfaces) {
      storage.surfaceTM[at] = tm;
      storage.surfaceTE[at] = te;
    }
  }
}

// tm and te from the core's D_n, n = 1 .. N.
template <class Column>
void fromCore(Column core, std::size_t L, std::int32_t N, LayeredStorage& storage,
              bool keepSurfaces) {
  for (std::int32_t n = 1; n <= N; ++n) {
    const auto k = static_cast<std::size_t>(n);
    storage.tm[k] = storage.te[k] = core[n];
    if (keepSurfaces) storage.surfaceTM[k * L] = storage.surfaceTE[k * L] = core[n];
  }
}

// The chains of a run of the lanes of `kernel`: the downward recurrences of `count` arguments
// from z[first], argument first + j in lane j of storage.laneD, and the upward ones of the
// shells' arguments among them (every argument but the core's), in the same lanes of
// storage.laneD3.
void laneChains(const LayeredLaneKernel& kernel, const std::vector<Complex64>& z,
                const LayeredSphere& sphere, std::size_t first, std::int32_t count,
                const SeriesLength64& length, LayeredStorage& storage) {
  LayeredChains& c = storage.laneChains;
  for (std::int32_t j = 0; j < kernel.lanes; ++j) {
    const std::size_t a = first + static_cast<std::size_t>(j < count ? j : count - 1);
    const Complex64 mx = z[a];
    c.down.mxRe.v[j] = mx.re;
    c.down.mxIm.v[j] = mx.im;
    c.down.NSTART.v[j] = j < count ? length.NSTART : 0;
    const Complex64 inverse = quotient(Complex64{1.0, 0.0}, mx);
    c.inverseRe.v[j] = inverse.re;
    c.inverseIm.v[j] = inverse.im;
    c.d3Start.v[j] = a > 0 && sphere.m[(a + 1) / 2].im < 0.0 ? -1.0 : 1.0;
  }
  c.down.maxStart = length.NSTART;
  c.N = length.N;
  const auto rows = [&](std::int32_t n) {
    return (2 * static_cast<std::size_t>(n) + 2) * static_cast<std::size_t>(kernel.lanes);
  };
  kernel.chains(c, storage.laneD.atLeast(rows(length.NSTART)), storage.laneD3.atLeast(rows(c.N)));
}

// Shell l, its arguments in lanes `inner` and inner + 1 of the run's tables, carried across in
// the lanes of `kernel`.
void laneShell(const LayeredLaneKernel& kernel, const LayeredSphere& sphere, std::size_t l,
               std::int32_t inner, bool real, std::int32_t N, LayeredStorage& storage) {
  const Shell<TableColumn> start = shellOf(sphere, l, TableColumn{}, TableColumn{});
  const std::size_t L = sphere.x.size();
  const ShellTerms terms = {storage.laneD.atLeast(0),
                            storage.laneD3.atLeast(0),
                            inner,
                            inner + 1,
                            start.inner.inverse,
                            start.outer.inverse,
                            start.ratio,
                            start.inverseRatio,
                            start.q,
                            real,
                            l == L - 1,
                            sphere.m[L - 1],
                            N,
                            storage.tm.data(),
                            storage.te.data()};
  kernel.shell(terms);
}

// Just outside the sphere, after every shell: H_L/m_L for TM, m_L H_L for TE.
template <NaNOrder O>
void outside(const LayeredSphere& sphere, std::int32_t N, LayeredStorage& storage) {
  bool realSoFar = true;
  for (const Complex64& m : sphere.m)
    realSoFar = realSoFar && m.im == 0.0;
  const Complex64 mL = sphere.m.back();
  for (std::int32_t n = 1; n <= N; ++n) {
    const auto k = static_cast<std::size_t>(n);
    Complex64 a = smithQuotient<O>(storage.tm[k], mL), b = times<O>(mL, storage.te[k]);
    if (realSoFar) a.im = b.im = 0.0;
    storage.tm[k] = a;
    storage.te[k] = b;
  }
}

// The passes of a sphere of two or more layers in the NaN order O, the downward recurrences in
// the lanes of `lanes` when given (never with keepSurfaces), else side by side in scalar code.
template <NaNOrder O>
void logDerivativePasses(const LayeredSphere& sphere, const SeriesLength64& length,
                         LayeredStorage& storage, bool keepSurfaces,
                         const LayeredLaneKernel* lanes) {
  const std::size_t L = sphere.x.size();
  const std::int32_t N = length.N, NSTART = length.NSTART;
  bool realSoFar = sphere.m[0].im == 0.0;  // every layer up to here lossless
  // A perfectly conducting core has no D_n of its own (its table takes the first shell's inner
  // argument and is not read), and its spheres run in scalar code.
  const bool conductor = isPerfectConductor(sphere.m[0]);
  const auto shell = [&](std::size_t l, auto Dinner, auto Douter) {
    realSoFar = realSoFar && sphere.m[l].im == 0.0;
    shellPass<O>(shellOf(sphere, l, Dinner, Douter), l, L, N, realSoFar, storage, keepSurfaces,
                 conductor && l == 1);
  };
  // The arguments: the core's m_1 x_1, then each shell's m_l x_(l-1) and m_l x_l.
  std::vector<Complex64>& z = storage.arguments;
  z.resize(2 * L - 1);
  z[0] = timesReal<kOrder>(sphere.m[conductor ? 1 : 0], sphere.x[0]);
  for (std::size_t l = 1; l < L; ++l) {
    z[2 * l - 1] = timesReal<kOrder>(sphere.m[l], sphere.x[l - 1]);
    z[2 * l] = timesReal<kOrder>(sphere.m[l], sphere.x[l]);
  }

  if (lanes != nullptr && lanes->lanes >= 3 && !conductor) {
    // A run of the lanes holds whole shells: the core and the first shells, then further shells
    // two lanes each; the shells of a run are carried across before the next run.
    const auto K = static_cast<std::size_t>(lanes->lanes);
    std::size_t first = 0;
    while (first < z.size()) {
      const std::size_t shells =
          first == 0 ? std::min((K - 1) / 2, L - 1) : std::min(K / 2, (z.size() - first) / 2);
      const std::size_t count = (first == 0 ? 1 : 0) + 2 * shells;
      laneChains(*lanes, z, sphere, first, static_cast<std::int32_t>(count), length, storage);
      if (first == 0)
        fromCore(LaneColumn{storage.laneD.atLeast(0), 0, lanes->lanes}, L, N, storage, false);
      for (std::size_t j = first == 0 ? 1 : first; j < first + count; j += 2) {
        const std::size_t l = (j + 1) / 2;
        realSoFar = realSoFar && sphere.m[l].im == 0.0;
        laneShell(*lanes, sphere, l, static_cast<std::int32_t>(j - first), realSoFar, N, storage);
      }
      first += count;
    }
    return;
  }

  // Shell by shell outward, each over every order: the core's D_n(m_1 x_1) and the first shell's
  // two arguments side by side, then two at a time. Without keepSurfaces three tables serve every
  // shell, so that the storage does not grow with the layers.
  const std::size_t stride = static_cast<std::size_t>(NSTART) + 1;
  storage.D.resize((keepSurfaces ? 2 * L - 1 : 3) * stride);
  const auto tableAt = [&](std::size_t k) {
    return storage.D.data() + (keepSurfaces ? k : (k == 0 ? 0 : 2 - k % 2)) * stride;
  };
  {
    Complex64* const tables[] = {tableAt(0), tableAt(1), tableAt(2)};
    logDerivativesDownward<O>(std::span(z).first(3), NSTART, tables);
  }
  fromCore(TableColumn{tableAt(0)}, L, N, storage, keepSurfaces);
  for (std::size_t l = 1; l < L; ++l) {
    Complex64* inner = tableAt(2 * l - 1);
    Complex64* outer = tableAt(2 * l);
    if (l > 1) {
      Complex64* const tables[] = {inner, outer};
      logDerivativesDownward<O>(std::span(z).subspan(2 * l - 1, 2), NSTART, tables);
    }
    shell(l, TableColumn{inner}, TableColumn{outer});
  }
  outside<O>(sphere, N, storage);
}

}  // namespace

ShellStart shellStart(const LayeredSphere& sphere, std::size_t l) {
  const Complex64 z1 = timesReal<kOrder>(sphere.m[l], sphere.x[l - 1]);
  const Complex64 z2 = timesReal<kOrder>(sphere.m[l], sphere.x[l]);
  // D3_0 = i for xi_n = z h_n^(1), -i for z h_n^(2) in a shell with gain.
  return {quotient(Complex64{1.0, 0.0}, z1),
          quotient(Complex64{1.0, 0.0}, z2),
          sphere.m[l].im < 0.0 ? -1.0 : 1.0,
          startingQuotient(z1, z2),
          quotient(sphere.m[l], sphere.m[l - 1]),
          quotient(sphere.m[l - 1], sphere.m[l]),
          sphere.m[l].im == 0.0};
}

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

template <NaNOrder O>
void layeredLogDerivatives(const LayeredSphere& sphere, const SeriesLength64& length,
                           LayeredStorage& storage, bool keepSurfaces,
                           const LayeredLaneKernel* lanes) {
  const std::size_t L = sphere.x.size();
  const std::int32_t N = length.N;
  storage.tm.resize(static_cast<std::size_t>(N) + 1);
  storage.te.resize(static_cast<std::size_t>(N) + 1);
  if (keepSurfaces) {
    storage.surfaceTM.resize((static_cast<std::size_t>(N) + 1) * L);
    storage.surfaceTE.resize((static_cast<std::size_t>(N) + 1) * L);
    storage.transferTM.assign((static_cast<std::size_t>(N) + 1) * L, Complex64{0.0, 0.0});
    storage.transferTE.assign((static_cast<std::size_t>(N) + 1) * L, Complex64{0.0, 0.0});
  }
  logDerivativePasses<O>(sphere, length, storage, keepSurfaces, keepSurfaces ? nullptr : lanes);
}

template void layeredLogDerivatives<NaNOrder::Free>(const LayeredSphere&, const SeriesLength64&,
                                                    LayeredStorage&, bool,
                                                    const LayeredLaneKernel*);
template void layeredLogDerivatives<NaNOrder::Ordered>(const LayeredSphere&, const SeriesLength64&,
                                                       LayeredStorage&, bool,
                                                       const LayeredLaneKernel*);

}  // namespace scattering
