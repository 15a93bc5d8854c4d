// The library's binary64 one-sphere functions: scatter64 (its angles across threads where they
// are worth it) and coefficients64. Each sets the computation's arithmetic before anything else,
// the checks included.
#include "callvorel/scatter64.hpp"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "scattering/api/sphere_output.hpp"
#include "scattering/arith/complex_conversion.hpp"
#include "scattering/arith/ieee_arithmetic.hpp"
#include "scattering/arith/number_text.hpp"
#include "scattering/batch/sphere_checks.hpp"
#include "scattering/batch/sphere_on_threads.hpp"
#include "scattering/series/sized_storage.hpp"
#include "scattering/series/sphere_computation.hpp"

namespace callvorel {

Scattering64 scatter64(double x, std::complex<double> m, const AngleSet& angles, bool gain,
                       unsigned threads) {
  const scattering::ScopedIeeeArithmetic arithmetic;
  const scattering::SphereSize64 size = scattering::checkedSphere64(x, m, gain);
  const scattering::SeriesAngles chosen = scattering::seriesAnglesOf(angles);
  Scattering64 s = scattering::sizedResult64(angles);
  scattering::SizedStorage storage;
  const scattering::SphereResult64 r = scattering::computeSphereOnThreads(
      x, scattering::toComplex64(m), size, chosen, storage, threads);
  scattering::storeSphere64(r, angles.theta.size(), scattering::outputInto(s), 0);
  return s;
}

namespace {

// The series of sphere x, m with its coefficients a_n, b_n and, with `internal`, c_n, d_n: the
// vectors a, b, c, d of the sphere's N terms (c and d empty without `internal`).
std::vector<std::vector<std::complex<double>>> seriesCoefficients(double x, std::complex<double> m,
                                                                  bool gain, bool internal) {
  const scattering::ScopedIeeeArithmetic arithmetic;
  const scattering::SphereSize64 size = scattering::checkedSphere64(x, m, gain);
  if (internal && !(std::fabs(m.imag() * x) <= kMaxInternalDecay64))
    throw LimitError("the field inside the sphere of |Im m x| = " +
                     scattering::shortestText(std::fabs(m.imag() * x)) +
                     " lies beyond the range of binary64 (at most " +
                     scattering::shortestText(kMaxInternalDecay64) + ")");
  const auto terms = static_cast<std::size_t>(size.length.N);
  const std::size_t kept = internal ? terms : 0;
  std::vector<scattering::Complex64> a(terms), b(terms), c(kept), d(kept);
  const scattering::CoefficientOut out = {a.data(), b.data(), internal ? c.data() : nullptr,
                                          internal ? d.data() : nullptr};
  scattering::SizedStorage storage;
  scattering::computeSphere64(x, scattering::toComplex64(m), size, {{0, false}, nullptr}, storage,
                              &out);
  return {scattering::publicValues(a), scattering::publicValues(b), scattering::publicValues(c),
          scattering::publicValues(d)};
}

}  // namespace

Coefficients64 coefficients64(double x, std::complex<double> m, bool gain) {
  auto v = seriesCoefficients(x, m, gain, false);
  return {std::move(v[0]), std::move(v[1])};
}

FieldCoefficients64 fieldCoefficients64(double x, std::complex<double> m, bool gain) {
  auto v = seriesCoefficients(x, m, gain, true);
  return {std::move(v[0]), std::move(v[1]), std::move(v[2]), std::move(v[3])};
}

}  // namespace callvorel
