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
#include "scattering/consumers/angular_tables.hpp"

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

// What the accurate form needs besides: a comparison whose mask chooses between two registers
// lane by lane (either register as it is, bit for bit).
template <class R>
concept AccurateAngleRegister = AngleLaneRegister<R> &&
    requires(typename R::Reg a, typename R::Reg b, typename R::Mask m) {
  { R::greater(a, b) } -> std::same_as<typename R::Mask>;
  { R::select(m, a, b) } -> std::same_as<typename R::Reg>;
  { R::broadcast(0.0) } -> std::same_as<typename R::Reg>;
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

// ---- The accurate form (AngularForm::Accurate in angular_tables.hpp; the scalar path is
// addAccurateTerm in angular.cpp, whose operations these are, lane by lane).

// Which recurrences the lanes of a register or a block run: the one in mu, the one in s, or both
// (then each lane takes its own).
enum class LaneForms { InMu, InS, Both };
inline constexpr std::int32_t kLaneFormCount = 3;

// The forms of a register, as the sweep set them up (kRegisterForms).
template <AngleLaneRegister R>
CALLVOREL_LANE_TARGET inline LaneForms formsOf(const double* vector) {
  const double forms = vector[kRegisterForms * R::kLanes];
  return forms == kLanesInS ? LaneForms::InS
                            : (forms == kLanesInMu ? LaneForms::InMu : LaneForms::Both);
}

// pi_n and the second value of the entry (tau_n in |mu|, dd = tau_n - pi_n in the difference form,
// from which the sums take tau_n = pi_n + dd, the sum that forms it here) of V registers of angles
// at every gathered term, in the entries of piTauOffset, and the step of the recurrence: where the
// difference form runs (kPiPrev holds r_n)
//   dd = (-s) (r_n + n pi_n),  tau_n = pi_n + dd,  r_{n+1} = r_n + (2n+1) pi_n,
//   pi_{n+1} = pi_n + ((pi_n + pi_n) + (-s) r_{n+1}) (1/n);
// elsewhere, in |mu|,
//   tau_n = (n |mu|) pi_n - (n+1) pi_{n-1},  pi_{n+1} = (((2n+1) |mu|) pi_n - (n+1) pi_{n-1}) / n,
//   dd = tau_n - pi_n (formed by the sums where they need it).
// F: the forms of the block, so that its registers' steps run side by side without a branch:
// Both, every register takes both recurrences and each lane its own; else the first Lead
// registers run the difference form and the others the form in mu (sweepLanes makes such blocks).
template <AccurateAngleRegister R, std::int32_t V, LaneForms F,
          std::int32_t Lead = F == LaneForms::InS ? V : 0>
CALLVOREL_LANE_TARGET void advanceAccurate(double* block, const TermLanes* terms,
                                           std::int32_t termCount, double* scratch) {
  using Reg = typename R::Reg;
  Reg mu[V], slot[V], piCur[V], negS[V];
  typename R::Mask inS[V];
  const Reg zero = R::broadcast(0.0);
  for (std::int32_t u = 0; u < V; ++u) {
    const double* vector = block + u * kLaneFields * R::kLanes;
    mu[u] = field<R>(vector, kMu);
    slot[u] = field<R>(vector, kPiPrev);
    piCur[u] = field<R>(vector, kPiCur);
    negS[u] = field<R>(vector, kNegStep);
    inS[u] = R::greater(field<R>(vector, kDiffForm), zero);
  }
  for (std::int32_t t = 0; t < termCount; ++t) {
    const TermLanes& term = terms[t];
    const Reg n = termField<R>(term, kTermN);
    const Reg nPlus1 = termField<R>(term, kTermNPlus1);
    const Reg twoNPlus1 = termField<R>(term, kTermTwoNPlus1);
    const Reg invN = termField<R>(term, kTermInvN);
    for (std::int32_t u = 0; u < V; ++u) {
      const Reg pi = piCur[u];
      Reg ddS = pi, piS = pi, slotS = pi;
      Reg tauMu = pi, piMu = pi, slotMu = pi;
      const bool both = F == LaneForms::Both, leading = u < Lead;
      if (both || leading) {
        ddS = R::mul(negS[u], R::add(slot[u], R::mul(n, pi)));
        slotS = R::add(slot[u], R::mul(twoNPlus1, pi));
        piS = R::add(pi, R::mul(R::add(R::add(pi, pi), R::mul(negS[u], slotS)), invN));
      }
      if (both || !leading) {
        const Reg back = R::mul(nPlus1, slot[u]);
        tauMu = R::sub(R::mul(R::mul(n, mu[u]), pi), back);
        piMu = R::div(R::sub(R::mul(R::mul(twoNPlus1, mu[u]), pi), back), n);
      }
      Reg second;
      if (!both && leading) {
        second = ddS, piCur[u] = piS, slot[u] = slotS;
      } else if (!both) {
        second = tauMu, piCur[u] = piMu, slot[u] = slotMu;
      } else {
        second = R::select(inS[u], ddS, tauMu);
        piCur[u] = R::select(inS[u], piS, piMu);
        slot[u] = R::select(inS[u], slotS, slotMu);
      }
      double* out = scratch + piTauOffset<R>(u * kTermChunk + t);
      R::store(out, pi);
      R::store(out + R::kLanes, second);
    }
  }
  for (std::int32_t u = 0; u < V; ++u) {
    double* vector = block + u * kLaneFields * R::kLanes;
    setField<R>(vector, kPiPrev, slot[u]);
    setField<R>(vector, kPiCur, piCur[u]);
  }
}

// The sums of one register of angles over every gathered term in the accurate form. On the grid
// (Mirror) every forward angle has mu >= 0:
//   A += w (a pi + b tau),  B += w (a tau + b pi),  C += d dd,
//   A' += k (a pi - b tau), B' += k (b pi - a tau), C' += p dd;
// at any angles the lanes with mu < 0 take the mirror sums of |mu| as their own:
//   A += c (a pi + f b tau),  B += c (f a tau + b pi),  C += e dd,
// (c, f, e) = (w, 1, d) where mu >= 0 and (k, -1, p) where mu < 0.
// F: the forms of the register's lanes (where none runs the difference form, no sums of C). An
// entry holds pi_n and tau_n in |mu|, pi_n and dd in the difference form (advanceAccurate).
template <AccurateAngleRegister R, bool Mirror, LaneForms F>
CALLVOREL_LANE_TARGET void addAccurateAmplitudes(double* vector, const TermLanes* terms,
                                                 std::int32_t termCount, const double* scratch) {
  using Reg = typename R::Reg;
  constexpr bool WithC = F != LaneForms::InMu;
  const typename R::Mask inS = R::greater(field<R>(vector, kDiffForm), R::broadcast(0.0));
  Reg fwdARe = field<R>(vector, kFwdARe), fwdAIm = field<R>(vector, kFwdAIm);
  Reg fwdBRe = field<R>(vector, kFwdBRe), fwdBIm = field<R>(vector, kFwdBIm);
  Reg fwdCRe = field<R>(vector, kFwdCRe), fwdCIm = field<R>(vector, kFwdCIm);
  Reg mirARe = field<R>(vector, kMirARe), mirAIm = field<R>(vector, kMirAIm);
  Reg mirBRe = field<R>(vector, kMirBRe), mirBIm = field<R>(vector, kMirBIm);
  Reg mirCRe = field<R>(vector, kMirCRe), mirCIm = field<R>(vector, kMirCIm);
  const typename R::Mask flip = R::greater(field<R>(vector, kFlip), R::broadcast(0.0));
  const Reg f = field<R>(vector, kFlipSign);
  for (std::int32_t t = 0; t < termCount; ++t) {
    const TermLanes& q = terms[t];
    const double* entry = scratch + piTauOffset<R>(t);
    const Reg pi = R::load(entry);
    const Reg second = R::load(entry + R::kLanes);
    Reg tau = second, dd = second;
    if constexpr (F == LaneForms::InS) {
      tau = R::add(pi, second);
    } else if constexpr (F == LaneForms::Both) {
      tau = R::select(inS, R::add(pi, second), second);
      dd = R::select(inS, second, R::sub(second, pi));
    }
    const Reg w = termField<R>(q, kTermW);
    const Reg k = termField<R>(q, kTermK);
    const Reg aRe = termField<R>(q, kTermARe), aIm = termField<R>(q, kTermAIm);
    const Reg bRe = termField<R>(q, kTermBRe), bIm = termField<R>(q, kTermBIm);
    const Reg dRe = termField<R>(q, kTermDRe), dIm = termField<R>(q, kTermDIm);
    const Reg pRe = termField<R>(q, kTermPRe), pIm = termField<R>(q, kTermPIm);

    const Reg apRe = R::mul(aRe, pi), btRe = R::mul(bRe, tau);
    const Reg apIm = R::mul(aIm, pi), btIm = R::mul(bIm, tau);
    const Reg atRe = R::mul(aRe, tau), bpRe = R::mul(bRe, pi);
    const Reg atIm = R::mul(aIm, tau), bpIm = R::mul(bIm, pi);
    if constexpr (Mirror) {
      fwdARe = R::add(fwdARe, R::mul(R::add(apRe, btRe), w));
      fwdAIm = R::add(fwdAIm, R::mul(R::add(apIm, btIm), w));
      fwdBRe = R::add(fwdBRe, R::mul(R::add(atRe, bpRe), w));
      fwdBIm = R::add(fwdBIm, R::mul(R::add(atIm, bpIm), w));
      mirARe = R::add(mirARe, R::mul(R::sub(apRe, btRe), k));
      mirAIm = R::add(mirAIm, R::mul(R::sub(apIm, btIm), k));
      mirBRe = R::add(mirBRe, R::mul(R::sub(bpRe, atRe), k));
      mirBIm = R::add(mirBIm, R::mul(R::sub(bpIm, atIm), k));
      if constexpr (WithC) {
        fwdCRe = R::add(fwdCRe, R::mul(dRe, dd));
        fwdCIm = R::add(fwdCIm, R::mul(dIm, dd));
        mirCRe = R::add(mirCRe, R::mul(pRe, dd));
        mirCIm = R::add(mirCIm, R::mul(pIm, dd));
      }
    } else {
      const Reg c = R::select(flip, k, w);
      fwdARe = R::add(fwdARe, R::mul(R::add(apRe, R::mul(f, btRe)), c));
      fwdAIm = R::add(fwdAIm, R::mul(R::add(apIm, R::mul(f, btIm)), c));
      fwdBRe = R::add(fwdBRe, R::mul(R::add(R::mul(f, atRe), bpRe), c));
      fwdBIm = R::add(fwdBIm, R::mul(R::add(R::mul(f, atIm), bpIm), c));
      if constexpr (WithC) {
        const Reg eRe = R::select(flip, pRe, dRe), eIm = R::select(flip, pIm, dIm);
        fwdCRe = R::add(fwdCRe, R::mul(eRe, dd));
        fwdCIm = R::add(fwdCIm, R::mul(eIm, dd));
      }
    }
  }
  setField<R>(vector, kFwdARe, fwdARe);
  setField<R>(vector, kFwdAIm, fwdAIm);
  setField<R>(vector, kFwdBRe, fwdBRe);
  setField<R>(vector, kFwdBIm, fwdBIm);
  setField<R>(vector, kFwdCRe, fwdCRe);
  setField<R>(vector, kFwdCIm, fwdCIm);
  if constexpr (Mirror) {
    setField<R>(vector, kMirARe, mirARe);
    setField<R>(vector, kMirAIm, mirAIm);
    setField<R>(vector, kMirBRe, mirBRe);
    setField<R>(vector, kMirBIm, mirBIm);
    setField<R>(vector, kMirCRe, mirCRe);
    setField<R>(vector, kMirCIm, mirCIm);
  }
}

template <AccurateAngleRegister R, LaneForms F, std::int32_t... V>
constexpr std::array<AdvanceFn, kBlockVectors + 1> accurateAdvanceBySize(
    std::integer_sequence<std::int32_t, V...>) {
  return {nullptr, &advanceAccurate<R, V + 1, F>...};
}

// advanceAccurate by the block's forms and size.
template <AccurateAngleRegister R>
inline constexpr std::array<std::array<AdvanceFn, kBlockVectors + 1>, kLaneFormCount>
    kAdvanceAccurate = {accurateAdvanceBySize<R, LaneForms::InMu>(
                            std::make_integer_sequence<std::int32_t, kBlockVectors>{}),
                        accurateAdvanceBySize<R, LaneForms::InS>(
                            std::make_integer_sequence<std::int32_t, kBlockVectors>{}),
                        accurateAdvanceBySize<R, LaneForms::Both>(
                            std::make_integer_sequence<std::int32_t, kBlockVectors>{})};

template <AccurateAngleRegister R, std::int32_t Lead, std::int32_t... V>
constexpr std::array<AdvanceFn, kBlockVectors + 1> leadAdvanceBySize(
    std::integer_sequence<std::int32_t, V...>) {
  return {nullptr, &advanceAccurate<R, V + 1, LaneForms::InMu, Lead>...};
}

template <AccurateAngleRegister R, std::int32_t... Lead>
constexpr std::array<std::array<AdvanceFn, kBlockVectors + 1>, kBlockVectors + 1> leadAdvanceTable(
    std::integer_sequence<std::int32_t, Lead...>) {
  return {leadAdvanceBySize<R, Lead>(std::make_integer_sequence<std::int32_t, kBlockVectors>{})...};
}

// advanceAccurate of a block whose first Lead registers run the difference form and the others the
// form in mu, by Lead and the block's size.
template <AccurateAngleRegister R>
inline constexpr std::array<std::array<AdvanceFn, kBlockVectors + 1>, kBlockVectors + 1>
    kAdvanceLead =
        leadAdvanceTable<R>(std::make_integer_sequence<std::int32_t, kBlockVectors + 1>{});

// The amplitude sums of one register of angles in the accurate form, by its lanes' forms.
template <AccurateAngleRegister R, bool Mirror>
CALLVOREL_LANE_TARGET void addAccurateSums(double* vector, LaneForms forms, const TermLanes* terms,
                                           std::int32_t termCount, const double* entries) {
  switch (forms) {
    case LaneForms::InMu:
      return addAccurateAmplitudes<R, Mirror, LaneForms::InMu>(vector, terms, termCount, entries);
    case LaneForms::InS:
      return addAccurateAmplitudes<R, Mirror, LaneForms::InS>(vector, terms, termCount, entries);
    case LaneForms::Both:
      return addAccurateAmplitudes<R, Mirror, LaneForms::Both>(vector, terms, termCount, entries);
  }
}

// The registers [v0, end) of one form, in blocks of up to kBlockVectors registers as even as
// possible (a block of few registers would wait on its divisions): each block steps its angular
// functions together, then each register of the block adds its amplitude terms, with Mirror those
// of the mirror angles too. Program: the program's form (forms unused).
template <AccurateAngleRegister R, bool Mirror, AngularForm F>
CALLVOREL_LANE_TARGET void sweepRun(double* run, std::int32_t vectorCount, LaneForms forms,
                                    const TermLanes* terms, std::int32_t termCount,
                                    double* scratch) {
  constexpr std::int32_t kStride = kLaneFields * R::kLanes;  // doubles per register of angles
  const std::int32_t blocks = (vectorCount + kBlockVectors - 1) / kBlockVectors;
  std::int32_t v0 = 0;
  for (std::int32_t blk = 0; blk < blocks; ++blk) {
    const std::int32_t inBlock = vectorCount / blocks + (blk < vectorCount % blocks ? 1 : 0);
    double* block = run + v0 * kStride;
    if constexpr (F == AngularForm::Accurate)
      kAdvanceAccurate<R>[static_cast<std::size_t>(forms)][inBlock](block, terms, termCount,
                                                                    scratch);
    else
      kAdvance<R>[inBlock](block, terms, termCount, scratch);
    for (std::int32_t u = 0; u < inBlock; ++u) {
      double* vector = block + u * kStride;
      const double* entries = scratch + piTauOffset<R>(u * kTermChunk);
      if constexpr (F == AngularForm::Program)
        addAmplitudes<R, Mirror>(vector, terms, termCount, entries);
      else
        addAccurateSums<R, Mirror>(vector, forms, terms, termCount, entries);
    }
    v0 += inBlock;
  }
}

// The whole sweep of vectorCount registers across the gathered terms (angle_lanes.hpp) in form F.
// In the accurate form each run of consecutive registers of one form is swept on its own, so that
// no register runs a recurrence its lanes do not take (on the grid the difference form's angles
// are the first registers).
template <AccurateAngleRegister R, bool Mirror, AngularForm F>
CALLVOREL_LANE_TARGET void sweepLanes(double* vectors, std::int32_t vectorCount,
                                      const TermLanes* terms, std::int32_t termCount,
                                      double* scratch) {
  constexpr std::int32_t kStride = kLaneFields * R::kLanes;  // doubles per register of angles
  if constexpr (F == AngularForm::Program) {
    sweepRun<R, Mirror, F>(vectors, vectorCount, LaneForms::InMu, terms, termCount, scratch);
  } else {
    auto runEnd = [&](std::int32_t from, LaneForms forms) {
      std::int32_t end = from;
      while (end < vectorCount && formsOf<R>(vectors + end * kStride) == forms)
        ++end;
      return end;
    };
    std::int32_t v0 = 0;
    while (v0 < vectorCount) {
      const LaneForms forms = formsOf<R>(vectors + v0 * kStride);
      const std::int32_t end = runEnd(v0, forms);
      if (forms == LaneForms::InS && end < vectorCount &&
          formsOf<R>(vectors + end * kStride) == LaneForms::InMu) {
        // The difference form's registers lead the first block of the registers in mu after
        // them, so that their recurrence overlaps the divisions of the others.
        const std::int32_t lead = end - v0, total = runEnd(end, LaneForms::InMu) - v0;
        const std::int32_t blocks = (total + kBlockVectors - 1) / kBlockVectors;
        const std::int32_t first = total / blocks + (total % blocks != 0 ? 1 : 0);
        if (lead < first) {
          double* block = vectors + v0 * kStride;
          kAdvanceLead<R>[lead][first](block, terms, termCount, scratch);
          for (std::int32_t u = 0; u < first; ++u)
            addAccurateSums<R, Mirror>(block + u * kStride,
                                       u < lead ? LaneForms::InS : LaneForms::InMu, terms,
                                       termCount, scratch + piTauOffset<R>(u * kTermChunk));
          v0 += first;
          continue;
        }
      }
      sweepRun<R, Mirror, F>(vectors + v0 * kStride, end - v0, forms, terms, termCount, scratch);
      v0 = end;
    }
  }
}

}  // namespace scattering::angle_lane_kernel

namespace scattering::angle_lane_kernel {

// The kernel of register type R, with what the lane storage relies on.
template <AccurateAngleRegister R>
constexpr AngleLaneKernel kernelOf() {
  static_assert(R::kLanes >= 1 && R::kLanes <= kMaxAngleLanes,
                "a pi_n, tau_n entry holds kMaxAngleLanes lanes");
  static_assert(kMaxNang % R::kLanes == 0, "LaneStorage holds ceil(NANG / kLanes) registers");
  static_assert(R::kTermCopies == 1 || R::kTermCopies == R::kLanes,
                "a term value is broadcast from one copy or loaded from one per lane");
  static_assert(alignof(LaneStorage) >= R::kLanes * sizeof(double) &&
                    alignof(TermLanes) >= R::kLanes * sizeof(double),
                "every register is loaded from and stored to an aligned address");
  using enum AngularForm;
  return {R::kLanes,
          R::kTermCopies,
          &sweepLanes<R, true, Program>,
          &sweepLanes<R, false, Program>,
          &sweepLanes<R, true, Accurate>,
          &sweepLanes<R, false, Accurate>};
}

}  // namespace scattering::angle_lane_kernel
