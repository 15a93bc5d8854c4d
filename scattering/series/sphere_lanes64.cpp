/*
 * Takes a group of binary64 spheres through one kernel run and back out as separate results.
 * runGroup loads each member into its lane and leaves sums and tables in the GroupStorage;
 * finishMember then reads lane l of that storage. So finishMember needs the same members and
 * angles as the run before it, and the storage must not take another group in between.
 */
#include "scattering/series/sphere_lanes64.hpp"

#include <algorithm>
#include <vector>

#include "scattering/arith/complex_arith.hpp"
#include "scattering/arith/nan_order.hpp"
#include "scattering/consumers/angular_sweep.hpp"
#include "scattering/series/series_loop.hpp"
#include "scattering/simd/angular_path.hpp"

namespace scattering {
bool runsInLanes(const SphereSize64& size) {
  return !size.length.exceedsLimit && size.length.N >= 1 && size.length.NSTART <= kMaxLaneStart;
}

void runGroup(const SphereLaneKernel& kernel, std::span<const GroupMember64> members,
              const SeriesAngles& angles, GroupStorage& storage) {
  SphereGroup& g = storage.group;
  const std::int32_t count = static_cast<std::int32_t>(members.size());
  g.nang = angles.layout.forward;
  g.anglesInLanes = g.nang <= kMaxLaneAngles;
  if (g.anglesInLanes) std::copy(angles.mu, angles.mu + g.nang, g.mu);
  // Reset here because the table sizes below come from these maxima once setLane has taken in the
  // lanes.
  g.maxN = 0;
  g.maxStart = 0;
  const bool oneRegister = count <= kernel.registerLanes;
  // With 4 lanes per register, 3 members fill lanes 0 .. 3: lane 3 repeats the x and m of member 2
  // but with lengths 0. An empty group would index members[-1].
  for (std::int32_t l = 0; l < (oneRegister ? kernel.registerLanes : kernel.lanes); ++l) {
    const GroupMember64& s = members[l < count ? l : count - 1];
    const bool member = l < count;  // else an empty lane, with the values of a member
    setLane(g, l, s.x, s.m, member ? s.size->length.N : 0, member ? s.size->length.NSTART : 0);
    g.upwardEnd.v[l] = member ? psiUpwardEnd(s.x, s.size->length.N) : 0;
  }
  reserveRows(storage.tables.D, 2 * g.maxStart + 2);
  reserveRows(storage.tables.Dx, g.maxStart + 1);
  // The coefficients are needed only when finishMember has to sweep the angles itself.
  if (!g.anglesInLanes) reserveRows(storage.tables.coefficients, 4 * g.maxN + 4);
  (oneRegister ? kernel.runOne64 : kernel.run64)(g, storage.tables, storage.sums);
}

SphereResult64 finishMember(std::span<const GroupMember64> members, std::int32_t l,
                            const GroupStorage& storage, const SeriesAngles& angles,
                            SizedStorage& one) {
  const GroupMember64& s = members[l];
  const GroupSums& lanes = storage.sums;
  const std::int32_t N = s.size->length.N;
  const SizedTables t = sizeStorage(one, s.size->length.NSTART, angles.layout, angles.mu);

  bool exact = true;  // false: the lane path of the sweep met a value that is not finite
  if (storage.group.anglesInLanes) {
    copyLaneAmplitudes(lanes, l, angles.layout, t.angular);
  } else {
    AngularSweep<NaNOrder::Free> angular(t.angular, t.lanes, angles.layout, activeAngularPath());
    // Stops at this member's own N, which may be below the group's maxN.
    exact = sweepCoefficients(storage.tables, l, N, angular);
  }

  SeriesSums<double> sums;
  sums.Q = lanes.Q.v[l];
  sums.G = lanes.G.v[l];
  sums.ext = lanes.ext.v[l];
  sums.abs = lanes.abs.v[l];
  sums.back = {lanes.backRe.v[l], lanes.backIm.v[l]};
  // The lanes were the fast form (fast_then_careful.hpp); the one-sphere computation is the retry.
  if (!exact || !allFinite(sums, t.angular, angles.layout.count(), N, nullptr))
    return computeSphere64(s.x, s.m, *s.size, angles, one);
  return {normalise(sums, s.x), t.angular};
}

}  // namespace scattering
