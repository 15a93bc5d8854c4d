// callvorel: the results of the expansion of the scattering matrix (<callvorel/expansion64.hpp>,
// which gives their conventions) as plain data, and the order that asks for all of them.
#pragma once

#include "callvorel/cxx20_required.hpp"

#include <vector>

namespace callvorel {

// The six series for l = 0 .. highest (each highest + 1 values, index l), and the scattering
// efficiency of the same quadrature: qsca = 2 int S11 dmu / x^2 (for expansionFromCoefficients64,
// which knows no x, int S11 dmu itself).
struct Expansion64 {
  std::vector<double> alpha1, alpha2, alpha3, alpha4, beta1, beta2;
  double qsca = 0;
};

// The highest order asked when none is given: every order the series has, l = 0 .. 2N.
inline constexpr long long kAllOrders = -1;

// The matrix rebuilt from its expansion at the angles theta (matrixFromExpansion64): each element
// holds theta.size() values. F22 and F44 come from their own series (for a sphere they equal F11
// and F33 up to rounding).
struct ScatteringMatrix64 {
  std::vector<double> f11, f12, f22, f33, f34, f44;
};

}  // namespace callvorel
