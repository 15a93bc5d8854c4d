// The computation for one sphere in its order: the logarithmic derivative, the series with its
// angular sums, and the normalisation of the efficiencies.
#include "scattering/series/sphere_computation.hpp"

#include <cmath>

#include "scattering/arith/complex_arith.hpp"
#include "scattering/arith/nan_order.hpp"
#include "scattering/consumers/angle_count.hpp"
#include "scattering/consumers/angular_sweep.hpp"
#include "scattering/consumers/efficiencies.hpp"
#include "scattering/series/fast_then_careful.hpp"
#include "scattering/series/log_derivative.hpp"
#include "scattering/series/series_loop.hpp"
#include "scattering/simd/angular_path.hpp"

namespace scattering {
namespace {

// m x in binary64, with x taken as (x, 0).
Complex64 sizeTimesIndex(float x, Complex32 m) {
  return timesReal<NaNOrder::Ordered>(Complex64{m.re, m.im}, static_cast<double>(x));
}

// The series in the NaN order O on the given path.
template <NaNOrder O>
bool runProgramSeries(CallStorage& storage, const SeriesInput& in, std::int32_t nang,
                      AngularPath path, SeriesSums<float>& sums) {
  AngularSweep<O> angular(storage.angular, nang, path);
  return runSeries<O, float>(in, angular, sums);
}

}  // namespace

SphereSize sphereSize(float x, Complex32 m, std::int32_t NANG) {
  SphereSize size;
  size.nang = gridNang(NANG);
  size.modulusMx = scaledModulus<NaNOrder::Ordered>(sizeTimesIndex(x, m));
  size.length = seriesLength(x, size.modulusMx);
  return size;
}

Efficiencies computeSphere(float x, Complex32 m, const SphereSize& size, CallStorage& storage) {
  const double xd = x;
  const Complex64 md = {m.re, m.im};
  const Complex64 mx = sizeTimesIndex(x, m);
  const std::int32_t nang = size.nang;
  const std::int32_t N = size.length.N;
  const SeriesInput in = {xd, md, N, storage.D.data(), N};
  SeriesSums<float> sums;
  const AmplitudeSums& amplitudes = storage.angular.sums;
  fastThenCareful(
      [&](auto order, AngularPath path) {
        constexpr NaNOrder O = decltype(order)::value;
        if (size.length.hasSeries)
          logDerivativeDownward<O>(mx, size.length.NSTART, storage.D.data());
        return runProgramSeries<O>(storage, in, nang, path, sums);
      },
      [&] { return allFinite(amplitudes, nang, sums); });
  return normalise(amplitudes, xd, nang, sums);
}

}  // namespace scattering
