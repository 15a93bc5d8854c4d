// The efficiencies of a sphere from the sums of its series: the finiteness test that decides
// whether a fast computation stands, and the normalisation.
#pragma once

#include <cstdint>

#include "scattering/consumers/angular_tables.hpp"
#include "scattering/consumers/efficiency_sums.hpp"

namespace scattering {

// The efficiencies of one sphere, binary32.
struct Efficiencies {
  float Qext, Qsca, Qbk, g;
};

// True when Q, G and the amplitude sums at every angle index 0 .. 2*nang-2 are finite.
bool allFinite(const AmplitudeSums& amplitudes, std::int32_t nang, const SeriesSums<float>& sums);

// Qsca = (2/x^2) Q, g = 2G/Q, Qext = (4/x^2) Re A(0 deg), Qbk = 4 (|A(180 deg)|/x)^2.
Efficiencies normalise(const AmplitudeSums& amplitudes, double xd, std::int32_t nang,
                       const SeriesSums<float>& sums);

}  // namespace scattering
