// One sphere's results from the working storage into the caller's arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "callvorel/scatter.hpp"
#include "scattering/series/call_storage.hpp"
#include "scattering/series/sphere_computation.hpp"

namespace scattering {

// The angles of the results for the grid of `grid` angles from 0 to 90 degrees (at least 2), in
// degrees: theta_j = (j * 90) / (grid - 1) in binary64, j = 0 .. 2*grid-2.
std::vector<double> anglesInDegrees(std::int32_t grid);

// A result with its per-angle vectors sized for theta.size() angles (theta copied in), and the
// pointers of a one-sphere output into it.
callvorel::Scattering sizedResult(const std::vector<double>& theta);
callvorel::BatchOutput outputInto(callvorel::Scattering& result);

// Stores the efficiencies (Qabs = Qext - Qsca) at out.q*[sphere], and the amplitudes and table
// values of the `angles` angles at [sphere*angles, (sphere+1)*angles) of the per-angle arrays;
// a null pointer of out is skipped.
void storeSphere(const CallStorage& storage, const Efficiencies& e, std::int32_t angles,
                 const callvorel::BatchOutput& out, std::size_t sphere);

}  // namespace scattering
