// The policy every series of a sphere follows, written once: first with its operands in any order
// (NaNOrder::Free) on the fastest angular path; then, when that path cannot vouch for its bits or a
// result is not finite, again in the careful order (NaNOrder::Ordered) on the scalar path.
//
// Why the fast results stand when they are finite: a NaN met on the way stays in the sums it
// reaches, and every NaN of the recurrence of D_n reaches D_1 and with it a_1, so results that are
// all finite were computed without a NaN operand and have the bits of the careful form (the lane
// paths' own argument is in consumers/angle_lanes.hpp). The careful form fixes the sign of every
// NaN, which the program prints. The series of a group in sphere lanes follows the same policy
// with the one-sphere computation as its careful step (series/sphere_lanes.hpp).
#pragma once

#include <type_traits>

#include "scattering/arith/nan_order.hpp"
#include "scattering/simd/angular_path.hpp"

namespace scattering {

// A NaN order as a type, for a step that is a template on it.
template <NaNOrder O>
using NaNOrderTag = std::integral_constant<NaNOrder, O>;

// Runs series(NaNOrderTag<NaNOrder::Free>{}, activeAngularPath()), which returns false when its
// lane path met a value it cannot vouch for; when it does, or when finite() is false, runs
// series(NaNOrderTag<NaNOrder::Ordered>{}, AngularPath::Scalar). series redoes every step whose
// bits depend on the order (the recurrence of D_n included). Returns whether the careful form ran.
template <class Series, class Finite>
bool fastThenCareful(Series&& series, Finite&& finite) {
  if (series(NaNOrderTag<NaNOrder::Free>{}, activeAngularPath()) && finite()) return false;
  series(NaNOrderTag<NaNOrder::Ordered>{}, AngularPath::Scalar);
  return true;
}

}  // namespace scattering
