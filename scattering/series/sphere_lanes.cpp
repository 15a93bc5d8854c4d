// A group's inputs lane by lane, the run of its kernel, and each member's results from its lane,
// in both precisions.
#include "scattering/series/sphere_lanes.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "scattering/arith/complex_arith.hpp"
#include "scattering/arith/nan_order.hpp"
#include "scattering/consumers/angular.hpp"
#include "scattering/consumers/angular_sweep.hpp"
#include "scattering/series/sphere_work.hpp"

namespace scattering {
namespace {

// The members' values lane by lane and the run of the kernel's series of the precision Real, with
// the amplitude sums in the lanes at the nang forward angles whose cosines are mu (null: the grid
// of nang angles) when nang <= kMaxLaneAngles (binary64 in the accurate form of the one-sphere
// sweep, angular_tables.hpp).
template <class Real>
void runGroupIn(const SphereLaneKernel& kernel, std::span<const SphereGroupMember<Real>> members,
                std::int32_t nang, const double* mu, GroupStorage& storage) {
  constexpr bool k64 = std::is_same_v<Real, double>;
  SphereGroup& g = storage.group;
  const std::int32_t count = static_cast<std::int32_t>(members.size());
  g.nang = nang;
  g.anglesInLanes = g.nang <= kMaxLaneAngles;
  if (g.anglesInLanes) {
    if (mu != nullptr)
      std::copy(mu, mu + g.nang, g.mu);
    else
      fillAngleGrid(g.mu, g.nang);
  }
  g.maxN = 0;
  g.maxStart = 0;
  const bool oneRegister = count <= kernel.registerLanes;
  for (std::int32_t l = 0; l < (oneRegister ? kernel.registerLanes : kernel.lanes); ++l) {
    const SphereGroupMember<Real>& s = members[l < count ? l : count - 1];
    const bool member = l < count;  // else an empty lane, with the values of a member
    setLane(g, l, s.x, {s.m.re, s.m.im}, member ? s.size->length.N : 0,
            member ? s.size->length.NSTART : 0);
    if constexpr (k64) g.upwardEnd.v[l] = member ? psiUpwardEnd(s.x, s.size->length.N) : 0;
  }
  reserveRows(storage.tables.D, 2 * g.maxStart + 2);
  if constexpr (k64) reserveRows(storage.tables.Dx, g.maxStart + 1);
  if (!g.anglesInLanes) reserveRows(storage.tables.coefficients, 4 * g.maxN + 4);
  if constexpr (k64)
    (oneRegister ? kernel.runOne64 : kernel.run64)(g, storage.tables, storage.sums);
  else
    (oneRegister ? kernel.runOne : kernel.run)(g, storage.tables, storage.sums);
}

// The efficiency sums of lane l (binary32: Q and G rounded to binary32).
template <class Real>
SeriesSums<Real> laneSums(const GroupSums& lanes, std::int32_t l) {
  SeriesSums<Real> sums;
  sums.Q = static_cast<Real>(lanes.Q.v[l]);
  sums.G = static_cast<Real>(lanes.G.v[l]);
  if constexpr (std::is_same_v<Real, double>) {
    sums.ext = lanes.ext.v[l];
    sums.abs = lanes.abs.v[l];
    sums.back = {lanes.backRe.v[l], lanes.backIm.v[l]};
  }
  return sums;
}

// Lane l's results in `work` (its series N terms): its amplitude sums from the lanes (few angles)
// or from its own angular sweep of the lanes' coefficients, and its efficiencies into result;
// false when a result is not finite.
template <class Real>
bool laneResultIn(const GroupStorage& storage, std::int32_t l, std::int32_t N,
                  const SphereWork<Real>& work, typename SphereWork<Real>::Result& result) {
  bool exact = true;  // false: the lane path of the sweep met a value that is not finite
  if (storage.group.anglesInLanes) {
    copyLaneAmplitudes(storage.sums, l, work.layout(), work.tables());
  } else {
    AngularSweep<NaNOrder::Free> angular = work.template sweep<NaNOrder::Free>(activeAngularPath());
    exact = sweepCoefficients(storage.tables, l, N, angular);
  }
  const SeriesSums<Real> sums = laneSums<Real>(storage.sums, l);
  if (!exact || !work.finite(sums, N, nullptr)) return false;
  result = work.result(sums, storage.group.x.v[l]);
  return true;
}

// Member l's results in `work` from its lanes; retry() when a result is not finite.
template <class Real, class Retry>
typename SphereWork<Real>::Result finishIn(std::span<const SphereGroupMember<Real>> members,
                                           std::int32_t l, const GroupStorage& storage,
                                           const SphereWork<Real>& work, Retry retry) {
  typename SphereWork<Real>::Result result;
  // The lanes were the fast form (fast_then_careful.hpp); the one-sphere computation is the retry.
  if (!laneResultIn<Real>(storage, l, members[l].size->length.N, work, result)) return retry();
  return result;
}

}  // namespace

void reserveRows(std::vector<LaneValues>& table, std::int32_t rows) {
  if (table.size() < static_cast<std::size_t>(rows)) table.resize(static_cast<std::size_t>(rows));
}

void setLane(SphereGroup& g, std::int32_t l, double x, Complex64 m, std::int32_t N,
             std::int32_t NSTART) {
  const Complex64 mx = timesReal<NaNOrder::Ordered>(m, x);
  g.x.v[l] = x;
  g.mRe.v[l] = m.re;
  g.mIm.v[l] = m.im;
  g.mxRe.v[l] = mx.re;
  g.mxIm.v[l] = mx.im;
  g.sinX.v[l] = std::sin(x);
  g.cosX.v[l] = std::cos(x);
  g.N.v[l] = N;
  g.NSTART.v[l] = NSTART;
  g.maxN = std::max(g.maxN, N);
  g.maxStart = std::max(g.maxStart, NSTART);
}

bool runsInLanes(const SphereSize& size) {
  return size.length.hasSeries && size.length.N >= 1 && size.length.NSTART <= kMaxLaneStart;
}

bool runsInLanes(const SphereSize64& size) {
  return !size.length.exceedsLimit && size.length.N >= 1 && size.length.NSTART <= kMaxLaneStart &&
         !size.differenceForms;
}

void runGroup(const SphereLaneKernel& kernel, std::span<const GroupMember> members,
              GroupStorage& storage) {
  runGroupIn<float>(kernel, members, members[0].size->nang, nullptr, storage);
}

void runGroup(const SphereLaneKernel& kernel, std::span<const GroupMember64> members,
              const SeriesAngles& angles, GroupStorage& storage) {
  runGroupIn<double>(kernel, members, angles.layout.forward, angles.mu, storage);
}

void copyLaneAmplitudes(const GroupSums& sums, std::int32_t l, AngleLayout layout,
                        const AngularTables& to) {
  const std::int32_t forward = layout.forward;
  const std::int32_t last = 2 * forward - 2;  // with the mirror: the index of 180 degrees
  for (std::int32_t j = 0; j < forward; ++j) {
    to.Are[j] = sums.amplitudes[kSumFwdARe][j].v[l];
    to.Aim[j] = sums.amplitudes[kSumFwdAIm][j].v[l];
    to.Bre[j] = sums.amplitudes[kSumFwdBRe][j].v[l];
    to.Bim[j] = sums.amplitudes[kSumFwdBIm][j].v[l];
    // Binary64: the sums of C where the difference form ran (the accurate form).
    const bool withC = to.S12 != nullptr && inDifferenceForm(to.mu[j]);
    if (withC) {
      to.S12[j] = sums.amplitudes[kSumFwdCRe][j].v[l];
      to.S34[j] = sums.amplitudes[kSumFwdCIm][j].v[l];
    }
    if (layout.mirror && j < forward - 1) {  // 90 degrees has no mirror
      to.Are[last - j] = sums.amplitudes[kSumMirARe][j].v[l];
      to.Aim[last - j] = sums.amplitudes[kSumMirAIm][j].v[l];
      to.Bre[last - j] = sums.amplitudes[kSumMirBRe][j].v[l];
      to.Bim[last - j] = sums.amplitudes[kSumMirBIm][j].v[l];
      if (withC) {
        to.S12[last - j] = sums.amplitudes[kSumMirCRe][j].v[l];
        to.S34[last - j] = sums.amplitudes[kSumMirCIm][j].v[l];
      }
    }
  }
  if (to.S12 != nullptr) formCrossTerms(to, layout);
}

bool sweepCoefficients(const GroupTables& tables, std::int32_t l, std::int32_t N,
                       AngularSweep<NaNOrder::Free>& angular) {
  const LaneValues* rows = tables.coefficients.data();
  double sigma = -1.0;
  for (std::int32_t k = 1; k <= N; ++k) {
    const double n = static_cast<double>(k);
    const double w = (2.0 * n + 1.0) / ((n + 1.0) * n);
    sigma = -sigma;
    const LaneValues* row = rows + 4 * k;
    angular.addTerm(n, {row[0].v[l], row[1].v[l]}, {row[2].v[l], row[3].v[l]}, w, sigma);
  }
  return angular.finish();
}

Efficiencies finishMember(std::span<const GroupMember> members, std::int32_t l,
                          const GroupStorage& storage, CallStorage& one) {
  const GroupMember& s = members[l];
  return finishIn<float>(members, l, storage, SphereWork<float>(one, *s.size),
                         [&] { return computeSphere(s.x, s.m, *s.size, one); });
}

bool laneResult64(const GroupStorage& storage, std::int32_t l, const SeriesLength64& length,
                  const SeriesAngles& angles, SizedStorage& one, SphereResult64& result) {
  return laneResultIn<double>(storage, l, length.N, SphereWork<double>(one, length.NSTART, angles),
                              result);
}

SphereResult64 finishMember(std::span<const GroupMember64> members, std::int32_t l,
                            const GroupStorage& storage, const SeriesAngles& angles,
                            SizedStorage& one) {
  const GroupMember64& s = members[l];
  return finishIn<double>(members, l, storage,
                          SphereWork<double>(one, s.size->length.NSTART, angles),
                          [&] { return computeSphere64(s.x, s.m, *s.size, angles, one); });
}

}  // namespace scattering
