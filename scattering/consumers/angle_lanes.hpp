// The angular work in lanes: every angle's sums are independent of every other angle's, and a_n,
// b_n, w_n do not depend on the angle, so a register holds the values of two (SSE2), four (AVX2)
// or eight (AVX-512) angles and one instruction does the same step for all of them. The loops are
// interchanged: the series loop gathers the coefficients of kTermChunk terms, and then each
// register of angles is carried across all the gathered terms while it stays in the processor's
// registers.
//
// Every angle meets exactly the operations of the scalar path (angular.cpp), in the same order
// and precision, with one difference: the scalar path multiplies a complex value by a real one as a
// complex product with (value, 0), and the lanes leave out the products with that 0. For finite
// operands such a product is +0 or -0, and adding or subtracting it changes at most the sign of a
// zero; a zero of either sign then flows on only into zeros of either sign (the operations are
// products with finite values and sums, no quotients), and the amplitude sums, which start at +0,
// can never become -0 (a round-to-nearest sum is -0 only when both addends are -0), so a sum plus a
// zero of either sign is the same sum. With finite operands both paths therefore give the same
// bits. They part only when an operand is infinite or not a number (infinity times 0 is NaN):
// a_n, b_n, or an intermediate product or sum that overflows (pi_n, tau_n, w_n and sigma w_n are
// finite for every n the series can reach). Such a value is absorbing: each intermediate is scaled
// by the finite, nonzero w_n or sigma w_n and added into a sum, and infinities and NaN survive the
// addition of finite values (inf + finite = inf, inf - inf = NaN, NaN stays NaN). So when every
// coefficient and every final sum is finite, no intermediate was infinite or NaN and the lanes
// agree with the scalar path bit for bit; otherwise the case is redone on the scalar path, which
// also fixes the sign of every NaN result (the report prints it).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "scattering/consumers/angle_limits.hpp"
#include "scattering/simd/simd_targets.hpp"

