// The series of a group of spheres written once for any register width (sphere_lanes.hpp says why
// every lane has the bits of its sphere's one-sphere series). Each kernel file
// (sphere_lanes_avx2.cpp, sphere_lanes_avx512.cpp) includes this after its register header, with
// CALLVOREL_LANE_TARGET the function attribute of its instructions, and defines its kernel as
// seriesKernelOf<its register type>. Every function here carries CALLVOREL_LANE_TARGET.
#pragma once

#include <concepts>
#include <cstdint>

#include "scattering/series/sphere_lanes.hpp"
#include "scattering/simd/register_pair.hpp"

#ifndef CALLVOREL_LANE_TARGET
#error "define CALLVOREL_LANE_TARGET before including sphere_lane_kernel.hpp"
#endif

namespace scattering::sphere_lane_kernel {

// A register of kLanes doubles for the series of one sphere per lane: aligned load and store, a
// value in every lane, the four operations, the square root, the modulus and the negation, each a
// single instruction rounded on its own (never a fused multiply-add); the rounding to binary32
// and back; comparisons as C++ writes them (false where an operand is NaN) into a Mask, the
// conjunction of two masks, and the choice lane by lane between two registers.
template <class R>
concept SphereLaneRegister = requires(const double* from, double* to, double v, typename R::Reg a,
                                      typename R::Reg b, typename R::Mask k) {
  { R::kLanes } -> std::convertible_to<std::int32_t>;
  { R::load(from) } -> std::same_as<typename R::Reg>;
  { R::store(to, a) } -> std::same_as<void>;
  { R::broadcast(v) } -> std::same_as<typename R::Reg>;
  { R::mul(a, b) } -> std::same_as<typename R::Reg>;
  { R::add(a, b) } -> std::same_as<typename R::Reg>;
  { R::sub(a, b) } -> std::same_as<typename R::Reg>;
  { R::div(a, b) } -> std::same_as<typename R::Reg>;
  { R::sqrt(a) } -> std::same_as<typename R::Reg>;
  { R::abs(a) } -> std::same_as<typename R::Reg>;
  { R::negate(a) } -> std::same_as<typename R::Reg>;
  { R::toBinary32(a) } -> std::same_as<typename R::Reg>;
  { R::greater(a, b) } -> std::same_as<typename R::Mask>;
  { R::lessEqual(a, b) } -> std::same_as<typename R::Mask>;
  { R::equal(a, b) } -> std::same_as<typename R::Mask>;
  { R::both(k, k) } -> std::same_as<typename R::Mask>;
  { R::select(k, a, b) } -> std::same_as<typename R::Reg>;
};

template <class R>
struct LaneComplex {
  typename R::Reg re, im;
};

template <class R>
CALLVOREL_LANE_TARGET inline typename R::Reg lanes(const LaneValues& values) {
  return R::load(values.v);
}

// Smith's quotient (complex_arith.hpp): both branches' forms, each lane keeping the one for
// |u| > |v| or the other.
template <class R>
CALLVOREL_LANE_TARGET inline LaneComplex<R> quotient(LaneComplex<R> dividend,
                                                     LaneComplex<R> divisor) {
  using Reg = typename R::Reg;
  const Reg a = dividend.re, b = dividend.im, u = divisor.re, v = divisor.im;
  const auto first = R::greater(R::abs(u), R::abs(v));
  const Reg r = R::div(R::select(first, v, u), R::select(first, u, v));  // v/u or u/v
  const Reg den = R::select(first, R::add(u, R::mul(v, r)), R::add(R::mul(u, r), v));
  const Reg ar = R::mul(a, r), br = R::mul(b, r);
  const Reg re = R::select(first, R::add(a, br), R::add(ar, b));
  const Reg im = R::select(first, R::sub(b, ar), R::sub(br, a));
  return {R::div(re, den), R::div(im, den)};
}

// The scaled modulus (complex_arith.hpp): |L| sqrt(1 + (S/L)^2), 0 for (0, 0).
template <class R>
CALLVOREL_LANE_TARGET inline typename R::Reg modulus(LaneComplex<R> z) {
  using Reg = typename R::Reg;
  const Reg zero = R::broadcast(0.0);
  const auto isZero = R::both(R::equal(z.re, zero), R::equal(z.im, zero));
  const auto reIsLarger = R::greater(R::abs(z.re), R::abs(z.im));
  const Reg L = R::select(reIsLarger, z.re, z.im);
  const Reg S = R::select(reIsLarger, z.im, z.re);
  const Reg s = R::div(S, L);
  const Reg m = R::mul(R::abs(L), R::sqrt(R::add(R::broadcast(1.0), R::mul(s, s))));
  return R::select(isZero, zero, m);
}

// z * w as a full complex product.
template <class R>
CALLVOREL_LANE_TARGET inline LaneComplex<R> product(LaneComplex<R> z, LaneComplex<R> w) {
  return {R::sub(R::mul(z.re, w.re), R::mul(z.im, w.im)),
          R::add(R::mul(z.re, w.im), R::mul(z.im, w.re))};
}

// a_n (or b_n) from t = D_n/m (or m D_n), as the one-sphere series forms it:
//   q = t + n/x,  a_n = (q psi_n - psi_{n-1}) / (q xi_n - xi_{n-1}),  xi_n = psi_n - i chi_n,
// the product q psi_n as the complex product with (psi_n, 0).
// With Absorption also its share of the absorption, -Im q / |q xi_n - xi_{n-1}|^2 (the binary64
// series).
template <class R, bool Absorption>
CALLVOREL_LANE_TARGET inline LaneComplex<R> coefficient(LaneComplex<R> t, typename R::Reg nOverX,
                                                        typename R::Reg psi, LaneComplex<R> xi,
                                                        typename R::Reg psiPrev,
                                                        typename R::Reg chiPrev,
                                                        typename R::Reg& absorption) {
  using Reg = typename R::Reg;
  const Reg zero = R::broadcast(0.0);
  const LaneComplex<R> q = {R::add(t.re, nOverX), R::add(t.im, zero)};
  const LaneComplex<R> qpsi = {R::sub(R::mul(q.re, psi), R::mul(q.im, zero)),
                               R::add(R::mul(q.re, zero), R::mul(q.im, psi))};
  const LaneComplex<R> numerator = {R::sub(qpsi.re, psiPrev), R::sub(qpsi.im, zero)};
  const LaneComplex<R> qxi = product<R>(q, xi);
  const LaneComplex<R> denominator = {R::sub(qxi.re, psiPrev), R::add(qxi.im, chiPrev)};
  if constexpr (Absorption) {
    const Reg norm =
        R::add(R::mul(denominator.re, denominator.re), R::mul(denominator.im, denominator.im));
    absorption = R::div(R::negate(q.im), norm);
  }
  return quotient<R>(numerator, denominator);
}

// sum + term in the precision of the efficiency sums: binary64 (Full), or binary32 (sum a
// binary32 value), formed in binary64 and rounded.
template <class R, bool Full>
CALLVOREL_LANE_TARGET inline typename R::Reg sumIn(typename R::Reg sum, typename R::Reg term) {
  if constexpr (Full) return R::add(sum, term);
  return R::toBinary32(R::add(sum, R::toBinary32(term)));
}

// A binary64 sum in every lane with the rounding error of each addition (TwoSum): the operations
// of CompensatedSum (arith/compensated_sum.hpp) in the same order. A lane whose sum is not finite
// is redone on the one-sphere path, so its value here needs no care.
template <class R>
struct CompensatedLanes {
  typename R::Reg sum, error;
};

template <class R>
CALLVOREL_LANE_TARGET inline void addCompensated(CompensatedLanes<R>& c, typename R::Reg t) {
  using Reg = typename R::Reg;
  const Reg s = R::add(c.sum, t);
  const Reg kept = R::sub(s, c.sum);  // the part of t in s
  c.error = R::add(c.error, R::add(R::sub(c.sum, R::sub(s, kept)), R::sub(t, kept)));
  c.sum = s;
}

template <class R>
CALLVOREL_LANE_TARGET inline void storeValue(LaneValues& to, CompensatedLanes<R> c) {
  R::store(to.v, R::add(c.sum, c.error));
}

// A term of the Qsca or g sum: to the binary32 sum (plain) or to the compensated binary64 one.
template <class R, bool Full>
CALLVOREL_LANE_TARGET inline void addTerm(typename R::Reg& plain, CompensatedLanes<R>& compensated,
                                          typename R::Reg term) {
  if constexpr (Full) {
    addCompensated<R>(compensated, term);
  } else {
    plain = sumIn<R, false>(plain, term);
  }
}

// The downward recurrences of a group, one step at a time: D_k for k = maxStart down to 1 into
// rows 2k, 2k+1 (logDerivativeDownward): from D_NSTART = 0,
//   D_{k-1} = k/(m x) - 1/(D_k + k/(m x)),
// with Smith's quotient k/(m x) set up once per lane as the one-sphere recurrence does; and with
// Real (the binary64 series) also D_k(x) of the real x into row k of Dx
// (realLogDerivativeDownward): from D_NSTART(x) = 0, D_{k-1} = k/x - 1/(D_k + k/x), a lane taking
// part while upwardEnd < k <= NSTART (its rows at k <= upwardEnd are not read). The two
// recurrences are independent, so that one's divisions run while the other's wait.
template <class R, bool Real>
struct Downward {
  using Reg = typename R::Reg;
  static constexpr std::int32_t kRow = kMaxSphereLanes;
  double* D;
  double* Dx;
  Reg ratio, denominator, start;
  typename R::Mask reIsLarger;
  Reg x, end;  // Real
  LaneComplex<R> d;
  Reg dx;  // Real

