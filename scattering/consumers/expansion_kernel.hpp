// The two sweeps of the matrix expansion, written once for any register of doubles R (the scalar
// path, AVX2 and AVX-512F): the amplitudes at the forward nodes of the rule, each node a lane of
// its own, and the projections of the weighted matrix on the d-functions of every order, summed
// over the nodes in one fixed order whatever the register width.
//
// R provides Reg, kLanes, load, store, broadcast, mul, add and sub, each one rounded operation.
// A file that includes this header defines CALLVOREL_EXPANSION_TARGET (a target attribute, or
// nothing) before it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scattering/consumers/expansion_sweeps.hpp"

namespace scattering::expansion_kernel {

// A += c a_n pi_n, B += c b_n tau_n, C += c a_n tau_n, D += c b_n pi_n (real, imaginary) into the
// sums of one parity.
template <class R>
CALLVOREL_EXPANSION_TARGET inline void accumulateTerm(const AmplitudeTerms& terms, std::size_t n,
                                                      typename R::Reg pi, typename R::Reg tau,
                                                      typename R::Reg* a) {
  a[0] = R::add(a[0], R::mul(R::broadcast(terms.aRe[n]), pi));
  a[1] = R::add(a[1], R::mul(R::broadcast(terms.aIm[n]), pi));
  a[2] = R::add(a[2], R::mul(R::broadcast(terms.bRe[n]), tau));
  a[3] = R::add(a[3], R::mul(R::broadcast(terms.bIm[n]), tau));
  a[4] = R::add(a[4], R::mul(R::broadcast(terms.aRe[n]), tau));
  a[5] = R::add(a[5], R::mul(R::broadcast(terms.aIm[n]), tau));
  a[6] = R::add(a[6], R::mul(R::broadcast(terms.bRe[n]), pi));
  a[7] = R::add(a[7], R::mul(R::broadcast(terms.bIm[n]), pi));
}

// From n - 1 to n: e_n = (n e_{n-1} - (2n-1) t pi_{n-1})/(n-1), pi_n = pi_{n-1} + e_n,
// tau_n = n e_n - pi_{n-1} - n t pi_n.
template <class R>
CALLVOREL_EXPANSION_TARGET inline void stepTerm(const AmplitudeTerms& terms, std::size_t n,
                                                typename R::Reg tv, typename R::Reg& e,
                                                typename R::Reg& pi, typename R::Reg& tau) {
  using Reg = typename R::Reg;
  e = R::sub(R::mul(R::broadcast(terms.p[n]), e), R::mul(R::broadcast(terms.r[n]), R::mul(tv, pi)));
  const Reg previous = pi;
  pi = R::add(previous, e);
  const Reg nv = R::broadcast(terms.order[n]);
  tau = R::sub(R::sub(R::mul(nv, e), previous), R::mul(nv, R::mul(tv, pi)));
}

// One node per lane: the sixteen sums for the lanes [i, i + kLanes).
template <class R>
CALLVOREL_EXPANSION_TARGET inline void amplitudesAt(const AmplitudeTerms& terms, const double* t,
                                                    std::size_t i, double* const* sums) {
  using Reg = typename R::Reg;
  const Reg tv = R::load(t + i);
  const Reg zero = R::broadcast(0.0);
  Reg acc[kAmplitudeSums];
  for (int s = 0; s < kAmplitudeSums; ++s)
    acc[s] = zero;
  Reg* even = acc;
  Reg* odd = acc + kAmplitudeSumsPerParity;
  // n = 1: pi_1 = 1, e_1 = pi_1 - pi_0 = 1, tau_1 = 1 - t.
  Reg pi = R::broadcast(1.0), e = pi;
  Reg tau = R::sub(pi, tv);
  accumulateTerm<R>(terms, 1, pi, tau, odd);
  std::size_t n = 2;
  for (; n + 1 <= terms.count; n += 2) {
    stepTerm<R>(terms, n, tv, e, pi, tau);
    accumulateTerm<R>(terms, n, pi, tau, even);
    stepTerm<R>(terms, n + 1, tv, e, pi, tau);
    accumulateTerm<R>(terms, n + 1, pi, tau, odd);
  }
  if (n <= terms.count) {
    stepTerm<R>(terms, n, tv, e, pi, tau);
    accumulateTerm<R>(terms, n, pi, tau, even);
  }
  for (int s = 0; s < kAmplitudeSums; ++s)
    R::store(sums[s] + i, acc[s]);
}

template <class R>
CALLVOREL_EXPANSION_TARGET void amplitudes(const AmplitudeTerms& terms, const double* t,
                                           std::size_t count, double* const* sums) {
  for (std::size_t i = 0; i < count; i += R::kLanes)
    amplitudesAt<R>(terms, t, i, sums);
}

// q_l of family f at the nodes k .. k + kLanes of the group's state, which steps to l + 1.
template <class R>
CALLVOREL_EXPANSION_TARGET inline typename R::Reg advanceFamily(const typename R::Reg* alpha,
                                                                const typename R::Reg* beta,
                                                                double* state, int f, std::size_t k,
                                                                typename R::Reg tv) {
  using Reg = typename R::Reg;
  double* q = state + (2 * static_cast<std::size_t>(f)) * kGroupNodes + k;
  double* e = q + kGroupNodes;
  const Reg qv = R::load(q);
  const Reg ev = R::sub(R::mul(beta[f], R::load(e)), R::mul(alpha[f], R::mul(tv, qv)));
  R::store(e, ev);
  R::store(q, R::add(qv, ev));
  return qv;
}

// One order l of one group of kGroupNodes nodes: the products of the d-functions with the data
// summed per lane over the group's rows, then over the eight lanes of a row in a fixed tree, and
// added to sums[s]; then every function stepped to l + 1.
template <class R, bool Second>
CALLVOREL_EXPANSION_TARGET inline void projectOrder(const ProjectionInput& in, std::size_t first,
                                                    std::int64_t l, double* state, double* sums) {
  using Reg = typename R::Reg;
  constexpr std::size_t kRegs = kRowLanes / R::kLanes;
  const int parity = static_cast<int>(l & 1);
  const double* t = in.t + first;
  const double* d11 = in.data[kF11Even + parity] + first;
  const double* d33 = in.data[kF33Even + parity] + first;
  const double* dPf = in.data[kPlusForward] + first;
  const double* dMb = in.data[kMinusBackward] + first;
  const double* dPb = in.data[kPlusBackward] + first;
  const double* dMf = in.data[kMinusForward] + first;
  const double* d12 = in.data[kF12Even + parity] + first;
  const double* d34 = in.data[kF34Even + parity] + first;
  const auto li = static_cast<std::size_t>(l);
  Reg alpha[kWignerFamilies], beta[kWignerFamilies];
  for (int f = 0; f < kWignerFamilies; ++f) {
    alpha[f] = R::broadcast(in.tables->alpha[f][li]);
    beta[f] = R::broadcast(in.tables->beta[f][li]);
  }
  const Reg zero = R::broadcast(0.0);
  Reg acc[kProjectionSums][kRegs];
  for (int s = 0; s < kProjectionSums; ++s)
    for (std::size_t h = 0; h < kRegs; ++h)
      acc[s][h] = zero;
  for (std::size_t row = 0; row < kGroupRows; ++row)
    for (std::size_t h = 0; h < kRegs; ++h) {
      const std::size_t k = row * kRowLanes + h * R::kLanes;
      const Reg tv = R::load(t + k);
      const Reg q00 = advanceFamily<R>(alpha, beta, state, kD00, k, tv);
      acc[0][h] = R::add(acc[0][h], R::mul(q00, R::load(d11 + k)));
      acc[1][h] = R::add(acc[1][h], R::mul(q00, R::load(d33 + k)));
      if constexpr (Second) {
        const Reg q22 = advanceFamily<R>(alpha, beta, state, kD22, k, tv);
        acc[2][h] = R::add(acc[2][h], R::mul(q22, R::load(dPf + k)));
        acc[3][h] = R::add(acc[3][h], R::mul(q22, R::load(dMb + k)));
        const Reg q2m2 = advanceFamily<R>(alpha, beta, state, kD2m2, k, tv);
        acc[4][h] = R::add(acc[4][h], R::mul(q2m2, R::load(dPb + k)));
        acc[5][h] = R::add(acc[5][h], R::mul(q2m2, R::load(dMf + k)));
        const Reg q02 = advanceFamily<R>(alpha, beta, state, kD02, k, tv);
        acc[6][h] = R::add(acc[6][h], R::mul(q02, R::load(d12 + k)));
        acc[7][h] = R::add(acc[7][h], R::mul(q02, R::load(d34 + k)));
      }
    }
  alignas(64) double lanes[kRowLanes];
  const int used = Second ? kProjectionSums : 2;
  for (int s = 0; s < used; ++s) {
    for (std::size_t h = 0; h < kRegs; ++h)
      R::store(lanes + h * R::kLanes, acc[s][h]);
    sums[s] += rowTotal(lanes);
  }
}

template <class R>
CALLVOREL_EXPANSION_TARGET void project(const ProjectionInput& in, double* state, double* sums) {
  for (std::size_t first = 0; first < in.count; first += kGroupNodes) {
    startGroup(state);
    for (std::int64_t l = 0; l <= in.highest; ++l) {
      double* out = sums + static_cast<std::size_t>(l) * kProjectionSums;
      if (l < 2)
        projectOrder<R, false>(in, first, l, state, out);
      else
        projectOrder<R, true>(in, first, l, state, out);
    }
  }
}

// P_K and e_K = P_K - P_{K-1} at each t, by the recurrence of d^l_00, kLegendreLanes nodes at a
// time (one node per lane; several registers side by side, so that one step's latency is spent
// on the others).
template <class R>
CALLVOREL_EXPANSION_TARGET void legendre(const WignerTables& w, std::int64_t order, const double* t,
                                         std::size_t count, double* q, double* e) {
  using Reg = typename R::Reg;
  constexpr std::size_t kRegs = kLegendreLanes / R::kLanes;
  const double* alpha = w.alpha[kD00].data();
  const double* beta = w.beta[kD00].data();
  for (std::size_t i = 0; i < count; i += kLegendreLanes) {
    Reg tv[kRegs], qv[kRegs], ev[kRegs];
    for (std::size_t h = 0; h < kRegs; ++h) {
      tv[h] = R::load(t + i + h * R::kLanes);
      qv[h] = R::broadcast(1.0);
      ev[h] = R::broadcast(0.0);
    }
    for (std::int64_t l = 0; l < order; ++l) {
      const auto li = static_cast<std::size_t>(l);
      const Reg a = R::broadcast(alpha[li]), b = R::broadcast(beta[li]);
      for (std::size_t h = 0; h < kRegs; ++h) {
        ev[h] = R::sub(R::mul(b, ev[h]), R::mul(a, R::mul(tv[h], qv[h])));
        qv[h] = R::add(qv[h], ev[h]);
      }
    }
    for (std::size_t h = 0; h < kRegs; ++h) {
      R::store(q + i + h * R::kLanes, qv[h]);
      R::store(e + i + h * R::kLanes, ev[h]);
    }
  }
}

template <class R>
constexpr ExpansionSweeps sweepsOf() {
  return {&amplitudes<R>, &project<R>, &legendre<R>};
}

}  // namespace scattering::expansion_kernel
