// The angular work of the whole series, fed one term at a time by the series loop: either term by
// term on the scalar path, or gathered into chunks of terms and swept across registers of angles
// by a lane path (angle_lanes.hpp). The sweep sets up its own state from the cosines of its angles
// and leaves the amplitude sums in the caller's tables.
#pragma once

#include <cstdint>

#include "scattering/arith/complex.hpp"
#include "scattering/arith/nan_order.hpp"
#include "scattering/consumers/angle_lanes.hpp"
#include "scattering/consumers/angular_tables.hpp"
#include "scattering/simd/angular_path.hpp"

namespace scattering {

// The program's storage of the sweep on every path, of fixed capacity; nothing in it is kept from
// one sweep to the next.
struct AngularStorage {
  ScalarAngularState scalar;  // the angle grid, and the angular functions of the scalar path
  LaneStorage lanes;          // the state of the lane paths
  AmplitudeSums sums;         // the results (on the scalar path also the running sums)
};

// The lane path's storage as a sweep uses it: the registers of angles (64-byte aligned, at least
// laneVectorDoubles(layout.forward) doubles) and the terms.
struct LaneTables {
  double* vectors;
  LaneTerms* terms;
};

// mu_j = cos(j (pi/2)/(NANG-1)), j = 0 .. NANG-1: the forward angles of the grid, 0 to 90 degrees.
void fillAngleGrid(double* mu, std::int32_t NANG);

// O: the NaN order of the scalar path's sums (nan_order.hpp); the lane paths hand every case with
// a value that is not finite back.
template <NaNOrder O>
class AngularSweep {
 public:
  // A sweep over the angles of `layout` whose cosines tables.mu holds, in the given form
  // (angular_tables.hpp; Accurate needs tables.S12 and tables.S34), on the given path (the scalar
  // path when the path is not available): sets up the start values pi_0 = 0, pi_1 = 1 and zero
  // sums.
  AngularSweep(const AngularTables& tables, const LaneTables& lanes, AngleLayout layout,
               AngularPath path, AngularForm form);

  // The sweep of the program, in its form: 2*NANG-1 angles from 0 to 180 degrees in `storage`,
  // with the grid of fillAngleGrid.
  AngularSweep(AngularStorage& storage, std::int32_t NANG, AngularPath path);

  // Term n with a_n, b_n, w_n and the mirror sign sigma of this step; terms come in order n =
  // 1, 2...
  void addTerm(double n, Complex64 a, Complex64 b, double w, double sigma);

  // Whether the sweep has no angle: its terms need not be handed to it.
  bool empty() const { return layout_.count() == 0; }

  // Completes the sweep, leaving the sums A, B at angle index 0 .. layout.count()-1 in the tables
  // (in the accurate form also S12 and S34, formCrossTerms in angular.hpp). False when a lane path
  // met a value that is not finite: its sums are then not those of the scalar path, and the case
  // must be redone with AngularPath::Scalar.
  bool finish();

 private:
  void setUpLanes();
  void sweep();

  AngularTables tables_;
  LaneTables lanes_;
  AngleLayout layout_;
  AngularForm form_;
  const AngleLaneKernel* kernel_;  // nullptr: the scalar path
  // The slot of angle j in the registers: j up to bandEnd_, then j + gap_.
  std::int32_t slotOf(std::int32_t j) const { return j < bandEnd_ ? j : j + gap_; }

  std::int32_t vectors_ = 0;  // registers of angles, ceil((forward + gap_) / lanes)
  // In the accurate form, when the angles of the difference form are the first bandEnd_ forward
  // angles and no later one is, the others start at a register of their own: gap_ lanes of the
  // difference form (mu = 1, never read) fill the register of the last one, so that no register
  // runs both recurrences. Else bandEnd_ = gap_ = 0.
  std::int32_t bandEnd_ = 0;
  std::int32_t gap_ = 0;
  std::int32_t gathered_ = 0;  // terms waiting in lanes_.terms
  bool allFinite_ = true;      // every a_n, b_n so far finite
};

extern template class AngularSweep<NaNOrder::Free>;
extern template class AngularSweep<NaNOrder::Ordered>;

}  // namespace scattering
