// One sphere's results from the working storage into the caller's arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "callvorel/vorel.hpp"
#include "scattering/call_storage.hpp"
#include "scattering/sphere_computation.hpp"

namespace scattering {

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
