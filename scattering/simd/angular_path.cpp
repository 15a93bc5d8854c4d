/*
 * Settles the target for the angular work from a forced path, then the environment, then the
 * widest available row, and looks up its kernel and name in the target table.
 */
#include "scattering/simd/angular_path.hpp"

namespace scattering {
namespace {

std::optional<AngularPath> forcedPath;

// The widest available target: the last available row of the table.
AngularPath fastestAvailable() {
  // Scalar is available in every build, so there is a result even when no other row qualifies.
  AngularPath fastest = SimdTarget::Scalar;
  for (const SimdTargetRow& row : simdTargets())
    if (simdTargetAvailable(row.target)) fastest = row.target;
  return fastest;
}

AngularPath availableOrFastest(std::optional<AngularPath> wanted) {
  if (wanted && angularPathAvailable(*wanted)) return *wanted;
  return fastestAvailable();
}

}  // namespace

const AngleLaneKernel* angleLaneKernel(AngularPath path) {
  return simdTargetAvailable(path) ? simdTargetRow(path).angleLanes : nullptr;
}

bool angularPathAvailable(AngularPath path) {
  return simdTargetAvailable(path);
}

AngularPath activeAngularPath() {
  // An unavailable forced path goes straight to the fastest one, without consulting
  // CALLVOREL_ANGULAR.
  if (forcedPath) return availableOrFastest(forcedPath);
  static const AngularPath fromEnvironment =
      availableOrFastest(simdTargetFromEnvironment("CALLVOREL_ANGULAR"));
  return fromEnvironment;
}

void forceAngularPath(std::optional<AngularPath> path) {
  forcedPath = path;
}

const char* angularPathName(AngularPath path) {
  return simdTargetRow(path).name;
}

}  // namespace scattering
