// The library's binary64 one-sphere functions: scatter64 (its angles across threads where they
// are worth it) and coefficients64. Each sets the computation's arithmetic before anything else,
// the checks included.
#include "callvorel/scatter64.hpp"

#include <vector>

#include "scattering/api/sphere_output64.hpp"
#include "scattering/arith/ieee_arithmetic.hpp"
#include "scattering/batch/inputs64.hpp"
#include "scattering/batch/sphere_on_threads.hpp"
#include "scattering/series/sized_storage.hpp"
#include "scattering/series/sphere_computation64.hpp"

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

Coefficients64 coefficients64(double x, std::complex<double> m, bool gain) {
  const scattering::ScopedIeeeArithmetic arithmetic;
  const scattering::SphereSize64 size = scattering::checkedSphere64(x, m, gain);
  const auto terms = static_cast<std::size_t>(size.length.N);
  std::vector<scattering::Complex64> a(terms), b(terms);
  const scattering::CoefficientOut out = {a.data(), b.data()};
  scattering::SizedStorage storage;
  scattering::computeSphere64(x, scattering::toComplex64(m), size, {{0, false}, nullptr}, storage,
                              &out);
  Coefficients64 c;
  c.a.reserve(terms);
  c.b.reserve(terms);
  for (std::size_t k = 0; k < terms; ++k) {
    c.a.emplace_back(a[k].re, a[k].im);
    c.b.emplace_back(b[k].re, b[k].im);
  }
  return c;
}

}  // namespace callvorel
