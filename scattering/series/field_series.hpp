// The field series of a homogeneous sphere: its interior and the medium as the regions of
// consumers/field_regions.hpp.
#pragma once

#include <cstdint>
#include <vector>

#include "callvorel/fields64.hpp"
#include "scattering/arith/complex.hpp"
#include "scattering/consumers/field_regions.hpp"

namespace scattering {

// The series of a homogeneous sphere (x, m): its interior and the medium, fieldOrders(x) orders
// each. x and m as fields64Into checks them.
FieldSeries homogeneousFieldSeries(double x, Complex64 m);

}  // namespace scattering
