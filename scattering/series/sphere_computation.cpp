// The computation for one sphere in its order, written once for both precisions: the logarithmic
// derivative, the series with its angular sums, and the normalisation of the efficiencies.
#include "scattering/series/sphere_computation.hpp"

#include <cmath>
#include <type_traits>

#include "scattering/arith/complex_arith.hpp"
#include "scattering/arith/nan_order.hpp"
#include "scattering/consumers/angle_count.hpp"
#include "scattering/consumers/angular_sweep.hpp"
#include "scattering/series/fast_then_careful.hpp"
#include "scattering/series/log_derivative.hpp"
#include "scattering/series/series_loop.hpp"
#include "scattering/series/sphere_source.hpp"
#include "scattering/series/sphere_work.hpp"
#include "scattering/simd/angular_path.hpp"

namespace scattering {
namespace {

bool isFinite(Complex64 z) {
  return std::isfinite(z.re) && std::isfinite(z.im);
}

// m x in binary64, with x taken as (x, 0).
Complex64 sizeTimesIndex(double x, Complex64 m) {
  return timesReal<NaNOrder::Ordered>(m, x);
}

// The series of x and m (both in binary64) in `work`, by the retry policy: D_n(m x), the series
// loop and its angular sweep in the free order on the fastest path, again in the careful order
// when a result is not finite.
template <class Real>
typename SphereWork<Real>::Result computeIn(const SphereWork<Real>& work, double x, Complex64 m,
                                            const typename SphereWork<Real>::Size& size,
                                            const CoefficientOut* out) {
  const Complex64 mx = sizeTimesIndex(x, m);
  const SeriesInput in = work.input(x, m, size);
  SeriesSums<Real> sums;
  fastThenCareful(
      [&](auto order, AngularPath path) {
        constexpr NaNOrder O = decltype(order)::value;
        if (work.hasRecurrence(size)) logDerivativeDownward<O>(mx, size.length.NSTART, work.D());
        if (in.diff != nullptr)
          differencesDownward<O>(x, indexDifference<O>(m), size.length.NSTART, work.upwardPsi(),
                                 in.upwardEnd, work.differences());
        AngularSweep<O> angular = work.template sweep<O>(path);
        SphereSource<O, std::is_same_v<Real, double>> source(in,
                                                             out != nullptr && out->c != nullptr);
        return runSeries<O, Real>(source, in.N, angular, sums, out);
      },
      [&] { return work.finite(sums, in.N, out); });
  return work.result(sums, x);
}

}  // namespace

bool allFinite(const SeriesSums<double>& s, const AngularTables& t, std::int32_t count,
               std::int32_t N, const CoefficientOut* out) {
  if (!std::isfinite(s.Q) || !std::isfinite(s.G) || !std::isfinite(s.ext) ||
      !std::isfinite(s.abs) || !isFinite(s.back))
    return false;
  for (std::int32_t j = 0; j < count; ++j) {
    if (!std::isfinite(t.Are[j]) || !std::isfinite(t.Aim[j]) || !std::isfinite(t.Bre[j]) ||
        !std::isfinite(t.Bim[j]) || !std::isfinite(t.S12[j]) || !std::isfinite(t.S34[j]))
      return false;
  }
  if (out != nullptr) {
    for (std::int32_t k = 0; k < N; ++k)
      if (!isFinite(out->a[k]) || !isFinite(out->b[k])) return false;
    if (out->c != nullptr)
      for (std::int32_t k = 0; k < N; ++k)
        if (!isFinite(out->c[k]) || !isFinite(out->d[k])) return false;
  }
  return true;
}

Efficiencies64 normalise(const SeriesSums<double>& s, double x) {
  const double scale = 2.0 / (x * x);
  Efficiencies64 e;
  e.Qsca = productNaNFirst(scale, s.Q);
  e.g = (2.0 * s.G) / s.Q;
  e.Qext = productNaNFirst(scale, s.ext);
  e.Qabs = productNaNFirst(scale, s.abs);
  const double back = scaledModulus<NaNOrder::Ordered>(s.back) / x;
  e.Qbk = back * back;
  e.Qpr = e.Qext - productNaNFirst(e.g, e.Qsca);
  return e;
}

std::int32_t psiUpwardEnd(double x, std::int32_t N) {
  const double below = std::floor(x);
  return below < static_cast<double>(N) ? static_cast<std::int32_t>(below) : N;
}

SphereSize sphereSize(float x, Complex32 m, std::int32_t NANG) {
  SphereSize size;
  size.nang = gridNang(NANG);
  size.modulusMx = scaledModulus<NaNOrder::Ordered>(sizeTimesIndex(x, {m.re, m.im}));
  size.length = seriesLength(x, size.modulusMx);
  return size;
}

SphereSize64 sphereSize64(double x, Complex64 m) {
  SphereSize64 size;
  size.conductor = isPerfectConductor(m);
  size.differenceForms = takesDifferenceForms(x, m);
  size.modulusMx = size.conductor ? 0.0 : scaledModulus<NaNOrder::Ordered>(sizeTimesIndex(x, m));
  size.length = seriesLength64(x, size.modulusMx);
  return size;
}

Efficiencies computeSphere(float x, Complex32 m, const SphereSize& size, CallStorage& storage) {
  return computeIn<float>(SphereWork<float>(storage, size), x, {m.re, m.im}, size, nullptr);
}

SphereResult64 computeSphere64(double x, Complex64 m, const SphereSize64& size,
                               const SeriesAngles& angles, SizedStorage& storage,
                               const CoefficientOut* out) {
  return computeIn<double>(SphereWork<double>(storage, size.length.NSTART, angles), x, m, size,
                           out);
}

}  // namespace scattering