  CALLVOREL_LANE_TARGET void begin(const SphereGroup& g, double* toD, double* toDx) {
    D = toD;
    Dx = toDx;
    const Reg zero = R::broadcast(0.0);
    const Reg mxRe = lanes<R>(g.mxRe), mxIm = lanes<R>(g.mxIm);
    reIsLarger = R::greater(R::abs(mxRe), R::abs(mxIm));
    ratio = R::select(reIsLarger, R::div(mxIm, mxRe), R::div(mxRe, mxIm));
    denominator =
        R::select(reIsLarger, R::add(mxRe, R::mul(mxIm, ratio)), R::add(R::mul(mxRe, ratio), mxIm));
    start = lanes<R>(g.NSTART);
    d = {zero, zero};
    R::store(D + 2 * g.maxStart * kRow, zero);
    R::store(D + (2 * g.maxStart + 1) * kRow, zero);
    if constexpr (Real) {
      x = lanes<R>(g.x);
      end = lanes<R>(g.upwardEnd);
      dx = zero;
      R::store(Dx + g.maxStart * kRow, dx);
    }
  }

  // From D_k to D_{k-1}, k = maxStart .. 2 in turn.
  CALLVOREL_LANE_TARGET __attribute__((always_inline)) void step(std::int32_t k) {
    const Reg one = R::broadcast(1.0), zero = R::broadcast(0.0);
    const Reg n = R::broadcast(static_cast<double>(k));
    const Reg plain = R::div(n, denominator);
    const Reg scaled = R::div(R::mul(n, ratio), denominator);
    const LaneComplex<R> q = {R::select(reIsLarger, plain, scaled),
                              R::negate(R::select(reIsLarger, scaled, plain))};
    const LaneComplex<R> z = {R::add(d.re, q.re), R::add(d.im, q.im)};
    const LaneComplex<R> inverse = quotient<R>({one, zero}, z);
    const auto started = R::lessEqual(n, start);
    d.re = R::select(started, R::sub(q.re, inverse.re), d.re);
    d.im = R::select(started, R::sub(q.im, inverse.im), d.im);
    R::store(D + 2 * (k - 1) * kRow, d.re);
    R::store(D + (2 * (k - 1) + 1) * kRow, d.im);
    if constexpr (Real) {
      const Reg nOverX = R::div(n, x);
      const auto running = R::both(started, R::greater(n, end));
      dx = R::select(running, R::sub(nOverX, R::div(one, R::add(dx, nOverX))), dx);
      R::store(Dx + (k - 1) * kRow, dx);
    }
  }
};

// The angular functions of one angle, the same for every sphere (angular.cpp,
// angle_lane_kernel.hpp).
struct AngleState {
  double mu, piPrev, piCur;
};

// What term n of the series takes that is the same for every sphere: the weights, the sign and
// the angular functions at each angle in the lanes.
struct TermValues {
  double n, w, gWeight, sigma;  // w_n = (2n+1)/(n(n+1)), (n-1)(n+1)/n, (-1)^(n+1)
  double pi[kMaxLaneAngles], tau[kMaxLaneAngles];
};

// The values of the terms k = 1, 2, .. in turn for `count` angles of cosines mu.
class TermSource {
 public:
  TermSource(const double* mu, std::int32_t count) : count_(count) {
    for (std::int32_t j = 0; j < count; ++j)
      angles_[j] = {mu[j], 0.0, 1.0};
  }

