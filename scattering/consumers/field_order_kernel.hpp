// The steps of the field series at one order, written once for a lane type V: double (one point,
// the scalar path) or a GCC vector of doubles (one point per lane). Every step is one IEEE
// operation on each lane in the order written, so a lane gives the bits of the scalar path.
// Include after defining CALLVOREL_FIELD_TARGET (the target attribute of the including file, or
// nothing); each including file instantiates the templates for its own lane type.
#ifndef CALLVOREL_FIELD_TARGET
#error "define CALLVOREL_FIELD_TARGET before including field_order_kernel.hpp"
#endif

#include <cstring>
#include <type_traits>

#include "callvorel/field_limits.hpp"
#include "scattering/consumers/field_regions.hpp"
#include "scattering/consumers/field_sums.hpp"

namespace scattering::field_kernel {

// A complex number of lanes.
template <class V>
struct CV {
  V re, im;
};

#define CALLVOREL_FIELD_INLINE [[gnu::always_inline]] inline CALLVOREL_FIELD_TARGET

template <class V>
CALLVOREL_FIELD_INLINE CV<V> add(CV<V> a, CV<V> b) {
  return {a.re + b.re, a.im + b.im};
}
template <class V>
CALLVOREL_FIELD_INLINE CV<V> sub(CV<V> a, CV<V> b) {
  return {a.re - b.re, a.im - b.im};
}
template <class V>
CALLVOREL_FIELD_INLINE CV<V> scale(CV<V> a, V c) {
  return {a.re * c, a.im * c};
}
// The lanes' z times one complex constant (re, im).
template <class V>
CALLVOREL_FIELD_INLINE CV<V> timesConstant(CV<V> z, double re, double im) {
  return {z.re * re - z.im * im, z.re * im + z.im * re};
}
template <class V>
CALLVOREL_FIELD_INLINE V absLane(V v) {
  return v < 0 ? -v : v;
}
// |re| + |im|, a bound of the modulus within a factor sqrt 2 that needs no square root.
template <class V>
CALLVOREL_FIELD_INLINE V norm1(CV<V> z) {
  return absLane(z.re) + absLane(z.im);
}

// The six sums of a point (field_sums.hpp), one per lane.
template <class V>
struct LaneSums {
  CV<V> ar, at, ap, br, bt, bp;
};

// Adds order n's terms of one region to the sums: h the radial function z_n, zr = z_n / rho and
// w = (rho z_n)' / rho at the point, pi and tau the angular functions, c the region's
// coefficients of order n. Returns the order's term bound (field_series.hpp).
template <class V>
CALLVOREL_FIELD_INLINE V addOrder(const OrderCoefficients& c, double nn1, CV<V> h, CV<V> zr,
                                  CV<V> w, V pi, V tau, LaneSums<V>& s) {
  const CV<V> ph = scale(h, pi), th = scale(h, tau), pw = scale(w, pi), tw = scale(w, tau);
  const CV<V> pzr = scale(zr, pi * nn1);
  s.ar = add(s.ar, timesConstant(pzr, c.beta.re, c.beta.im));
  s.at = add(s.at, add(timesConstant(ph, c.alpha.re, c.alpha.im),
                       timesConstant(tw, c.beta.re, c.beta.im)));
  s.ap = add(s.ap, add(timesConstant(th, c.alpha.re, c.alpha.im),
                       timesConstant(pw, c.beta.re, c.beta.im)));
  s.br = add(s.br, timesConstant(pzr, c.delta.re, c.delta.im));
  s.bt = add(s.bt, add(timesConstant(ph, c.gamma.re, c.gamma.im),
                       timesConstant(tw, c.delta.re, c.delta.im)));
  s.bp = add(s.bp, add(timesConstant(th, c.gamma.re, c.gamma.im),
                       timesConstant(pw, c.delta.re, c.delta.im)));
  return (norm1(h) + norm1(w) + norm1(zr) * nn1) * c.bound;
}

// Keeps the sums of the lanes where `active` is false as they were.
template <class V, class M>
CALLVOREL_FIELD_INLINE void keepInactive(M active, const LaneSums<V>& before, LaneSums<V>& s) {
  CV<V>* after[] = {&s.ar, &s.at, &s.ap, &s.br, &s.bt, &s.bp};
  const CV<V>* old[] = {&before.ar, &before.at, &before.ap, &before.br, &before.bt, &before.bp};
  for (int k = 0; k < 6; ++k) {
    after[k]->re = active ? after[k]->re : old[k]->re;
    after[k]->im = active ? after[k]->im : old[k]->im;
  }
}

// Lane l of a lane value or mask (the value itself for one lane).
template <class T>
CALLVOREL_FIELD_INLINE auto laneOf(T v, int l) {
  if constexpr (std::is_arithmetic_v<T>) {
    (void)l;
    return v;
  } else {
    return v[l];
  }
}
// a and not b, for masks of lanes (bool for one lane).
template <class M>
CALLVOREL_FIELD_INLINE M andNot(M a, M b) {
  if constexpr (std::is_same_v<M, bool>) {
    return a && !b;
  } else {
    return a & ~b;
  }
}

template <class M, class A>
CALLVOREL_FIELD_INLINE M andBoth(A a, A b) {
  if constexpr (std::is_same_v<M, bool>) {
    return a && b;
  } else {
    return a & b;
  }
}

template <class V>
CALLVOREL_FIELD_INLINE V loadLanes(const double* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Each lane's sums and last bound into out[l].
template <class V, int L>
CALLVOREL_FIELD_INLINE void storeSums(const LaneSums<V>& sums, V lastBound, PointSums* out) {
  for (int l = 0; l < L; ++l) {
    PointSums& o = out[l];
    o.ar = {laneOf(sums.ar.re, l), laneOf(sums.ar.im, l)};
    o.at = {laneOf(sums.at.re, l), laneOf(sums.at.im, l)};
    o.ap = {laneOf(sums.ap.re, l), laneOf(sums.ap.im, l)};
    o.br = {laneOf(sums.br.re, l), laneOf(sums.br.im, l)};
    o.bt = {laneOf(sums.bt.re, l), laneOf(sums.bt.im, l)};
    o.bp = {laneOf(sums.bp.re, l), laneOf(sums.bp.im, l)};
    o.bound = laneOf(lastBound, l);
  }
}

// A lane group's sums over the orders, with the angular functions and each lane's stop.
template <class V, class M>
struct LaneSeries {
  V mu, piPrev, pi;
  LaneSums<V> sums;
  V lastBound, previousBound;
  M active;
};

template <class V, class M>
CALLVOREL_FIELD_INLINE LaneSeries<V, M> startSeries(V mu) {
  const V zero = V{} + 0.0;
  LaneSeries<V, M> s{
      mu,
      zero,
      zero + 1.0,
      {{zero, zero}, {zero, zero}, {zero, zero}, {zero, zero}, {zero, zero}, {zero, zero}},
      zero,
      zero + callvorel::kFieldTolerance,
      M{}};
  s.active = (s.lastBound == zero);  // every lane
  return s;
}

// Adds order n (radial functions h, zr, w, coefficients c) to the active lanes; a lane ends after
// the order whose bound and the previous order's are both below kFieldTolerance, once
// n >= minOrders. Returns whether a lane is still active; then steps pi_n to pi_{n+1}.
template <class V, class M, int L>
CALLVOREL_FIELD_INLINE bool sumOrder(LaneSeries<V, M>& s, const OrderCoefficients& c, int n,
                                     int minOrders, CV<V> h, CV<V> zr, CV<V> w) {
  const double dn = n;
  const V tau = dn * s.mu * s.pi - (dn + 1.0) * s.piPrev;
  const LaneSums<V> before = s.sums;
  const V bound = addOrder(c, dn * (dn + 1.0), h, zr, w, s.pi, tau, s.sums);
  keepInactive(s.active, before, s.sums);
  s.lastBound = s.active ? bound : s.lastBound;
  const M converged =
      andBoth<M>(bound < callvorel::kFieldTolerance, s.previousBound < callvorel::kFieldTolerance);
  s.previousBound = bound;
  if (n >= minOrders) s.active = andNot(s.active, converged);
  bool any = false;
  for (int l = 0; l < L; ++l)
    any = any || laneOf(s.active, l);
  if (!any) return false;
  const V piNext = ((2.0 * dn + 1.0) / dn) * s.mu * s.pi - ((dn + 1.0) / dn) * s.piPrev;
  s.piPrev = s.pi;
  s.pi = piNext;
  return true;
}

// The outgoing series of the medium at L points outside the sphere, one per lane: the spherical
// Hankel functions h_n(rho) by their upward recurrence from h_-1 = exp(i rho)/rho and
// h_0 = -i exp(i rho)/rho, pi_n and tau_n by theirs at mu, every order from 1 summed while the
// lane is active; a lane ends after the order whose bound and the previous order's are both below
// kFieldTolerance, once n >= minOrders, or at the series' last order.
template <class V, class M, int L>
CALLVOREL_FIELD_TARGET void outsideLanes(const FieldRegion& medium, int minOrders,
                                         const OutsidePoint* points, PointSums* out) {
  double invRho[L], cosRho[L], sinRho[L], mu[L];
  for (int l = 0; l < L; ++l) {
    invRho[l] = points[l].invRho;
    cosRho[l] = points[l].cosRho;
    sinRho[l] = points[l].sinRho;
    mu[l] = points[l].mu;
  }
  const V inv = loadLanes<V>(invRho), c = loadLanes<V>(cosRho), s = loadLanes<V>(sinRho);
  const V m = loadLanes<V>(mu);
  CV<V> hPrev{c * inv, s * inv};
  CV<V> h{s * inv, (V{} - c) * inv};
  const V zero = V{} + 0.0;
  LaneSeries<V, M> series = startSeries<V, M>(m);
  const int orders = static_cast<int>(medium.orders.size());
  for (int n = 1; n <= orders; ++n) {
    const double dn = n;
    // h_n from h_{n-1} and h_{n-2}
    const CV<V> hn = sub(scale(h, (2.0 * dn - 1.0) * inv), hPrev);
    hPrev = h;
    h = hn;
    const CV<V> zr = scale(h, inv);
    const CV<V> w = sub(hPrev, scale(zr, zero + dn));
    const OrderCoefficients& coefficients = medium.orders[static_cast<std::size_t>(n - 1)];
    if (!sumOrder<V, M, L>(series, coefficients, n, minOrders, h, zr, w)) break;
  }
  storeSums<V, L>(series.sums, series.lastBound, out);
}

// z / w by Smith's method as smithQuotient (arith/complex_arith.hpp) takes it, lane by lane: both
// branches computed, each lane taking the one its divisor's parts choose.
template <class V>
CALLVOREL_FIELD_INLINE CV<V> quotient(CV<V> dividend, CV<V> divisor) {
  const V a = dividend.re, b = dividend.im, u = divisor.re, v = divisor.im;
  const V r1 = v / u;
  const V den1 = u + v * r1;
  const V re1 = (a + b * r1) / den1, im1 = (b - a * r1) / den1;
  const V r2 = u / v;
  const V den2 = u * r2 + v;
  const V re2 = (a * r2 + b) / den2, im2 = (b * r2 - a) / den2;
  const auto first = absLane(u) > absLane(v);
  return {first ? re1 : re2, first ? im1 : im2};
}

template <class V>
CALLVOREL_FIELD_INLINE CV<V> times(CV<V> z, CV<V> w) {
  return {z.re * w.re - z.im * w.im, z.re * w.im + z.im * w.re};
}

template <class V>
CALLVOREL_FIELD_INLINE CV<V> loadComplex(const double* p, std::size_t k) {
  return {loadLanes<V>(p + 2 * k * sizeof(V) / sizeof(double)),
          loadLanes<V>(p + (2 * k + 1) * sizeof(V) / sizeof(double))};
}
template <class V>
CALLVOREL_FIELD_INLINE void storeComplex(double* p, std::size_t k, CV<V> z) {
  std::memcpy(p + 2 * k * sizeof(V) / sizeof(double), &z.re, sizeof(V));
  std::memcpy(p + (2 * k + 1) * sizeof(V) / sizeof(double), &z.im, sizeof(V));
}

// The regular series of region r at L points inside it, one per lane: the scaled j_n(z) of each
// lane's z = m |p| by the downward recurrence of their ratios (consumers/scaled_bessel.hpp), each
// lane from its own first order, then the orders summed as outsideLanes sums them. scratch holds
// 2 L (orders + 2) doubles.
template <class V, class M, int L>
CALLVOREL_FIELD_TARGET void insideLanes(const FieldRegion& r, int minOrders,
                                        const InsidePoint* points, PointSums* out,
                                        double* scratch) {
  const int orders = static_cast<int>(r.orders.size());
  double zre[L], zim[L], start[L], j0re[L], j0im[L], mu[L];
  int highest = 0;
  for (int l = 0; l < L; ++l) {
    zre[l] = points[l].z.re;
    zim[l] = points[l].z.im;
    start[l] = points[l].start;
    j0re[l] = points[l].j0.re;
    j0im[l] = points[l].j0.im;
    mu[l] = points[l].mu;
    highest = points[l].start > highest ? points[l].start : highest;
  }
  const CV<V> z{loadLanes<V>(zre), loadLanes<V>(zim)};
  const V first = loadLanes<V>(start);
  const V zero = V{} + 0.0;
  // the ratios r_n = j_n / j_{n-1}, from r = 0 at each lane's first order down to r_1
  CV<V> ratio{zero, zero};
  for (int n = highest; n >= 1; --n) {
    const CV<V> zr = times(z, ratio);
    const CV<V> next = quotient(z, CV<V>{(2.0 * n + 1.0) - zr.re, zero - zr.im});
    const auto started = first >= static_cast<double>(n);
    ratio = {started ? next.re : ratio.re, started ? next.im : ratio.im};
    if (n <= orders + 1) storeComplex(scratch, static_cast<std::size_t>(n), ratio);
  }
  CV<V> j{loadLanes<V>(j0re), loadLanes<V>(j0im)};
  storeComplex(scratch, 0, j);
  for (int n = 1; n <= orders + 1; ++n) {
    j = times(loadComplex<V>(scratch, static_cast<std::size_t>(n)), j);
    storeComplex(scratch, static_cast<std::size_t>(n), j);
  }
  LaneSeries<V, M> series = startSeries<V, M>(loadLanes<V>(mu));
  for (int n = 1; n <= orders; ++n) {
    const double dn = n;
    const auto k = static_cast<std::size_t>(n);
    const double odd = 2.0 * dn + 1.0;
    const CV<V> below = loadComplex<V>(scratch, k - 1), above = loadComplex<V>(scratch, k + 1);
    const CV<V> zn = loadComplex<V>(scratch, k);
    const CV<V> zr{(below.re + above.re) / odd, (below.im + above.im) / odd};
    const CV<V> w{((dn + 1.0) * below.re - dn * above.re) / odd,
                  ((dn + 1.0) * below.im - dn * above.im) / odd};
    if (!sumOrder<V, M, L>(series, r.orders[k - 1], n, minOrders, zn, zr, w)) break;
  }
  storeSums<V, L>(series.sums, series.lastBound, out);
}

// The outgoing part of shell r at L points inside it, one per lane: h_n(z) of each lane's complex
// z = m |p|, carried as h_n exp(Im z), by the upward recurrence from h_-1 = exp(i Re z) / z and
// h_0 = -i exp(i Re z) / z, the orders summed as outsideLanes sums them.
template <class V, class M, int L>
CALLVOREL_FIELD_TARGET void shellOutgoingLanes(const FieldRegion& r, int minOrders,
                                               const ShellPoint* points, PointSums* out) {
  double invRe[L], invIm[L], cosRe[L], sinRe[L], mu[L];
  for (int l = 0; l < L; ++l) {
    invRe[l] = points[l].invZ.re;
    invIm[l] = points[l].invZ.im;
    cosRe[l] = points[l].cosRe;
    sinRe[l] = points[l].sinRe;
    mu[l] = points[l].mu;
  }
  const CV<V> inv{loadLanes<V>(invRe), loadLanes<V>(invIm)};
  const CV<V> phase{loadLanes<V>(cosRe), loadLanes<V>(sinRe)};
  const V zero = V{} + 0.0;
  CV<V> hPrev = times(phase, inv);
  CV<V> h{hPrev.im, zero - hPrev.re};  // -i h_-1
  LaneSeries<V, M> series = startSeries<V, M>(loadLanes<V>(mu));
  const int orders = static_cast<int>(r.shellOutgoing.size());
  for (int n = 1; n <= orders; ++n) {
    const double dn = n;
    // h_n = (2n-1)/z h_{n-1} - h_{n-2}
    const CV<V> hn = sub(scale(times(h, inv), zero + (2.0 * dn - 1.0)), hPrev);
    hPrev = h;
    h = hn;
    const CV<V> zr = times(h, inv);
    const CV<V> w = sub(hPrev, scale(zr, zero + dn));
    const OrderCoefficients& coefficients = r.shellOutgoing[static_cast<std::size_t>(n - 1)];
    if (!sumOrder<V, M, L>(series, coefficients, n, minOrders, h, zr, w)) break;
  }
  storeSums<V, L>(series.sums, series.lastBound, out);
}

}  // namespace scattering::field_kernel
