// The layered sphere's recurrences in the lanes of a register (sphere_lanes.hpp), for one sphere:
// the recurrences of a run of its arguments m_l x_(l-1) and m_l x_l side by side, one argument per
// lane (D_n downward and D3_n upward, a step of each in every pass, so that their quotients
// overlap), then each shell's terms in lanes of consecutive orders, which depend on each other
// only through the product Q_n, formed in between in scalar code. Each value has the bits of the
// scalar passes' fast form (NaNOrder::Free, layered_coefficients.cpp), which are the careful
// form's whenever no operand is a NaN. For a group of spheres of the same layer count, one sphere
// per lane: every recurrence of its layers and then its series as the sphere lanes run it, with
// the log-derivatives in place of D_n/m and m D_n; the same bits again, so that a member whose
// results are all finite stands and the others are computed again alone.
// layered_lane_kernel.hpp holds the steps, each kernel file (layered_lanes_<target>.cpp) its
// instructions.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "scattering/series/layered_chains.hpp"
#include "scattering/series/layered_coefficients.hpp"
#include "scattering/series/sized_storage.hpp"
#include "scattering/series/sphere_computation.hpp"
#include "scattering/series/sphere_lanes.hpp"

namespace scattering {

// A shell (layer l >= 1) of every sphere of a group, lane by lane: its ShellStart
// (layered_coefficients.hpp), and whether every layer up to it is lossless.
struct ShellLanes {
  LaneValues innerRe, innerIm;      // 1/z1, z1 = m_l x_(l-1)
  LaneValues outerRe, outerIm;      // 1/z2, z2 = m_l x_l
  LaneValues d3Start;               // Im D3_0
  LaneValues qRe, qIm;              // Q_0
  LaneValues ratioRe, ratioIm;      // m_l / m_(l-1)
  LaneValues inverseRe, inverseIm;  // m_(l-1) / m_l
  LaneValues real;                  // 1 where every layer up to this one is lossless, else 0
};

// The inputs of a group of layered spheres, one sphere per lane, all of the same layer count. A
// lane with no sphere has N = NSTART = 0 and the values of another lane's sphere.
// Its series runs as the sphere lanes run one (GroupStorage.group: the outer x and m_L, N,
// NSTART, upwardEnd and the angles).
struct LayeredGroup {
  // The arguments of the downward recurrences in their mx lanes (NSTART and maxStart those of
  // the series): the core's m_1 x_1 at [0], shell l's m_l x_(l-1) and m_l x_l at [2l-1], [2l].
  std::vector<SphereGroup> arguments;
  std::vector<ShellLanes> shells;  // shells[l-1]: layer l
};

// The tables a group's kernel works in, grown to the largest group met and kept for the next.
struct LayeredGroupTables {
  std::vector<LaneValues> core, inner, outer;  // D_k of the core and of a shell's z1, z2
  std::vector<LaneValues> innerUp, outerUp;    // D3_n of a shell's z1, z2
  std::vector<LaneValues> T;  // rows 4k .. 4k+3: Re, Im of the TM and TE log-derivatives
};

// A kernel of layered lanes: its lane counts; for one sphere, the chains of a run into rows of
// W doubles, Re D_k in row 2k and Im D_k in row 2k+1 of D (k = 1 .. maxStart, each lane as
// logDerivativeDownward gives it), D3_n likewise in D3 (n = 1 .. N), and a shell's terms, Q_n and
// the TM and TE log-derivatives carried across it (from its own in place); for a group of W
// layered spheres, its binary64 series in `lanes` (the group and tables of its series, and the
// sums as the sphere lanes' run64 fills them), every table grown beforehand by runLayeredGroup.
struct LayeredLaneKernel {
  std::int32_t lanes;       // of a run of one sphere's arguments (W)
  std::int32_t groupLanes;  // spheres of a group
  void (*chains)(const LayeredChains& chains, double* D, double* D3);
  void (*shell)(const ShellTerms& shell);
  void (*run64)(const LayeredGroup& group, LayeredGroupTables& tables, GroupStorage& lanes);
};

// A layered sphere of a group: its checked geometry and its series length.
struct LayeredMember {
  const LayeredSphere* sphere;
  const SeriesLength64* length;
};

// Whether a sphere of two or more layers can run in a group: it has at least one term, its
// recurrences start at most at kMaxLaneStart, and its core is not a perfect conductor (whose
// first shell starts from the conductor's boundary conditions, in scalar code alone).
bool layeredRunsInLanes(const LayeredSphere& sphere, const SeriesLength64& length);

// The working storage of a layered group, one per thread.
struct LayeredGroupStorage {
  LayeredGroup group;
  LayeredGroupTables tables;
  GroupStorage lanes;  // the series
};

// Runs the members (1 .. kernel.groupLanes of them, all of the same layer count,
// layeredRunsInLanes) in the kernel's lanes, with the amplitude sums at `angles` in the lanes too
// when there are at most kMaxLaneAngles forward angles.
void runLayeredGroup(const LayeredLaneKernel& kernel, std::span<const LayeredMember> members,
                     const SeriesAngles& angles, LayeredGroupStorage& storage);

// Member l after runLayeredGroup at `angles`, in one (as computeLayeredSphere64 leaves it); a
// member with a result that is not finite is computed again by computeLayeredSphere64, in one and
// layered.
SphereResult64 finishLayeredMember(std::span<const LayeredMember> members, std::int32_t l,
                                   const LayeredGroupStorage& storage, const SeriesAngles& angles,
                                   SizedStorage& one, LayeredStorage& layered);

}  // namespace scattering
