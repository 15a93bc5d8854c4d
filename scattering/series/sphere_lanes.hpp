// The series of several spheres at once, one sphere per lane of two registers side by side (eight
// with AVX2, sixteen with AVX-512F; simd/register_pair.hpp), or of one register for a group that
// fills no more: the downward recurrence of D_n, the Riccati-Bessel recurrences, a_n, b_n and the
// efficiency sums, and for few angles also the amplitude sums, whose angular functions are the
// same for every sphere of a batch. Both precisions: the program's series (binary32 sums of Qsca
// and g) and the binary64 one (every efficiency sum, any angles), each as series_loop.hpp writes
// it; the run of a group and the finish of its members are written once for both
// (sphere_lanes.cpp, over the precision's working tables of sphere_work.hpp).
//
// Each lane performs exactly the operations of the one-sphere series (series_loop.hpp,
// log_derivative.cpp), in the same order and precision. Where the one-sphere code branches (Smith's
// quotient on the larger part of the divisor, the scaled modulus on the larger part and on zero),
// the lanes compute both forms and keep, lane by lane, the one the branch would take. A lane whose
// sphere has ended (n > N) gets a_n = b_n = 0, whose contributions to every sum are zeros; a sum
// that starts at +0 never becomes -0 (a round-to-nearest sum is -0 only when both addends are), so
// adding a zero leaves it as it is. Before its start (k > NSTART) a lane's D_k stays 0, the start
// value. The program's sums of Qsca and g are binary32: each sum is formed in binary64 and rounded
// to binary32, which gives the binary32 sum, as binary64 has more than twice the precision of
// binary32 (rounding twice is then harmless for a sum).
//
// With finite values every lane therefore has the bits of the one-sphere series. A value that is
// not finite ends in the results (see sphere_computation.cpp and angle_lanes.hpp), and a sphere
// with any result that is not finite is redone on the one-sphere path, which fixes the sign of
// every NaN.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "scattering/arith/complex.hpp"
#include "scattering/consumers/angular_sweep.hpp"
#include "scattering/consumers/efficiencies.hpp"
#include "scattering/series/call_storage.hpp"
#include "scattering/series/sized_storage.hpp"
#include "scattering/series/sphere_computation.hpp"
#include "scattering/series/sphere_source.hpp"
#include "scattering/simd/angular_path.hpp"

