// callvorel: the modulus of a complex number as the library forms it, for a caller that must
// form the same value bit for bit (the web calculator's refractive index from a dielectric
// constant, for one).
//
// It sets round-to-nearest with subnormal numbers kept and every exception masked before anything
// else and puts the caller's modes back before it returns, like every function of the library.
// It may be called from any number of threads at once.
#pragma once

#include "callvorel/cxx20_required.hpp"

#include <complex>

namespace callvorel {

// |z| = |L| sqrt(1 + (S/L)^2) in binary64, L the part of z of larger magnitude (the imaginary part
// when both have the same), S the other: no square overflows or underflows. 0 for z = 0; +inf when
// one part is infinite and the other finite; NaN when a part is NaN or both are infinite.
double modulus64(std::complex<double> z);

}  // namespace callvorel
