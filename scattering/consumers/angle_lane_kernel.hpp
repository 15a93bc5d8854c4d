// The lane sweep written once for any register width. Each kernel file (angle_lanes_sse2.cpp,
// angle_lanes_avx2.cpp, angle_lanes_avx512.cpp) includes this after angle_lanes.hpp and the
// intrinsics header, with
//   CALLVOREL_LANE_TARGET  the function attribute its instructions need (empty for SSE2), and
//   a register type        that models AngleLaneRegister,
// and defines its AngleLaneKernel as kernelOf<its register type>. Every function here and every
// member of the register type must carry CALLVOREL_LANE_TARGET, so that nothing compiled for a
// wider instruction set is ever reached on a processor that lacks it.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <utility>

#include "scattering/consumers/angle_lanes.hpp"

#ifndef CALLVOREL_LANE_TARGET
#error "define CALLVOREL_LANE_TARGET before including angle_lane_kernel.hpp"
#endif

namespace scattering::angle_lane_kernel {

// A register of kLanes doubles: aligned load and store, the load of a term value kept in
// kTermCopies copies (TermLanes), and the four operations, each a single instruction rounded on its
// own (never a fused multiply-add).
template <class R>
concept AngleLaneRegister = requires(const double* from, double* to, typename R::Reg a,
                                     typename R::Reg b) {
  { R::kLanes } -> std::convertible_to<std::int32_t>;
  { R::load(from) } -> std::same_as<typename R::Reg>;
  { R::store(to, a) } -> std::same_as<void>;
  { R::kTermCopies } -> std::convertible_to<std::int32_t>;
  { R::loadTerm(from) } -> std::same_as<typename R::Reg>;
  { R::mul(a, b) } -> std::same_as<typename R::Reg>;
  { R::add(a, b) } -> std::same_as<typename R::Reg>;
  { R::sub(a, b) } -> std::same_as<typename R::Reg>;
  { R::div(a, b) } -> std::same_as<typename R::Reg>;
};

template <AngleLaneRegister R>
CALLVOREL_LANE_TARGET inline typename R::Reg field(const double* vector, LaneField f) {
  return R::load(vector + f * R::kLanes);
}

template <AngleLaneRegister R>
CALLVOREL_LANE_TARGET inline typename R::Reg termField(const TermLanes& term, TermField f) {
  return R::loadTerm(term.values + f * R::kTermCopies);
}

// Entry i of the pi_n, tau_n scratch (LaneStorage::piTau): kLanes values of pi_n, then of tau_n.
template <AngleLaneRegister R>
CALLVOREL_LANE_TARGET constexpr std::int32_t piTauOffset(std::int32_t i) {
  return i * 2 * R::kLanes;
}

template <AngleLaneRegister R>
CALLVOREL_LANE_TARGET inline void setField(double* vector, LaneField f, typename R::Reg v) {
  R::store(vector + f * R::kLanes, v);
}

// pi_n and tau_n of V registers of angles at every gathered term, and the step to pi_{n+1}:
//   tau_n = (n mu) pi_n - (n+1) pi_{n-1},  pi_{n+1} = (((2n+1) mu) pi_n - (n+1) pi_{n-1}) / n.
// The V registers advance side by side so that their divisions overlap.
template <AngleLaneRegister R, std::int32_t V>
CALLVOREL_LANE_TARGET void advanceAngularFunctions(double* block, const TermLanes* terms,
                                                   std::int32_t termCount, double* piTau) {
  using Reg = typename R::Reg;
  Reg mu[V], piPrev[V], piCur[V];
  for (std::int32_t u = 0; u < V; ++u) {
    const double* vector = block + u * kLaneFields * R::kLanes;
    mu[u] = field<R>(vector, kMu);
    piPrev[u] = field<R>(vector, kPiPrev);
    piCur[u] = field<R>(vector, kPiCur);
  }
  for (std::int32_t t = 0; t < termCount; ++t) {
    const TermLanes& term = terms[t];
    const Reg n = termField<R>(term, kTermN);
    const Reg nPlus1 = termField<R>(term, kTermNPlus1);
    const Reg twoNPlus1 = termField<R>(term, kTermTwoNPlus1);
    for (std::int32_t u = 0; u < V; ++u) {
      const Reg pi = piCur[u];
      const Reg back = R::mul(nPlus1, piPrev[u]);  // (n+1) pi_{n-1}
      const Reg tau = R::sub(R::mul(R::mul(n, mu[u]), pi), back);
      double* out = piTau + piTauOffset<R>(u * kTermChunk + t);
      R::store(out, pi);
      R::store(out + R::kLanes, tau);
      const Reg ahead = R::mul(R::mul(twoNPlus1, mu[u]), pi);
      piCur[u] = R::div(R::sub(ahead, back), n);
      piPrev[u] = pi;
    }
  }
  for (std::int32_t u = 0; u < V; ++u) {
    double* vector = block + u * kLaneFields * R::kLanes;
    setField<R>(vector, kPiPrev, piPrev[u]);
    setField<R>(vector, kPiCur, piCur[u]);
  }
}

// The forward and (with Mirror) mirror sums of one register of angles over every gathered term:
//   A += w (a pi + b tau),  B += w (a tau + b pi),
//   A' += k (a pi - b tau), B' += k (b pi - a tau),  k = sigma w,
// each product of a part of a_n or b_n with pi_n or tau_n formed once and used by both halves.
template <AngleLaneRegister R, bool Mirror>
CALLVOREL_LANE_TARGET void addAmplitudes(double* vector, const TermLanes* terms,
                                         std::int32_t termCount, const double* piTau) {
  using Reg = typename R::Reg;
  Reg fwdARe = field<R>(vector, kFwdARe), fwdAIm = field<R>(vector, kFwdAIm);
  Reg fwdBRe = field<R>(vector, kFwdBRe), fwdBIm = field<R>(vector, kFwdBIm);
  Reg mirARe = field<R>(vector, kMirARe), mirAIm = field<R>(vector, kMirAIm);
  Reg mirBRe = field<R>(vector, kMirBRe), mirBIm = field<R>(vector, kMirBIm);
  for (std::int32_t t = 0; t < termCount; ++t) {
    const TermLanes& q = terms[t];
    const double* entry = piTau + piTauOffset<R>(t);
    const Reg pi = R::load(entry);
    const Reg tau = R::load(entry + R::kLanes);
    const Reg w = termField<R>(q, kTermW);
    const Reg k = termField<R>(q, kTermK);

    Reg ap = R::mul(termField<R>(q, kTermARe), pi);   // Re(a pi)
    Reg bt = R::mul(termField<R>(q, kTermBRe), tau);  // Re(b tau)
    fwdARe = R::add(fwdARe, R::mul(R::add(ap, bt), w));
    if constexpr (Mirror) mirARe = R::add(mirARe, R::mul(R::sub(ap, bt), k));
    ap = R::mul(termField<R>(q, kTermAIm), pi);
    bt = R::mul(termField<R>(q, kTermBIm), tau);
    fwdAIm = R::add(fwdAIm, R::mul(R::add(ap, bt), w));
    if constexpr (Mirror) mirAIm = R::add(mirAIm, R::mul(R::sub(ap, bt), k));

    Reg at = R::mul(termField<R>(q, kTermARe), tau);  // Re(a tau)
    Reg bp = R::mul(termField<R>(q, kTermBRe), pi);   // Re(b pi)
    fwdBRe = R::add(fwdBRe, R::mul(R::add(at, bp), w));
    if constexpr (Mirror) mirBRe = R::add(mirBRe, R::mul(R::sub(bp, at), k));
    at = R::mul(termField<R>(q, kTermAIm), tau);
    bp = R::mul(termField<R>(q, kTermBIm), pi);
    fwdBIm = R::add(fwdBIm, R::mul(R::add(at, bp), w));
    if constexpr (Mirror) mirBIm = R::add(mirBIm, R::mul(R::sub(bp, at), k));
  }
  setField<R>(vector, kFwdARe, fwdARe);
  setField<R>(vector, kFwdAIm, fwdAIm);
  setField<R>(vector, kFwdBRe, fwdBRe);
  setField<R>(vector, kFwdBIm, fwdBIm);
  if constexpr (Mirror) {
    setField<R>(vector, kMirARe, mirARe);
    setField<R>(vector, kMirAIm, mirAIm);
    setField<R>(vector, kMirBRe, mirBRe);
    setField<R>(vector, kMirBIm, mirBIm);
  }
}

using AdvanceFn = void (*)(double*, const TermLanes*, std::int32_t, double*);

// advanceAngularFunctions for every block size 1 .. kBlockVectors, indexed by the size.
template <AngleLaneRegister R, std::int32_t... V>
constexpr std::array<AdvanceFn, kBlockVectors + 1> advanceBySize(
    std::integer_sequence<std::int32_t, V...>) {
  return {nullptr, &advanceAngularFunctions<R, V + 1>...};
}

template <AngleLaneRegister R>
inline constexpr std::array<AdvanceFn, kBlockVectors + 1> kAdvance =
    advanceBySize<R>(std::make_integer_sequence<std::int32_t, kBlockVectors>{});

// The whole sweep of vectorCount registers across the gathered terms (angle_lanes.hpp): blocks of
// up to kBlockVectors registers step their angular functions together, then each register of the
// block adds its amplitude terms, with Mirror those of the mirror angles too.
template <AngleLaneRegister R, bool Mirror>
CALLVOREL_LANE_TARGET void sweepLanes(double* vectors, std::int32_t vectorCount,
                                      const TermLanes* terms, std::int32_t termCount,
                                      double* piTau) {
  constexpr std::int32_t kStride = kLaneFields * R::kLanes;  // doubles per register of angles
  // Blocks as even as possible: a block of few registers would wait on its divisions.
  const std::int32_t blocks = (vectorCount + kBlockVectors - 1) / kBlockVectors;
  std::int32_t v0 = 0;
  for (std::int32_t blk = 0; blk < blocks; ++blk) {
    const std::int32_t inBlock = vectorCount / blocks + (blk < vectorCount % blocks ? 1 : 0);
    double* block = vectors + v0 * kStride;
    kAdvance<R>[inBlock](block, terms, termCount, piTau);
    for (std::int32_t u = 0; u < inBlock; ++u)
      addAmplitudes<R, Mirror>(block + u * kStride, terms, termCount,
                               piTau + piTauOffset<R>(u * kTermChunk));
    v0 += inBlock;
  }
}

}  // namespace scattering::angle_lane_kernel

namespace scattering::angle_lane_kernel {

// The kernel of register type R, with what the lane storage relies on.
template <AngleLaneRegister R>
constexpr AngleLaneKernel kernelOf() {
  static_assert(R::kLanes >= 1 && R::kLanes <= kMaxAngleLanes,
                "a pi_n, tau_n entry holds kMaxAngleLanes lanes");
  static_assert(kMaxNang % R::kLanes == 0, "LaneStorage holds ceil(NANG / kLanes) registers");
  static_assert(R::kTermCopies == 1 || R::kTermCopies == R::kLanes,
                "a term value is broadcast from one copy or loaded from one per lane");
  static_assert(alignof(LaneStorage) >= R::kLanes * sizeof(double) &&
                    alignof(TermLanes) >= R::kLanes * sizeof(double),
                "every register is loaded from and stored to an aligned address");
  return {R::kLanes, R::kTermCopies, &sweepLanes<R, true>, &sweepLanes<R, false>};
}

}  // namespace scattering::angle_lane_kernel
