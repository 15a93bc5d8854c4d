/*
 * Tests the finished sums of a series for finiteness and scales them by the size parameter into
 * binary32 efficiencies. Both functions expect 2 nang - 1 angles, with 0 degrees first and 180
 * degrees last.
 */
#include "scattering/consumers/efficiencies.hpp"

#include <cmath>

#include "scattering/arith/complex_arith.hpp"
#include "scattering/arith/nan_order.hpp"

namespace scattering {

bool allFinite(const AmplitudeSums& amplitudes, std::int32_t nang, const SeriesSums<float>& sums) {
  if (!std::isfinite(sums.Q) || !std::isfinite(sums.G)) return false;
  for (std::int32_t j = 0; j < 2 * nang - 1; ++j) {
    if (!std::isfinite(amplitudes.Are[j]) || !std::isfinite(amplitudes.Aim[j]) ||
        !std::isfinite(amplitudes.Bre[j]) || !std::isfinite(amplitudes.Bim[j]))
      return false;
  }
  return true;
}

Efficiencies normalise(const AmplitudeSums& amplitudes, double xd, std::int32_t nang,
                       const SeriesSums<float>& sums) {
  const std::int32_t last = 2 * nang - 2;  // 0-based index of 180 degrees
  const double xx = xd * xd;
  Efficiencies e;
  e.Qsca = static_cast<float>(productNaNFirst(2.0 / xx, static_cast<double>(sums.Q)));
  // Both sums are widened first, so the quotient is rounded to binary32 only once.
  e.g = static_cast<float>((2.0 * static_cast<double>(sums.G)) / static_cast<double>(sums.Q));
  e.Qext = static_cast<float>(productNaNFirst(4.0 / xx, amplitudes.Are[0]));
  // Dividing before squaring keeps the intermediate value small: a modulus of 50 at xd = 10 gives
  // back = 5 and Qbk = 100.
  const double back =
      scaledModulus<NaNOrder::Ordered>(Complex64{amplitudes.Are[last], amplitudes.Aim[last]}) / xd;
  e.Qbk = static_cast<float>(4.0 * (back * back));
  return e;
}

}  // namespace scattering
