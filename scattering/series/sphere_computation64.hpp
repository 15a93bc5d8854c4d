// The binary64 computation of one sphere: x and m in binary64, every sum in binary64, each
// efficiency from its own series sum, at any angles, in a working storage sized at run time.
#pragma once

#include <cstdint>

#include "scattering/arith/complex.hpp"
#include "scattering/consumers/angular_tables.hpp"
#include "scattering/series/converged_series_length.hpp"
#include "scattering/series/series_loop.hpp"
#include "scattering/series/sized_storage.hpp"

namespace scattering {

struct SphereSize64 {
  double modulusMx = 0;  // |m x|
  SeriesLength64 length;
};

// The sizes for x > 0 and m. Tests no limit.
SphereSize64 sphereSize64(double x, Complex64 m);

// The last term whose psi_n(x) comes from the upward recurrence: n <= x, at most N. Above it
// psi_n(x) is the quotient of D_n(x) (series_loop.hpp).
std::int32_t psiUpwardEnd(double x, std::int32_t N);

// The angles of a computation: the layout, and the cosines of its forward angles (layout.forward
// values, kept by the caller for the whole computation).
struct SeriesAngles {
  AngleLayout layout;
  const double* mu;
};

struct Efficiencies64 {
  double Qext;  // (2/x^2) sum (2n+1) Re(a_n + b_n)
  double Qsca;  // (2/x^2) sum (2n+1) (|a_n|^2 + |b_n|^2)
  double Qabs;  // (2/x^2) sum (2n+1) (Re a_n - |a_n|^2 + Re b_n - |b_n|^2), in its Wronskian form
  double Qbk;   // (|sum (2n+1) (-1)^n (a_n - b_n)| / x)^2
  double g;     // 2 G / Q with the sums of series_loop.hpp
  double Qpr;   // Qext - g Qsca
};

// True when every sum, the amplitude sums at angle index 0 .. count-1 and the N coefficients of
// *out (when given) are finite: the condition for the free order's results to stand.
bool allFinite(const SeriesSums<double>& s, const AngularTables& t, std::int32_t count,
               std::int32_t N, const CoefficientOut* out);

// Qsca = (2/x^2) Q, g = 2G/Q, Qext = (2/x^2) ext, Qabs = (2/x^2) abs, Qbk = (|back|/x)^2,
// Qpr = Qext - g Qsca.
Efficiencies64 normalise(const SeriesSums<double>& s, double x);

struct SphereResult64 {
  Efficiencies64 efficiencies;
  AngularTables amplitudes;
};

// The series of a sphere within the limit (not size.length.exceedsLimit) at `angles`, in storage
// (grown as needed). The amplitude sums A (S_1) and B (S_2) at angle index 0 .. count-1 are left
// in the returned tables; a_n and b_n go to *out when it is given (N values each).
SphereResult64 computeSphere64(double x, Complex64 m, const SphereSize64& size,
                               const SeriesAngles& angles, SizedStorage& storage,
                               const CoefficientOut* out = nullptr);

// The fast form alone of computeSphere64 with no angles (fast_then_careful.hpp): the efficiencies
// and a_n, b_n into out, publishing them to out.progress when given. Returns whether every result
// is finite, when they have the bits of computeSphere64; otherwise the caller computes the sphere
// again by computeSphere64.
bool computeSeriesFast64(double x, Complex64 m, const SphereSize64& size, SizedStorage& storage,
                         const CoefficientOut& out, Efficiencies64& efficiencies);

}  // namespace scattering
