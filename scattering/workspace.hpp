// The working storage of one call of vorel: fixed capacities, one allocation, nothing kept
// between calls. Per-angle tables are plain contiguous arrays, the real and imaginary parts of the
// amplitude sums apart, so that angle loops can run over independent lanes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "scattering/complex.hpp"
#include "scattering/vorel.hpp"

namespace scattering {

// The recurrence of D_n starts above NMX by 8*c with c^3 >= |m x|, c at most 54 for NMX <= NMXX.
inline constexpr std::int32_t kMaxStartMargin = 8 * 54;
inline constexpr std::int32_t kLogDerivativeCapacity = NMXX + kMaxStartMargin;

struct Workspace {
  // D[k] = D_k(m x), k = 1 .. NSTART (index 0 unused).
  std::array<Complex64, kLogDerivativeCapacity + 1> D;

  // Forward angles j = 0 .. NANG-1 (0 to 90 degrees).
  std::array<double, MXNANG> mu;      // mu_j = cos(theta_j)
  std::array<double, MXNANG> piPrev;  // pi_{n-1}(mu_j)
  std::array<double, MXNANG> piCur;   // pi_n(mu_j)
  std::array<double, MXNANG> tau;     // tau_n(mu_j)

  // Amplitude sums at angle index j = 0 .. 2*NANG-2 (0 to 180 degrees): A for S_1, B for S_2.
  std::array<double, kAmplitudeCapacity> Are, Aim, Bre, Bim;
};

}  // namespace scattering
