// The library's questions before a batch, of both precisions: its checks and the estimated work of
// each sphere. Each sets the computation's arithmetic before anything else.
#include "callvorel/batch_plan.hpp"

#include "scattering/arith/ieee_arithmetic.hpp"
#include "scattering/batch/sphere_checks.hpp"
#include "scattering/batch/sphere_cost.hpp"

namespace callvorel {

int checkedAngleCount(long long nang) {
  return scattering::checkedAngleCount(nang);
}

void checkBatch(std::span<const float> x, std::span<const std::complex<float>> m, long long nang) {
  const scattering::ScopedIeeeArithmetic arithmetic;
  scattering::checkedBatch(x, m, nang);
}

std::vector<double> batchCosts(std::span<const float> x, std::span<const std::complex<float>> m,
                               long long nang) {
  const scattering::ScopedIeeeArithmetic arithmetic;
  std::vector<double> costs;
  for (const scattering::SphereSize& size : scattering::checkedBatch(x, m, nang))
    costs.push_back(scattering::sphereCost(size));
  return costs;
}

std::vector<double> batchCosts64(std::span<const double> x, std::span<const std::complex<double>> m,
                                 const AngleSet& angles, bool gain) {
  const CheckedBatch64 batch(x, m, angles, gain);
  return {batch.costs().begin(), batch.costs().end()};
}

}  // namespace callvorel
