// The field series of a layered sphere: its core, each shell (a regular and an outgoing part) and
// the medium as the regions of consumers/field_regions.hpp.
#pragma once

#include "scattering/consumers/field_regions.hpp"
#include "scattering/series/layered_coefficients.hpp"

namespace scattering {

// The series of a checked layered sphere, fieldOrders(x) orders in each region (x the outer
// size parameter), from the coefficients A, B of every layer (series/layered_fields.hpp): in
// layer l the regular part has P_n = A^TE, Q_n = A^TM, a shell's outgoing part P_n = B^TE,
// Q_n = B^TM, and the medium P_n = -b_n, Q_n = -a_n.
FieldSeries layeredFieldSeries(const LayeredSphere& sphere);

}  // namespace scattering
