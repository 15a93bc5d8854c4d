// The field series of a homogeneous sphere: its interior and the medium as the regions of
// consumers/field_regions.hpp.
#pragma once

#include <cstdint>
#include <vector>

#include "scattering/arith/complex.hpp"
#include "scattering/consumers/field_regions.hpp"

namespace scattering {

// The orders of the field series of a sphere of size parameter x (the outer one of a layered
// sphere), callvorel::fieldOrders: ceil(x + 16 x^(1/3) + 16).
int fieldSeriesOrders(double x);

// The coefficients of order n of a region of index m whose field has P of M_o1n and Q of
// -i N_e1n (OrderCoefficients, consumers/field_regions.hpp).
OrderCoefficients orderCoefficients(int n, Complex64 m, Complex64 p, Complex64 q);

// The series of a homogeneous sphere (x, m): its interior and the medium, fieldSeriesOrders(x)
// orders each. x and m as fields64Into checks them.
FieldSeries homogeneousFieldSeries(double x, Complex64 m);

}  // namespace scattering
