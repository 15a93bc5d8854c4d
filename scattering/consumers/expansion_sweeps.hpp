// The data of the two sweeps of the matrix expansion (expansion_kernel.hpp) and the choice of the
// path that runs them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scattering/consumers/wigner_d.hpp"

namespace scattering {

// The terms of the amplitude sums, index n = 1 .. count (entry 0 unused): the recurrence of pi_n
// in t (p = n/(n-1), r = (2n-1)/(n-1), order = n) and c_n a_n, c_n b_n with
// c_n = (2n+1)/(n(n+1)).
struct AmplitudeTerms {
  std::size_t count = 0;
  std::vector<double> p, r, order, aRe, aIm, bRe, bIm;
};

// The sums of each node, for even n then odd n: A = sum c a_n pi_n, B = sum c b_n tau_n,
// C = sum c a_n tau_n, D = sum c b_n pi_n, each real then imaginary part.
inline constexpr int kAmplitudeSumsPerParity = 8;
inline constexpr int kAmplitudeSums = 2 * kAmplitudeSumsPerParity;

// The nodes of a projection group: kGroupRows rows of kRowLanes lanes. Every register width
// sums a lane over the rows in order, then the lanes of a row by rowTotal.
inline constexpr std::size_t kRowLanes = 8;
inline constexpr std::size_t kGroupRows = 16;
inline constexpr std::size_t kGroupNodes = kRowLanes * kGroupRows;

// The weighted data of each forward node (weight times theta factor times matrix element, the
// forward value f at theta and the backward one b at 180 - theta): Even = f + b, Odd = f - b.
enum ProjectionData : int {
  kF11Even,
  kF11Odd,  // w (S11_f +- S11_b)
  kF33Even,
  kF33Odd,         // w (S33_f +- S33_b)
  kPlusForward,    // w cos^4(theta/2) (S11 + S33)_f
  kMinusBackward,  // w cos^4(theta/2) (S11 - S33)_b
  kPlusBackward,   // w sin^4(theta/2) (S11 + S33)_b
  kMinusForward,   // w sin^4(theta/2) (S11 - S33)_f
  kF12Even,
  kF12Odd,  // w sin^2(theta)/4 (S12_f +- S12_b)
  kF34Even,
  kF34Odd,  // w sin^2(theta)/4 (S34_f +- S34_b)
  kProjectionData
};

// The sums of each order l: q00 x F11, q00 x F33, q22 x PlusForward, q22 x MinusBackward,
// q2m2 x PlusBackward, q2m2 x MinusForward, q02 x F12, q02 x F34 (the parity of l choosing Even
// or Odd).
inline constexpr int kProjectionSums = 8;

// count nodes (a multiple of kGroupNodes, the padding with t = 0 and data 0), orders 0 .. highest.
struct ProjectionInput {
  const WignerTables* tables = nullptr;
  std::int64_t highest = 0;
  std::size_t count = 0;
  const double* t = nullptr;
  const double* data[kProjectionData] = {};
};

// The nodes of one pass of the Legendre sweep.
inline constexpr std::size_t kLegendreLanes = 32;

// The state of a group's recurrences: q then e of each family, kGroupNodes values each.
inline constexpr std::size_t kProjectionState = 2 * kWignerFamilies * kGroupNodes;

inline void startGroup(double* state) {
  for (int f = 0; f < kWignerFamilies; ++f)
    for (std::size_t k = 0; k < kGroupNodes; ++k) {
      state[(2 * f) * kGroupNodes + k] = 1;
      state[(2 * f + 1) * kGroupNodes + k] = 0;
    }
}

inline double rowTotal(const double* v) {
  return ((v[0] + v[1]) + (v[2] + v[3])) + ((v[4] + v[5]) + (v[6] + v[7]));
}

struct ExpansionSweeps {
  // sums: kAmplitudeSums arrays of count values (count a multiple of 8).
  void (*amplitudes)(const AmplitudeTerms& terms, const double* t, std::size_t count,
                     double* const* sums);
  // sums: (highest + 1) * kProjectionSums values, added to; state: kProjectionState values,
  // 64-byte aligned.
  void (*project)(const ProjectionInput& in, double* state, double* sums);
  // q = P_order and e = P_order - P_{order-1} at count values t (a multiple of kLegendreLanes,
  // 64-byte aligned arrays), w holding the orders below `order`.
  void (*legendre)(const WignerTables& w, std::int64_t order, const double* t, std::size_t count,
                   double* q, double* e);
};

// The sweeps of the active angular path (AVX-512F, AVX2, or the scalar loop for the scalar and
// SSE2 paths): the same bits on each.
const ExpansionSweeps& expansionSweeps();

}  // namespace scattering
