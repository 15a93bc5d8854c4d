// The angular path a test forces for its own scope.
#pragma once

#include <optional>

#include "scattering/angular_path.hpp"

namespace testing_support {

// Forces `path` while it lives; the default choice of path is back at its end.
class ForcedPath {
 public:
  explicit ForcedPath(scattering::AngularPath path) { scattering::forceAngularPath(path); }
  ~ForcedPath() { scattering::forceAngularPath(std::nullopt); }
  ForcedPath(const ForcedPath&) = delete;
  ForcedPath& operator=(const ForcedPath&) = delete;
};

}  // namespace testing_support
