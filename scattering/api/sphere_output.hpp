// One sphere's results from the working storage into the caller's arrays, for both precisions:
// the efficiencies at the sphere's index, and the amplitudes and matrix elements of its angles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "callvorel/scatter.hpp"
#include "callvorel/scatter64.hpp"
#include "scattering/series/call_storage.hpp"
#include "scattering/series/sphere_computation.hpp"

namespace scattering {

// The angles of the results for the grid of `grid` angles from 0 to 90 degrees (at least 2), in
// degrees: theta_j = (j * 90) / (grid - 1) in binary64, j = 0 .. 2*grid-2.
std::vector<double> anglesInDegrees(std::int32_t grid);

// A result with its per-angle vectors sized for its angles (theta, and in binary64 mu, copied
// in), and the pointers of a one-sphere output into it.
callvorel::Scattering sizedResult(const std::vector<double>& theta);
callvorel::Scattering64 sizedResult64(const callvorel::AngleSet& angles);
callvorel::BatchOutput outputInto(callvorel::Scattering& result);
callvorel::BatchOutput64 outputInto(callvorel::Scattering64& result);

// Stores the efficiencies at out.q*[sphere] (binary32: Qabs = Qext - Qsca), and the amplitudes
// and table values of the sphere's `angles` angles at [sphere*angles, (sphere+1)*angles) of the
// per-angle arrays; a null pointer of out is skipped.
void storeSphere(const CallStorage& storage, const Efficiencies& e, std::int32_t angles,
                 const callvorel::BatchOutput& out, std::size_t sphere);
void storeSphere64(const SphereResult64& r, std::size_t angles, const callvorel::BatchOutput64& out,
                   std::size_t sphere);

}  // namespace scattering
