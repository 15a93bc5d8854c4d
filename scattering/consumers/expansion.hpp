// The matrix expansion of a field given by its coefficients a_n, b_n: the Gauss-Legendre rule
// found in theta (gauss_theta.hpp), the amplitudes at its nodes and the projections on
// the d-functions (expansion_sweeps.hpp), and the six series formed from the sums.
#pragma once

#include <complex>
#include <cstddef>
#include <span>

#include "callvorel/expansion_types.hpp"

namespace scattering {

// The orders computed for N terms and a highest order asked (callvorel::kAllOrders: 2N): the
// orders past 2N are 0 and not computed.
long long computedOrders(std::size_t terms, long long highest);

// The nodes of the rule that is exact for N terms up to order L: N + L/2 + 1.
long long ruleNodes(std::size_t terms, long long orders);

// The expansion for l = 0 .. highest (as computedOrders takes it; orders past 2N set to 0).
// qsca is 2 int S11 dmu / x^2 for a sphere of size parameter x > 0, int S11 dmu for x = 0. a and b
// hold N >= 1 finite values each (not checked here).
callvorel::Expansion64 expandMatrix(std::span<const std::complex<double>> a,
                                    std::span<const std::complex<double>> b, long long highest,
                                    double x = 0);

// The matrix at the angles theta (degrees, finite) from the six series of e (of one length).
callvorel::ScatteringMatrix64 rebuildMatrix(const callvorel::Expansion64& e,
                                            std::span<const double> theta);

}  // namespace scattering
