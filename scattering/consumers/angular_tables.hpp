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

// The per-angle tables of one sweep, wherever they are kept: in the fixed tables above or in
// tables sized at run time. mu, piPrev, piCur and tau hold layout.forward values; the sums
// layout.count().
struct AngularTables {
  const double* mu;  // mu_j = cos(theta_j), set before the sweep
  double* piPrev;
  double* piCur;
  double* tau;
  double* Are;  // sums for S_1
  double* Aim;
  double* Bre;  // sums for S_2
  double* Bim;
};

inline AngularTables tablesOf(ScalarAngularState& state, AmplitudeSums& sums) {
  return {state.mu.data(), state.piPrev.data(), state.piCur.data(), state.tau.data(),
          sums.Are.data(), sums.Aim.data(),     sums.Bre.data(),    sums.Bim.data()};
}

}  // namespace scattering
