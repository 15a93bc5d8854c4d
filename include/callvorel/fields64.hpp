// callvorel in binary64: the electric and magnetic fields of a homogeneous sphere lit by a plane
// wave, at any points inside and outside it.
//
// Conventions
//   incident wave  travelling along +z with E along x: E_inc = x_hat exp(i k z),
//                  H_inc = y_hat exp(i k z), time dependence exp(-i omega t). E is in units of
//                  |E_inc|; H in units of |E_inc| over the medium's wave impedance
//                  (Z = sqrt(mu/epsilon) of the medium, the sphere non-magnetic), so that the
//                  incident H has modulus 1.
//   points         Cartesian positions p = k r, k = 2 pi n_medium / lambda the wavenumber in the
//                  medium, the origin at the sphere's centre: the sphere's surface lies at
//                  |p| = x. A point with |p| <= x is inside (on the surface the internal field
//                  is given; its tangential components are those of the outside field).
//   fields         total fields: E_inc + E_sca and H_inc + H_sca outside, the internal field
//                  inside; Cartesian complex components (E_x, E_y, E_z), (H_x, H_y, H_z).
//   x, m           as in scatter64.hpp: x = k a > 0, m = n + ik the sphere's index relative to the
//                  medium (k >= 0 absorbing; a negative imaginary part only with gain = true).
//
// The series, with E_n = i^n (2n+1)/(n(n+1)) and the vector spherical harmonics M_o1n, M_e1n,
// N_o1n, N_e1n of a radial function z_n:
//   outside  E_sca = sum E_n (i a_n N_e1n - b_n M_o1n),   H_sca = sum E_n (i b_n N_o1n + a_n M_e1n)
//            with z_n = h_n^(1)(|p|); the incident wave is added in its closed form.
//   inside   E = sum E_n (c_n M_o1n - i d_n N_e1n),   H = -m sum E_n (d_n M_e1n + i c_n N_o1n)
//            with z_n = j_n(m |p|), c_n = i m / (psi_n(mx) xi_n'(x) - m xi_n(x) psi_n'(mx)),
//            d_n = i m / (m psi_n(mx) xi_n'(x) - xi_n(x) psi_n'(mx)).
// The internal series is carried with c_n, d_n times exp(|Im m| x) and j_n(m|p|) times
// exp(-|Im m| |p|), so that a strongly absorbing sphere neither overflows nor underflows.
//
// Term count, point by point: the orders are summed up to n = floor(x) + 1 at least, and then
// until the bounds of two consecutive orders both fall below kFieldTolerance (the fields being in
// units of |E_inc|), at most fieldOrders(x) orders. The bound of order n,
//   n(n+1)/2 (|alpha_n| + |beta_n| + |gamma_n| + |delta_n|) (|z_n| + |w_n| + n(n+1) |z_n / rho|)
// with the order's coefficients (E_n times those of the series above, and those times i m for H)
// and its radial factors z_n and w_n = (rho z_n)'/rho, each modulus taken as |re| + |im|, bounds
// every component's term at any angle (|pi_n|, |tau_n| <= n(n+1)/2). Past n = x the coefficients
// fall off like psi_n(x)/xi_n(x), but next to the surface the outgoing functions grow like
// xi_n(|p|): the near field's terms fall off only like psi_n(x), which is why the near-field
// count is longer than the far-field one, fieldOrders(x) = ceil(x + 16 x^(1/3) + 16). The bound
// of the last order summed is the point's error estimate (the orders left out fall off faster
// than geometrically).
//
// Every result has the same bits on every SIMD path (CALLVOREL_ANGULAR) and thread count: the
// points go across the lanes of the path (those outside and those inside in groups of their own),
// each lane carrying out the scalar path's steps in the same order.
#pragma once

#include "callvorel/cxx20_required.hpp"

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

#include "callvorel/field_limits.hpp"
#include "callvorel/scatter.hpp"

namespace callvorel {

// The tolerance kFieldTolerance and the bounds kMinFieldSize, kMaxFieldSize, kMaxFieldRadius and
// kMaxFieldPoints: <callvorel/field_limits.hpp>.

// The orders of the field series of a sphere of size parameter x: ceil(x + 16 x^(1/3) + 16).
int fieldOrders(double x);

// Caller-owned result arrays for fields64Into, each of 3 n values for n points (point i's
// components x, y, z at [3i, 3i+3)), or null (not stored). They must not overlap.
struct FieldsOutput64 {
  std::complex<double>* e = nullptr;  // the electric field, units of |E_inc|
  std::complex<double>* h = nullptr;  // the magnetic field, units of |E_inc| / Z_medium
  double* error = nullptr;            // n values: the estimate of each point's error (above)
};

// The fields of the sphere (x, m) at the n = points.size() / 3 points p = (points[3i],
// points[3i+1], points[3i+2]) (units of 1/k). Threads as in scatterMany64Into (0: the processors
// the process may run on, fewer for few points). Checks before any work: x finite and within
// [kMinFieldSize, kMaxFieldSize], m finite with Im m >= 0 unless gain, points.size() a multiple
// of 3, every coordinate finite and every |p| <= kMaxFieldRadius (std::invalid_argument naming
// the first offending point), and the point count within kMaxFieldPoints (LimitError).
// std::bad_alloc when the working storage cannot be had. `stop` as for scatterMany:
// BatchStopped once the blocks of points under way have ended, the points computed by then
// written.
void fields64Into(double x, std::complex<double> m, std::span<const double> points,
                  const FieldsOutput64& out, unsigned threads = 0, bool gain = false,
                  const StopRequest& stop = {});

// The fields as owned arrays: e and h of 3 n values, error of n.
struct Fields64 {
  std::vector<std::complex<double>> e, h;
  std::vector<double> error;
};
Fields64 fields64(double x, std::complex<double> m, std::span<const double> points,
                  unsigned threads = 0, bool gain = false, const StopRequest& stop = {});

// The fields of a layered sphere: x[l] and m[l] the outer size parameter and the index (relative
// to the medium) of layer l, core first, as scatterLayered64 (layered.hpp) takes them; the outer
// surface at |p| = x.back(). A point on an interface takes the field of the layer inside it. In
// each shell the field has a regular part (j_n(m_l |p|)) and an outgoing one (h_n(m_l |p|)), both
// carried scaled so that an absorbing shell neither overflows nor underflows while its
// coefficients stay within binary64 (|Im m_l| x_l up to about 700). The term count and the error
// estimate are those of fields64Into with x = x.back() (a shell's two parts each summed to their
// own bound, the estimate their sum). Checks: the layers as scatterLayered64 checks them (messages
// naming the layer), x.back() within [kMinFieldSize, kMaxFieldSize], the points as fields64Into.
// One layer gives the bits of fields64Into(x[0], m[0], ...). Threads, stop request and output as
// fields64Into.
void fieldsLayered64Into(std::span<const double> x, std::span<const std::complex<double>> m,
                         std::span<const double> points, const FieldsOutput64& out,
                         unsigned threads = 0, bool gain = false, const StopRequest& stop = {});
Fields64 fieldsLayered64(std::span<const double> x, std::span<const std::complex<double>> m,
                         std::span<const double> points, unsigned threads = 0, bool gain = false,
                         const StopRequest& stop = {});

}  // namespace callvorel
