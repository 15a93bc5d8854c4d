// The angular path a test forces for its own scope, and the path's name in test names and messages.
#pragma once

#include <optional>
#include <ostream>

#include "scattering/simd/angular_path.hpp"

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

}  // namespace testing_support
