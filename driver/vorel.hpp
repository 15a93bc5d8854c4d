// Mie scattering by a homogeneous sphere: the scattering routine as the program calls it.
#pragma once

#include <array>
#include <cstdint>

#include "scattering/arith/complex.hpp"
#include "scattering/consumers/angle_limits.hpp"
#include "scattering/series/series_limits.hpp"

namespace driver {

using scattering::Complex32;

// The program's limits, under the program's names.
inline constexpr std::int32_t MXNANG = scattering::kMaxNang;        // angles from 0 to 90 degrees
inline constexpr std::int32_t NMXX = scattering::kMaxSeriesLength;  // length of the D_n recurrence
inline constexpr std::int32_t kAmplitudeCapacity = scattering::kAmplitudeCapacity;  // 0 to 180 deg

using AmplitudeArray = std::array<Complex32, kAmplitudeCapacity>;

// Efficiencies and amplitudes of a sphere of size parameter x = 2*pi*a/lambda and relative
// refractive index m, at 2*NANG-1 angles from 0 to 180 degrees (NANG of them from 0 to 90).
//
//   x     in      size parameter
//   m     in      refractive index of the sphere relative to the medium
//   NANG  in/out  angles from 0 to 90 degrees inclusive; raised to 2 when below 2
//   S_1   out     amplitude S_1 at angle index 1 .. 2*NANG-1 (array index 0 .. 2*NANG-2);
//                 later elements are left as they were
//   S_2   out     amplitude S_2, the same indexing
//   Qext  out     extinction efficiency
//   Qsca  out     scattering efficiency
//   Qbk   out     backscattering efficiency
//   g     out     asymmetry parameter <cos>
//
// NANG > MXNANG stops the program with "***Error: NANG &gt; MXNANG in vorel"; a series longer than
// NMXX writes "Error: NMX &gt; NMXX=" with |m|x to standard error and stops (both exit status 1).
// The library's callvorel::scatter (callvorel/scatter.hpp) computes the same and throws instead.
void vorel(const float& x, const Complex32& m, std::int32_t& NANG, AmplitudeArray& S_1,
           AmplitudeArray& S_2, float& Qext, float& Qsca, float& Qbk, float& g);

}  // namespace driver
