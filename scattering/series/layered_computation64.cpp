#include "scattering/series/layered_computation64.hpp"

#include <cmath>
#include <cstddef>

#include "scattering/consumers/angular_sweep.hpp"
#include "scattering/series/fast_then_careful.hpp"
#include "scattering/series/layered_source.hpp"
#include "scattering/series/log_derivative.hpp"
#include "scattering/simd/angular_path.hpp"
#include "scattering/simd/sphere_lane_path.hpp"

namespace scattering {
namespace {

// Whether n = 1 .. N of tm and te hold no NaN: then the layers' recurrences met none (every NaN
// on their way reaches them), and their fast form has the careful form's bits.
bool withoutNaN(const LayeredStorage& layered, std::int32_t N) {
  for (std::size_t k = 1; k <= static_cast<std::size_t>(N); ++k) {
    const Complex64 a = layered.tm[k], b = layered.te[k];
    if (std::isnan(a.re) || std::isnan(a.im) || std::isnan(b.re) || std::isnan(b.im)) return false;
  }
  return true;
}

}  // namespace

SphereResult64 computeLayeredSphere64(const LayeredSphere& sphere, const SeriesLength64& length,
                                      const SeriesAngles& angles, SizedStorage& storage,
                                      LayeredStorage& layered, const CoefficientOut* out) {
  // The storage's D table of the homogeneous sphere stays unused: one entry suffices.
  const auto entries = static_cast<std::size_t>(length.NSTART) + 1;
  const SizedTables t = sizeStorage(storage, entries, entries, angles.layout, angles.mu);
  const double x = sphere.x.back();
  const std::int32_t N = length.N;
  const std::int32_t upwardEnd = psiUpwardEnd(x, N);
  realLogDerivativeDownward(x, length.NSTART, upwardEnd, t.Dx);
  const SeriesInput in = {x, sphere.m.back(), N, t.D, upwardEnd, t.Dx};
  const std::int32_t count = angles.layout.count();
  SeriesSums<double> sums;
  fastThenCareful(
      [&](auto order, AngularPath path) {
        constexpr NaNOrder O = decltype(order)::value;
        // The layers' recurrences in lanes in the fast form only: the careful one is scalar.
        layeredLogDerivatives<O>(sphere, length, layered, false,
                                 O == NaNOrder::Free ? activeLayeredLaneKernel() : nullptr);
        AngularSweep<O> angular(t.angular, t.lanes, angles.layout, path, AngularForm::Accurate);
        LayeredSource<O> source(in, layered.tm.data(), layered.te.data());
        return runSeries<O, double>(source, in.N, angular, sums, out);
      },
      [&] { return withoutNaN(layered, N) && allFinite(sums, t.angular, count, in.N, out); });
  return {normalise(sums, x), t.angular};
}

}  // namespace scattering
