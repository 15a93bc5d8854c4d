// The library's binary64 functions of layered spheres: one sphere, its coefficients and a batch.
// One layer goes the homogeneous sphere's way, so that it keeps that sphere's bits.
#include <memory>
#include <vector>

#include "callvorel/layered.hpp"
#include "scattering/api/sphere_output.hpp"
#include "scattering/arith/complex_conversion.hpp"
#include "scattering/arith/ieee_arithmetic.hpp"
#include "scattering/batch/batch_run.hpp"
#include "scattering/batch/batch_spheres.hpp"
#include "scattering/batch/layered_checks.hpp"
#include "scattering/batch/sphere_checks.hpp"
#include "scattering/batch/sphere_cost.hpp"
#include "scattering/batch/worker_pool.hpp"
#include "scattering/series/layered_computation64.hpp"
#include "scattering/series/layered_lanes.hpp"
#include "scattering/series/sized_storage.hpp"
#include "scattering/series/sphere_computation.hpp"
#include "scattering/simd/sphere_lane_path.hpp"

namespace scattering {
namespace {

// A thread's working storage for layered spheres.
struct LayeredWork {
  // Used on every path: by the homogeneous series, by the layered series and when a member of a
  // lane group is finished.
  SizedStorage one;
  LayeredStorage layers;
  LayeredGroupStorage group;
};

std::unique_ptr<LayeredWork> makeLayeredWork() {
  return std::make_unique<LayeredWork>();
}

// The series of a checked sphere: the homogeneous one for a single layer.
SphereResult64 computeChecked(const CheckedLayers& c, const SeriesAngles& angles, LayeredWork& work,
                              const CoefficientOut* out = nullptr) {
  // Here x[0] and m[0] describe the whole sphere, so its size is worked out afresh from them and
  // c.length is not used. The layered storage stays untouched.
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
  // The result is stored within the same expression, while the working storage that computeChecked
  // was given is still alive and unchanged.
  storeSphere64(computeChecked(c, chosen, work), angles.theta.size(), outputInto(s), 0);
  return s;
}

Coefficients64 coefficientsLayered64(std::span<const double> x,
                                     std::span<const std::complex<double>> m, bool gain) {
  using namespace scattering;
  const ScopedIeeeArithmetic arithmetic;
  const CheckedLayers c = checkedLayers(x, m, gain);
  // The series writes through bare pointers, so both vectors get their N elements beforehand and
  // must not be resized until it has run.
  const auto terms = static_cast<std::size_t>(c.length.N);
  std::vector<Complex64> a(terms), b(terms);
  const CoefficientOut out = {a.data(), b.data()};
  LayeredWork work;
  // Zero angles are asked for and the returned result is dropped: the call is made only for the
  // coefficients it writes through out.
  computeChecked(c, {{0, false}, nullptr}, work, &out);
  return {publicValues(a), publicValues(b)};
}

void scatterManyLayered64Into(std::span<const double> x, std::span<const std::complex<double>> m,
                              std::size_t layers, const AngleSet& angles, const BatchOutput64& out,
                              unsigned threads, bool gain, const StopRequest& stop) {
  using namespace scattering;
  const ScopedIeeeArithmetic arithmetic;
  // The whole batch is checked before any sphere is computed, so an exception from here leaves the
  // caller's arrays as they were.
  const std::vector<CheckedLayers> checked = checkedLayeredBatch(x, m, layers, gain);
  const std::size_t spheres = checked.size();
  const SeriesAngles chosen = seriesAnglesOf(angles);
  if (spheres == 0) return;
  const std::size_t count = angles.theta.size();
  if (layers == 1) {
    // The homogeneous spheres' batch, with its sphere lanes: each sphere has scatter64's bits.
    std::vector<SphereSize64> sizes;
    sizes.reserve(spheres);
    // One size per sphere in the caller's order, since runBatch is handed x, m and sizes side by
    // side.
    for (const CheckedLayers& c : checked)
      sizes.push_back(sphereSize64(c.sphere.x[0], c.sphere.m[0]));
    runBatch(Spheres64{chosen}, x, m, sizes, threads, stop,
             [&](std::size_t i, const SizedStorage&, const SphereResult64& result) {
               storeSphere64(result, count, out, i);
             });
    return;
  }
  // Spheres of two or more layers, in groups of the layered kernel's lanes where it has them.
  const LayeredLaneKernel* kernel = activeLayeredLaneKernel();
  // Costs and lane flags are indexed by the caller's sphere number; the schedule built from them
  // may take the spheres in another order.
  std::vector<double> costs(spheres);
  // A plain array, because std::vector<bool> packs its bits and could not be viewed as a span of
  // bool. The trailing parentheses start every flag at false.
  const std::unique_ptr<bool[]> inLanes(new bool[spheres]());
  for (std::size_t i = 0; i < spheres; ++i) {
    // A layered sphere has no single |m x|, so the largest one among its layers stands in for the
    // cost estimate.
    const SphereSize64 size = {largestModulusMx(checked[i].sphere), checked[i].length};
    // The cost grows with the layers as 2 * layers - 1: two layers count 3 times the homogeneous
    // estimate, three layers 5 times.
    costs[i] = sphereCost64(size, chosen.layout.forward) * static_cast<double>(2 * layers - 1);
    inLanes[i] = kernel != nullptr && layeredRunsInLanes(checked[i].sphere, checked[i].length);
  }
  // Without a kernel every flag is false and the lane count passed is 0, so no unit is meant for
  // the lanes.
  const BatchSchedule schedule = scheduleBatch(costs, {inLanes.get(), spheres}, threads,
                                               kernel != nullptr ? kernel->groupLanes : 0);
  const BatchPlan& plan = schedule.plan;
  // k numbers a unit of the plan, not a sphere. A unit covers positions in plan.spheres, and the
  // value found there is the caller's index, which is where the results must go.
  const auto work = [&](std::size_t k, LayeredWork& storage) {
    const BatchUnit& unit = plan.units[k];
    // A unit outside the lanes is computed as the one sphere at unit.begin; its count is not
    // consulted.
    if (!unit.inLanes) {
      const std::size_t i = plan.spheres[unit.begin];
      storeSphere64(computeChecked(checked[i], chosen, storage), count, out, i);
      return;
    }
    // Members only point into checked, which must therefore stay unchanged while the batch runs.
    // The array is fixed in size, so unit.count may not exceed kMaxSphereLanes.
    LayeredMember members[kMaxSphereLanes];
    for (std::int32_t l = 0; l < unit.count; ++l) {
      const CheckedLayers& c = checked[plan.spheres[unit.begin + static_cast<std::size_t>(l)]];
      members[l] = {&c.sphere, &c.length};
    }
    const std::span<const LayeredMember> group(members, static_cast<std::size_t>(unit.count));
    runLayeredGroup(*kernel, group, chosen, storage.group);
    // The group's series must have run before any member is finished. All members share
    // storage.one and storage.layers, so each result is stored before the next member is finished.
    for (std::int32_t l = 0; l < unit.count; ++l)
      storeSphere64(
          finishLayeredMember(group, l, storage.group, chosen, storage.one, storage.layers), count,
          out, plan.spheres[unit.begin + static_cast<std::size_t>(l)]);
  };
  // The thread count is the schedule's, not the caller's. The work refers to locals of this
  // function, such as checked, costs' schedule and chosen, so they have to outlive the run.
  runBatchOf<LayeredWork, makeLayeredWork>(schedule.order, schedule.threads, stop,
                                           UnitWork{plan, work});
}

}  // namespace callvorel
