#include "scattering/series/layered_computation64.hpp"

#include <cmath>
#include <cstddef>

#include "scattering/consumers/angular_sweep.hpp"
#include "scattering/series/fast_then_careful.hpp"
#include "scattering/series/layered_source.hpp"
#include "scattering/series/sphere_work.hpp"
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
  // The work of a binary64 sphere at the outer x, with its psi_n(x) and D_n(x); the storage's D
  // table of the homogeneous sphere stays unused. The layers' recurrences stand in for D_n(m x),
  // with the usual forms of a_n and b_n: the outer layer is never a perfect conductor (a
  // conducting core is the layered recurrences' own case).
  SphereSize64 size;
  size.length = length;
  const SphereWork<double> work(storage, length.NSTART, angles);
  const double x = sphere.x.back();
  const SeriesInput in = work.input(x, sphere.m.back(), size);
  SeriesSums<double> sums;
  fastThenCareful(
      [&](auto order, AngularPath path) {
        constexpr NaNOrder O = decltype(order)::value;
        // The layers' recurrences in lanes in the fast form only: the careful one is scalar.
        layeredLogDerivatives<O>(sphere, length, layered, false,
                                 O == NaNOrder::Free ? activeLayeredLaneKernel() : nullptr);
        AngularSweep<O> angular = work.template sweep<O>(path);
        LayeredSource<O> source(in, layered.tm.data(), layered.te.data());
        return runSeries<O, double>(source, in.N, angular, sums, out);
      },
      [&] { return withoutNaN(layered, in.N) && work.finite(sums, in.N, out); });
  return work.result(sums, x);
}

}  // namespace scattering
