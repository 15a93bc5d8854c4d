/*
 * Runs a batch's checks and cost estimates inside a scope of the computation's own arithmetic, so
 * that a rounding or flush-to-zero mode set by the caller cannot change the outcome.
 */
#include "scattering/batch/batch_plan.hpp"

#include "scattering/arith/ieee_arithmetic.hpp"
#include "scattering/batch/library_limits.hpp"
#include "scattering/batch/sphere_cost.hpp"

namespace scattering {

void checkBatch(std::span<const float> x, std::span<const std::complex<float>> m, long long nang) {
  const ScopedIeeeArithmetic arithmetic;
  checkedBatch(x, m, nang);
}

std::vector<double> batchCosts(std::span<const float> x, std::span<const std::complex<float>> m,
                               long long nang) {
  const ScopedIeeeArithmetic arithmetic;
  // A refused batch throws here, before any estimate is made.
  const std::vector<SphereSize> sizes = checkedBatch(x, m, nang);
  std::vector<double> costs;
  costs.reserve(sizes.size());
  for (const SphereSize& size : sizes)
    costs.push_back(sphereCost(size));
  return costs;
}

}  // namespace scattering
