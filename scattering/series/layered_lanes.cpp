// A layered group's inputs lane by lane, the run of its kernel, and each member's results from its
// lane.
#include "scattering/series/layered_lanes.hpp"

#include <algorithm>

#include "scattering/arith/complex_arith.hpp"
#include "scattering/arith/nan_order.hpp"
#include "scattering/series/coefficient_forms.hpp"
#include "scattering/series/layered_computation64.hpp"
#include "scattering/series/sphere_lanes.hpp"

namespace scattering {

// Groups layered spheres of equal layer count, transposes their inputs so that each sphere fills
// one lane, and runs the kernel once over all of them. The predicate screens a sphere before it
// joins a group. The run then fills the shared storage, sizes its tables and calls the kernel,
// which leaves its sums there. Finishing reads one lane back per member, so it must follow the run
// with the same members in the same order.
bool layeredRunsInLanes(const LayeredSphere& sphere, const SeriesLength64& length) {
  return !length.exceedsLimit && length.N >= 1 && length.NSTART <= kMaxLaneStart &&
         !isPerfectConductor(sphere.m[0]);
}

void runLayeredGroup(const LayeredLaneKernel& kernel, std::span<const LayeredMember> members,
                     const SeriesAngles& angles, LayeredGroupStorage& storage) {
  LayeredGroup& g = storage.group;
  const auto count = static_cast<std::int32_t>(members.size());
  // The first member sets the layer count for the whole group, so the span cannot be empty. At
  // least two layers are needed, since the log-derivatives in T are first written in the pass over
  // shell 1.
  const std::size_t L = members[0].sphere->x.size();
  SphereGroup& o = storage.lanes.group;
  o.nang = angles.layout.forward;
  o.anglesInLanes = o.nang <= kMaxLaneAngles;
  if (o.anglesInLanes) std::copy(angles.mu, angles.mu + o.nang, o.mu);
  o.maxN = 0;
  o.maxStart = 0;
  g.arguments.resize(2 * L - 1);
  g.shells.resize(L - 1);
  for (std::int32_t l = 0; l < kernel.groupLanes; ++l) {
    // Lanes past the last member repeat its geometry, so the kernel divides by ordinary values
    // there, while N = NSTART = 0 gives them no orders of their own.
    const LayeredMember& s = members[l < count ? l : count - 1];
    const bool member = l < count;  // else an empty lane, with the values of a member
    const LayeredSphere& sphere = *s.sphere;
    const std::int32_t N = member ? s.length->N : 0, NSTART = member ? s.length->NSTART : 0;
    const double x = sphere.x.back();
    setLane(o, l, x, sphere.m.back(), N, NSTART);
    o.upwardEnd.v[l] = member ? psiUpwardEnd(x, N) : 0;
    for (std::size_t a = 0; a < 2 * L - 1; ++a) {
      // m_1 x_1, then m_l x_(l-1) and m_l x_l of shell l = (a + 1) / 2.
      const std::size_t layer = (a + 1) / 2, at = a == 0 ? 0 : layer - 1 + (a + 1) % 2;
      setLane(g.arguments[a], l, sphere.x[at], sphere.m[layer], N, NSTART);
    }
    bool real = sphere.m[0].im == 0.0;
    for (std::size_t k = 1; k < L; ++k) {
      const ShellStart v = shellStart(sphere, k);
      // Accumulates outward: one absorbing layer makes the log-derivative complex, so every shell
      // beyond it must keep its imaginary part even if lossless itself.
      real = real && v.lossless;
      ShellLanes& shell = g.shells[k - 1];
      shell.innerRe.v[l] = v.inverseInner.re;
      shell.innerIm.v[l] = v.inverseInner.im;
      shell.outerRe.v[l] = v.inverseOuter.re;
      shell.outerIm.v[l] = v.inverseOuter.im;
      shell.d3Start.v[l] = v.d3Start;
      shell.qRe.v[l] = v.q0.re;
      shell.qIm.v[l] = v.q0.im;
      shell.ratioRe.v[l] = v.ratio.re;
      shell.ratioIm.v[l] = v.ratio.im;
      shell.inverseRe.v[l] = v.inverseRatio.re;
      shell.inverseIm.v[l] = v.inverseRatio.im;
      shell.real.v[l] = real ? 1.0 : 0.0;
    }
  }
  LayeredGroupTables& t = storage.tables;
  // Row pairs run up to 2 maxStart + 1; maxStart = 50 needs 102 rows. The kernel writes through
  // raw pointers, so sizing has to come after all lanes are set.
  for (std::vector<LaneValues>* D : {&t.core, &t.inner, &t.outer})
    reserveRows(*D, 2 * o.maxStart + 2);
  reserveRows(t.innerUp, 2 * o.maxN + 2);
  reserveRows(t.outerUp, 2 * o.maxN + 2);
  // Four rows per order, the last being 4 maxN + 3.
  reserveRows(t.T, 4 * o.maxN + 4);
  reserveRows(storage.lanes.tables.Dx, o.maxStart + 1);
  if (!o.anglesInLanes) reserveRows(storage.lanes.tables.coefficients, 4 * o.maxN + 4);
  kernel.run64(g, t, storage.lanes);
}

SphereResult64 finishLayeredMember(std::span<const LayeredMember> members, std::int32_t l,
                                   const LayeredGroupStorage& storage, const SeriesAngles& angles,
                                   SizedStorage& one, LayeredStorage& layered) {
  const LayeredMember& s = members[l];
  SphereResult64 result;
  // The lanes were the fast form (fast_then_careful.hpp); the one-sphere computation is the retry.
  if (!laneResult64(storage.lanes, l, *s.length, angles, one, result))
    return computeLayeredSphere64(*s.sphere, *s.length, angles, one, layered);
  return result;
}

}  // namespace scattering
