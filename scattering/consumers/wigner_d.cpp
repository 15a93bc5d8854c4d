/*
 * Prepares the two halves of a d-function separately: coefficients that depend on the order alone,
 * tabulated once, and factors that depend on the angle alone, taken from t.
 */
#include "scattering/consumers/wigner_d.hpp"

#include <cmath>

namespace scattering {

WignerTables wignerTables(long long highest) {
  WignerTables w;
  const auto size = static_cast<std::size_t>(highest + 1);
  for (int f = 0; f < kWignerFamilies; ++f) {
    w.alpha[f].assign(size, 0.0);
    w.beta[f].assign(size, 0.0);
  }
  w.v2m2.assign(size, 0.0);
  w.v02.assign(size, 0.0);
  for (long long k = 0; k <= highest; ++k) {
    const auto i = static_cast<std::size_t>(k);
    const double l = static_cast<double>(k);
    w.alpha[kD00][i] = (2 * l + 1) / (l + 1);
    w.beta[kD00][i] = l / (l + 1);
    // The other families start at order 2; their formulas would divide by zero at l = 0 or l = 1,
    // so those entries stay 0.
    if (k < 2) continue;
    w.alpha[kD22][i] = ((2 * l + 1) * (l + 1)) / ((l - 1) * (l + 3));
    w.beta[kD22][i] = ((l + 1) * ((l - 2) * (l + 2))) / (l * ((l - 1) * (l + 3)));
    w.alpha[kD2m2][i] = ((2 * l + 1) * (l + 1)) / ((l + 3) * (l + 3));
    w.beta[kD2m2][i] = ((l + 1) * ((l - 2) * (l - 2))) / (l * ((l + 3) * (l + 3)));
    w.alpha[kD02][i] = (2 * l + 1) / (l + 3);
    w.beta[kD02][i] = (l - 2) / (l + 3);
    w.v2m2[i] = ((l + 2) * (l + 1)) * (l * (l - 1)) / 24;
    // Two roots keep each product near l^2, exact far longer than the fourfold product; l = 2
    // gives 2 sqrt(6) / 2.
    w.v02[i] = std::sqrt((l + 2) * (l - 1)) * std::sqrt((l + 1) * l) / 2;
  }
  return w;
}

WignerFactors wignerFactors(double t) {
  const double half = t / 2;
  const double c2 = 1 - half;
  return {c2 * c2, half * half, t * (2 - t) / 4};
}

// Subtracting the cosine from 1 would give 0 at theta = 1e-9; this form gives 5e-19.
double oneMinusCos(double theta) {
  const double s = std::sin(theta / 2);
  return 2 * (s * s);
}

}  // namespace scattering
