/*
 * Binary64 counterpart of the single-precision output: sizes a result from an angle set, exposes
 * it as pointers, and copies a computed sphere through them. The efficiencies come ready from the
 * sphere's result, while the table values are derived here from the amplitude sums, angle by
 * angle.
 */
#include "scattering/sphere_output64.hpp"

#include <initializer_list>
#include <vector>

#include "scattering/table_values.hpp"

namespace scattering {
namespace {

void put(double* array, std::size_t index, double value) {
  if (array != nullptr) array[index] = value;
}

}  // namespace

callvorel::Scattering64 sizedResult64(const callvorel::AngleSet& angles) {
  callvorel::Scattering64 s;
  s.theta = angles.theta;
  s.mu = angles.mu;
  const std::size_t count = angles.theta.size();
  s.s1.resize(count);
  s.s2.resize(count);
  // The list holds addresses so that the resize reaches the vectors inside s and not copies of
  // them.
  for (std::vector<double>* v : {&s.s11, &s.s12, &s.s33, &s.s34, &s.pol})
    v->resize(count);
  return s;
}

// Positional as well, with qpr between g and the amplitudes. Resizing a vector of s or moving s
// afterwards leaves these pointers stale.
callvorel::BatchOutput64 outputInto(callvorel::Scattering64& s) {
  return {&s.qext,      &s.qsca,      &s.qabs,     &s.qbk,       &s.g,
          &s.qpr,       s.s1.data(),  s.s2.data(), s.s11.data(), s.s12.data(),
          s.s33.data(), s.s34.data(), s.pol.data()};
}

void storeSphere64(const SphereResult64& r, std::size_t count, const callvorel::BatchOutput64& out,
                   std::size_t sphere) {
  const Efficiencies64& e = r.efficiencies;
  put(out.qext, sphere, e.Qext);
  put(out.qsca, sphere, e.Qsca);
  put(out.qabs, sphere, e.Qabs);
  put(out.qbk, sphere, e.Qbk);
  put(out.g, sphere, e.g);
  put(out.qpr, sphere, e.Qpr);

  const bool tableWanted = out.s11 != nullptr || out.s12 != nullptr || out.s33 != nullptr ||
                           out.s34 != nullptr || out.pol != nullptr;
  // The efficiencies are already stored by now, so a caller who wants only those skips the angle
  // loop entirely.
  if (out.s1 == nullptr && out.s2 == nullptr && !tableWanted) return;
  const AngularTables& t = r.amplitudes;
  // count must be the angle count the arrays were laid out with, or neighbouring spheres' blocks
  // would overlap or leave gaps.
  const std::size_t first = sphere * count;
  for (std::size_t j = 0; j < count; ++j) {
    const std::size_t at = first + j;
    // The sums keep real and imaginary parts in separate arrays; A belongs to S_1 and B to S_2,
    // and they are paired up here.
    const Complex64 s1 = {t.Are[j], t.Aim[j]}, s2 = {t.Bre[j], t.Bim[j]};
    if (out.s1 != nullptr) out.s1[at] = {s1.re, s1.im};
    if (out.s2 != nullptr) out.s2[at] = {s2.re, s2.im};
    if (!tableWanted) continue;
    const TableValuesOf<double> v = tableValues(s1, s2);
    put(out.s11, at, v.S11);
    put(out.s12, at, v.S12);
    put(out.s33, at, v.S33);
    put(out.s34, at, v.S34);
    put(out.pol, at, v.P);
  }
}

}  // namespace scattering
