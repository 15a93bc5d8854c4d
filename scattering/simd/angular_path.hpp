// Which path carries out the angular work of the series: the scalar path, or the angle lanes of a
// SIMD target (simd_targets.hpp): SSE2 (two angles per register), AVX2 (four) and AVX-512F
// (eight). The lane paths give the same bits as the scalar path in every case (see
// consumers/angle_lanes.hpp).
#pragma once

#include <optional>

#include "scattering/simd/simd_targets.hpp"

namespace scattering {

// The angular path is named by its target.
using AngularPath = SimdTarget;

// True when this build contains the path and the processor can run it (asked once per run).
bool angularPathAvailable(AngularPath path);

// The angle-lane kernel of a path that is available; nullptr for the scalar path and for a path
// that is not.
const AngleLaneKernel* angleLaneKernel(AngularPath path);

// The path the computation uses: the one forced by forceAngularPath if any; otherwise the one named
// by the environment variable CALLVOREL_ANGULAR (a target's name in simd_targets.cpp: "scalar",
// "sse2", "avx2" or "avx512", read once) when it is available; otherwise the fastest available one.
AngularPath activeAngularPath();

// Forces a path for the following calls (an unavailable one falls back as above); nullopt returns
// to the default choice. For tests and benchmarks; not to be called while a computation runs.
void forceAngularPath(std::optional<AngularPath> path);

// The path's name, as CALLVOREL_ANGULAR gives it.
const char* angularPathName(AngularPath path);

}  // namespace scattering
