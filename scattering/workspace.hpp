// The tables of one call of the series, of fixed capacity: the logarithmic derivative, the scalar
// path's angular functions and the amplitude sums. Per-angle tables are plain contiguous arrays,
// the real and imaginary parts of the amplitude sums apart, so that angle loops can run over
// independent lanes.
#pragma once

#include <array>
#include <cstdint>

#include "scattering/complex.hpp"
#include "scattering/series_length.hpp"
#include "scattering/vorel.hpp"

namespace scattering {

// The recurrence of D_n starts above NMX by a margin that grows with |m x|, and |m x| <= NMX <=
// NMXX.
inline constexpr std::int32_t kMaxStartMargin = kStartMarginFactor * startMarginCube(NMXX);
inline constexpr std::int32_t kLogDerivativeCapacity = NMXX + kMaxStartMargin;

// D[k] = D_k(m x), k = 1 .. NSTART (index 0 unused).
using LogDerivativeTable = std::array<Complex64, kLogDerivativeCapacity + 1>;

// The angle grid and the angular functions of the scalar path at the forward angles j = 0 ..
// NANG-1 (0 to 90 degrees).
struct ScalarAngularState {
  std::array<double, MXNANG> mu;      // mu_j = cos(theta_j)
  std::array<double, MXNANG> piPrev;  // pi_{n-1}(mu_j)
  std::array<double, MXNANG> piCur;   // pi_n(mu_j)
  std::array<double, MXNANG> tau;     // tau_n(mu_j)
};

// Amplitude sums at angle index j = 0 .. 2*NANG-2 (0 to 180 degrees): A for S_1, B for S_2.
struct AmplitudeSums {
  std::array<double, kAmplitudeCapacity> Are, Aim, Bre, Bim;
};

}  // namespace scattering
