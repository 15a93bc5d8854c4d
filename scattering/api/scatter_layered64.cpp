// The library's binary64 functions of layered spheres: one sphere, its coefficients and a batch.
// One layer goes the homogeneous sphere's way, so that it keeps that sphere's bits.
#include <memory>
#include <vector>

#include "callvorel/layered.hpp"
#include "scattering/api/sphere_output.hpp"
#include "scattering/arith/complex_conversion.hpp"
#include "scattering/arith/ieee_arithmetic.hpp"
#include "scattering/batch/batch_run.hpp"
#include "scattering/batch/layered_checks.hpp"
#include "scattering/batch/sphere_checks.hpp"
#include "scattering/batch/sphere_cost.hpp"
#include "scattering/batch/worker_pool.hpp"
#include "scattering/series/layered_computation64.hpp"
#include "scattering/series/sized_storage.hpp"
#include "scattering/series/sphere_computation.hpp"

namespace scattering {
namespace {

// A thread's working storage for layered spheres.
struct LayeredWork {
  SizedStorage one;
  LayeredStorage layers;
};

std::unique_ptr<LayeredWork> makeLayeredWork() {
  return std::make_unique<LayeredWork>();
}

// The series of a checked sphere: the homogeneous one for a single layer.
SphereResult64 computeChecked(const CheckedLayers& c, const SeriesAngles& angles, LayeredWork& work,
                              const CoefficientOut* out = nullptr) {
  if (c.sphere.x.size() == 1) {
    const SphereSize64 size = sphereSize64(c.sphere.x[0], c.sphere.m[0]);
    return computeSphere64(c.sphere.x[0], c.sphere.m[0], size, angles, work.one, out);
  }
  return computeLayeredSphere64(c.sphere, c.length, angles, work.one, work.layers, out);
}

}  // namespace
}  // namespace scattering

namespace callvorel {

Scattering64 scatterLayered64(std::span<const double> x, std::span<const std::complex<double>> m,
                              const AngleSet& angles, bool gain) {
  using namespace scattering;
  const ScopedIeeeArithmetic arithmetic;
  const CheckedLayers c = checkedLayers(x, m, gain);
  const SeriesAngles chosen = seriesAnglesOf(angles);
  Scattering64 s = sizedResult64(angles);
  LayeredWork work;
  storeSphere64(computeChecked(c, chosen, work), angles.theta.size(), outputInto(s), 0);
  return s;
}

Coefficients64 coefficientsLayered64(std::span<const double> x,
                                     std::span<const std::complex<double>> m, bool gain) {
  using namespace scattering;
  const ScopedIeeeArithmetic arithmetic;
  const CheckedLayers c = checkedLayers(x, m, gain);
  const auto terms = static_cast<std::size_t>(c.length.N);
  std::vector<Complex64> a(terms), b(terms);
  const CoefficientOut out = {a.data(), b.data()};
  LayeredWork work;
  computeChecked(c, {{0, false}, nullptr}, work, &out);
  return {publicValues(a), publicValues(b)};
}

void scatterManyLayered64Into(std::span<const double> x, std::span<const std::complex<double>> m,
                              std::size_t layers, const AngleSet& angles, const BatchOutput64& out,
                              unsigned threads, bool gain, const StopRequest& stop) {
  using namespace scattering;
  const ScopedIeeeArithmetic arithmetic;
  const std::vector<CheckedLayers> checked = checkedLayeredBatch(x, m, layers, gain);
  const std::size_t spheres = checked.size();
  const SeriesAngles chosen = seriesAnglesOf(angles);
  std::vector<double> costs(spheres);
  for (std::size_t i = 0; i < spheres; ++i) {
    const SphereSize64 size = {largestModulusMx(checked[i].sphere), checked[i].length};
    costs[i] = sphereCost64(size, chosen.layout.forward) * static_cast<double>(2 * layers - 1);
  }
  if (spheres == 0) return;
  const std::unique_ptr<bool[]> inLanes(new bool[spheres]());
  const BatchSchedule schedule = scheduleBatch(costs, {inLanes.get(), spheres}, threads, 0);
  const std::size_t count = angles.theta.size();
  const auto work = [&](std::size_t k, LayeredWork& storage) {
    const std::size_t i = schedule.plan.spheres[schedule.plan.units[k].begin];
    storeSphere64(computeChecked(checked[i], chosen, storage), count, out, i);
  };
  runBatchOf<LayeredWork, makeLayeredWork>(schedule.order, schedule.threads, stop, work);
}

}  // namespace callvorel
