/*
 * Sizes the result objects and writes computed spheres into flat output arrays. A one-sphere
 * result and a batch share the same storing code: outputInto presents a result as a batch of one,
 * stored at index 0, while a batch passes its own arrays and the sphere's index. Efficiencies go
 * to that index and per-angle values to a block of consecutive elements, so different spheres
 * write to separate elements. A result has to be sized before pointers into it are taken.
 */
#include "scattering/api/sphere_output.hpp"

#include <initializer_list>
#include <utility>

#include "scattering/consumers/angle_count.hpp"
#include "scattering/consumers/angle_output.hpp"

namespace scattering {
namespace {

// The per-angle vectors of a result of either precision sized for `count` angles.
template <class Result>
void sizeAngles(Result& s, std::size_t count) {
  s.s1.resize(count);
  s.s2.resize(count);
  for (auto* v : {&s.s11, &s.s12, &s.s33, &s.s34, &s.pol})
    v->resize(count);
}

// The `count` angles of a sphere at [sphere*count, (sphere+1)*count) of the per-angle arrays of
// out, amplitudes(j) giving S_1 and S_2 of angle j.
template <class Out, class Amplitudes>
void storeAngles(const Out& out, std::size_t sphere, std::size_t count, Amplitudes amplitudes) {
  // Leaves before any amplitude is evaluated when no per-angle array is asked for.
  if (!anglesWanted(out)) return;
  const bool table = tableWanted(out);
  // With 5 angles per sphere, sphere 2 fills elements 10 to 14.
  const std::size_t first = sphere * count;
  for (std::size_t j = 0; j < count; ++j) {
    const auto [s1, s2] = amplitudes(j);
    storeAngle(out, first + j, s1, s2, table);
  }
}

}  // namespace

std::vector<double> anglesInDegrees(std::int32_t grid) {
  const std::int32_t angles = resultAngleCount(grid);
  // The divisor, which is why the grid needs at least 2 angles. Multiplying by 90 first is exact
  // in binary64, so each angle is rounded only once, and j = grid - 1 gives exactly 90. For a grid
  // of 4, j = 1 gives 90 / 3 = 30.
  const double forward = static_cast<double>(grid - 1);
  std::vector<double> theta(static_cast<std::size_t>(angles));
  for (std::int32_t j = 0; j < angles; ++j)
    theta[static_cast<std::size_t>(j)] = (static_cast<double>(j) * 90.0) / forward;
  return theta;
}

callvorel::Scattering sizedResult(const std::vector<double>& theta) {
  callvorel::Scattering s;
  s.theta = theta;
  sizeAngles(s, theta.size());
  return s;
}

callvorel::Scattering64 sizedResult64(const callvorel::AngleSet& angles) {
  callvorel::Scattering64 s;
  s.theta = angles.theta;
  s.mu = angles.mu;
  sizeAngles(s, angles.theta.size());
  return s;
}

// The pointers refer to s itself and to its vectors' memory: they hold only while s stays in place
// and its vectors are not resized. Each efficiency is a single value, so only sphere 0 may be
// stored through them.
callvorel::BatchOutput outputInto(callvorel::Scattering& s) {
  return {&s.qext,     &s.qsca,      &s.qabs,      &s.qbk,       &s.g,         s.s1.data(),
          s.s2.data(), s.s11.data(), s.s12.data(), s.s33.data(), s.s34.data(), s.pol.data()};
}

callvorel::BatchOutput64 outputInto(callvorel::Scattering64& s) {
  return {&s.qext,      &s.qsca,      &s.qabs,     &s.qbk,       &s.g,
          &s.qpr,       s.s1.data(),  s.s2.data(), s.s11.data(), s.s12.data(),
          s.s33.data(), s.s34.data(), s.pol.data()};
}

void storeSphere(const CallStorage& storage, const Efficiencies& e, std::int32_t angles,
                 const callvorel::BatchOutput& out, std::size_t sphere) {
  putValue(out.qext, sphere, e.Qext);
  putValue(out.qsca, sphere, e.Qsca);
  putValue(out.qabs, sphere, e.Qext - e.Qsca);
  putValue(out.qbk, sphere, e.Qbk);
  putValue(out.g, sphere, e.g);
  // Amplitudes are read from the storage angle by angle, so it must still hold this sphere's
  // series.
  storeAngles(out, sphere, static_cast<std::size_t>(angles), [&](std::size_t j) {
    const auto at = static_cast<std::int32_t>(j);
    return std::pair{amplitudeS1(storage, at), amplitudeS2(storage, at)};
  });
}

void storeSphere64(const SphereResult64& r, std::size_t angles, const callvorel::BatchOutput64& out,
                   std::size_t sphere) {
  const Efficiencies64& e = r.efficiencies;
  putValue(out.qext, sphere, e.Qext);
  putValue(out.qsca, sphere, e.Qsca);
  // Taken from the result as it stands, unlike the binary32 version, which subtracts Qsca from
  // Qext.
  putValue(out.qabs, sphere, e.Qabs);
  putValue(out.qbk, sphere, e.Qbk);
  putValue(out.g, sphere, e.g);
  putValue(out.qpr, sphere, e.Qpr);
  const AngularTables& t = r.amplitudes;
  if (!anglesWanted(out)) return;
  const bool table = tableWanted(out);
  const std::size_t first = sphere * angles;
  // S12 and S34 come ready from the tables and are handed on beside the amplitudes, so this loop
  // does not go through storeAngles, which passes amplitudes alone.
  for (std::size_t j = 0; j < angles; ++j)
    storeAngle(out, first + j, Complex64{t.Are[j], t.Aim[j]}, Complex64{t.Bre[j], t.Bim[j]},
               t.S12[j], t.S34[j], table);
}

}  // namespace scattering
