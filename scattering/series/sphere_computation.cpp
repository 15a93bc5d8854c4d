// The computation for one sphere in its order, written once for both precisions: the logarithmic
// derivative, the series with its angular sums, and the normalisation of the efficiencies.
#include "scattering/series/sphere_computation.hpp"

#include <cmath>
#include <type_traits>

#include "scattering/arith/complex_arith.hpp"
#include "scattering/arith/nan_order.hpp"
#include "scattering/consumers/angle_count.hpp"
#include "scattering/consumers/angular_sweep.hpp"
#include "scattering/series/blocked_series.hpp"
#include "scattering/series/converged_series_length.hpp"
#include "scattering/series/difference_stream.hpp"
#include "scattering/series/fast_then_careful.hpp"
#include "scattering/series/log_derivative.hpp"
#include "scattering/series/log_derivative_stream.hpp"
#include "scattering/series/series_loop.hpp"
#include "scattering/series/sphere_lanes.hpp"
#include "scattering/series/sphere_source.hpp"
#include "scattering/series/sphere_work.hpp"
#include "scattering/simd/angular_path.hpp"
#include "scattering/simd/sphere_lane_path.hpp"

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

// The feed of a streamed series: D_n(m x) and, where the sphere takes them, the differences of
// coefficient_forms.hpp, window by window.
template <NaNOrder O>
class StreamedFeed final : public LogDerivativeFeed {
 public:
  StreamedFeed(StreamedLogDerivative<O>& D, StreamedDifferences<O>* differences)
      : D_(D), differences_(differences) {}
  std::int32_t fill(std::int32_t k) override {
    const std::int32_t end = D_.fill(k);
    if (differences_ != nullptr) differences_->fill(k);
    return end;
  }

 private:
  StreamedLogDerivative<O>& D_;
  StreamedDifferences<O>* differences_;
};

// A binary64 sphere's series made ready to run: its tables in storage (D_n(m x) whole up to
// kWholeTableStart, streamed above), the input of the source. run<O> computes it in the NaN order
// O, the recurrence of D_n(m x) included (and D_n(x) of a tabled series beside its first run).
class PreparedSphere {
 public:
  PreparedSphere(double x, Complex64 m, const SphereSize64& size, const SeriesAngles& angles,
                 SizedStorage& storage)
      : angles_(angles),
        storage_(storage),
        nstart_(size.length.NSTART),
        conductor_(size.conductor),
        streamed_(!size.conductor && isStreamed(size.length.NSTART)),
        realPending_(!streamed_ && !size.conductor),
        mx_(timesReal<NaNOrder::Ordered>(m, x)) {
    const std::int32_t N = size.length.N;
    // psi_n(x) by its upward recurrence while n <= x, by the quotient of D_n(x) above, D_n(x)
    // kept for n = upwardEnd .. N only; D_n(x) does not depend on the order of the operands (a
    // real recurrence of finite values).
    const std::int32_t upwardEnd = psiUpwardEnd(x, N);
    const std::size_t entries = conductor_  ? 1
                                : streamed_ ? kWindowEntries
                                            : static_cast<std::size_t>(nstart_) + 1;
    t_ = sizeStorage(storage, entries, static_cast<std::size_t>(N - upwardEnd) + 1, angles.layout,
                     angles.mu);
    // D_n(x) of a tabled series runs beside the first recurrence of D_n(m x); a perfect conductor
    // has none (its NSTART is that of N).
    if (streamed_) realLogDerivativeKept(x, realRecurrenceStart64(N), upwardEnd, N, t_.Dx);
    if (conductor_) realLogDerivativeKept(x, nstart_, upwardEnd, N, t_.Dx);
    in_ = {x, m, N, t_.D, upwardEnd, t_.Dx};
    in_.dxBase = upwardEnd;
    in_.carried = takesCarriedRecurrences(nstart_);
    in_.conductor = conductor_;
    if (size.differenceForms && !conductor_) {
      const auto rows = streamed_ ? kWindowEntries : static_cast<std::size_t>(nstart_);
      if (storage_.diff.size() < rows) storage_.diff.resize(rows);
      in_.diff = storage_.diff.data();
      // A streamed series takes psi_n(x) of its differences a segment at a time
      // (difference_stream.hpp).
      if (!streamed_) {
        storage_.psiUp.resize(static_cast<std::size_t>(upwardEnd) + 1);
        upwardPsiOf(in_, storage_.psiUp.data());
      }
    }
  }

