// The layered sphere's recurrences written once for any register width (layered_lanes.hpp says
// why every lane has the bits of its sphere's one-sphere computation), on the register concept
// and the steps of the sphere lanes (sphere_lane_kernel.hpp). Each kernel file
// (layered_lanes_avx2.cpp, layered_lanes_avx512.cpp) includes this after its register header,
// with CALLVOREL_LANE_TARGET the function attribute of its instructions, and defines its kernel
// as layeredKernelOf<its register type>. Every function here carries CALLVOREL_LANE_TARGET.
#pragma once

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

// The chains of a run: D_k downward from maxStart and D3_n upward from 1, a step of each in every
// pass, so that their quotients overlap.
template <class R>
CALLVOREL_LANE_TARGET void chains(const LayeredChains& c, double* D, double* D3) {
  constexpr std::int32_t W = R::kLanes;
  using Reg = typename R::Reg;
  const Reg zero = R::broadcast(0.0), one = R::broadcast(1.0);
  const std::int32_t maxStart = c.down.maxStart;
  const Downward<R> v = downwardOf<R>(c.down);
  LaneComplex<R> d = {zero, zero};
  R::store(D + 2 * maxStart * W, zero);
  R::store(D + (2 * maxStart + 1) * W, zero);
  const LaneComplex<R> inverse = {lanes<R>(c.inverseRe), lanes<R>(c.inverseIm)};
  LaneComplex<R> d3 = {zero, lanes<R>(c.d3Start)};
  const std::int32_t steps = maxStart - 1 > c.N ? maxStart - 1 : c.N;
  for (std::int32_t s = 0; s < steps; ++s) {
    const std::int32_t k = maxStart - s;
    if (k >= 2) {
      stepDown<R>(v, k, d);
      R::store(D + 2 * (k - 1) * W, d.re);
      R::store(D + (2 * (k - 1) + 1) * W, d.im);
    }
    const std::int32_t n = s + 1;
    if (n <= c.N) {
      // D3_n = -n/z + 1/(n/z - D3_(n-1)).
      const LaneComplex<R> nz = timesReal<R>(inverse, R::broadcast(static_cast<double>(n)));
      const LaneComplex<R> w = quotient<R>({one, zero}, minus<R>(nz, d3));
      d3 = {R::add(R::negate(nz.re), w.re), R::add(R::negate(nz.im), w.im)};
      R::store(D3 + 2 * n * W, d3.re);
      R::store(D3 + (2 * n + 1) * W, d3.im);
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
  constexpr std::int32_t W = R::kLanes;
  LaneValues re, im;
  for (std::int32_t j = 0; j < W; ++j) {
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
                                                   bool real) {
  const LaneComplex<R> N1 = minus<R>(Dinner, h);
  const LaneComplex<R> M1 = minus<R>(d3Inner, h);
  const LaneComplex<R> qN1 = product<R>(q, N1);
  LaneComplex<R> H =
      quotient<R>(minus<R>(product<R>(M1, Douter), product<R>(qN1, d3Outer)), minus<R>(M1, qN1));
  if (real) H.im = R::broadcast(0.0);
  return H;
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
                                  d3Inner, d3Outer, s.real);
    LaneComplex<R> te = across<R>(product<R>(values<R>(s.te, n0, s.N), inverseRatio), Q, Dinner,
                                  Douter, d3Inner, d3Outer, s.real);
    if (s.outside) {
      tm = quotient<R>(tm, mL);
      te = product<R>(mL, te);
      if (s.real) tm.im = te.im = R::broadcast(0.0);
    }
    store<R>(s.tm, n0, s.N, tm);
    store<R>(s.te, n0, s.N, te);
  }
}

template <sphere_lane_kernel::SphereLaneRegister R>
constexpr LayeredLaneKernel layeredKernelOf() {
  return {R::kLanes, &chains<R>, &shell<R>};
}

}  // namespace scattering::layered_lane_kernel
