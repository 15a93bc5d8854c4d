// The series of a group of spheres written once for any register width (sphere_lanes.hpp says why
// every lane has the bits of its sphere's one-sphere series). Each kernel file
// (sphere_lanes_avx2.cpp, sphere_lanes_avx512.cpp) includes this after its register header, with
// CALLVOREL_LANE_TARGET the function attribute of its instructions, and defines its kernel as
// seriesKernelOf<its register type>. Every function here carries CALLVOREL_LANE_TARGET.
//
// What is written twice, here and in the one-sphere series, and why: Smith's quotient and the
// complex product (arith/complex_arith.hpp), the scaled modulus (the same), a_n and b_n with
// their shares of the absorption (sphere_source.hpp), the recurrences of psi_n and chi_n (the
// same), D_n(m x) and D_n(x) (log_derivative.cpp), the efficiency sums
// (consumers/efficiency_sums.hpp) and, for few angles, pi_n, tau_n and the amplitude sums
// (consumers/angular.cpp). The one-sphere series is not the 1-lane instance of this kernel
// because (1) its careful form (NaNOrder::Ordered) fixes the NaN of every sum and product, with
// barriers against the compiler's reordering, which a register's instructions do not: a lane that
// meets a NaN is handed back to it, so it must stay a form of its own; (2) the program's sums of
// Qsca and g are binary32 additions there, which a register of doubles can only emulate
// (sumIn below: formed in binary64 and rounded, the same bits at twice the work); (3) here both
// branches of Smith's quotient and of the modulus are computed and one kept per lane, ended
// spheres are masked, and the terms are summed in the kernel, where the one-sphere form branches,
// stops at its own N and hands each term to its consumers (the angular sweep on any path, the
// internal coefficients c_n and d_n, a layered source's derivatives), none of which this kernel
// has. Nor can the small pieces (Smith's quotient, the modulus) be one template shared with
// arith/complex_arith.hpp: every function of a lane instance must carry its target's attribute
// (CALLVOREL_LANE_TARGET), which a template cannot take as a parameter, and a template without it
// that passes registers between its steps is refused by clang (and warned of by GCC, -Wpsabi);
// short of including the formula's text once per target, they stay written here and there.
// Every lane has the one-sphere bits (the lane tests and the digest hold it to them).
#pragma once

#include <concepts>
#include <cstdint>

#include "scattering/consumers/angular.hpp"
#include "scattering/series/sphere_lanes.hpp"
#include "scattering/series/term_block.hpp"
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

// The downward recurrence of D_k(m x) of every lane: Smith's quotient k/(m x) set up once per
// lane as the one-sphere recurrence does, and the lane's NSTART.
template <class R>
struct Downward {
  typename R::Mask reIsLarger;
  typename R::Reg ratio, denominator, start;
};

template <class R>
CALLVOREL_LANE_TARGET inline Downward<R> downwardOf(typename R::Reg mxRe, typename R::Reg mxIm,
                                                    typename R::Reg start) {
  const auto reIsLarger = R::greater(R::abs(mxRe), R::abs(mxIm));
  const typename R::Reg ratio = R::select(reIsLarger, R::div(mxIm, mxRe), R::div(mxRe, mxIm));
  return {
      reIsLarger, ratio,
      R::select(reIsLarger, R::add(mxRe, R::mul(mxIm, ratio)), R::add(R::mul(mxRe, ratio), mxIm)),
      start};
}

// D_(k-1) from D_k = d in the lanes where the recurrence has started (k <= NSTART; d stays 0 in
// the others): D_(k-1) = k/(m x) - 1/(D_k + k/(m x)).
template <class R>
CALLVOREL_LANE_TARGET inline void stepDown(const Downward<R>& v, std::int32_t k,
                                           LaneComplex<R>& d) {
  using Reg = typename R::Reg;
  const Reg zero = R::broadcast(0.0), one = R::broadcast(1.0);
  const Reg n = R::broadcast(static_cast<double>(k));
  const Reg plain = R::div(n, v.denominator);
  const Reg scaled = R::div(R::mul(n, v.ratio), v.denominator);
  const LaneComplex<R> q = {R::select(v.reIsLarger, plain, scaled),
                            R::negate(R::select(v.reIsLarger, scaled, plain))};
  const LaneComplex<R> z = {R::add(d.re, q.re), R::add(d.im, q.im)};
  const LaneComplex<R> inverse = quotient<R>({one, zero}, z);
  const auto started = R::lessEqual(n, v.start);
  d.re = R::select(started, R::sub(q.re, inverse.re), d.re);
  d.im = R::select(started, R::sub(q.im, inverse.im), d.im);
}

