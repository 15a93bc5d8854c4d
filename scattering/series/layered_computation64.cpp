#include "scattering/series/layered_computation64.hpp"

#include "scattering/consumers/angular_sweep.hpp"
#include "scattering/series/fast_then_careful.hpp"
#include "scattering/series/layered_source.hpp"
#include "scattering/series/log_derivative.hpp"
#include "scattering/simd/angular_path.hpp"

namespace scattering {

SphereResult64 computeLayeredSphere64(const LayeredSphere& sphere, const SeriesLength64& length,
                                      const SeriesAngles& angles, SizedStorage& storage,
                                      LayeredStorage& layered, const CoefficientOut* out) {
  // The storage's D table of the homogeneous sphere stays unused: one entry suffices.
  const SizedTables t = sizeStorage(storage, length.NSTART, angles.layout, angles.mu);
  layeredLogDerivatives(sphere, length, layered);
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
        AngularSweep<O> angular(t.angular, t.lanes, angles.layout, path);
        LayeredSource<O> source(in, layered.tm.data(), layered.te.data());
        return runSeries<O, double>(source, in.N, angular, sums, out);
      },
      [&] { return allFinite(sums, t.angular, count, in.N, out); });
  return {normalise(sums, x), t.angular};
}

}  // namespace scattering
