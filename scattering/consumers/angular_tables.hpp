// The per-angle tables of one sweep of the amplitude sums: the scalar path's angular functions and
// the amplitude sums, of fixed capacity, and the view of them a sweep takes. Per-angle tables are
// plain contiguous arrays, the real and imaginary parts of the amplitude sums apart, so that angle
// loops can run over independent lanes.
#pragma once

#include <array>
#include <cstdint>

#include "scattering/consumers/angle_limits.hpp"

namespace scattering {

// The angle grid and the angular functions of the scalar path at the forward angles j = 0 ..
// NANG-1 (0 to 90 degrees).
struct ScalarAngularState {
  std::array<double, kMaxNang> mu;      // mu_j = cos(theta_j)
  std::array<double, kMaxNang> piPrev;  // pi_{n-1}(mu_j)
  std::array<double, kMaxNang> piCur;   // pi_n(mu_j)
  std::array<double, kMaxNang> tau;     // tau_n(mu_j)
};

// Amplitude sums at angle index j = 0 .. 2*NANG-2 (0 to 180 degrees): A for S_1, B for S_2.
struct AmplitudeSums {
  std::array<double, kAmplitudeCapacity> Are, Aim, Bre, Bim;
};

// Which angles a sweep sums: `forward` angles whose angular functions it evaluates, at result
// index j = 0 .. forward-1, and with `mirror` also the angle 180 degrees - theta_j of each but the
// last, at index 2*forward-2-j (the grid from 0 to 180 degrees, whose last forward angle is 90).
struct AngleLayout {
  std::int32_t forward = 0;
  bool mirror = false;
  std::int32_t count() const { return mirror ? 2 * forward - 1 : forward; }
};

// How a sweep evaluates the angular functions and sums the amplitudes.
//   Program:  pi_n and tau_n by their recurrences in mu, the sums A and B (the binary32 program's
//             arithmetic, which never changes).
//   Accurate: the binary64 form. An angle with mu < 0 is summed as the mirror of |mu|
//             (pi_n(-mu) = (-1)^(n-1) pi_n(mu), tau_n(-mu) = (-1)^n tau_n(mu)), so that 180
//             degrees is as exact as 0. Where |mu| >= kDifferenceFormCosine (the difference form)
//             the recurrences run in s = 1 - |mu| (exact there), whose steps carry small
//             differences instead of values near n(n+1)/2 that cancel:
//               r_{n+1} = r_n + (2n+1) pi_n,  r_1 = 0,
//               pi_{n+1} = pi_n + (2 pi_n - s r_{n+1}) / n,
//               tau_n - pi_n = -s (r_n + n pi_n),
//             and besides A and B the angle sums C = S_2 - S_1 (mu >= 0) or S_2 + S_1 (mu < 0),
//             the one of the two that is small there, from w_n (a_n - b_n) (tau_n - pi_n) or
//             w_n (a_n + b_n) (pi_n + tau_n), so that S12 and S34 need not cancel S_1 against
//             S_2 (finish() forms them; formCrossTerms in angular.hpp).
enum class AngularForm { Program, Accurate };

// Where the accurate form runs the difference form: |mu| >= 7/8, within 29 degrees of 0 and 180,
// where 1 - |mu| is exact in binary64 and S_1 = +-S_2 to within (1 - |mu|).
inline constexpr double kDifferenceFormCosine = 0.875;

// Whether the accurate form runs the difference form at cosine mu.
inline bool inDifferenceForm(double mu) {
  return (mu < 0.0 ? -mu : mu) >= kDifferenceFormCosine;
}

// The per-angle tables of one sweep, wherever they are kept: in the fixed tables above or in
// tables sized at run time. mu, piPrev, piCur and tau hold layout.forward values; the sums
// layout.count().
struct AngularTables {
  const double* mu;  // mu_j = cos(theta_j), set before the sweep
  double* piPrev;    // pi_{n-1}(mu_j); in the accurate form r_n where the difference form runs
  double* piCur;
  double* tau;
  double* Are;  // sums for S_1
  double* Aim;
  double* Bre;  // sums for S_2
  double* Bim;
  // The accurate form only (else null): S12 and S34 of every angle after the sweep (on the scalar
  // path the running sums of C until then).
  double* S12 = nullptr;
  double* S34 = nullptr;
};

inline AngularTables tablesOf(ScalarAngularState& state, AmplitudeSums& sums) {
  return {state.mu.data(), state.piPrev.data(), state.piCur.data(), state.tau.data(),
          sums.Are.data(), sums.Aim.data(),     sums.Bre.data(),    sums.Bim.data()};
}

}  // namespace scattering