  // The values of term k (the next one).
  const TermValues& next(std::int32_t k) {
    const double n = static_cast<double>(k);
    v_.n = n;
    v_.w = (2.0 * n + 1.0) / ((n + 1.0) * n);
    if (k > 1) v_.gWeight = ((n - 1.0) * (n + 1.0)) / n;
    v_.sigma = -v_.sigma;
    for (std::int32_t j = 0; j < count_; ++j) {
      AngleState& st = angles_[j];
      const double pi = st.piCur;
      const double back = (n + 1.0) * st.piPrev;
      v_.pi[j] = pi;
      v_.tau[j] = (n * st.mu) * pi - back;
      st.piCur = (((2.0 * n + 1.0) * st.mu) * pi - back) / n;
      st.piPrev = pi;
    }
    return v_;
  }

 private:
  std::int32_t count_;
  AngleState angles_[kMaxLaneAngles];
  TermValues v_ = {0.0, 0.0, 0.0, -1.0, {}, {}};
};

// sums[s][j] += v.
template <class R>
CALLVOREL_LANE_TARGET inline void addTo(LaneValues (&sums)[kLaneSums][kMaxLaneAngles], LaneSum s,
                                        std::int32_t j, typename R::Reg v) {
  R::store(sums[s][j].v, R::add(lanes<R>(sums[s][j]), v));
}

// The forward and mirror sums of one angle at one term, in the order of the angular lane
// kernels (angle_lane_kernel.hpp): w (a pi + b tau), k (a pi - b tau), and so on.
template <class R>
CALLVOREL_LANE_TARGET inline void addAmplitudes(LaneValues (&sums)[kLaneSums][kMaxLaneAngles],
                                                std::int32_t j, LaneComplex<R> a, LaneComplex<R> b,
                                                typename R::Reg pi, typename R::Reg tau,
                                                typename R::Reg w, typename R::Reg k) {
  using Reg = typename R::Reg;
  Reg ap = R::mul(a.re, pi), bt = R::mul(b.re, tau);
  addTo<R>(sums, kSumFwdARe, j, R::mul(R::add(ap, bt), w));
  addTo<R>(sums, kSumMirARe, j, R::mul(R::sub(ap, bt), k));
  ap = R::mul(a.im, pi);
  bt = R::mul(b.im, tau);
  addTo<R>(sums, kSumFwdAIm, j, R::mul(R::add(ap, bt), w));
  addTo<R>(sums, kSumMirAIm, j, R::mul(R::sub(ap, bt), k));
  Reg at = R::mul(a.re, tau), bp = R::mul(b.re, pi);
  addTo<R>(sums, kSumFwdBRe, j, R::mul(R::add(at, bp), w));
  addTo<R>(sums, kSumMirBRe, j, R::mul(R::sub(bp, at), k));
  at = R::mul(a.im, tau);
  bp = R::mul(b.im, pi);
  addTo<R>(sums, kSumFwdBIm, j, R::mul(R::add(at, bp), w));
  addTo<R>(sums, kSumMirBIm, j, R::mul(R::sub(bp, at), k));
}

// The series loop of a group (runSeries in series_loop.hpp), n = 1 .. maxN, in two passes: the
// coefficients of every term (coefficientsOf), then their sums (sumsOf). Each value is formed by
// the same operations as in the one-sphere loop, which does both in one pass. Full: the binary64
// series (series_loop.hpp), with every efficiency sum in binary64 and psi_n above the lane's
// upwardEnd from D_n(x).
template <class R, bool Full>
struct Upward {
  using Reg = typename R::Reg;
  static constexpr std::int32_t kRow = kMaxSphereLanes;
  const SphereGroup* g;
  const double* D;
  const double* Dx;
  double* coefficients;
  double* shares;  // Full
  GroupSums* out;
  // psi_n and chi_n upward from psi_0 = sin x, psi_{-1} = cos x, chi_0 = cos x, chi_{-1} = -sin x.
  Reg psiPrev, psiPrev2, chiPrev, chiPrev2;
  LaneComplex<R> a, b;
  Reg Q, G;  // binary32 sums
  // Full: the binary64 sums.
  CompensatedLanes<R> Q64, G64, ext, absorbed, backRe, backIm;

