// The table of the logarithmic derivative D_n(m x) of one call of the series, of fixed capacity.
#pragma once

#include <array>
#include <cstdint>

#include "scattering/arith/complex.hpp"
#include "scattering/series/program_series_length.hpp"
#include "scattering/series/series_limits.hpp"

namespace scattering {

// The recurrence of D_n starts kStartMarginFactor * startMarginCube(|m x|) terms above NMX, and
// |m x| <= NMX <= kMaxSeriesLength, so the cube is at most that of kMaxSeriesLength: 54, as 53^3 <
// kMaxSeriesLength <= 54^3.
inline constexpr std::int32_t kMaxStartCube = startMarginCube(kMaxSeriesLength);
static_assert(kMaxStartCube == 54 && 53 * 53 * 53 < kMaxSeriesLength &&
              kMaxSeriesLength <= 54 * 54 * 54);
inline constexpr std::int32_t kMaxStartMargin = kStartMarginFactor * kMaxStartCube;
inline constexpr std::int32_t kLogDerivativeCapacity = kMaxSeriesLength + kMaxStartMargin;

// D[k] = D_k(m x), k = 1 .. NSTART (index 0 unused).
using LogDerivativeTable = std::array<Complex64, kLogDerivativeCapacity + 1>;

}  // namespace scattering