// D_(k-1)(x) from D_k(x) = d in the lanes taking part (upwardEnd < k <= NSTART; d stays in the
// others): D_(k-1) = k/x - 1/(D_k + k/x) (realLogDerivativeDownward).
template <class R>
CALLVOREL_LANE_TARGET inline void stepDownReal(typename R::Reg x, typename R::Reg start,
                                               typename R::Reg end, std::int32_t k,
                                               typename R::Reg& d) {
  using Reg = typename R::Reg;
  const Reg one = R::broadcast(1.0);
  const Reg n = R::broadcast(static_cast<double>(k));
  const Reg nOverX = R::div(n, x);
  const auto running = R::both(R::lessEqual(n, start), R::greater(n, end));
  d = R::select(running, R::sub(nOverX, R::div(one, R::add(d, nOverX))), d);
}

// D_k(x) of the real x for k = maxStart down to the lane's upwardEnd into row k: from
// D_NSTART(x) = 0. A lane's rows at k <= upwardEnd are not read.
template <class R>
CALLVOREL_LANE_TARGET void realLogDerivatives(const SphereGroup& g, double* Dx) {
  using Reg = typename R::Reg;
  constexpr std::int32_t kRow = kMaxSphereLanes;
  const Reg x = lanes<R>(g.x), start = lanes<R>(g.NSTART), end = lanes<R>(g.upwardEnd);
  Reg d = R::broadcast(0.0);
  R::store(Dx + g.maxStart * kRow, d);
  for (std::int32_t k = g.maxStart; k >= 2; --k) {
    stepDownReal<R>(x, start, end, k, d);
    R::store(Dx + (k - 1) * kRow, d);
  }
}

// Both downward recurrences of a group in one loop, one step at a time: D_k(m x) for k =
// maxStart down to 1 into rows 2k, 2k+1 of D (logDerivativeDownward, from D_NSTART = 0) and, with
// Real (the binary64 series), D_k(x) into row k of Dx as realLogDerivatives writes it. The two
// recurrences are independent, so that one's divisions run while the other's wait for their
// operands.
template <class R, bool Real>
struct DownwardPass {
  using Reg = typename R::Reg;
  static constexpr std::int32_t kRow = kMaxSphereLanes;
  double* D;
  double* Dx;
  Downward<R> v;
  LaneComplex<R> d;
  Reg x, start, end, dx;  // Real

  CALLVOREL_LANE_TARGET void begin(const SphereGroup& g, double* toD, double* toDx) {
    D = toD;
    Dx = toDx;
    const Reg zero = R::broadcast(0.0);
    v = downwardOf<R>(lanes<R>(g.mxRe), lanes<R>(g.mxIm), lanes<R>(g.NSTART));
    d = {zero, zero};
    R::store(D + 2 * g.maxStart * kRow, zero);
    R::store(D + (2 * g.maxStart + 1) * kRow, zero);
    if constexpr (Real) {
      x = lanes<R>(g.x);
      start = lanes<R>(g.NSTART);
      end = lanes<R>(g.upwardEnd);
      dx = zero;
      R::store(Dx + g.maxStart * kRow, dx);
    }
  }

  // From D_k to D_{k-1}, k = maxStart .. 2 in turn.
  CALLVOREL_LANE_TARGET __attribute__((always_inline)) void step(std::int32_t k) {
    stepDown<R>(v, k, d);
    R::store(D + 2 * (k - 1) * kRow, d.re);
    R::store(D + (2 * (k - 1) + 1) * kRow, d.im);
    if constexpr (Real) {
      stepDownReal<R>(x, start, end, k, dx);
      R::store(Dx + (k - 1) * kRow, dx);
    }
  }
};

// The angular functions of one angle, the same for every sphere (angular.cpp,
// angle_lane_kernel.hpp); in binary64 piPrev holds r_n where the difference form runs.
struct AngleState {
  double mu, piPrev, piCur;
};

// What term n of the series takes that is the same for every sphere: the weights, the sign and
// the angular functions at each angle in the lanes (pi_n and tau_n, and with the accurate form of
// binary64 also tau_n - pi_n, at |mu|).
struct TermValues {
  double n, w, gWeight, sigma;  // w_n = (2n+1)/(n(n+1)), (n-1)(n+1)/n, (-1)^(n+1)
  AngularValues values[kMaxLaneAngles];
};