  CALLVOREL_LANE_TARGET void begin(const SphereGroup& group, const double* fromD,
                                   const double* fromDx, double* toCoefficients, double* toShares,
                                   GroupSums& sums) {
    g = &group;
    D = fromD;
    Dx = fromDx;
    coefficients = toCoefficients;
    shares = toShares;
    out = &sums;
    const Reg zero = R::broadcast(0.0);
    psiPrev = lanes<R>(group.sinX);
    psiPrev2 = lanes<R>(group.cosX);
    chiPrev = lanes<R>(group.cosX);
    chiPrev2 = R::negate(lanes<R>(group.sinX));
    a = b = {zero, zero};
    Q = G = zero;
    Q64 = G64 = ext = absorbed = backRe = backIm = {zero, zero};
    const std::int32_t angleCount = group.anglesInLanes ? group.nang : 0;
    for (std::int32_t j = 0; j < angleCount; ++j)
      for (LaneValues(&sum)[kMaxLaneAngles] : sums.amplitudes)
        R::store(sum[j].v, zero);
  }

  // The coefficients of term k (k = 1 .. maxN in turn) into rows 4k .. 4k+3 of the coefficient
  // table, and with Full their shares of the absorption into row k of `shares`: the part of a
  // term with nearly all its divisions, whose chains from one term to the next are only those of
  // psi_n and chi_n.
  CALLVOREL_LANE_TARGET __attribute__((always_inline)) void coefficientsOf(std::int32_t k) {
    const Reg zero = R::broadcast(0.0);
    const Reg x = lanes<R>(g->x);
    const LaneComplex<R> m = {lanes<R>(g->mRe), lanes<R>(g->mIm)};
    const double n = static_cast<double>(k);
    const Reg f = R::broadcast(2.0 * n + -1.0);  // 2n - 1

    Reg psi = R::sub(R::div(R::mul(psiPrev, f), x), psiPrev2);
    if constexpr (Full) {
      const Reg fromDx =
          R::div(psiPrev, R::add(R::load(Dx + k * kRow), R::div(R::broadcast(n), x)));
      psi = R::select(R::lessEqual(R::broadcast(n), lanes<R>(g->upwardEnd)), psi, fromDx);
    }
    const Reg chiStep = R::div(R::mul(chiPrev, f), x);
    const Reg chi = R::sub(chiStep, chiPrev2);
    const LaneComplex<R> xi = {psi, R::sub(chiPrev2, chiStep)};

    const Reg nOverX = R::div(R::broadcast(n), x);
    const LaneComplex<R> Dk = {R::load(D + 2 * k * kRow), R::load(D + (2 * k + 1) * kRow)};
    Reg absorbedA = zero, absorbedB = zero;
    LaneComplex<R> an =
        coefficient<R, Full>(quotient<R>(Dk, m), nOverX, psi, xi, psiPrev, chiPrev, absorbedA);
    LaneComplex<R> bn =
        coefficient<R, Full>(product<R>(m, Dk), nOverX, psi, xi, psiPrev, chiPrev, absorbedB);
    // A sphere that has ended contributes zeros from here on.
    const auto running = R::lessEqual(R::broadcast(n), lanes<R>(g->N));
    double* row = coefficients + 4 * k * kRow;
    R::store(row, R::select(running, an.re, zero));
    R::store(row + kRow, R::select(running, an.im, zero));
    R::store(row + 2 * kRow, R::select(running, bn.re, zero));
    R::store(row + 3 * kRow, R::select(running, bn.im, zero));
    if constexpr (Full)
      R::store(shares + k * kRow, R::select(running, R::add(absorbedA, absorbedB), zero));

    psiPrev2 = psiPrev;
    psiPrev = psi;
    chiPrev2 = chiPrev;
    chiPrev = chi;
  }