namespace scattering {

inline constexpr std::int32_t kTermChunk = 32;    // terms gathered before the angles are swept
inline constexpr std::int32_t kBlockVectors = 8;  // registers of angles whose pi_n advance together
inline constexpr std::int32_t kMaxAngleLanes = 8;  // angles per register, AVX-512

// The state of one register of angles: L consecutive doubles per field, the fields one after the
// other. Forward sums belong to the angles j themselves (0 to 90 degrees), mirror sums to
// 180 degrees - theta_j.
enum LaneField : std::int32_t {
  kMu,      // mu_j = cos(theta_j)
  kPiPrev,  // pi_{n-1}(mu_j)
  kPiCur,   // pi_n(mu_j)
  kFwdARe,  // A_j, for S_1
  kFwdAIm,
  kFwdBRe,  // B_j, for S_2
  kFwdBIm,
  kMirARe,  // A_j' at the mirror angle
  kMirAIm,
  kMirBRe,  // B_j'
  kMirBIm,
  // The accurate form's own fields (AngularForm::Accurate); there kMu holds |mu_j|, and kPiPrev
  // r_n of the difference form where it is used.
  kNegStep,        // -s_j, s_j = 1 - |mu_j| where the difference form is used; else 0
  kDiffForm,       // 1 where the difference form is used, else 0
  kFlip,           // 1 where mu_j < 0 (the sums are those of the mirror of |mu_j|), else 0
  kFlipSign,       // -1 where mu_j < 0, else 1
  kRegisterForms,  // in its first lane the forms of the register's lanes: kLanesInMu, kLanesInS
                   // or kLanesInBoth
  kFwdCRe,  // C_j in the difference form: S_2 - S_1 where mu_j >= 0, S_2 + S_1 where mu_j < 0
  kFwdCIm,
  kMirCRe,  // C_j' = S_2 + S_1 at the mirror angle
  kMirCIm,
  kLaneFields
};

// The forms of a register's lanes in the accurate form (kRegisterForms): every lane in mu, every
// lane in the difference form, or some of each.
inline constexpr double kLanesInMu = 0.0;
inline constexpr double kLanesInS = 1.0;
inline constexpr double kLanesInBoth = 2.0;

// The values of one series term: a_n, b_n, w_n, k = sigma w_n, and n, n + 1, 2n + 1 for the
// angular functions; for the accurate form also 1/n and the weights of the sums of C.
enum TermField : std::int32_t {
  kTermARe,
  kTermAIm,
  kTermBRe,
  kTermBIm,
  kTermW,
  kTermK,
  kTermN,
  kTermNPlus1,
  kTermTwoNPlus1,
  kTermInvN,  // 1/n
  kTermDRe,   // w_n (a_n - b_n)
  kTermDIm,
  kTermPRe,  // -k (a_n + b_n)
  kTermPIm,
  kTermFields
};

// One series term as a kernel reads it: C consecutive copies of each field, the fields one after
// the other, with C the kernel's termCopies. A kernel that can broadcast one double from memory
// into an operand of its arithmetic keeps one copy (C = 1); the others keep one copy per lane and
// load the register whole (C = L), which costs no instruction of its own.
struct alignas(64) TermLanes {
  double values[kTermFields * kMaxAngleLanes];
};

// pi_n and tau_n of one register of angles at one term, handed from the step of the angular
// functions to the amplitude sums: L values of pi_n, then L values of tau_n, for a kernel of L
// lanes, so that a narrow kernel's entries lie as close together as a wide one's. In the accurate
// form the second L values are tau_n - pi_n where an angle runs the difference form.
inline constexpr std::int32_t kPiTauDoubles = 2 * kMaxAngleLanes;  // room for one entry

// The gathered terms and the scratch of a sweep (the registers of angles are kept apart, sized
// for the angles).
struct LaneTerms {
  std::array<TermLanes, kTermChunk> terms;
  // Entry (u * kTermChunk + t) at (u * kTermChunk + t) * 2L, for register u of a block at term t.
  alignas(64) std::array<double, kPiTauDoubles * kBlockVectors * kTermChunk> piTau;
};

struct LaneStorage : LaneTerms {
  // Registers of angles: the lanes of ceil(NANG / L) registers and one more (the gap of the
  // accurate form, angular_sweep.hpp) fit because kMaxNang is a multiple of every lane count L
  // (angle_lane_kernel.hpp checks it for each kernel).
  alignas(64) std::array<double, kLaneFields*(kMaxNang + kMaxAngleLanes)> vectors;
};

// Doubles of registers of angles that hold `angles` angles on every lane path: whole registers of
// the widest one, and one more for the gap of the accurate form (angular_sweep.hpp).
constexpr std::size_t laneVectorDoubles(std::size_t angles) {
  return kLaneFields * ((angles + kMaxAngleLanes - 1) / kMaxAngleLanes + 1) * kMaxAngleLanes;
}

// A lane path's kernel: its register width and its sweeps, which carry vectorCount registers of
// angles (laid out as LaneField says) across terms[0 .. termCount-1], termCount <= kTermChunk:
// pi_n, tau_n, the forward sums, with `sweep` the mirror sums too, and the step of pi_n. piTau is
// scratch for kBlockVectors * kTermChunk entries.
struct AngleLaneKernel {
  using Sweep = void (*)(double* vectors, std::int32_t vectorCount, const TermLanes* terms,
                         std::int32_t termCount, double* piTau);
  std::int32_t lanes;          // angles per register
  std::int32_t termCopies;     // copies of each value in TermLanes: 1 or lanes
  Sweep sweep;                 // forward and mirror sums (the grid)
  Sweep sweepForward;          // forward sums only (any angles)
  Sweep accurateSweep;         // the same in the accurate form (angular_tables.hpp), with C
  Sweep accurateSweepForward;  // the accurate form at any angles
};

}  // namespace scattering
