// The field series of a sphere as the consumer of the fields at points takes it: for each region
// between two interfaces (the core, each layer, the medium), per order n, the coefficients of its
// regular part (j_n, inside) or of its outgoing part (h_n, the medium's scattered field). A layered
// sphere supplies more regions (series/layered_fields.hpp), a homogeneous one two
// (series/field_series.hpp); the consumer sums each point's series in the region that holds it.
#pragma once

#include <cstdint>
#include <vector>

#include "scattering/arith/complex.hpp"

namespace scattering {

// The coefficients of one order n of a region, with E_n = i^n (2n+1)/(n(n+1)), P_n the
// coefficient of M_o1n and Q_n that of -i N_e1n in E, m the region's index relative to the
// medium:
//   alpha = E_n P_n, beta = -i E_n Q_n       (E = sum E_n (P_n M_o1n - i Q_n N_e1n))
//   gamma = i m beta, delta = -i m alpha     (H = -m sum E_n (Q_n M_e1n + i P_n N_o1n))
// so that outside P_n = -b_n, Q_n = -a_n and inside P_n = c_n, Q_n = d_n (both times
// exp(|Im m| x) in a region of regular functions, see FieldRegion)
// and bound = n(n+1)/2 (|alpha| + |beta| + |gamma| + |delta|), each modulus as |re| + |im|: with
// the radial factors it bounds the order's terms at any angles.
struct OrderCoefficients {
  Complex64 alpha, beta, gamma, delta;
  double bound;
};

// One region of the series: the points with inner < |p| <= outer (the medium: |p| > inner).
//   m         the region's index relative to the medium (1 for the medium)
//   outgoing  false: regular radial functions j_n(m |p|), carried as j_n exp(-|Im m| |p|) with
//             the coefficients times exp(|Im m| outer); true: h_n(|p|) of the medium
//   orders    orders[n-1] for n = 1 .. N
//   shellOutgoing  a shell's outgoing part beside its regular one (empty elsewhere): the
//             coefficients of h_n(m |p|), carried as h_n exp(Im(m) |p|) with the coefficients
//             times exp(-Im(m) ref), ref = inner (outer in a shell with gain), so that the
//             scale exp(-Im(m) (|p| - ref)) of a point is at most 1
struct FieldRegion {
  Complex64 m;
  double inner, outer;
  bool outgoing;
  std::vector<OrderCoefficients> orders;
  std::vector<OrderCoefficients> shellOutgoing = {};
};

// The reference radius of a shell's outgoing part (see FieldRegion::shellOutgoing).
inline double shellReference(const FieldRegion& r) {
  return r.m.im < 0 ? r.outer : r.inner;
}

// A sphere's regions, from the centre out; the last one is the medium (its field adds the
// incident wave).
struct FieldSeries {
  std::vector<FieldRegion> regions;
  double x;  // the outer radius, k a
};

}  // namespace scattering
