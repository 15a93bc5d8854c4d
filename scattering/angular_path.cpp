/*
 * Chooses which implementation computes the angular functions: a path forced by the caller wins,
 * then the one named in CALLVOREL_ANGULAR, then the fastest that this build and processor can run.
 * Both wishes pass through the same availability test, so activeAngularPath never hands out a path
 * that cannot run. The environment is read once, at the first call made while no path is forced.
 */
#include "scattering/angular_path.hpp"

#include <cstdlib>
#include <cstring>

namespace scattering {
namespace {

std::optional<AngularPath> forcedPath;

// The match is exact, case included; an unknown name gives nullopt, just as an unset variable
// does.
std::optional<AngularPath> pathFromName(const char* name) {
  if (name == nullptr) return std::nullopt;
  for (AngularPath p : {AngularPath::Scalar, AngularPath::Sse2, AngularPath::Avx2})
    if (std::strcmp(name, angularPathName(p)) == 0) return p;
  return std::nullopt;
}

AngularPath fastestAvailable() {
  if (angularPathAvailable(AngularPath::Avx2)) return AngularPath::Avx2;
  if (angularPathAvailable(AngularPath::Sse2)) return AngularPath::Sse2;
  return AngularPath::Scalar;
}

AngularPath availableOrFastest(std::optional<AngularPath> wanted) {
  if (wanted && angularPathAvailable(*wanted)) return *wanted;
  return fastestAvailable();
}

}  // namespace

bool angularPathAvailable(AngularPath path) {
  switch (path) {
    case AngularPath::Scalar:
      return true;
#if defined(CALLVOREL_SCALAR) || !defined(__x86_64__)
    case AngularPath::Sse2:
    case AngularPath::Avx2:
      return false;
#else
    case AngularPath::Sse2:
      return true;  // part of every x86-64 processor
    case AngularPath::Avx2:
      return __builtin_cpu_supports("avx2");
#endif
  }
  return false;
}

AngularPath activeAngularPath() {
  // A forced path that is not available gives way to the fastest one, not to the environment's
  // choice.
  if (forcedPath) return availableOrFastest(forcedPath);
  static const AngularPath fromEnvironment =
      availableOrFastest(pathFromName(std::getenv("CALLVOREL_ANGULAR")));
  return fromEnvironment;
}

void forceAngularPath(std::optional<AngularPath> path) {
  forcedPath = path;
}

const char* angularPathName(AngularPath path) {
  switch (path) {
    case AngularPath::Scalar:
      return "scalar";
    case AngularPath::Sse2:
      return "sse2";
    case AngularPath::Avx2:
      return "avx2";
  }
  return "scalar";
}

}  // namespace scattering