  template <NaNOrder O>
  bool run(AngularPath path, SeriesSums<double>& sums, const CoefficientOut* out) {
    if (conductor_) return series<O>(path, sums, out, nullptr);
    if (streamed_) {
      StreamedLogDerivative<O> D(mx_, nstart_, in_.N, storage_.D, storage_.tops, in_);
      if (in_.diff == nullptr) return series<O>(path, sums, out, &D);
      StreamedDifferences<O> differences(nstart_, storage_.diff, storage_.diffTops, storage_.psiUp,
                                         in_);
      StreamedFeed<O> feed(D, &differences);
      return series<O>(path, sums, out, &feed);
    }
    if (in_.diff != nullptr) {
      differencesDownward<O>(in_.x, indexDifference<O>(in_.m), nstart_, storage_.psiUp.data(),
                             in_.upwardEnd, storage_.diff.data());
      in_.diff = storage_.diff.data();
      in_.diffBase = 0;
    }
    if (realPending_) {
      logDerivativeDownwardWithReal<O>(mx_, nstart_, t_.D, in_.x, in_.upwardEnd, in_.N, t_.Dx);
      realPending_ = false;
    } else {
      logDerivativeDownward<O>(mx_, nstart_, t_.D);
    }
    in_.D = t_.D;
    in_.dBase = 0;
    return series<O>(path, sums, out, nullptr);
  }

  bool finite(const SeriesSums<double>& sums, const CoefficientOut* out) const {
    return allFinite(sums, t_.angular, angles_.layout.count(), in_.N, out);
  }
  const AngularTables& amplitudes() const { return t_.angular; }

 private:
  // The series loop once D_n is at hand: the fast form in blocks of terms in the lanes of the
  // sphere-lane kernel where there is one (blocked_series.hpp), else term by term.
  template <NaNOrder O>
  bool series(AngularPath path, SeriesSums<double>& sums, const CoefficientOut* out,
              LogDerivativeFeed* feed) {
    AngularSweep<O> angular(t_.angular, t_.lanes, angles_.layout, path, AngularForm::Accurate);
    if constexpr (O == NaNOrder::Free) {
      const SphereLaneKernel* kernel = activeSphereLaneKernel();
      // The lanes compute the usual forms of a_n, b_n: not the conductor's nor the differences'.
      if (kernel != nullptr && (out == nullptr || out->c == nullptr) && !conductor_ &&
          in_.diff == nullptr) {
        if (!storage_.blocks) storage_.blocks = std::make_unique<std::array<TermBlock, 2>>();
        return runSeriesInBlocks(in_, angular, sums, out, feed, kernel->terms64, *storage_.blocks);
      }
    }
    SphereSource<O, true> source(in_, out != nullptr && out->c != nullptr);
    return runSeries<O, double>(source, in_.N, angular, sums, out, feed);
  }

  const SeriesAngles& angles_;
  SizedStorage& storage_;
  std::int32_t nstart_;
  bool conductor_;
  bool streamed_;
  bool realPending_;  // D_n(x) is yet to be computed, beside D_n(m x)
  Complex64 mx_;
  SizedTables t_{};
  SeriesInput in_{};
};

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
  size.modulusMx = size.conductor ? 0.0 : scaledModulus<NaNOrder::Ordered>(sizeTimesIndex(x, m));
  size.length = seriesLength64(x, size.modulusMx);
  // Past the whole table of D_n a sphere near m = 1 takes the usual forms: its differences would
  // be streamed with D_n (difference_stream.hpp), but at such sizes their Qbk is further off than
  // the usual forms' (1.9e-10 of itself at x = 2.7e5, m = 1.05 + 0.001i, where the usual forms
  // are within 1.2e-13; 9e-8 at x = 1e8). A perfect conductor keeps its own forms at any size.
  size.differenceForms =
      takesDifferenceForms(x, m) && (size.conductor || !isStreamed(size.length.NSTART));
  return size;
}

Efficiencies computeSphere(float x, Complex32 m, const SphereSize& size, CallStorage& storage) {
  return computeIn<float>(SphereWork<float>(storage, size), x, {m.re, m.im}, size, nullptr);
}

SphereResult64 computeSphere64(double x, Complex64 m, const SphereSize64& size,
                               const SeriesAngles& angles, SizedStorage& storage,
                               const CoefficientOut* out) {
  PreparedSphere sphere(x, m, size, angles, storage);
  SeriesSums<double> sums;
  fastThenCareful(
      [&](auto order, AngularPath path) {
        return sphere.template run<decltype(order)::value>(path, sums, out);
      },
      [&] { return sphere.finite(sums, out); });
  return {normalise(sums, x), sphere.amplitudes()};
}

bool computeSeriesFast64(double x, Complex64 m, const SphereSize64& size, SizedStorage& storage,
                         const CoefficientOut& out, Efficiencies64& efficiencies) {
  const SeriesAngles none{{0, false}, nullptr};
  PreparedSphere sphere(x, m, size, none, storage);
  SeriesSums<double> sums;
  const bool finite =
      sphere.run<NaNOrder::Free>(activeAngularPath(), sums, &out) && sphere.finite(sums, &out);
  efficiencies = normalise(sums, x);
  return finite;
}

}  // namespace scattering