  // The sums of term k (k = 1 .. maxN in turn, after coefficientsOf for every k) with the values t
  // of term k.
  CALLVOREL_LANE_TARGET __attribute__((always_inline)) void sumsOf(std::int32_t k,
                                                                   const TermValues& t) {
    const double n = t.n;
    const LaneComplex<R> aPrev = a, bPrev = b;
    const double* row = coefficients + 4 * k * kRow;
    a = {R::load(row), R::load(row + kRow)};
    b = {R::load(row + 2 * kRow), R::load(row + 3 * kRow)};
    const Reg twoNPlus1 = R::broadcast(2.0 * n + 1.0);

    // Qsca sum: (2n+1)(|a_n|^2 + |b_n|^2).
    const Reg modA = modulus<R>(a), modB = modulus<R>(b);
    const Reg squares = R::add(R::mul(modA, modA), R::mul(modB, modB));
    addTerm<R, Full>(Q, Q64, R::mul(squares, twoNPlus1));

    // g sum: w_n Re(a_n conj b_n) + ((n-1)(n+1)/n) Re(a_{n-1} conj a_n + b_{n-1} conj b_n).
    const Reg ab = R::add(R::mul(b.re, a.re), R::mul(b.im, a.im));
    addTerm<R, Full>(G, G64, R::mul(ab, R::broadcast(t.w)));
    if (k > 1) {
      const Reg aa = R::add(R::mul(a.im, aPrev.im), R::mul(a.re, aPrev.re));
      const Reg bba = R::add(R::mul(b.re, bPrev.re), aa);
      const Reg s = R::add(R::mul(b.im, bPrev.im), bba);
      addTerm<R, Full>(G, G64, R::mul(R::broadcast(t.gWeight), s));
    }

    if constexpr (Full) {
      // Qext: (2n+1) Re(a_n + b_n); Qabs: (2n+1) times the shares of a_n and b_n; Qbk:
      // (2n+1) sigma (a_n - b_n).
      addCompensated<R>(ext, R::mul(R::add(a.re, b.re), twoNPlus1));
      addCompensated<R>(absorbed, R::mul(R::load(shares + k * kRow), twoNPlus1));
      const Reg signedWeight = R::broadcast((2.0 * n + 1.0) * t.sigma);
      addCompensated<R>(backRe, R::mul(R::sub(a.re, b.re), signedWeight));
      addCompensated<R>(backIm, R::mul(R::sub(a.im, b.im), signedWeight));
    }
    if (g->anglesInLanes) {
      const Reg wr = R::broadcast(t.w), kr = R::broadcast(t.w * t.sigma);
      for (std::int32_t j = 0; j < g->nang; ++j)
        addAmplitudes<R>(out->amplitudes, j, a, b, R::broadcast(t.pi[j]), R::broadcast(t.tau[j]),
                         wr, kr);
    }
  }

