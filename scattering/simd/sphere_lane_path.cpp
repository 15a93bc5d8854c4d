/*
 * Settles which target runs a batch's spheres, trying the forced one, the environment and then the
 * angular path, and reads the kernels from that target's table row.
 */
#include "scattering/simd/sphere_lane_path.hpp"

#include "scattering/simd/angular_path.hpp"

namespace scattering {
namespace {

std::optional<SimdTarget> forcedLanes;

std::optional<SimdTarget> availableOrNone(std::optional<SimdTarget> wanted) {
  if (wanted && simdTargetAvailable(*wanted)) return wanted;
  return std::nullopt;
}

}  // namespace

const SphereLaneKernel* sphereLaneKernel(SimdTarget target) {
  return simdTargetAvailable(target) ? simdTargetRow(target).sphereLanes : nullptr;
}

SimdTarget activeSphereLanes() {
  // An unavailable forced target yields nothing here, so the environment is tried next.
  if (const auto forced = availableOrNone(forcedLanes)) return *forced;
  static const std::optional<SimdTarget> fromEnvironment =
      availableOrNone(simdTargetFromEnvironment("CALLVOREL_SPHERE_LANES"));
  return fromEnvironment ? *fromEnvironment : activeAngularPath();
}

const SphereLaneKernel* activeSphereLaneKernel() {
  return sphereLaneKernel(activeSphereLanes());
}

// With sse2 chosen, a build with lane kernels gets a kernel here although activeSphereLaneKernel
// returns nullptr.
const LayeredLaneKernel* activeLayeredLaneKernel() {
  const SimdTarget target = activeSphereLanes();
  return simdTargetAvailable(target) ? simdTargetRow(target).layeredLanes : nullptr;
}

void forceSphereLanes(std::optional<SimdTarget> target) {
  forcedLanes = target;
}

}  // namespace scattering
