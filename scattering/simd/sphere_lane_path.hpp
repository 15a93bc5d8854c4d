// Which sphere lanes run the series of a batch's spheres: the sphere-lane kernel of a SIMD target
// (simd_targets.hpp: AVX2, four spheres per register, or AVX-512F, eight), or none, one sphere at a
// time. Every lane has the bits of its sphere's one-sphere series (see series/sphere_lanes.hpp),
// so the choice changes no result.
#pragma once

#include <optional>

#include "scattering/simd/simd_targets.hpp"

namespace scattering {

// The sphere-lane kernel of a target that is available and has one; nullptr (one sphere at a time)
// for the others.
const SphereLaneKernel* sphereLaneKernel(SimdTarget target);

// The target whose sphere lanes the batches use: the one forced by forceSphereLanes if any;
// otherwise the one named by the environment variable CALLVOREL_SPHERE_LANES (a target's name in
// simd_targets.cpp, read once; "scalar", or a target without sphere lanes such as "sse2", runs one
// sphere at a time) when it is available; otherwise the angular path's target (activeAngularPath,
// and so CALLVOREL_ANGULAR when that alone is set).
SimdTarget activeSphereLanes();

// The kernel of activeSphereLanes(); nullptr: one sphere at a time.
const SphereLaneKernel* activeSphereLaneKernel();

// The layered kernel of activeSphereLanes() (series/layered_lanes.hpp); nullptr: the layers'
// recurrences in scalar code, one sphere at a time.
const LayeredLaneKernel* activeLayeredLaneKernel();

// Forces the sphere lanes for the following calls (an unavailable target falls back as above);
// nullopt returns to the default choice. For tests and benchmarks; not to be called while a
// computation runs.
void forceSphereLanes(std::optional<SimdTarget> target);

}  // namespace scattering
