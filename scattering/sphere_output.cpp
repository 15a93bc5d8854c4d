/*
 * Turns one sphere's binary32 results into caller-visible arrays. A result object is sized for its
 * angles, its fields and vectors are exposed as raw pointers, and storeSphere writes through such
 * pointers. One sphere and a batch share that path: the sphere index picks the efficiency slot and
 * the block of per-angle entries.
 */
#include "scattering/sphere_output.hpp"

#include <initializer_list>

#include "scattering/angle_count.hpp"
#include "scattering/table_values.hpp"

namespace scattering {
namespace {

void put(float* array, std::size_t index, float value) {
  if (array != nullptr) array[index] = value;
}

}  // namespace

std::vector<double> anglesInDegrees(std::int32_t grid) {
  const std::int32_t angles = resultAngleCount(grid);
  const double forward = static_cast<double>(grid - 1);
  std::vector<double> theta(static_cast<std::size_t>(angles));
  // The step is 90/(grid-1) degrees, so grid must exceed 1. Multiplying before dividing keeps the
  // product exact: with grid 10, j = 9 gives 810/9 = 90.
  for (std::int32_t j = 0; j < angles; ++j)
    theta[static_cast<std::size_t>(j)] = (static_cast<double>(j) * 90.0) / forward;
  return theta;
}

callvorel::Scattering sizedResult(const std::vector<double>& theta) {
  callvorel::Scattering s;
  s.theta = theta;
  const std::size_t count = theta.size();
  s.s1.resize(count);
  s.s2.resize(count);
  // Pointers, because a braced list of the vectors themselves would hold copies and the resize
  // would miss s.
  for (std::vector<float>* v : {&s.s11, &s.s12, &s.s33, &s.s34, &s.pol})
    v->resize(count);
  return s;
}

// The initialiser is positional, so its order must follow the fields of BatchOutput. The pointers
// hold only while s stays in place and its vectors are not resized.
callvorel::BatchOutput outputInto(callvorel::Scattering& s) {
  return {&s.qext,     &s.qsca,      &s.qabs,      &s.qbk,       &s.g,         s.s1.data(),
          s.s2.data(), s.s11.data(), s.s12.data(), s.s33.data(), s.s34.data(), s.pol.data()};
}

void storeSphere(const CallStorage& storage, const Efficiencies& e, std::int32_t angles,
                 const callvorel::BatchOutput& out, std::size_t sphere) {
  put(out.qext, sphere, e.Qext);
  put(out.qsca, sphere, e.Qsca);
  put(out.qabs, sphere, e.Qext - e.Qsca);
  put(out.qbk, sphere, e.Qbk);
  put(out.g, sphere, e.g);

  const bool amplitudesWanted = out.s1 != nullptr || out.s2 != nullptr;
  const bool tableWanted = out.s11 != nullptr || out.s12 != nullptr || out.s33 != nullptr ||
                           out.s34 != nullptr || out.pol != nullptr;
  if (!amplitudesWanted && !tableWanted) return;
  // Widened before multiplying, so a large batch does not overflow 32 bits. Sphere 2 with 19
  // angles fills entries 38 to 56.
  const std::size_t first = sphere * static_cast<std::size_t>(angles);
  for (std::int32_t j = 0; j < angles; ++j) {
    const std::size_t at = first + static_cast<std::size_t>(j);
    // Both amplitudes are read even if only one is stored, since the table values need the pair.
    const Complex32 s1 = amplitudeS1(storage, j), s2 = amplitudeS2(storage, j);
    if (out.s1 != nullptr) out.s1[at] = {s1.re, s1.im};
    if (out.s2 != nullptr) out.s2[at] = {s2.re, s2.im};
    if (!tableWanted) continue;
    const TableValues t = tableValues(s1, s2);
    put(out.s11, at, t.S11);
    put(out.s12, at, t.S12);
    put(out.s33, at, t.S33);
    put(out.s34, at, t.S34);
    put(out.pol, at, t.P);
  }
}

}  // namespace scattering
