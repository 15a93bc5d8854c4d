// The inputs of the layered kernels' work on one sphere (layered_lanes.hpp): the recurrences of a
// run of its lanes, and the terms of a shell in lanes of consecutive orders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "scattering/arith/complex.hpp"
#include "scattering/series/sphere_lanes.hpp"

namespace scattering {

// One run of a sphere's lanes: the downward recurrences of D_n of the arguments in the lanes of
// `down` (its mx, NSTART and maxStart), and the upward recurrences of D3_n of the shells'
// arguments, D3_n = -n/z + 1/(n/z - D3_(n-1)), n = 1 .. N, in the lanes of the rest.
struct LayeredChains {
  SphereGroup down;
  LaneValues inverseRe, inverseIm;  // 1/z of each upward argument
  LaneValues d3Start;               // Im D3_0 of each: 1, or -1 in a shell with gain
  std::int32_t N = 0;
};

// A shell's terms n = 1 .. N, computed in lanes of consecutive orders from the tables of its run:
// D_n(z) at D[2n W + lane] (Re) and D[(2n+1) W + lane] (Im), D3_n(z) likewise in D3, W the
// kernel's lane count, z1 and z2 in the lanes given.
struct ShellTerms {
  const double* D;
  const double* D3;
  std::int32_t innerLane, outerLane;     // of z1 and z2
  Complex64 inverseInner, inverseOuter;  // 1/z1, 1/z2
  Complex64 ratio, inverseRatio;         // m_l / m_(l-1), m_(l-1) / m_l
  Complex64 q0;                          // Q_0
  bool real;                             // every layer up to this one lossless: Im H set to 0
  bool outside;  // the outermost shell: tm/m_L and m_L te stored (their Im 0 when real)
  Complex64 mL;
  std::int32_t N;
  Complex64* tm;  // the TM and TE log-derivatives at index n, carried across the shell
  Complex64* te;
};

// Rows of doubles aligned for the widest register, grown as needed and kept; what they held is
// not kept when they grow, and new rows are not set.
class LaneRows {
 public:
  double* atLeast(std::size_t values) {
    if (values > size_) {
      data_.reset(static_cast<double*>(::operator new(values * sizeof(double), kAlignment)));
      size_ = values;
    }
    return data_.get();
  }

 private:
  static constexpr std::align_val_t kAlignment{64};
  struct Free {
    void operator()(double* p) const { ::operator delete(p, kAlignment); }
  };
  std::unique_ptr<double, Free> data_;
  std::size_t size_ = 0;
};

}  // namespace scattering
