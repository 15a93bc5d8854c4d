// The angular work of the whole series, fed one term at a time by the series loop: either term by
// term on the scalar path, or gathered into chunks of terms and swept across registers of angles
// by a lane path (lane_sweep.hpp). The sweep sets up its own state, from the angle grid on, and
// hands back the amplitude sums.
#pragma once

#include <cstdint>

#include "scattering/angular_path.hpp"
#include "scattering/complex.hpp"
#include "scattering/lane_sweep.hpp"
#include "scattering/nan_order.hpp"
#include "scattering/workspace.hpp"

namespace scattering {

// The storage of the sweep on every path; nothing in it is kept from one sweep to the next.
struct AngularStorage {
  ScalarAngularState scalar;  // the angle grid, and the angular functions of the scalar path
  LaneStorage lanes;          // the state of the lane paths
  AmplitudeSums sums;         // the results (on the scalar path also the running sums)
};

// O: the NaN order of the scalar path's sums (nan_order.hpp); the lane paths hand every case with
// a value that is not finite back.
template <NaNOrder O>
class AngularSweep {
 public:
  // A sweep over 2*NANG-1 angles from 0 to 180 degrees on the given path (the scalar path when
  // the path is not available): sets up the angle grid mu_j = cos(j (pi/2)/(NANG-1)), j = 0 ..
  // NANG-1, and the start values pi_0 = 0, pi_1 = 1 and zero sums.
  AngularSweep(AngularStorage& storage, std::int32_t NANG, AngularPath path);

  // Term n with a_n, b_n, w_n and the mirror sign sigma of this step; terms come in order n =
  // 1, 2...
  void addTerm(double n, Complex64 a, Complex64 b, double w, double sigma);

  // Completes the sweep and hands back the sums A, B at angle index 0 .. 2*NANG-2; nullptr when a
  // lane path met a value that is not finite: its sums are then not those of the scalar path, and
  // the case must be redone with AngularPath::Scalar.
  const AmplitudeSums* finish();

 private:
  void setUpLanes();
  void sweep();

  AngularStorage& storage_;
  std::int32_t nang_;
  const LaneKernel* kernel_;   // nullptr: the scalar path
  std::int32_t vectors_ = 0;   // registers of angles, ceil(NANG / lanes)
  std::int32_t gathered_ = 0;  // terms waiting in storage_.lanes.terms
  bool allFinite_ = true;      // every a_n, b_n so far finite
};

extern template class AngularSweep<NaNOrder::Free>;
extern template class AngularSweep<NaNOrder::Ordered>;

}  // namespace scattering
