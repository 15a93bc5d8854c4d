/*
 * Carries one sphere's binary64 results from the series' tables into storage laid out for the
 * caller. For a single sphere, sizedResult64 allocates, outputInto takes pointers into that
 * storage, and storeSphere64 writes through them.
 */
#include "scattering/api/sphere_output64.hpp"

#include <initializer_list>
#include <vector>

#include "scattering/consumers/angle_output.hpp"

namespace scattering {

callvorel::Scattering64 sizedResult64(const callvorel::AngleSet& angles) {
  callvorel::Scattering64 s;
  s.theta = angles.theta;
  s.mu = angles.mu;
  const std::size_t count = angles.theta.size();
  s.s1.resize(count);
  s.s2.resize(count);
  for (std::vector<double>* v : {&s.s11, &s.s12, &s.s33, &s.s34, &s.pol})
    v->resize(count);
  return s;
}

// The pointers hold only while s stays at its address and its vectors keep their storage: size the
// vectors first, and neither move s nor resize them before the last store.
callvorel::BatchOutput64 outputInto(callvorel::Scattering64& s) {
  return {&s.qext,      &s.qsca,      &s.qabs,     &s.qbk,       &s.g,
          &s.qpr,       s.s1.data(),  s.s2.data(), s.s11.data(), s.s12.data(),
          s.s33.data(), s.s34.data(), s.pol.data()};
}

void storeSphere64(const SphereResult64& r, std::size_t count, const callvorel::BatchOutput64& out,
                   std::size_t sphere) {
  const Efficiencies64& e = r.efficiencies;
  putValue(out.qext, sphere, e.Qext);
  putValue(out.qsca, sphere, e.Qsca);
  putValue(out.qabs, sphere, e.Qabs);
  putValue(out.qbk, sphere, e.Qbk);
  putValue(out.g, sphere, e.g);
  putValue(out.qpr, sphere, e.Qpr);

  if (!anglesWanted(out)) return;
  const bool table = tableWanted(out);
  const AngularTables& t = r.amplitudes;
  // Each sphere owns a row of count places: with 5 angles, sphere 2 fills places 10 to 14.
  const std::size_t first = sphere * count;
  for (std::size_t j = 0; j < count; ++j)
    storeAngle(out, first + j, Complex64{t.Are[j], t.Aim[j]}, Complex64{t.Bre[j], t.Bim[j]}, table);
}

callvorel::Coefficients64 publicCoefficients(const std::vector<Complex64>& a,
                                             const std::vector<Complex64>& b) {
  callvorel::Coefficients64 c;
  c.a.reserve(a.size());
  c.b.reserve(b.size());
  // The loop runs to a's size and indexes b with it, so b must hold at least as many terms.
  for (std::size_t k = 0; k < a.size(); ++k) {
    c.a.emplace_back(a[k].re, a[k].im);
    c.b.emplace_back(b[k].re, b[k].im);
  }
  return c;
}

}  // namespace scattering
