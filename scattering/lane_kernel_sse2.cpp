// The lane sweep with two angles per register (SSE2, part of every x86-64 processor).
// The same steps as lane_kernel_avx2.cpp, with 128-bit registers; only multiplications,
// additions, subtractions and divisions, each rounded on its own (no fused multiply-add).
#include "scattering/lane_sweep.hpp"

#ifdef CALLVOREL_LANE_KERNELS

#include <immintrin.h>

namespace scattering {
namespace {

constexpr std::int32_t kLanes = 2;

inline __m128d field(const double* vector, LaneField f) {
  return _mm_load_pd(vector + f * kLanes);
}

inline void setField(double* vector, LaneField f, __m128d v) {
  _mm_store_pd(vector + f * kLanes, v);
}

// pi_n and tau_n of V registers of angles at every gathered term, and the step to pi_{n+1}:
//   tau_n = (n mu) pi_n - (n+1) pi_{n-1},  pi_{n+1} = (((2n+1) mu) pi_n - (n+1) pi_{n-1}) / n.
// The V registers advance side by side so that their divisions overlap.
template <std::int32_t V>
void advanceAngularFunctions(double* block, const TermLanes* terms, std::int32_t termCount,
                             PiTauLanes* piTau) {
  __m128d mu[V], piPrev[V], piCur[V];
  for (std::int32_t u = 0; u < V; ++u) {
    const double* vector = block + u * kLaneFields * kLanes;
    mu[u] = field(vector, kMu);
    piPrev[u] = field(vector, kPiPrev);
    piCur[u] = field(vector, kPiCur);
  }
  for (std::int32_t t = 0; t < termCount; ++t) {
    const TermLanes& term = terms[t];
    const __m128d n = _mm_load_pd(term.n);
    const __m128d nPlus1 = _mm_load_pd(term.nPlus1);
    const __m128d twoNPlus1 = _mm_load_pd(term.twoNPlus1);
    for (std::int32_t u = 0; u < V; ++u) {
      const __m128d pi = piCur[u];
      const __m128d back = _mm_mul_pd(nPlus1, piPrev[u]);  // (n+1) pi_{n-1}
      const __m128d tau = _mm_sub_pd(_mm_mul_pd(_mm_mul_pd(n, mu[u]), pi), back);
      PiTauLanes& out = piTau[u * kTermChunk + t];
      _mm_store_pd(out.pi, pi);
      _mm_store_pd(out.tau, tau);
      const __m128d ahead = _mm_mul_pd(_mm_mul_pd(twoNPlus1, mu[u]), pi);
      piCur[u] = _mm_div_pd(_mm_sub_pd(ahead, back), n);
      piPrev[u] = pi;
    }
  }
  for (std::int32_t u = 0; u < V; ++u) {
    double* vector = block + u * kLaneFields * kLanes;
    setField(vector, kPiPrev, piPrev[u]);
    setField(vector, kPiCur, piCur[u]);
  }
}

// The forward and mirror sums of one register of angles over every gathered term:
//   A += w (a pi + b tau),  B += w (a tau + b pi),
//   A' += k (a pi - b tau), B' += k (b pi - a tau),  k = sigma w,
// each product of a part of a_n or b_n with pi_n or tau_n formed once and used by both halves.
void addAmplitudes(double* vector, const TermLanes* terms, std::int32_t termCount,
                   const PiTauLanes* piTau) {
  __m128d fwdARe = field(vector, kFwdARe), fwdAIm = field(vector, kFwdAIm);
  __m128d fwdBRe = field(vector, kFwdBRe), fwdBIm = field(vector, kFwdBIm);
  __m128d mirARe = field(vector, kMirARe), mirAIm = field(vector, kMirAIm);
  __m128d mirBRe = field(vector, kMirBRe), mirBIm = field(vector, kMirBIm);
  for (std::int32_t t = 0; t < termCount; ++t) {
    const TermLanes& q = terms[t];
    const __m128d pi = _mm_load_pd(piTau[t].pi);
    const __m128d tau = _mm_load_pd(piTau[t].tau);
    const __m128d w = _mm_load_pd(q.w);
    const __m128d k = _mm_load_pd(q.k);

    __m128d ap = _mm_mul_pd(_mm_load_pd(q.aRe), pi);   // Re(a pi)
    __m128d bt = _mm_mul_pd(_mm_load_pd(q.bRe), tau);  // Re(b tau)
    fwdARe = _mm_add_pd(fwdARe, _mm_mul_pd(_mm_add_pd(ap, bt), w));
    mirARe = _mm_add_pd(mirARe, _mm_mul_pd(_mm_sub_pd(ap, bt), k));
    ap = _mm_mul_pd(_mm_load_pd(q.aIm), pi);
    bt = _mm_mul_pd(_mm_load_pd(q.bIm), tau);
    fwdAIm = _mm_add_pd(fwdAIm, _mm_mul_pd(_mm_add_pd(ap, bt), w));
    mirAIm = _mm_add_pd(mirAIm, _mm_mul_pd(_mm_sub_pd(ap, bt), k));

    __m128d at = _mm_mul_pd(_mm_load_pd(q.aRe), tau);  // Re(a tau)
    __m128d bp = _mm_mul_pd(_mm_load_pd(q.bRe), pi);   // Re(b pi)
    fwdBRe = _mm_add_pd(fwdBRe, _mm_mul_pd(_mm_add_pd(at, bp), w));
    mirBRe = _mm_add_pd(mirBRe, _mm_mul_pd(_mm_sub_pd(bp, at), k));
    at = _mm_mul_pd(_mm_load_pd(q.aIm), tau);
    bp = _mm_mul_pd(_mm_load_pd(q.bIm), pi);
    fwdBIm = _mm_add_pd(fwdBIm, _mm_mul_pd(_mm_add_pd(at, bp), w));
    mirBIm = _mm_add_pd(mirBIm, _mm_mul_pd(_mm_sub_pd(bp, at), k));
  }
  setField(vector, kFwdARe, fwdARe);
  setField(vector, kFwdAIm, fwdAIm);
  setField(vector, kFwdBRe, fwdBRe);
  setField(vector, kFwdBIm, fwdBIm);
  setField(vector, kMirARe, mirARe);
  setField(vector, kMirAIm, mirAIm);
  setField(vector, kMirBRe, mirBRe);
  setField(vector, kMirBIm, mirBIm);
}

using AdvanceFn = void (*)(double*, const TermLanes*, std::int32_t, PiTauLanes*);
constexpr AdvanceFn kAdvance[kBlockVectors + 1] = {nullptr,
                                                   advanceAngularFunctions<1>,
                                                   advanceAngularFunctions<2>,
                                                   advanceAngularFunctions<3>,
                                                   advanceAngularFunctions<4>,
                                                   advanceAngularFunctions<5>,
                                                   advanceAngularFunctions<6>,
                                                   advanceAngularFunctions<7>,
                                                   advanceAngularFunctions<8>};
static_assert(kBlockVectors == 8, "one instance of advanceAngularFunctions per block size");

}  // namespace

void sweepLanesSse2(double* vectors, std::int32_t vectorCount, const TermLanes* terms,
                    std::int32_t termCount, PiTauLanes* piTau) {
  // Blocks as even as possible: a block of few registers would wait on its divisions.
  const std::int32_t blocks = (vectorCount + kBlockVectors - 1) / kBlockVectors;
  std::int32_t v0 = 0;
  for (std::int32_t blk = 0; blk < blocks; ++blk) {
    const std::int32_t inBlock = vectorCount / blocks + (blk < vectorCount % blocks ? 1 : 0);
    double* block = vectors + v0 * kLaneFields * kLanes;
    kAdvance[inBlock](block, terms, termCount, piTau);
    for (std::int32_t u = 0; u < inBlock; ++u)
      addAmplitudes(block + u * kLaneFields * kLanes, terms, termCount, piTau + u * kTermChunk);
    v0 += inBlock;
  }
}

}  // namespace scattering

#endif  // CALLVOREL_LANE_KERNELS
