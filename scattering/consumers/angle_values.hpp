// The angles of the binary64 functions as the series takes them: the cosines of the program's
// grid, and the conversions between degrees and cosines of any other angles.
#pragma once

#include <cstdint>
#include <span>

namespace scattering {

// mu of the grid of `forward` angles from 0 to 90 degrees and their mirrors: mu[j] =
// cos(j (pi/2)/(forward-1)) for j < forward (the cosines the series uses), mu[j] =
// -mu[2 forward - 2 - j] past 90 degrees; 2*forward-1 values.
void gridCosines(std::int32_t forward, double* mu);

// mu[j] = cos(theta[j] pi/180); std::invalid_argument for an angle that is not finite.
void cosinesOfDegrees(std::span<const double> theta, double* mu);

// theta[j] = acos(mu[j]) 180/pi; std::invalid_argument for a cosine outside [-1, 1] or NaN.
void degreesOfCosines(std::span<const double> mu, double* theta);

}  // namespace scattering
