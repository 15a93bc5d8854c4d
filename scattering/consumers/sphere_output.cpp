/*
 * Sizes one sphere's result, exposes its members as output pointers, and copies computed
 * efficiencies and amplitudes through such pointers, so that storeSphere serves a single result
 * (sphere 0) and a batch alike.
 */
#include "scattering/consumers/sphere_output.hpp"

#include <initializer_list>

#include "scattering/consumers/angle_count.hpp"
#include "scattering/consumers/angle_output.hpp"

namespace scattering {

std::vector<double> anglesInDegrees(std::int32_t grid) {
  const std::int32_t angles = resultAngleCount(grid);
  // The divisor counts the steps from 0 to 90 degrees: a grid of 3 gives 0, 45, 90, 135 and 180,
  // while a grid of 1 would divide by zero.
  const double forward = static_cast<double>(grid - 1);
  std::vector<double> theta(static_cast<std::size_t>(angles));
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
  for (std::vector<float>* v : {&s.s11, &s.s12, &s.s33, &s.s34, &s.pol})
    v->resize(count);
  return s;
}

// The pointers borrow from s, so s must already be sized, and must outlive them without its
// vectors being resized.
callvorel::BatchOutput outputInto(callvorel::Scattering& s) {
  return {&s.qext,     &s.qsca,      &s.qabs,      &s.qbk,       &s.g,         s.s1.data(),
          s.s2.data(), s.s11.data(), s.s12.data(), s.s33.data(), s.s34.data(), s.pol.data()};
}

void storeSphere(const CallStorage& storage, const Efficiencies& e, std::int32_t angles,
                 const callvorel::BatchOutput& out, std::size_t sphere) {
  putValue(out.qext, sphere, e.Qext);
  putValue(out.qsca, sphere, e.Qsca);
  putValue(out.qabs, sphere, e.Qext - e.Qsca);
  putValue(out.qbk, sphere, e.Qbk);
  putValue(out.g, sphere, e.g);

  if (!anglesWanted(out)) return;
  const bool table = tableWanted(out);
  // Spheres lie one after another in the per-angle arrays: with 181 angles, sphere 2 starts at
  // element 362.
  const std::size_t first = sphere * static_cast<std::size_t>(angles);
  for (std::int32_t j = 0; j < angles; ++j)
    storeAngle(out, first + static_cast<std::size_t>(j), amplitudeS1(storage, j),
               amplitudeS2(storage, j), table);
}

}  // namespace scattering