// The values of the terms k = 1, 2, .. in turn for `count` angles of cosines mu, their angular
// functions by the recurrences of the program's sums (angular.cpp) or, with accurate (the
// binary64 series), by accurateStep (angular.hpp).
class TermSource {
 public:
  TermSource(const double* mu, std::int32_t count, bool accurate)
      : count_(count), accurate_(accurate) {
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
    if (accurate_) {
      const TermOrders orders = termOrders(n);
      for (std::int32_t j = 0; j < count_; ++j) {
        AngleState& st = angles_[j];
        v_.values[j] = accurateStep(st.mu, st.piCur, st.piPrev, orders);
      }
      return v_;
    }
    for (std::int32_t j = 0; j < count_; ++j) {
      AngleState& st = angles_[j];
      const double pi = st.piCur;
      const double back = (n + 1.0) * st.piPrev;
      v_.values[j].pi = pi;
      v_.values[j].tau = (n * st.mu) * pi - back;
      st.piCur = (((2.0 * n + 1.0) * st.mu) * pi - back) / n;
      st.piPrev = pi;
    }
    return v_;
  }

 private:
  std::int32_t count_;
  bool accurate_;
  AngleState angles_[kMaxLaneAngles];
  TermValues v_ = {0.0, 0.0, 0.0, -1.0, {}};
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

// The accurate form's sums of one angle at one term (binary64; addAccurateTerm in angular.cpp,
// whose values these are, sphere by sphere): with v the angle's pi_n, tau_n and tau_n - pi_n
// at |mu|, (c, f, e) = (w, 1, d) or, where mu < 0, (k, -1, p),
//   A += c (a pi + f b tau),  B += c (f a tau + b pi),  A' += k (a pi - b tau),
//   B' += k (b pi - a tau),  and in the difference form C += e dd, C' += p dd,
// d = w (a - b) and p = -k (a + b) lane by lane.
template <class R>
CALLVOREL_LANE_TARGET inline void addAccurateAmplitudes(
    LaneValues (&sums)[kLaneSums][kMaxLaneAngles], std::int32_t j, LaneComplex<R> a,
    LaneComplex<R> b, AngularValues v, bool flip, bool difference, typename R::Reg w,
    typename R::Reg k, LaneComplex<R> d, LaneComplex<R> p) {
  using Reg = typename R::Reg;
  const Reg pi = R::broadcast(v.pi), tau = R::broadcast(v.tau);
  // f x is x or -x exactly, so that x + f y is the sum or the difference of x and y: the
  // mirror's sums are then those of the angle itself.
  const LaneSum sumsOf[4] = {kSumFwdARe, kSumFwdAIm, kSumFwdBRe, kSumFwdBIm};
  const LaneSum mirrorsOf[4] = {kSumMirARe, kSumMirAIm, kSumMirBRe, kSumMirBIm};
  const Reg parts[4][2] = {{R::mul(a.re, pi), R::mul(b.re, tau)},
                           {R::mul(a.im, pi), R::mul(b.im, tau)},
                           {R::mul(b.re, pi), R::mul(a.re, tau)},
                           {R::mul(b.im, pi), R::mul(a.im, tau)}};
  for (std::int32_t i = 0; i < 4; ++i) {
    const Reg mirror = R::mul(R::sub(parts[i][0], parts[i][1]), k);
    addTo<R>(sums, sumsOf[i], j, flip ? mirror : R::mul(R::add(parts[i][0], parts[i][1]), w));
    addTo<R>(sums, mirrorsOf[i], j, mirror);
  }
  if (!difference) return;
  const Reg dd = R::broadcast(v.dd);
  const LaneComplex<R> e = flip ? p : d;
  addTo<R>(sums, kSumFwdCRe, j, R::mul(e.re, dd));
  addTo<R>(sums, kSumFwdCIm, j, R::mul(e.im, dd));
  addTo<R>(sums, kSumMirCRe, j, R::mul(p.re, dd));
  addTo<R>(sums, kSumMirCIm, j, R::mul(p.im, dd));
}

// The series loop of a group (runSeries in series_loop.hpp), one term at a time, n = 1 .. maxN.
// Full: the binary64 series (series_loop.hpp), with every efficiency sum in binary64 and psi_n
// above the lane's upwardEnd from D_n(x).
template <class R, bool Full>
struct Upward {
  using Reg = typename R::Reg;
  static constexpr std::int32_t kRow = kMaxSphereLanes;
  const SphereGroup* g;
  const double* D;
  const double* Dx;
  double* coefficients;
  GroupSums* out;
  const double* T;  // a layered group's log-derivatives, or null
  // psi_n and chi_n upward from psi_0 = sin x, psi_{-1} = cos x, chi_0 = cos x, chi_{-1} = -sin x.
  Reg psiPrev, psiPrev2, chiPrev, chiPrev2;
  LaneComplex<R> a, b;
  Reg Q, G;  // binary32 sums
  // Full: the binary64 sums.
  CompensatedLanes<R> Q64, G64, ext, absorbed, backRe, backIm;

