// The table of SIMD targets: one row per target, its name, whether the processor can run it, and
// its kernels: the angle-lane kernel (angles of one sphere across a register), the sphere-lane
// kernel (the series of one sphere per lane), the sweeps of the matrix expansion, the kernel of
// the fields at points and that of layered spheres. The choice of
// the angular path (angular_path.hpp), the choice of the sphere lanes (sphere_lane_path.hpp), their
// names in CALLVOREL_ANGULAR and CALLVOREL_SPHERE_LANES and the lists of paths the tests run all
// come from this table. A new target is its register header, its kernel files and one row in
// simd_targets.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

// The one place that decides whether the build has lane kernels: on x86-64, unless the scalar
// reference build asks for none.
#if defined(__x86_64__) && !defined(CALLVOREL_SCALAR)
#define CALLVOREL_LANE_KERNELS 1
#endif

namespace scattering {

struct AngleLaneKernel;    // consumers/angle_lanes.hpp
struct SphereLaneKernel;   // series/sphere_lanes.hpp
struct ExpansionSweeps;    // consumers/expansion_sweeps.hpp
struct FieldLaneKernel;    // consumers/field_lanes.hpp
struct LayeredLaneKernel;  // series/layered_lanes.hpp

enum class SimdTarget { Scalar, Sse2, Avx2, Avx512 };

struct SimdTargetRow {
  SimdTarget target;
  const char* name;                     // in CALLVOREL_ANGULAR, CALLVOREL_SPHERE_LANES and tests
  bool (*onProcessor)();                // whether the processor can run its instructions
  const AngleLaneKernel* angleLanes;    // its angle-lane kernel; nullptr: the scalar path
  const SphereLaneKernel* sphereLanes;  // its sphere-lane kernel; nullptr: one sphere at a time
  bool withSphereLanes;                 // whether it has sphere lanes in a build with lane kernels
  const ExpansionSweeps* expansionLanes;  // its sweeps of the matrix expansion; nullptr: scalar
  const FieldLaneKernel* fieldLanes;      // its kernel of the fields at points; nullptr: scalar
  const LayeredLaneKernel* layeredLanes;  // its kernel of layered spheres; nullptr: scalar
};

// Every target, the scalar one first, then by register width from the narrowest; a target this
// build has no kernels for (the scalar reference build, another processor family) has null
// kernels.
std::span<const SimdTargetRow> simdTargets();

// The row of a target.
const SimdTargetRow& simdTargetRow(SimdTarget target);

// True for the scalar target, and for a target whose angle-lane kernel this build contains and
// the processor can run (asked once per run).
bool simdTargetAvailable(SimdTarget target);

// The target whose name the environment variable `variable` holds; nullopt when it is not set or
// no row has its value as name.
std::optional<SimdTarget> simdTargetFromEnvironment(const char* variable);

}  // namespace scattering
