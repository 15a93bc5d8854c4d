// The sums a point's field is made of, and what the outside lanes take of a point.
//
// With P_n, Q_n, alpha, beta, gamma, delta of a region (series/field_series.hpp), z_n the radial
// function, zr = z_n / rho and w = (rho z_n)' / rho:
//   ar = sum beta n(n+1) pi_n zr,  at = sum alpha pi_n z_n + beta tau_n w,
//   ap = sum alpha tau_n z_n + beta pi_n w,
// and br, bt, bp the same with gamma for alpha and delta for beta. Then
//   E_r = cos phi sin theta ar, E_theta = cos phi at, E_phi = -sin phi ap,
//   H_r = sin phi sin theta br, H_theta = sin phi bt, H_phi = cos phi bp.
#pragma once

#include "scattering/arith/complex.hpp"

namespace scattering {

struct PointSums {
  Complex64 ar, at, ap, br, bt, bp;
  double bound;  // the term bound of the last order summed
};

// A point outside the sphere as the outside lanes take it: rho = |p|, 1/rho, cos rho, sin rho and
// mu = cos theta.
struct OutsidePoint {
  double rho, invRho, cosRho, sinRho, mu;
};

// A point inside a region as the inside lanes take it: z = m |p|, the first order of its ratios'
// recurrence (besselRatioStart), jhat_0(z) (scaledSinc) and mu = cos theta.
struct InsidePoint {
  Complex64 z;
  int start;
  Complex64 j0;
  double mu;
};

// A point of a shell as its outgoing lanes take it: z = m |p|, 1/z, cos and sin of Re z, and
// mu = cos theta.
struct ShellPoint {
  Complex64 z, invZ;
  double cosRe, sinRe, mu;
};

}  // namespace scattering
