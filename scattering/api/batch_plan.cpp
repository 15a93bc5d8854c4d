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
  const scattering::ScopedIeeeArithmetic arithmetic;
  const std::vector<scattering::SphereSize64> sizes =
      scattering::checkedBatch64(x, m, angles, gain, 0);
  const std::int32_t forward = scattering::seriesAnglesOf(angles).layout.forward;
  std::vector<double> costs;
  for (const scattering::SphereSize64& size : sizes)
    costs.push_back(scattering::sphereCost64(size, forward));
  return costs;
}

}  // namespace callvorel
