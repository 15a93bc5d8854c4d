// The angular work of the whole series, fed one term at a time by the series loop: either term by
// term in the full scalar form, or gathered into chunks of terms and swept across registers of
// angles (lane_sweep.hpp).
#pragma once

#include <cstdint>

#include "scattering/angular_path.hpp"
#include "scattering/call_storage.hpp"
#include "scattering/complex.hpp"

namespace scattering {

class AngularSweep {
 public:
  // The tables mu, pi_prev, pi_cur and the sums A, B of storage.ws must hold their start values
  // (mu_j, 0, 1 and (0, 0)).
  AngularSweep(CallStorage& storage, std::int32_t NANG, AngularPath path);

  // Term n with a_n, b_n, w_n and the mirror sign sigma of this step; terms come in order n =
  // 1, 2...
  void addTerm(double n, Complex64 a, Complex64 b, double w, double sigma);

  // Completes the sums in storage.ws (A, B at angle index 0 .. 2*NANG-2). False when the lanes met
  // a value that is not finite: the sums are then not those of the full form, and the case must be
  // redone with AngularPath::Scalar.
  bool finish();

 private:
  void sweep();

  CallStorage& storage_;
  std::int32_t nang_;
  AngularPath path_;
  std::int32_t lanes_ = 1;     // angles per register
  std::int32_t vectors_ = 0;   // registers of angles, ceil(NANG / lanes)
  std::int32_t gathered_ = 0;  // terms waiting in storage_.lanes.terms
  bool allFinite_ = true;      // every a_n, b_n so far finite
};

}  // namespace scattering
