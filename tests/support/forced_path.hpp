// The angular path a test forces for its own scope, and the path's name in test names and messages.
#pragma once

#include <optional>
#include <ostream>
#include <vector>

#include "scattering/simd/angular_path.hpp"
#include "scattering/simd/simd_targets.hpp"
#include "scattering/simd/sphere_lane_path.hpp"

namespace scattering {

// Test names and messages show a path by its name.
inline void PrintTo(AngularPath path, std::ostream* os) {
  *os << angularPathName(path);
}

}  // namespace scattering

namespace testing_support {

// Forces `path` while it lives; the default choice of path is back at its end.
class ForcedPath {
 public:
  explicit ForcedPath(scattering::AngularPath path) { scattering::forceAngularPath(path); }
  ~ForcedPath() { scattering::forceAngularPath(std::nullopt); }
  ForcedPath(const ForcedPath&) = delete;
  ForcedPath& operator=(const ForcedPath&) = delete;
};

// Forces the sphere lanes of `target` while it lives; the default choice is back at its end.
class ForcedSphereLanes {
 public:
  explicit ForcedSphereLanes(scattering::SimdTarget target) {
    scattering::forceSphereLanes(target);
  }
  ~ForcedSphereLanes() { scattering::forceSphereLanes(std::nullopt); }
  ForcedSphereLanes(const ForcedSphereLanes&) = delete;
  ForcedSphereLanes& operator=(const ForcedSphereLanes&) = delete;
};

// The lane paths of the table of targets, every row but the scalar one, whether or not this build
// and this processor have them (a test skips those it cannot run).
inline std::vector<scattering::AngularPath> angleLanePaths() {
  std::vector<scattering::AngularPath> paths;
  for (const scattering::SimdTargetRow& row : scattering::simdTargets())
    if (row.target != scattering::SimdTarget::Scalar) paths.push_back(row.target);
  return paths;
}

// The targets of the table with sphere lanes, likewise.
inline std::vector<scattering::SimdTarget> sphereLaneTargets() {
  std::vector<scattering::SimdTarget> targets;
  for (const scattering::SimdTargetRow& row : scattering::simdTargets())
    if (row.withSphereLanes) targets.push_back(row.target);
  return targets;
}

}  // namespace testing_support
