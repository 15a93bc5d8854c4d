// The fixed limits of the angles: how many angles a sphere's results hold. Every per-angle table
// of fixed capacity is sized from these.
#pragma once

#include <cstdint>

namespace scattering {

inline constexpr std::int32_t kMaxNang = 1000;                        // angles from 0 to 90 degrees
inline constexpr std::int32_t kAmplitudeCapacity = 2 * kMaxNang - 1;  // 1999 angles, 0 to 180 deg

}  // namespace scattering