  CALLVOREL_LANE_TARGET void end() {
    if constexpr (Full) {
      storeValue<R>(out->Q, Q64);
      storeValue<R>(out->G, G64);
      storeValue<R>(out->ext, ext);
      storeValue<R>(out->abs, absorbed);
      storeValue<R>(out->backRe, backRe);
      storeValue<R>(out->backIm, backIm);
    } else {
      R::store(out->Q.v, Q);
      R::store(out->G.v, G);
    }
  }
};

// The series of a group: the downward recurrences, then the series loop's two passes, the sums
// with the values of each term (the same for every lane).
template <class R, bool Full>
CALLVOREL_LANE_TARGET void runGroup(const SphereGroup& group, GroupTables& tables,
                                    GroupSums& sums) {
  double* const Dx = Full ? tables.Dx.data()->v : nullptr;
  Downward<R, Full> down;
  down.begin(group, tables.D.data()->v, Dx);
  for (std::int32_t k = group.maxStart; k >= 2; --k)
    down.step(k);

  TermSource terms(group.mu, group.anglesInLanes ? group.nang : 0);
  Upward<R, Full> up;
  up.begin(group, tables.D.data()->v, Dx, tables.coefficients.data()->v,
           Full ? tables.shares.data()->v : nullptr, sums);
  for (std::int32_t k = 1; k <= group.maxN; ++k)
    up.coefficientsOf(k);
  for (std::int32_t k = 1; k <= group.maxN; ++k)
    up.sumsOf(k, terms.next(k));
  up.end();
}

template <class R>
CALLVOREL_LANE_TARGET void runGroup32(const SphereGroup& group, GroupTables& tables,
                                      GroupSums& sums) {
  runGroup<R, false>(group, tables, sums);
}

template <class R>
CALLVOREL_LANE_TARGET void runGroup64(const SphereGroup& group, GroupTables& tables,
                                      GroupSums& sums) {
  runGroup<R, true>(group, tables, sums);
}

// The kernel of register R: groups of two registers side by side (PairRegister), and a group
// that fills one register at most in R alone.
template <SphereLaneRegister R>
constexpr SphereLaneKernel seriesKernelOf() {
  using Pair = PairRegister<R>;
  static_assert(SphereLaneRegister<Pair>);
  static_assert(Pair::kLanes <= kMaxSphereLanes);
  static_assert(alignof(LaneValues) >= alignof(typename R::Reg));
  return {Pair::kLanes,      R::kLanes,      &runGroup32<Pair>,
          &runGroup64<Pair>, &runGroup32<R>, &runGroup64<R>};
}

}  // namespace scattering::sphere_lane_kernel
