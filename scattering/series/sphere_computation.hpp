// The computation for one sphere in both precisions, apart from its limits: the sizes the limits
// are tested on, and the series with its angular sums in a working storage the caller provides.
// Binary32 is the program's arithmetic (the sums of Qsca and g in binary32, Qext and Qbk from the
// amplitudes at the grid's 0 and 180 degrees, a storage of fixed capacity); binary64 has every
// efficiency from its own series sum, at any angles, in a storage sized at run time. Both are one
// computation (sphere_computation.cpp) over the precision's working tables (sphere_work.hpp).
#pragma once

#include <cstdint>
#include <type_traits>

#include "scattering/arith/complex.hpp"
#include "scattering/consumers/angular_tables.hpp"
#include "scattering/consumers/efficiencies.hpp"
#include "scattering/series/call_storage.hpp"
#include "scattering/series/converged_series_length.hpp"
#include "scattering/series/program_series_length.hpp"
#include "scattering/series/series_loop.hpp"
#include "scattering/series/sized_storage.hpp"

namespace scattering {

// What a binary32 sphere's limits are tested on.
struct SphereSize {
  std::int32_t nang = 2;  // angles from 0 to 90 degrees, at least 2
  double modulusMx = 0;   // |m x| in binary64
  // Terms and recurrence length (length.exceedsLimit: beyond kMaxSeriesLength).
  SeriesLength length;
};

// What a binary64 sphere's limits are tested on.
struct SphereSize64 {
  double modulusMx = 0;  // |m x| (0 for a perfect conductor: no D_n(m x))
  SeriesLength64 length;
  // The forms of coefficient_forms.hpp (takesDifferenceForms), which the one-sphere path alone
  // computes: a small x, m near 1 and the perfect conductor. sphereSize64 leaves them out near
  // m = 1 past the whole table of D_n; a caller that sets them there has them streamed.
  bool differenceForms = false;
  bool conductor = false;  // m = callvorel::kPerfectConductor
};

// The sizes of a sphere in the precision Real (float or double).
template <class Real>
using SphereSizeOf = std::conditional_t<std::is_same_v<Real, float>, SphereSize, SphereSize64>;

// The sizes for x, m and NANG angles (raised to 2 when below 2), by the program's rule. Tests no
// limit.
SphereSize sphereSize(float x, Complex32 m, std::int32_t NANG);

// The sizes for x > 0 and m (+infinity for a perfect conductor) by the converged rule. Tests no
// limit.
SphereSize64 sphereSize64(double x, Complex64 m);

// The last term whose psi_n(x) comes from the upward recurrence: n <= x, at most N. Above it
// psi_n(x) is the quotient of D_n(x) (series_loop.hpp).
std::int32_t psiUpwardEnd(double x, std::int32_t N);

// The angles of a binary64 computation: the layout, and the cosines of its forward angles
// (layout.forward values, kept by the caller for the whole computation).
struct SeriesAngles {
  AngleLayout layout;
  const double* mu;
};

struct Efficiencies64 {
  double Qext;  // (2/x^2) sum (2n+1) Re(a_n + b_n)
  double Qsca;  // (2/x^2) sum (2n+1) (|a_n|^2 + |b_n|^2)
  double Qabs;  // (2/x^2) sum (2n+1) (Re a_n - |a_n|^2 + Re b_n - |b_n|^2), in its Wronskian form
  double Qbk;   // (|sum (2n+1) (-1)^n (a_n - b_n)| / x)^2
  double g;     // 2 G / Q with the sums of series_loop.hpp (NaN when Q = 0)
  double Qpr;   // Qext - g Qsca
};

// True when every sum, the amplitude sums at angle index 0 .. count-1 and the N coefficients of
// *out (when given) are finite: the condition for the free order's binary64 results to stand.
bool allFinite(const SeriesSums<double>& s, const AngularTables& t, std::int32_t count,
               std::int32_t N, const CoefficientOut* out);

// Qsca = (2/x^2) Q, g = 2G/Q, Qext = (2/x^2) ext, Qabs = (2/x^2) abs, Qbk = (|back|/x)^2,
// Qpr = Qext - g Qsca.
Efficiencies64 normalise(const SeriesSums<double>& s, double x);

struct SphereResult64 {
  Efficiencies64 efficiencies;
  AngularTables amplitudes;
};

// The binary32 series of a sphere whose size is within the limits (size.nang <= kMaxNang and not
// size.length.exceedsLimit), with storage as its only working memory: nothing is allocated and
// nothing kept from an earlier use of storage. The amplitudes stay in storage for amplitudeS1
// and amplitudeS2.
Efficiencies computeSphere(float x, Complex32 m, const SphereSize& size, CallStorage& storage);

// The binary64 series of a sphere within the limit (not size.length.exceedsLimit) at `angles`, in
// storage (grown as needed). The amplitude sums A (S_1) and B (S_2) at angle index 0 .. count-1
// are left in the returned tables; a_n and b_n go to *out when it is given (N values each).
SphereResult64 computeSphere64(double x, Complex64 m, const SphereSize64& size,
                               const SeriesAngles& angles, SizedStorage& storage,
                               const CoefficientOut* out = nullptr);

// The fast form alone of computeSphere64 with no angles (fast_then_careful.hpp): the efficiencies
// and a_n, b_n into out, publishing them to out.progress when given. Returns whether every result
// is finite, when they have the bits of computeSphere64; otherwise the caller computes the sphere
// again by computeSphere64.
bool computeSeriesFast64(double x, Complex64 m, const SphereSize64& size, SizedStorage& storage,
                         const CoefficientOut& out, Efficiencies64& efficiencies);

// S_1 and S_2 at angle index j = 0 .. 2*nang-2 after computeSphere, each part rounded to binary32.
inline Complex32 amplitudeS1(const CallStorage& storage, std::int32_t j) {
  const AmplitudeSums& sums = storage.angular.sums;
  return {static_cast<float>(sums.Are[j]), static_cast<float>(sums.Aim[j])};
}
inline Complex32 amplitudeS2(const CallStorage& storage, std::int32_t j) {
  const AmplitudeSums& sums = storage.angular.sums;
  return {static_cast<float>(sums.Bre[j]), static_cast<float>(sums.Bim[j])};
}

}  // namespace scattering
