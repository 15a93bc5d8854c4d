// What the computation of one sphere does differently in each precision, behind one face so that
// the computation (sphere_computation.cpp) and the finish of a sphere-lane member
// (sphere_lanes.cpp) are written once for both: where its tables are, the input of its series, its
// angular sweep, the test of its results and their normalisation. SphereWork<float> is the
// program's (binary32 sums of Qsca and g, the grid of nang angles in a storage of fixed capacity),
// SphereWork<double> the binary64 one (every efficiency from its own sum, any angles, a storage
// sized at run time).
#pragma once

#include <cstddef>
#include <cstdint>

#include "scattering/arith/complex.hpp"
#include "scattering/arith/nan_order.hpp"
#include "scattering/consumers/angular_sweep.hpp"
#include "scattering/consumers/angular_tables.hpp"
#include "scattering/consumers/efficiencies.hpp"
#include "scattering/consumers/efficiency_sums.hpp"
#include "scattering/series/call_storage.hpp"
#include "scattering/series/log_derivative.hpp"
#include "scattering/series/series_loop.hpp"
#include "scattering/series/sized_storage.hpp"
#include "scattering/series/sphere_computation.hpp"
#include "scattering/simd/angular_path.hpp"

namespace scattering {

template <class Real>
class SphereWork;

// Binary32 at the grid of size.nang angles from 0 to 90 degrees, mirrored to 180, in `storage`.
template <>
class SphereWork<float> {
 public:
  using Size = SphereSize;
  using Result = Efficiencies;

  SphereWork(CallStorage& storage, const SphereSize& size) : storage_(storage), nang_(size.nang) {}

  // The sweep's amplitude tables, for the sums a sphere-lane member brings from its lanes.
  AngleLayout layout() const { return {nang_, true}; }
  AngularTables tables() const { return tablesOf(storage_.angular.scalar, storage_.angular.sums); }

  // The table of D_n(m x), filled by its recurrence from size.length.NSTART before each run of
  // the series when hasRecurrence(size): not when the length is not a number (no terms).
  Complex64* D() const { return storage_.D.data(); }
  static bool hasRecurrence(const SphereSize& size) { return size.length.hasSeries; }
  // The program's series takes the usual forms of a_n and b_n throughout.
  static TermDifferences* differences() { return nullptr; }
  static const double* upwardPsi() { return nullptr; }

  // The series of x and m with N terms, psi_n by its upward recurrence throughout.
  SeriesInput input(double x, Complex64 m, const SphereSize& size) const {
    const std::int32_t N = size.length.N;
    return {x, m, N, D(), N};
  }

  template <NaNOrder O>
  AngularSweep<O> sweep(AngularPath path) const {
    return AngularSweep<O>(storage_.angular, nang_, path);
  }

  bool finite(const SeriesSums<float>& sums, std::int32_t, const CoefficientOut*) const {
    return allFinite(storage_.angular.sums, nang_, sums);
  }
  Efficiencies result(const SeriesSums<float>& sums, double x) const {
    return normalise(storage_.angular.sums, x, nang_, sums);
  }

 private:
  CallStorage& storage_;
  std::int32_t nang_;
};

// Binary64 at `angles`, in `storage` grown for a recurrence from nstart and those angles (throws
// std::bad_alloc).
template <>
class SphereWork<double> {
 public:
  using Size = SphereSize64;
  using Result = SphereResult64;

  SphereWork(SizedStorage& storage, std::int32_t nstart, const SeriesAngles& angles)
      : t_(sizeStorage(storage, static_cast<std::size_t>(nstart) + 1,
                       static_cast<std::size_t>(nstart) + 1, angles.layout, angles.mu)),
        storage_(storage),
        layout_(angles.layout) {}

  AngleLayout layout() const { return layout_; }
  const AngularTables& tables() const { return t_.angular; }
  Complex64* D() const { return t_.D; }
  // A perfect conductor has no D_n(m x).
  static bool hasRecurrence(const SphereSize64& size) { return !size.conductor; }
  // The differences of coefficient_forms.hpp, when input() asked for them.
  TermDifferences* differences() const { return storage_.diff.data(); }

  // The series of x and m: psi_n(x) by its upward recurrence while n <= x, by the quotient of
  // D_n(x) above, filled here; D_n(x) does not depend on the order of the operands (a real
  // recurrence of finite values).
  SeriesInput input(double x, Complex64 m, const SphereSize64& size) const {
    const std::int32_t N = size.length.N;
    const std::int32_t upwardEnd = psiUpwardEnd(x, N);
    realLogDerivativeDownward(x, size.length.NSTART, upwardEnd, t_.Dx);
    SeriesInput in = {x, m, N, t_.D, upwardEnd, t_.Dx};
    in.conductor = size.conductor;
    if (size.differenceForms && !size.conductor) {
      const auto rows = static_cast<std::size_t>(size.length.NSTART);
      if (storage_.diff.size() < rows) storage_.diff.resize(rows);
      in.diff = storage_.diff.data();
    }
    return in;
  }

  template <NaNOrder O>
  AngularSweep<O> sweep(AngularPath path) const {
    return AngularSweep<O>(t_.angular, t_.lanes, layout_, path, AngularForm::Accurate);
  }

  bool finite(const SeriesSums<double>& sums, std::int32_t N, const CoefficientOut* out) const {
    return allFinite(sums, t_.angular, layout_.count(), N, out);
  }
  SphereResult64 result(const SeriesSums<double>& sums, double x) const {
    return {normalise(sums, x), t_.angular};
  }

 private:
  SizedTables t_;
  SizedStorage& storage_;
  AngleLayout layout_;
};

}  // namespace scattering
