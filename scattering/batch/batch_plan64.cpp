/*
 * Estimates the cost of each sphere of a binary64 batch, after its checks and under the same
 * arithmetic scope as the computation.
 */
#include "scattering/batch/batch_plan64.hpp"

#include "scattering/arith/ieee_arithmetic.hpp"
#include "scattering/batch/inputs64.hpp"
#include "scattering/batch/sphere_cost.hpp"

namespace scattering {

std::vector<double> batchCosts64(std::span<const double> x, std::span<const std::complex<double>> m,
                                 const callvorel::AngleSet& angles, bool gain) {
  const ScopedIeeeArithmetic arithmetic;
  const std::vector<SphereSize64> sizes = checkedBatch64(x, m, angles, gain);
  // One forward count serves every sphere, since the whole batch shares its angles.
  const std::int32_t forward = seriesAnglesOf(angles).layout.forward;
  std::vector<double> costs;
  costs.reserve(sizes.size());
  for (const SphereSize64& size : sizes)
    costs.push_back(sphereCost64(size, forward));
  return costs;
}

}  // namespace scattering