namespace scattering {

// Spheres per group: two registers of eight (AVX-512F) run side by side (simd/register_pair.hpp).
inline constexpr std::int32_t kMaxSphereLanes = 16;
// Up to this many angles from 0 to 90 degrees the amplitude sums run in the lanes too; above it
// each sphere's coefficients go to the angular sweep of its own (angular_sweep.hpp). Measured on a
// batch of 20000 spheres (x from 0.1 to 1000), the sums in the lanes take 0.35 (2 angles) to
// 0.7 (32 angles) of the time of each sphere's own sweep with AVX-512F, 0.6 to 0.7 with AVX2; at
// 64 angles 0.8 and 0.9.
inline constexpr std::int32_t kMaxLaneAngles = 32;

// One double per lane, aligned for a whole register.
struct alignas(64) LaneValues {
  double v[kMaxSphereLanes];
};

// The amplitude sums kept per angle in the lanes: forward (0 to 90 degrees) and mirror.
enum LaneSum : std::int32_t {
  kSumFwdARe,
  kSumFwdAIm,
  kSumFwdBRe,
  kSumFwdBIm,
  kSumMirARe,
  kSumMirAIm,
  kSumMirBRe,
  kSumMirBIm,
  // binary64 (the accurate form, angular_tables.hpp): C = S_2 -/+ S_1 where it runs the
  // difference form, forward and mirror
  kSumFwdCRe,
  kSumFwdCIm,
  kSumMirCRe,
  kSumMirCIm,
  kLaneSums
};

// The inputs of a group: the spheres' values lane by lane. A lane with no sphere has N = NSTART =
// 0 and the values of another lane's sphere.
struct SphereGroup {
  std::int32_t maxN = 0;       // the largest N of the group
  std::int32_t maxStart = 0;   // the largest NSTART
  std::int32_t nang = 2;       // angles from 0 to 90 degrees (binary64: the forward angles)
  bool anglesInLanes = false;  // nang <= kMaxLaneAngles: the amplitude sums run in the lanes
  LaneValues x, mRe, mIm;      // x and m in binary64
  LaneValues mxRe, mxIm;       // m x as the one-sphere series forms it
  LaneValues sinX, cosX;       // sin x and cos x
  LaneValues N, NSTART;        // series length and start of the recurrence, as doubles
  LaneValues upwardEnd;        // binary64: psi_n by its upward recurrence up to here
  double mu[kMaxLaneAngles];   // the cosines of those angles, when anglesInLanes
};

// The tables a group's kernel works in, grown to the largest group met and kept for the next.
struct GroupTables {
  std::vector<LaneValues> D;             // rows 2k, 2k+1: Re D_k, Im D_k
  std::vector<LaneValues> coefficients;  // rows 4k .. 4k+3: Re a_k, Im a_k, Re b_k, Im b_k
  std::vector<LaneValues> Dx;            // binary64, row k: D_k(x)
};

// What a group's kernel computes, lane by lane.
struct GroupSums {
  LaneValues Q, G;  // the unnormalised sums of Qsca and g (binary32 values in binary32)
  LaneValues ext, abs, backRe, backIm;  // binary64: the sums of Qext, Qabs and Qbk
  // The amplitude sums at angle j < nang, when anglesInLanes (the mirror of 90 degrees unused).
  LaneValues amplitudes[kLaneSums][kMaxLaneAngles];
};

// A kernel: its lane count, and the run over one group. The run fills tables.D up to row
// 2 maxStart + 1 and, unless anglesInLanes, tables.coefficients up to row 4 maxN + 3 (the tables
// must have that size), and sums. run64 is the binary64 series, with every efficiency sum; it
// also fills tables.Dx up to row maxStart. A group runs in two registers side by side
// (simd/register_pair.hpp), `lanes` lanes; one of at most `registerLanes` members runs in one
// register (runOne, runOne64), the lanes past it unused, so that a small batch does not carry a
// register of empty lanes.
struct TermBlock;
struct SphereLaneKernel {
  std::int32_t lanes;
  std::int32_t registerLanes;
  void (*run)(const SphereGroup& group, GroupTables& tables, GroupSums& sums);
  void (*run64)(const SphereGroup& group, GroupTables& tables, GroupSums& sums);
  void (*runOne)(const SphereGroup& group, GroupTables& tables, GroupSums& sums);
  void (*runOne64)(const SphereGroup& group, GroupTables& tables, GroupSums& sums);
  // The coefficients of one sphere's consecutive terms, a term per lane of one register
  // (term_block.hpp).
  void (*terms64)(TermBlock& block, std::int32_t count);
};

// Grows a table to at least `rows` rows; what it held is not kept.
void reserveRows(std::vector<LaneValues>& table, std::int32_t rows);

// Lane l of the group from sphere x, m with N terms and the recurrence from NSTART (0 and 0 for a
// lane with no sphere): m x as the one-sphere series forms it, sin x and cos x; g.maxN and
// g.maxStart raised to N and NSTART.
void setLane(SphereGroup& g, std::int32_t l, double x, Complex64 m, std::int32_t N,
             std::int32_t NSTART);

// The amplitude sums of lane l at the angles of layout (forward angles in the lanes, and their
// mirrors when layout.mirror) into the sums of `to`.
void copyLaneAmplitudes(const GroupSums& sums, std::int32_t l, AngleLayout layout,
                        const AngularTables& to);

// The coefficients a_k, b_k of lane l, k = 1 .. N, through `angular` term by term as the
// one-sphere series hands them over; angular.finish().
bool sweepCoefficients(const GroupTables& tables, std::int32_t l, std::int32_t N,
                       AngularSweep<NaNOrder::Free>& angular);

// The longest recurrence of D_n that runs in a group: the group's tables take about 900 bytes a
// term of its longest sphere (D_n, D_n(x) and the coefficients, a double per lane each), about
// 14 MB per thread here; a longer series runs alone, in the storage of one sphere.
inline constexpr std::int32_t kMaxLaneStart = 16384;
// The lanes take the plain recurrences of psi_n(x) and chi_n(x), which are those of every series
// they may run.
static_assert(!takesCarriedRecurrences(kMaxLaneStart));

// Whether a sphere's series can run in a group: it has at least one term, its recurrence starts
// at most at kMaxLaneStart, and (binary64) it takes the usual forms of a_n and b_n: the spheres
// of coefficient_forms.hpp (small x, m near 1, the perfect conductor) run alone, on the
// one-sphere path, which gives each its bits in a batch as in its single call.
bool runsInLanes(const SphereSize& size);
bool runsInLanes(const SphereSize64& size);

// A sphere of a group in the precision Real.
template <class Real>
struct SphereGroupMember {
  Real x;
  Complex<Real> m;
  const SphereSizeOf<Real>* size;  // runsInLanes; binary32: with the nang of every member
};
using GroupMember = SphereGroupMember<float>;
using GroupMember64 = SphereGroupMember<double>;

// The working storage of a group, one per thread.
struct GroupStorage {
  SphereGroup group;
  GroupTables tables;
  GroupSums sums;
};

// Runs the series of the members (1 .. kernel.lanes of them) in the kernel's lanes: binary32 at
// the grid of the members' nang, binary64 with the amplitude sums at `angles` in the lanes too
// when there are at most kMaxLaneAngles forward angles.
void runGroup(const SphereLaneKernel& kernel, std::span<const GroupMember> members,
              GroupStorage& storage);
void runGroup(const SphereLaneKernel& kernel, std::span<const GroupMember64> members,
              const SeriesAngles& angles, GroupStorage& storage);

// Member l after runGroup: its amplitude sums into one (as computeSphere leaves them, for
// amplitudeS1 and amplitudeS2) and its efficiencies. A member with any result that is not finite
// is computed again by computeSphere.
Efficiencies finishMember(std::span<const GroupMember> members, std::int32_t l,
                          const GroupStorage& storage, CallStorage& one);

// The results of lane l of a binary64 group after its kernel's run at `angles`, the lane's series
// of `length` (of any coefficient source), into one: its amplitude sums from the lanes (few
// angles) or from its own sweep of the group's coefficients, and its efficiencies into result;
// false (result not set) when one of them is not finite, and the sphere is to be computed again
// alone.
bool laneResult64(const GroupStorage& storage, std::int32_t l, const SeriesLength64& length,
                  const SeriesAngles& angles, SizedStorage& one, SphereResult64& result);

// Binary64 member l after runGroup at `angles`, in one (as computeSphere64 leaves it); a member
// with a result that is not finite is computed again by computeSphere64.
SphereResult64 finishMember(std::span<const GroupMember64> members, std::int32_t l,
                            const GroupStorage& storage, const SeriesAngles& angles,
                            SizedStorage& one);

}  // namespace scattering