  CALLVOREL_LANE_TARGET void begin(const SphereGroup& group, const double* fromD,
                                   const double* fromDx, double* toCoefficients, GroupSums& sums,
                                   const double* fromT) {
    g = &group;
    D = fromD;
    Dx = fromDx;
    coefficients = toCoefficients;
    out = &sums;
    T = fromT;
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

  // Term k (k = 1 .. maxN in turn) with the values t of term k.
  CALLVOREL_LANE_TARGET __attribute__((always_inline)) void term(std::int32_t k,
                                                                 const TermValues& t) {
    const Reg zero = R::broadcast(0.0);
    const Reg x = lanes<R>(g->x);
    const LaneComplex<R> m = {lanes<R>(g->mRe), lanes<R>(g->mIm)};
    const double n = t.n;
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

    const LaneComplex<R> aPrev = a, bPrev = b;
    const Reg nOverX = R::div(R::broadcast(n), x);
    LaneComplex<R> ta, tb;  // D_n/m and m D_n, or a layered sphere's log-derivatives from T
    if (T != nullptr) {
      ta = {R::load(T + 4 * k * kRow), R::load(T + (4 * k + 1) * kRow)};
      tb = {R::load(T + (4 * k + 2) * kRow), R::load(T + (4 * k + 3) * kRow)};
    } else {
      const LaneComplex<R> Dk = {R::load(D + 2 * k * kRow), R::load(D + (2 * k + 1) * kRow)};
      ta = quotient<R>(Dk, m);
      tb = product<R>(m, Dk);
    }
    Reg absorbedA = zero, absorbedB = zero;
    a = coefficient<R, Full>(ta, nOverX, psi, xi, psiPrev, chiPrev, absorbedA);
    b = coefficient<R, Full>(tb, nOverX, psi, xi, psiPrev, chiPrev, absorbedB);
    // A sphere that has ended contributes zeros from here on.
    const auto running = R::lessEqual(R::broadcast(n), lanes<R>(g->N));
    a = {R::select(running, a.re, zero), R::select(running, a.im, zero)};
    b = {R::select(running, b.re, zero), R::select(running, b.im, zero)};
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
      const Reg shares = R::select(running, R::add(absorbedA, absorbedB), zero);
      addCompensated<R>(absorbed, R::mul(shares, twoNPlus1));
      const Reg signedWeight = R::broadcast((2.0 * n + 1.0) * t.sigma);
      addCompensated<R>(backRe, R::mul(R::sub(a.re, b.re), signedWeight));
      addCompensated<R>(backIm, R::mul(R::sub(a.im, b.im), signedWeight));
    }
    if (g->anglesInLanes && Full) {
      const Reg wr = R::broadcast(t.w), kr = R::broadcast(t.w * t.sigma);
      const LaneComplex<R> d = {R::mul(wr, R::sub(a.re, b.re)), R::mul(wr, R::sub(a.im, b.im))};
      const LaneComplex<R> p = {R::negate(R::mul(kr, R::add(a.re, b.re))),
                                R::negate(R::mul(kr, R::add(a.im, b.im)))};
      for (std::int32_t j = 0; j < g->nang; ++j)
        addAccurateAmplitudes<R>(out->amplitudes, j, a, b, t.values[j], g->mu[j] < 0.0,
                                 inDifferenceForm(g->mu[j]), wr, kr, d, p);
    } else if (g->anglesInLanes) {
      const Reg wr = R::broadcast(t.w), kr = R::broadcast(t.w * t.sigma);
      for (std::int32_t j = 0; j < g->nang; ++j)
        addAmplitudes<R>(out->amplitudes, j, a, b, R::broadcast(t.values[j].pi),
                         R::broadcast(t.values[j].tau), wr, kr);
    } else {
      double* row = coefficients + 4 * k * kRow;
      R::store(row, a.re);
      R::store(row + kRow, a.im);
      R::store(row + 2 * kRow, b.re);
      R::store(row + 3 * kRow, b.im);
    }

    psiPrev2 = psiPrev;
    psiPrev = psi;
    chiPrev2 = chiPrev;
    chiPrev = chi;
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

// The series loop of the group (runSeries in series_loop.hpp), n = 1 .. maxN, with the values of
// each term (the same for every lane). Full: the binary64 series (series_loop.hpp), with every
// efficiency sum in binary64 and psi_n above the lane's upwardEnd from D_n(x). With T (Full only),
// the group is of layered spheres: rows 4k .. 4k+3 of T hold Re, Im of their TM and TE
// log-derivatives (layered_coefficients.hpp), in place of D_k/m and m D_k, and D is not read.
template <class R, bool Full>
CALLVOREL_LANE_TARGET void series(const SphereGroup& g, const double* D, const double* Dx,
                                  double* coefficients, GroupSums& out, const double* T = nullptr) {
  TermSource terms(g.mu, g.anglesInLanes ? g.nang : 0, Full);
  Upward<R, Full> up;
  up.begin(g, D, Dx, coefficients, out, T);
  for (std::int32_t k = 1; k <= g.maxN; ++k)
    up.term(k, terms.next(k));
  up.end();
}

// The series of a group: both downward recurrences in one loop, then the series loop.
template <class R, bool Full>
CALLVOREL_LANE_TARGET void runGroup(const SphereGroup& group, GroupTables& tables,
                                    GroupSums& sums) {
  double* const Dx = Full ? tables.Dx.data()->v : nullptr;
  DownwardPass<R, Full> down;
  down.begin(group, tables.D.data()->v, Dx);
  for (std::int32_t k = group.maxStart; k >= 2; --k)
    down.step(k);
  series<R, Full>(group, tables.D.data()->v, Dx,
                  group.anglesInLanes ? nullptr : tables.coefficients.data()->v, sums);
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

// The terms of one sphere's block, a term per lane, by the steps of series<R, true> above, and
// w_n = (2n+1) / ((n+1) n), |a_n|, |b_n| and (n-1)(n+1)/n as the series loop and its efficiency
// sums form them.
template <class R>
CALLVOREL_LANE_TARGET void blockTerms64(TermBlock& block, std::int32_t count) {
  using Reg = typename R::Reg;
  const Reg x = R::broadcast(block.x), one = R::broadcast(1.0), two = R::broadcast(2.0);
  const LaneComplex<R> m = {R::broadcast(block.m.re), R::broadcast(block.m.im)};
  for (std::int32_t i = 0; i < count; i += R::kLanes) {
    const Reg psi = R::load(block.psi + i), psiPrev = R::load(block.psiPrev + i);
    const Reg chiPrev = R::load(block.chiPrev + i);
    const LaneComplex<R> xi = {psi, R::load(block.xiIm + i)};
    const Reg n = R::load(block.n + i);
    const Reg nOverX = R::div(n, x);
    const LaneComplex<R> Dk = {R::load(block.Dre + i), R::load(block.Dim + i)};
    Reg absorbedA, absorbedB;
    const LaneComplex<R> a =
        coefficient<R, true>(quotient<R>(Dk, m), nOverX, psi, xi, psiPrev, chiPrev, absorbedA);
    const LaneComplex<R> b =
        coefficient<R, true>(product<R>(m, Dk), nOverX, psi, xi, psiPrev, chiPrev, absorbedB);
    R::store(block.aRe + i, a.re);
    R::store(block.aIm + i, a.im);
    R::store(block.bRe + i, b.re);
    R::store(block.bIm + i, b.im);
    R::store(block.absorbedA + i, absorbedA);
    R::store(block.absorbedB + i, absorbedB);
    R::store(block.w + i, R::div(R::add(R::mul(two, n), one), R::mul(R::add(n, one), n)));
    R::store(block.modA + i, modulus<R>(a));
    R::store(block.modB + i, modulus<R>(b));
    R::store(block.gWeight + i, R::div(R::mul(R::sub(n, one), R::add(n, one)), n));
  }
}

// The kernel of register R: groups of two registers side by side (PairRegister), a group that
// fills one register at most in R alone, and one sphere's blocks of terms in R (their terms are
// independent, so that one register's divisions already overlap those of the next).
template <SphereLaneRegister R>
constexpr SphereLaneKernel seriesKernelOf() {
  using Pair = PairRegister<R>;
  static_assert(SphereLaneRegister<Pair>);
  static_assert(Pair::kLanes <= kMaxSphereLanes);
  static_assert(alignof(LaneValues) >= alignof(typename R::Reg));
  static_assert(kTermBlockLanes % R::kLanes == 0);
  return {Pair::kLanes,   R::kLanes,      &runGroup32<Pair>, &runGroup64<Pair>,
          &runGroup32<R>, &runGroup64<R>, &blockTerms64<R>};
}

}  // namespace scattering::sphere_lane_kernel
