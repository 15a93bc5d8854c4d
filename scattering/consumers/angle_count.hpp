// The angle count as the computation takes it: NANG angles from 0 to 90 degrees, raised to 2 so
// that the grid always holds 0, 90 and 180 degrees, and the 2*NANG-1 angles of the results from 0
// to 180 degrees. Every part of the system that raises NANG or tests it against the limit asks
// here.
#pragma once

#include <cstdint>

#include "scattering/consumers/angle_limits.hpp"

namespace scattering {

inline constexpr std::int32_t kMinNang = 2;  // 0 and 90 degrees

// Whether NANG passes the fixed limit kMaxNang; any integer a caller holds may be asked about.
constexpr bool nangBeyondLimit(long long nang) {
  return nang > kMaxNang;
}

// The angles of the grid from 0 to 90 degrees for NANG: NANG, at least kMinNang.
constexpr std::int32_t gridNang(std::int32_t nang) {
  return nang < kMinNang ? kMinNang : nang;
}

// The angles of the results from 0 to 180 degrees for NANG within the limit: 2*gridNang(NANG)-1.
constexpr std::int32_t resultAngleCount(std::int32_t nang) {
  return 2 * gridNang(nang) - 1;
}

}  // namespace scattering
