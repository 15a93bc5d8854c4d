// The binary64 series of several spheres at once in the lanes of sphere_lanes.hpp: the spheres'
// values lane by lane, the run of the kernel's binary64 series, and each member's results, its
// amplitude sums from the lanes (few angles) or from its own angular sweep.
#pragma once

#include <cstdint>
#include <span>

#include "scattering/arith/complex.hpp"
#include "scattering/series/sized_storage.hpp"
#include "scattering/series/sphere_computation64.hpp"
#include "scattering/series/sphere_lanes.hpp"

namespace scattering {

// Whether a binary64 sphere's series can run in a group: it has at least one term, its
// recurrence starts at most at kMaxLaneStart, and it takes the usual forms of a_n and b_n. The
// spheres of coefficient_forms.hpp (small x, m near 1, the perfect conductor) run alone, on the
// one-sphere path, which gives each its bits.
bool runsInLanes(const SphereSize64& size);

// A sphere of a binary64 group.
struct GroupMember64 {
  double x;
  Complex64 m;
  const SphereSize64* size;  // runsInLanes
};

// Runs the binary64 series of the members (1 .. kernel.lanes of them) in the kernel's lanes, with
// the amplitude sums at `angles` in the lanes too when there are at most kMaxLaneAngles forward
// angles.
void runGroup(const SphereLaneKernel& kernel, std::span<const GroupMember64> members,
              const SeriesAngles& angles, GroupStorage& storage);

// Member l after runGroup at `angles`, in one (as computeSphere64 leaves it); a member with a
// result that is not finite is computed again by computeSphere64.
SphereResult64 finishMember(std::span<const GroupMember64> members, std::int32_t l,
                            const GroupStorage& storage, const SeriesAngles& angles,
                            SizedStorage& one);

}  // namespace scattering
