// The layered sphere's recurrences written once for any register width (layered_lanes.hpp says
// why every lane has the bits of its sphere's one-sphere computation), on the register concept
// and the steps of the sphere lanes (sphere_lane_kernel.hpp). Each kernel file
// (layered_lanes_avx2.cpp, layered_lanes_avx512.cpp) includes this after its register header,
// with CALLVOREL_LANE_TARGET the function attribute of its instructions, and defines its kernel
// as layeredKernelOf<its register type>. Every function here carries CALLVOREL_LANE_TARGET.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scattering/series/layered_lanes.hpp"
#include "scattering/series/sphere_lane_kernel.hpp"

namespace scattering::layered_lane_kernel {

using sphere_lane_kernel::LaneComplex;
using sphere_lane_kernel::lanes;
using sphere_lane_kernel::product;
using sphere_lane_kernel::quotient;

using sphere_lane_kernel::Downward;
using sphere_lane_kernel::downwardOf;
using sphere_lane_kernel::stepDown;

template <class R>
CALLVOREL_LANE_TARGET inline LaneComplex<R> plus(LaneComplex<R> a, LaneComplex<R> b) {
  return {R::add(a.re, b.re), R::add(a.im, b.im)};
}
template <class R>
CALLVOREL_LANE_TARGET inline LaneComplex<R> minus(LaneComplex<R> a, LaneComplex<R> b) {
  return {R::sub(a.re, b.re), R::sub(a.im, b.im)};
}
template <class R>
CALLVOREL_LANE_TARGET inline LaneComplex<R> broadcast(Complex64 z) {
  return {R::broadcast(z.re), R::broadcast(z.im)};
}

// z * (n, 0) as a full complex product (timesReal).
template <class R>
CALLVOREL_LANE_TARGET inline LaneComplex<R> timesReal(LaneComplex<R> z, typename R::Reg n) {
  const typename R::Reg zero = R::broadcast(0.0);
  return {R::sub(R::mul(z.re, n), R::mul(z.im, zero)), R::add(R::mul(z.re, zero), R::mul(z.im, n))};
}

// D3_n from D3_(n-1) = d3 in every lane: D3_n = -n/z + 1/(n/z - D3_(n-1)), inverse = 1/z.
template <class R>
CALLVOREL_LANE_TARGET inline void stepUp(LaneComplex<R> inverse, std::int32_t n,
                                         LaneComplex<R>& d3) {
  const typename R::Reg zero = R::broadcast(0.0), one = R::broadcast(1.0);
  const LaneComplex<R> nz = timesReal<R>(inverse, R::broadcast(static_cast<double>(n)));
  const LaneComplex<R> w = quotient<R>({one, zero}, minus<R>(nz, d3));
  d3 = {R::add(R::negate(nz.re), w.re), R::add(R::negate(nz.im), w.im)};
}

// The lanes of a run of one sphere's arguments: those of the register, and at least four, in as
// many registers, so that a core-shell sphere's three downward recurrences run side by side.
template <class R>
inline constexpr std::int32_t kRunLanes = R::kLanes >= 4 ? R::kLanes : 4;

// The chains of a run: D_k downward from maxStart and D3_n upward from 1, a step of each in every
// pass, so that their quotients overlap.
template <class R>
CALLVOREL_LANE_TARGET void chains(const LayeredChains& c, double* D, double* D3) {
  constexpr std::int32_t W = kRunLanes<R>, kRegisters = W / R::kLanes;
  using Reg = typename R::Reg;
  const Reg zero = R::broadcast(0.0);
  const std::int32_t maxStart = c.down.maxStart;
  Downward<R> v[kRegisters];
  LaneComplex<R> d[kRegisters], inverse[kRegisters], d3[kRegisters];
  for (std::int32_t r = 0; r < kRegisters; ++r) {
    const std::int32_t at = r * R::kLanes;
    v[r] = downwardOf<R>(R::load(c.down.mxRe.v + at), R::load(c.down.mxIm.v + at),
                         R::load(c.down.NSTART.v + at));
    d[r] = {zero, zero};
    inverse[r] = {R::load(c.inverseRe.v + at), R::load(c.inverseIm.v + at)};
    d3[r] = {zero, R::load(c.d3Start.v + at)};
    R::store(D + 2 * maxStart * W + at, zero);
    R::store(D + (2 * maxStart + 1) * W + at, zero);
  }
  const std::int32_t steps = maxStart - 1 > c.N ? maxStart - 1 : c.N;
  for (std::int32_t s = 0; s < steps; ++s) {
    const std::int32_t k = maxStart - s;
    const std::int32_t n = s + 1;
    for (std::int32_t r = 0; r < kRegisters; ++r) {
      const std::int32_t at = r * R::kLanes;
      if (k >= 2) {
        stepDown<R>(v[r], k, d[r]);
        R::store(D + 2 * (k - 1) * W + at, d[r].re);
        R::store(D + (2 * (k - 1) + 1) * W + at, d[r].im);
      }
      if (n <= c.N) {
        stepUp<R>(inverse[r], n, d3[r]);
        R::store(D3 + 2 * n * W + at, d3[r].re);
        R::store(D3 + (2 * n + 1) * W + at, d3[r].im);
      }
    }
  }
}

// The orders n0 .. n0 + kLanes - 1 in the lanes, those above N as N.
template <class R>
CALLVOREL_LANE_TARGET inline typename R::Reg orders(std::int32_t n0, std::int32_t N) {
  LaneValues v;
  for (std::int32_t j = 0; j < R::kLanes; ++j)
    v.v[j] = static_cast<double>(n0 + j < N ? n0 + j : N);
  return R::load(v.v);
}

// Lane `lane` of rows 2n, 2n+1 for the orders n0 .. in the lanes (those above N as N).
template <class R>
CALLVOREL_LANE_TARGET inline LaneComplex<R> column(const double* rows, std::int32_t lane,
                                                   std::int32_t n0, std::int32_t N) {
  constexpr std::int32_t W = kRunLanes<R>;
  LaneValues re, im;
  for (std::int32_t j = 0; j < R::kLanes; ++j) {
    const std::int32_t n = n0 + j < N ? n0 + j : N;
    re.v[j] = rows[2 * n * W + lane];
    im.v[j] = rows[(2 * n + 1) * W + lane];
  }
  return {R::load(re.v), R::load(im.v)};
}

// a[n] for the orders n0 .. in the lanes (those above N as N), and back for those up to N.
template <class R>
CALLVOREL_LANE_TARGET inline LaneComplex<R> values(const Complex64* a, std::int32_t n0,
                                                   std::int32_t N) {
  LaneValues re, im;
  for (std::int32_t j = 0; j < R::kLanes; ++j) {
    const std::int32_t n = n0 + j < N ? n0 + j : N;
    re.v[j] = a[n].re;
    im.v[j] = a[n].im;
  }
  return {R::load(re.v), R::load(im.v)};
}
template <class R>
CALLVOREL_LANE_TARGET inline void store(Complex64* a, std::int32_t n0, std::int32_t N,
                                        LaneComplex<R> z) {
  LaneValues re, im;
  R::store(re.v, z.re);
  R::store(im.v, z.im);
  for (std::int32_t j = 0; j < R::kLanes && n0 + j <= N; ++j)
    a[n0 + j] = {re.v[j], im.v[j]};
}

// H at the outer surface from h at the inner one (layered_coefficients.cpp):
//   H = (M1 D_n(z2) - Q_n N1 D3_n(z2)) / (M1 - Q_n N1),  N1 = D_n(z1) - h,  M1 = D3_n(z1) - h.
template <class R>
CALLVOREL_LANE_TARGET inline LaneComplex<R> across(LaneComplex<R> h, LaneComplex<R> q,
                                                   LaneComplex<R> Dinner, LaneComplex<R> Douter,
                                                   LaneComplex<R> d3Inner, LaneComplex<R> d3Outer,
                                                   typename R::Mask real) {
  const LaneComplex<R> N1 = minus<R>(Dinner, h);
  const LaneComplex<R> M1 = minus<R>(d3Inner, h);
  const LaneComplex<R> qN1 = product<R>(q, N1);
  LaneComplex<R> H =
      quotient<R>(minus<R>(product<R>(M1, Douter), product<R>(qN1, d3Outer)), minus<R>(M1, qN1));
  H.im = R::select(real, R::broadcast(0.0), H.im);
  return H;
}

// Just outside the sphere: tm/m_L and m_L te, their Im 0 where every layer is lossless.
template <class R>
CALLVOREL_LANE_TARGET inline void outside(LaneComplex<R> mL, typename R::Mask real,
                                          LaneComplex<R>& tm, LaneComplex<R>& te) {
  const typename R::Reg zero = R::broadcast(0.0);
  tm = quotient<R>(tm, mL);
  te = product<R>(mL, te);
  tm.im = R::select(real, zero, tm.im);
  te.im = R::select(real, zero, te.im);
}

// A shell's terms in lanes of consecutive orders: the quotients
//   Q_n / Q_(n-1) = [(D3_n(z1) + n/z1)/(D_n(z1) + n/z1)] [(D_n(z2) + n/z2)/(D3_n(z2) + n/z2)]
// as one quotient of two products, Q_n their product order by order (in scalar code, the
// one-sphere computation's complex product), then the TM and TE log-derivatives carried across
// the shell, and just outside the sphere for the outermost one.
template <class R>
CALLVOREL_LANE_TARGET void shell(const ShellTerms& s) {
  const LaneComplex<R> ratio = broadcast<R>(s.ratio), inverseRatio = broadcast<R>(s.inverseRatio);
  const LaneComplex<R> inverseInner = broadcast<R>(s.inverseInner);
  const LaneComplex<R> inverseOuter = broadcast<R>(s.inverseOuter);
  const LaneComplex<R> mL = broadcast<R>(s.mL);
  const auto real = R::equal(R::broadcast(s.real ? 1.0 : 0.0), R::broadcast(1.0));
  Complex64 q = s.q0;
  for (std::int32_t n0 = 1; n0 <= s.N; n0 += R::kLanes) {
    const LaneComplex<R> Dinner = column<R>(s.D, s.innerLane, n0, s.N);
    const LaneComplex<R> Douter = column<R>(s.D, s.outerLane, n0, s.N);
    const LaneComplex<R> d3Inner = column<R>(s.D3, s.innerLane, n0, s.N);
    const LaneComplex<R> d3Outer = column<R>(s.D3, s.outerLane, n0, s.N);
    const typename R::Reg n = orders<R>(n0, s.N);
    const LaneComplex<R> n1 = timesReal<R>(inverseInner, n), n2 = timesReal<R>(inverseOuter, n);
    const LaneComplex<R> up = product<R>(plus<R>(d3Inner, n1), plus<R>(Douter, n2));
    const LaneComplex<R> down = product<R>(plus<R>(Dinner, n1), plus<R>(d3Outer, n2));
    const LaneComplex<R> quotients = quotient<R>(up, down);
    LaneValues ratioRe, ratioIm, qRe, qIm;
    R::store(ratioRe.v, quotients.re);
    R::store(ratioIm.v, quotients.im);
    for (std::int32_t j = 0; j < R::kLanes; ++j) {
      q = {q.re * ratioRe.v[j] - q.im * ratioIm.v[j], q.re * ratioIm.v[j] + q.im * ratioRe.v[j]};
      qRe.v[j] = q.re;
      qIm.v[j] = q.im;
    }
    const LaneComplex<R> Q = {R::load(qRe.v), R::load(qIm.v)};
    LaneComplex<R> tm = across<R>(product<R>(ratio, values<R>(s.tm, n0, s.N)), Q, Dinner, Douter,
                                  d3Inner, d3Outer, real);
    LaneComplex<R> te = across<R>(product<R>(values<R>(s.te, n0, s.N), inverseRatio), Q, Dinner,
                                  Douter, d3Inner, d3Outer, real);
    if (s.outside) outside<R>(mL, real, tm, te);
    store<R>(s.tm, n0, s.N, tm);
    store<R>(s.te, n0, s.N, te);
  }
}

// Re and Im of row pair 2k, 2k+1 (or 4k+j, 4k+j+1) of a table of lane rows.
template <class R>
CALLVOREL_LANE_TARGET inline LaneComplex<R> row(const double* rows, std::int32_t at) {
  return {R::load(rows + at * kMaxSphereLanes), R::load(rows + (at + 1) * kMaxSphereLanes)};
}
template <class R>
CALLVOREL_LANE_TARGET inline void storeRow(double* rows, std::int32_t at, LaneComplex<R> z) {
  R::store(rows + at * kMaxSphereLanes, z.re);
  R::store(rows + (at + 1) * kMaxSphereLanes, z.im);
}

// The chains of shell l of a group, one sphere per lane: D_k of its z1 and z2 (and of the core for
// the first shell) downward and D3_n of z1 and z2 upward, a step of each in every pass.
template <class R>
CALLVOREL_LANE_TARGET void groupChains(const LayeredGroup& g, const SphereGroup& o, std::size_t l,
                                       LayeredGroupTables& t) {
  const typename R::Reg zero = R::broadcast(0.0);
  const std::int32_t maxStart = o.maxStart, maxN = o.maxN;
  const bool withCore = l == 1;
  const ShellLanes& shell = g.shells[l - 1];
  const auto downward = [&](const SphereGroup& a) CALLVOREL_LANE_TARGET {
    return downwardOf<R>(lanes<R>(a.mxRe), lanes<R>(a.mxIm), lanes<R>(a.NSTART));
  };
  const Downward<R> core = downward(g.arguments[0]);
  const Downward<R> inner = downward(g.arguments[2 * l - 1]);
  const Downward<R> outer = downward(g.arguments[2 * l]);
  double *Dc = t.core.data()->v, *Di = t.inner.data()->v, *Do = t.outer.data()->v;
  double *Ui = t.innerUp.data()->v, *Uo = t.outerUp.data()->v;
  LaneComplex<R> dc = {zero, zero}, di = dc, dout = dc;
  storeRow<R>(Dc, 2 * maxStart, dc);
  storeRow<R>(Di, 2 * maxStart, di);
  storeRow<R>(Do, 2 * maxStart, dout);
  const LaneComplex<R> inverseInner = {lanes<R>(shell.innerRe), lanes<R>(shell.innerIm)};
  const LaneComplex<R> inverseOuter = {lanes<R>(shell.outerRe), lanes<R>(shell.outerIm)};
  LaneComplex<R> ui = {zero, lanes<R>(shell.d3Start)}, uo = ui;
  const std::int32_t steps = maxStart - 1 > maxN ? maxStart - 1 : maxN;
  for (std::int32_t s = 0; s < steps; ++s) {
    const std::int32_t k = maxStart - s;
    if (k >= 2) {
      if (withCore) {
        stepDown<R>(core, k, dc);
        storeRow<R>(Dc, 2 * (k - 1), dc);
      }
      stepDown<R>(inner, k, di);
      stepDown<R>(outer, k, dout);
      storeRow<R>(Di, 2 * (k - 1), di);
      storeRow<R>(Do, 2 * (k - 1), dout);
    }
    const std::int32_t n = s + 1;
    if (n <= maxN) {
      stepUp<R>(inverseInner, n, ui);
      stepUp<R>(inverseOuter, n, uo);
      storeRow<R>(Ui, 2 * n, ui);
      storeRow<R>(Uo, 2 * n, uo);
    }
  }
  if (withCore) {
    double* T = t.T.data()->v;
    for (std::int32_t n = 1; n <= maxN; ++n) {
      const LaneComplex<R> d = row<R>(Dc, 2 * n);
      storeRow<R>(T, 4 * n, d);
      storeRow<R>(T, 4 * n + 2, d);
    }
  }
}

// Shell l of a group carried across order by order: Q_n, then the TM and TE log-derivatives in T,
// and just outside the sphere after the outermost shell.
template <class R>
CALLVOREL_LANE_TARGET void groupShell(const LayeredGroup& g, const SphereGroup& o, std::size_t l,
                                      LayeredGroupTables& t) {
  const ShellLanes& shell = g.shells[l - 1];
  const LaneComplex<R> inverseInner = {lanes<R>(shell.innerRe), lanes<R>(shell.innerIm)};
  const LaneComplex<R> inverseOuter = {lanes<R>(shell.outerRe), lanes<R>(shell.outerIm)};
  const LaneComplex<R> ratio = {lanes<R>(shell.ratioRe), lanes<R>(shell.ratioIm)};
  const LaneComplex<R> inverseRatio = {lanes<R>(shell.inverseRe), lanes<R>(shell.inverseIm)};
  const LaneComplex<R> mL = {lanes<R>(o.mRe), lanes<R>(o.mIm)};
  const auto real = R::equal(lanes<R>(shell.real), R::broadcast(1.0));
  const bool last = l == g.shells.size();
  LaneComplex<R> q = {lanes<R>(shell.qRe), lanes<R>(shell.qIm)};
  const double *Di = t.inner.data()->v, *Do = t.outer.data()->v;
  const double *Ui = t.innerUp.data()->v, *Uo = t.outerUp.data()->v;
  double* T = t.T.data()->v;
  for (std::int32_t n = 1; n <= o.maxN; ++n) {
    const LaneComplex<R> Dinner = row<R>(Di, 2 * n), Douter = row<R>(Do, 2 * n);
    const LaneComplex<R> d3Inner = row<R>(Ui, 2 * n), d3Outer = row<R>(Uo, 2 * n);
    const typename R::Reg order = R::broadcast(static_cast<double>(n));
    const LaneComplex<R> n1 = timesReal<R>(inverseInner, order);
    const LaneComplex<R> n2 = timesReal<R>(inverseOuter, order);
    const LaneComplex<R> up = product<R>(plus<R>(d3Inner, n1), plus<R>(Douter, n2));
    const LaneComplex<R> down = product<R>(plus<R>(Dinner, n1), plus<R>(d3Outer, n2));
    q = product<R>(q, quotient<R>(up, down));
    LaneComplex<R> tm =
        across<R>(product<R>(ratio, row<R>(T, 4 * n)), q, Dinner, Douter, d3Inner, d3Outer, real);
    LaneComplex<R> te = across<R>(product<R>(row<R>(T, 4 * n + 2), inverseRatio), q, Dinner, Douter,
                                  d3Inner, d3Outer, real);
    if (last) outside<R>(mL, real, tm, te);
    storeRow<R>(T, 4 * n, tm);
    storeRow<R>(T, 4 * n + 2, te);
  }
}

// The binary64 series of a group of layered spheres: shell by shell its chains and its pass over
// the orders, then D_n(x) and the series of the sphere lanes with T.
template <class R>
CALLVOREL_LANE_TARGET void run64(const LayeredGroup& g, LayeredGroupTables& t,
                                 GroupStorage& lanes) {
  const SphereGroup& o = lanes.group;
  for (std::size_t l = 1; l <= g.shells.size(); ++l) {
    groupChains<R>(g, o, l, t);
    groupShell<R>(g, o, l, t);
  }
  sphere_lane_kernel::realLogDerivatives<R>(o, lanes.tables.Dx.data()->v);
  sphere_lane_kernel::series<R, true>(
      o, nullptr, lanes.tables.Dx.data()->v,
      o.anglesInLanes ? nullptr : lanes.tables.coefficients.data()->v, lanes.sums, t.T.data()->v);
}

template <sphere_lane_kernel::SphereLaneRegister R>
constexpr LayeredLaneKernel layeredKernelOf() {
  return {kRunLanes<R>, R::kLanes, &chains<R>, &shell<R>, &run64<R>};
}

}  // namespace scattering::layered_lane_kernel
