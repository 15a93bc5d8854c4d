// A group's inputs lane by lane, the run of its kernel, and each member's results from its lane.
#include "scattering/series/sphere_lanes.hpp"

#include <algorithm>
#include <cmath>

#include "scattering/arith/complex_arith.hpp"
#include "scattering/arith/nan_order.hpp"
#include "scattering/consumers/angular_sweep.hpp"

namespace scattering {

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

void runGroup(const SphereLaneKernel& kernel, std::span<const GroupMember> members,
              GroupStorage& storage) {
  SphereGroup& g = storage.group;
  const std::int32_t count = static_cast<std::int32_t>(members.size());
  g.nang = members[0].size->nang;
  g.anglesInLanes = g.nang <= kMaxLaneAngles;
  g.maxN = 0;
  g.maxStart = 0;
  const bool oneRegister = count <= kernel.registerLanes;
  for (std::int32_t l = 0; l < (oneRegister ? kernel.registerLanes : kernel.lanes); ++l) {
    const GroupMember& s = members[l < count ? l : count - 1];
    const bool member = l < count;  // else an empty lane, with the values of a member
    setLane(g, l, s.x, {s.m.re, s.m.im}, member ? s.size->length.N : 0,
            member ? s.size->length.NSTART : 0);
  }
  if (g.anglesInLanes) fillAngleGrid(g.mu, g.nang);

  reserveRows(storage.tables.D, 2 * g.maxStart + 2);
  if (!g.anglesInLanes) reserveRows(storage.tables.coefficients, 4 * g.maxN + 4);
  (oneRegister ? kernel.runOne : kernel.run)(g, storage.tables, storage.sums);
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
    if (layout.mirror && j < forward - 1) {  // 90 degrees has no mirror
      to.Are[last - j] = sums.amplitudes[kSumMirARe][j].v[l];
      to.Aim[last - j] = sums.amplitudes[kSumMirAIm][j].v[l];
      to.Bre[last - j] = sums.amplitudes[kSumMirBRe][j].v[l];
      to.Bim[last - j] = sums.amplitudes[kSumMirBIm][j].v[l];
    }
  }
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
  const SphereGroup& g = storage.group;
  const GroupSums& lanes = storage.sums;
  SeriesSums<float> sums;
  sums.Q = static_cast<float>(lanes.Q.v[l]);
  sums.G = static_cast<float>(lanes.G.v[l]);
  const std::int32_t nang = g.nang;
  const AmplitudeSums& amplitudes = one.angular.sums;
  bool exact = true;  // false: the lane path of the sweep met a value that is not finite

  if (g.anglesInLanes) {
    copyLaneAmplitudes(lanes, l, AngleLayout{nang, true},
                       tablesOf(one.angular.scalar, one.angular.sums));
  } else {
    AngularSweep<NaNOrder::Free> angular(one.angular, nang, activeAngularPath());
    exact = sweepCoefficients(storage.tables, l, s.size->length.N, angular);
  }

  // The lanes were the fast form (fast_then_careful.hpp); the one-sphere computation is the retry.
  if (!exact || !allFinite(amplitudes, nang, sums)) return computeSphere(s.x, s.m, *s.size, one);
  return normalise(amplitudes, g.x.v[l], nang, sums);
}

}  // namespace scattering
