// The lane sweep written once for any register width. Each kernel file (lane_kernel_sse2.cpp,
// lane_kernel_avx2.cpp) includes this after lane_sweep.hpp and the intrinsics header, with
//   CALLVOREL_LANE_TARGET  the function attribute its instructions need (empty for SSE2), and
//   a register type        that models LaneRegister,
// and defines its LaneKernel as kernelOf<its register type>. Every function here and every member
// of the register type must carry CALLVOREL_LANE_TARGET, so that nothing compiled for a wider
// instruction set is ever reached on a processor that lacks it.
#pragma once

#include <concepts>
#include <cstdint>

#include "scattering/lane_sweep.hpp"

#ifndef CALLVOREL_LANE_TARGET
#error "define CALLVOREL_LANE_TARGET before including lane_kernel.hpp"
#endif

namespace scattering::lane_kernel {

// A register of kLanes doubles: aligned load and store, and the four operations, each a single
// instruction rounded on its own (never a fused multiply-add).
template <class R>
concept LaneRegister = requires(const double* from, double* to, typename R::Reg a,
                                typename R::Reg b) {
  { R::kLanes } -> std::convertible_to<std::int32_t>;
  { R::load(from) } -> std::same_as<typename R::Reg>;
  { R::store(to, a) } -> std::same_as<void>;
  { R::mul(a, b) } -> std::same_as<typename R::Reg>;
  { R::add(a, b) } -> std::same_as<typename R::Reg>;
  { R::sub(a, b) } -> std::same_as<typename R::Reg>;
  { R::div(a, b) } -> std::same_as<typename R::Reg>;
};

template <LaneRegister R>
CALLVOREL_LANE_TARGET inline typename R::Reg field(const double* vector, LaneField f) {
  return R::load(vector + f * R::kLanes);
}

template <LaneRegister R>
CALLVOREL_LANE_TARGET inline void setField(double* vector, LaneField f, typename R::Reg v) {
  R::store(vector + f * R::kLanes, v);
}

// pi_n and tau_n of V registers of angles at every gathered term, and the step to pi_{n+1}:
//   tau_n = (n mu) pi_n - (n+1) pi_{n-1},  pi_{n+1} = (((2n+1) mu) pi_n - (n+1) pi_{n-1}) / n.
// The V registers advance side by side so that their divisions overlap.
template <LaneRegister R, std::int32_t V>
CALLVOREL_LANE_TARGET void advanceAngularFunctions(double* block, const TermLanes* terms,
                                                   std::int32_t termCount, PiTauLanes* piTau) {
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
    const Reg n = R::load(term.n);
    const Reg nPlus1 = R::load(term.nPlus1);
    const Reg twoNPlus1 = R::load(term.twoNPlus1);
    for (std::int32_t u = 0; u < V; ++u) {
      const Reg pi = piCur[u];
      const Reg back = R::mul(nPlus1, piPrev[u]);  // (n+1) pi_{n-1}
      const Reg tau = R::sub(R::mul(R::mul(n, mu[u]), pi), back);
      PiTauLanes& out = piTau[u * kTermChunk + t];
      R::store(out.pi, pi);
      R::store(out.tau, tau);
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
template <LaneRegister R, bool Mirror>
CALLVOREL_LANE_TARGET void addAmplitudes(double* vector, const TermLanes* terms,
                                         std::int32_t termCount, const PiTauLanes* piTau) {
  using Reg = typename R::Reg;
  Reg fwdARe = field<R>(vector, kFwdARe), fwdAIm = field<R>(vector, kFwdAIm);
  Reg fwdBRe = field<R>(vector, kFwdBRe), fwdBIm = field<R>(vector, kFwdBIm);
  Reg mirARe = field<R>(vector, kMirARe), mirAIm = field<R>(vector, kMirAIm);
  Reg mirBRe = field<R>(vector, kMirBRe), mirBIm = field<R>(vector, kMirBIm);
  for (std::int32_t t = 0; t < termCount; ++t) {
    const TermLanes& q = terms[t];
    const Reg pi = R::load(piTau[t].pi);
    const Reg tau = R::load(piTau[t].tau);
    const Reg w = R::load(q.w);
    const Reg k = R::load(q.k);

    Reg ap = R::mul(R::load(q.aRe), pi);   // Re(a pi)
    Reg bt = R::mul(R::load(q.bRe), tau);  // Re(b tau)
    fwdARe = R::add(fwdARe, R::mul(R::add(ap, bt), w));
    if constexpr (Mirror) mirARe = R::add(mirARe, R::mul(R::sub(ap, bt), k));
    ap = R::mul(R::load(q.aIm), pi);
    bt = R::mul(R::load(q.bIm), tau);
    fwdAIm = R::add(fwdAIm, R::mul(R::add(ap, bt), w));
    if constexpr (Mirror) mirAIm = R::add(mirAIm, R::mul(R::sub(ap, bt), k));

    Reg at = R::mul(R::load(q.aRe), tau);  // Re(a tau)
    Reg bp = R::mul(R::load(q.bRe), pi);   // Re(b pi)
    fwdBRe = R::add(fwdBRe, R::mul(R::add(at, bp), w));
    if constexpr (Mirror) mirBRe = R::add(mirBRe, R::mul(R::sub(bp, at), k));
    at = R::mul(R::load(q.aIm), tau);
    bp = R::mul(R::load(q.bIm), pi);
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

using AdvanceFn = void (*)(double*, const TermLanes*, std::int32_t, PiTauLanes*);

// advanceAngularFunctions for every block size 1 .. kBlockVectors, indexed by the size.
template <LaneRegister R>
inline constexpr AdvanceFn kAdvance[kBlockVectors + 1] = {nullptr,
                                                          advanceAngularFunctions<R, 1>,
                                                          advanceAngularFunctions<R, 2>,
                                                          advanceAngularFunctions<R, 3>,
                                                          advanceAngularFunctions<R, 4>,
                                                          advanceAngularFunctions<R, 5>,
                                                          advanceAngularFunctions<R, 6>,
                                                          advanceAngularFunctions<R, 7>,
                                                          advanceAngularFunctions<R, 8>};
static_assert(kBlockVectors == 8, "one instance of advanceAngularFunctions per block size");

// The whole sweep of vectorCount registers across the gathered terms (lane_sweep.hpp): blocks of
// up to kBlockVectors registers step their angular functions together, then each register of the
// block adds its amplitude terms, with Mirror those of the mirror angles too.
template <LaneRegister R, bool Mirror>
CALLVOREL_LANE_TARGET void sweepLanes(double* vectors, std::int32_t vectorCount,
                                      const TermLanes* terms, std::int32_t termCount,
                                      PiTauLanes* piTau) {
  constexpr std::int32_t kStride = kLaneFields * R::kLanes;  // doubles per register of angles
  // Blocks as even as possible: a block of few registers would wait on its divisions.
  const std::int32_t blocks = (vectorCount + kBlockVectors - 1) / kBlockVectors;
  std::int32_t v0 = 0;
  for (std::int32_t blk = 0; blk < blocks; ++blk) {
    const std::int32_t inBlock = vectorCount / blocks + (blk < vectorCount % blocks ? 1 : 0);
    double* block = vectors + v0 * kStride;
    kAdvance<R>[inBlock](block, terms, termCount, piTau);
    for (std::int32_t u = 0; u < inBlock; ++u)
      addAmplitudes<R, Mirror>(block + u * kStride, terms, termCount, piTau + u * kTermChunk);
    v0 += inBlock;
  }
}

}  // namespace scattering::lane_kernel

namespace scattering::lane_kernel {

// The kernel of register type R, with what the lane storage relies on.
template <LaneRegister R>
constexpr LaneKernel kernelOf() {
  static_assert(R::kLanes >= 1 && R::kLanes <= kMaxLanes, "TermLanes holds kMaxLanes lanes");
  static_assert(kMaxNang % R::kLanes == 0, "LaneStorage holds ceil(NANG / kLanes) registers");
  static_assert(alignof(TermLanes) >= R::kLanes * sizeof(double) &&
                    alignof(PiTauLanes) >= R::kLanes * sizeof(double) &&
                    alignof(LaneStorage) >= R::kLanes * sizeof(double),
                "every register is loaded from and stored to an aligned address");
  return {R::kLanes, &sweepLanes<R, true>, &sweepLanes<R, false>};
}

}  // namespace scattering::lane_kernel
