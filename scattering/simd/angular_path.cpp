#include "scattering/simd/angular_path.hpp"

#include <cstdlib>
#include <cstring>

namespace scattering {
namespace {

std::optional<AngularPath> forcedPath;

std::optional<AngularPath> pathFromName(const char* name) {
  if (name == nullptr) return std::nullopt;
  for (AngularPath p :
       {AngularPath::Scalar, AngularPath::Sse2, AngularPath::Avx2, AngularPath::Avx512})
    if (std::strcmp(name, angularPathName(p)) == 0) return p;
  return std::nullopt;
}

AngularPath fastestAvailable() {
  if (angularPathAvailable(AngularPath::Avx512)) return AngularPath::Avx512;
  if (angularPathAvailable(AngularPath::Avx2)) return AngularPath::Avx2;
  if (angularPathAvailable(AngularPath::Sse2)) return AngularPath::Sse2;
  return AngularPath::Scalar;
}

AngularPath availableOrFastest(std::optional<AngularPath> wanted) {
  if (wanted && angularPathAvailable(*wanted)) return *wanted;
  return fastestAvailable();
}

}  // namespace

const LaneKernel* laneKernel(AngularPath path) {
#ifdef CALLVOREL_LANE_KERNELS
  // SSE2 is part of every x86-64 processor; AVX2 and AVX-512F are asked of the processor once.
  static const bool processorHasAvx2 = __builtin_cpu_supports("avx2");
  static const bool processorHasAvx512 = __builtin_cpu_supports("avx512f");
  switch (path) {
    case AngularPath::Scalar:
      return nullptr;
    case AngularPath::Sse2:
      return &kSse2Kernel;
    case AngularPath::Avx2:
      return processorHasAvx2 ? &kAvx2Kernel : nullptr;
    case AngularPath::Avx512:
      return processorHasAvx512 ? &kAvx512Kernel : nullptr;
  }
#endif
  (void)path;
  return nullptr;
}

bool angularPathAvailable(AngularPath path) {
  return path == AngularPath::Scalar || laneKernel(path) != nullptr;
}

AngularPath activeAngularPath() {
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
    case AngularPath::Avx512:
      return "avx512";
  }
  return "scalar";
}

}  // namespace scattering
