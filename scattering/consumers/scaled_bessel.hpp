// The regular spherical Bessel functions of a complex argument, scaled so that they stay within
// binary64 however large |Im z|: jhat_n(z) = j_n(z) exp(-|Im z|).
#pragma once

#include <cstdint>

#include "scattering/arith/complex.hpp"

namespace scattering {

// The first order of the downward recurrence of j_n(z)/j_{n-1}(z) for orders up to nmax:
// M + 15 + 16 ceil(M^(1/3)), M = max(nmax, ceil |z|), as for D_n.
std::int32_t besselRatioStart(std::int32_t nmax, Complex64 z);

// jhat_0(z) = exp(-|Im z|) sin z / z (1 at z = 0, a series for small |z|).
Complex64 scaledSinc(Complex64 z);

// jhat[0 .. nmax] = j_n(z) exp(-|Im z|): the ratios r_n = j_n / j_{n-1} by their downward
// recurrence r_n = z / ((2n+1) - z r_{n+1}) from r = 0 at besselRatioStart (stable for every n,
// like that of D_n, and free of division by z), then jhat_n = r_n jhat_{n-1} from
// jhat_0 = exp(-|Im z|) sin z / z (1 at z = 0, a series for small |z|).
void scaledRegularBessel(Complex64 z, std::int32_t nmax, Complex64* jhat);

}  // namespace scattering
