// The binary64 computation of one layered sphere: its coefficient source feeds the series loop
// and the consumers of the homogeneous sphere, which see only the outer x and the medium-side
// logarithmic derivatives.
#pragma once

#include "scattering/series/layered_coefficients.hpp"
#include "scattering/series/sized_storage.hpp"
#include "scattering/series/sphere_computation.hpp"

namespace scattering {

// The series of a layered sphere of two or more layers within the limit (not
// length.exceedsLimit) at `angles`, in storage and layered (grown as needed); a_n and b_n go to
// *out when given (length.N values each). The same results and retry policy as computeSphere64.
SphereResult64 computeLayeredSphere64(const LayeredSphere& sphere, const SeriesLength64& length,
                                      const SeriesAngles& angles, SizedStorage& storage,
                                      LayeredStorage& layered, const CoefficientOut* out = nullptr);

}  // namespace scattering
