// A binary64 sum of many terms carried with the rounding error of every addition, so that a long
// series whose terms cancel (or merely add up to many times the ulp of the sum) comes out as if
// summed in about twice the precision and rounded once.
#pragma once

#include <cmath>

#include "scattering/arith/nan_order.hpp"

namespace scattering {

// sum + error, each addition by TwoSum (six operations, exact for any two binary64 numbers, no
// fused multiply-add): s = sum + t is the rounded sum and (sum - (s - v)) + (t - v), v = s - sum,
// exactly what it lost; the losses add up in error. The value is sum + error, or sum itself when
// that is not finite (a NaN or infinity then is the one the plain sum would have: sum is the plain
// sum of the terms, in the NaN order O). The series in the sphere lanes (sphere_lane_kernel.hpp)
// performs the same operations in the same order.
template <NaNOrder O>
struct CompensatedSum {
  double sum = 0.0;
  double error = 0.0;

  void add(double t) {
    const double s = sumIn<O>(sum, t);
    const double kept = s - sum;  // the part of t in s
    error = error + ((sum - (s - kept)) + (t - kept));
    sum = s;
  }

  double value() const { return std::isfinite(sum) ? sum + error : sum; }
};

}  // namespace scattering
