// callvorel: the index that asks for a perfectly conducting sphere in binary64.
#pragma once

#include "callvorel/cxx20_required.hpp"

#include <complex>
#include <limits>

namespace callvorel {

// The index that asks for a perfectly conducting sphere (or core, in layered.hpp), m = +infinity +
// 0i, accepted as m wherever a binary64 sphere is (scatter64, scatterMany64Into, coefficients64,
// fieldCoefficients64, the layered functions' core), and only this infinity. It is the limit
// |m| -> infinity of the sphere: a_n = psi_n'(x)/xi_n'(x), b_n = psi_n(x)/xi_n(x) (the field
// vanishes inside: c_n = d_n = 0), and qabs = 0 exactly. m = 0 is refused (std::invalid_argument),
// not taken for a conductor.
inline constexpr std::complex<double> kPerfectConductor{std::numeric_limits<double>::infinity(),
                                                        0.0};

}  // namespace callvorel
