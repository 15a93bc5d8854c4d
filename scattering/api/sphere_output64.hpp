// One binary64 sphere's results from its tables into the caller's arrays.
#pragma once

#include <cstddef>
#include <vector>

#include "callvorel/scatter64.hpp"
#include "scattering/series/sphere_computation64.hpp"

namespace scattering {

// A result with theta and mu of `angles` and its per-angle vectors sized for them, and the
// pointers of a one-sphere output into it.
callvorel::Scattering64 sizedResult64(const callvorel::AngleSet& angles);
callvorel::BatchOutput64 outputInto(callvorel::Scattering64& result);

// Stores the efficiencies at out.q*[sphere], and the amplitudes and table values of the `count`
// angles at [sphere*count, (sphere+1)*count) of the per-angle arrays; a null pointer of out is
// skipped.
void storeSphere64(const SphereResult64& r, std::size_t count, const callvorel::BatchOutput64& out,
                   std::size_t sphere);

// The public coefficients from the series' a_n and b_n.
callvorel::Coefficients64 publicCoefficients(const std::vector<Complex64>& a,
                                             const std::vector<Complex64>& b);

}  // namespace scattering
