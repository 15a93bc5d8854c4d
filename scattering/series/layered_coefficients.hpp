// The coefficient source of a layered sphere: L concentric layers, core first, each with its outer
// size parameter and its index relative to the medium. It yields, for every order n, the
// logarithmic derivatives of the TM and TE potentials just outside the sphere, from which the
// series loop forms a_n and b_n exactly as it does for a homogeneous sphere (there they are
// D_n(m x)/m and m D_n(m x)).
//
// The recurrence, order by order: in layer l (index m_l, between x_(l-1) and x_l) a potential is
// U = A psi_n(rho) + B xi_n(rho), rho = m_l k r, psi_n(z) = z j_n(z), xi_n(z) = z h_n^(1)(z). Its
// logarithmic derivative H = U'/U at the inner surface, h, follows from the layer below:
//   TE (b_n): U/m and U' continuous, so h = (m_(l-1)/m_l) H_(l-1);
//   TM (a_n): U and U'/m continuous, so h = (m_l/m_(l-1)) H_(l-1);
// and at the outer surface, with z1 = m_l x_(l-1), z2 = m_l x_l,
//   t = -Q_n (D_n(z1) - h) / (D3_n(z1) - h),  H = (D_n(z2) + t D3_n(z2)) / (1 + t),
// where D_n = psi_n'/psi_n (downward recurrence), D3_n = xi_n'/xi_n (upward from D3_0 = i) and
// Q_n = (psi_n(z1)/xi_n(z1)) / (psi_n(z2)/xi_n(z2)), carried upward in n as a product of the
// ratios psi_n/psi_(n-1) = 1/(D_n + n/z) and their xi counterparts from Q_0, which is written
// with exp(2iz) (exp(-2iz) for a layer with gain) so that it neither overflows nor cancels. In
// an absorbing layer Q_n is about exp(-2 Im m_l (x_l - x_(l-1))): the recurrence holds for thin
// and opaque shells alike, and no function of complex argument is formed, only their ratios.
// In a shell with gain (Im m_l < 0) psi_n and xi_n = z h_n^(1) would both grow as exp|Im z| and
// tell the two parts of U apart only to exp(-2 |Im m_l| (x_l - x_(l-1))); there the outgoing
// function is xi_n^(2) = z h_n^(2), which falls off (D3_0 = -i, Q_0 with exp(-2iz)), and Q_n is
// again about exp(-2 |Im m_l| (x_l - x_(l-1))).
#pragma once

#include <cstdint>
#include <vector>

#include "scattering/arith/complex.hpp"
#include "scattering/arith/nan_order.hpp"
#include "scattering/series/converged_series_length.hpp"
#include "scattering/series/layered_chains.hpp"
#include "scattering/series/sphere_lanes.hpp"

namespace scattering {

struct LayeredLaneKernel;  // layered_lanes.hpp

// The geometry of a layered sphere, core first: x[l] the outer size parameter of layer l
// (strictly increasing, x.back() the sphere's x), m[l] its index relative to the medium.
struct LayeredSphere {
  std::vector<double> x;
  std::vector<Complex64> m;
};

// The largest |m_l x_l| and |m_l x_(l-1)| of the layers: where the downward recurrences start.
double largestModulusMx(const LayeredSphere& sphere);

// The series length of a layered sphere: N from its outer x, the recurrences' start above every
// |m_l x| of its surfaces.
SeriesLength64 layeredSeriesLength(const LayeredSphere& sphere);

// The working tables of one layered sphere, grown as needed and reused.
struct LayeredStorage {
  // D_n, NSTART+1 values per argument: the core's, then each shell's inner and outer one (all
  // 2L-1 when the surfaces are kept, else three tables that every shell reuses in turn).
  std::vector<Complex64> D;
  std::vector<Complex64> tm, te;  // the medium-side log-derivatives, n = 1 .. N at index n
  // When kept: H^TM and H^TE of layer l at its outer surface (in the layer's own argument
  // m_l k r), order n at [n*L + l].
  std::vector<Complex64> surfaceTM, surfaceTE;
  // When kept: t of layer l >= 1 (0 for the core), U = A psi_n (1 + t) at its outer surface, the
  // ratio of the outgoing to the regular part there, at [n*L + l].
  std::vector<Complex64> transferTM, transferTE;
  // The arguments of the recurrences: m_1 x_1, then m_l x_(l-1) and m_l x_l of each shell; and,
  // when they run in lanes, the inputs of a run and its tables of D_n and D3_n in lane rows.
  std::vector<Complex64> arguments;
  LayeredChains laneChains;
  LaneRows laneD, laneD3;
};

// The starting values of the upward pass of shell l (1 <= l < L), z1 = m_l x_(l-1) and
// z2 = m_l x_l, as every form of the pass takes them.
struct ShellStart {
  Complex64 inverseInner, inverseOuter;  // 1/z1, 1/z2
  double d3Start;                        // Im D3_0: 1, or -1 in a shell with gain
  Complex64 q0;                          // Q_0
  Complex64 ratio, inverseRatio;         // m_l / m_(l-1), m_(l-1) / m_l
  bool lossless;                         // Im m_l == 0
};
ShellStart shellStart(const LayeredSphere& sphere, std::size_t l);

// Fills storage.tm[n] = H_L^TM(m_L x)/m_L and storage.te[n] = m_L H_L^TE(m_L x), n = 1 .. N, so
// that a_n and b_n are the homogeneous sphere's expressions with tm and te in place of D_n/m and
// m D_n, for a sphere of two or more layers. When every layer is lossless they are real (their
// imaginary parts 0, as the exact values are), so that the absorption's own series is exactly 0.
// With keepSurfaces, also storage.surfaceTM, surfaceTE, transferTM and transferTE, and every
// argument's D_n in storage.D. O: the NaN order of every step (nan_order.hpp); the two give the
// same bits when no NaN appears, and a NaN that appears reaches tm or te. `lanes`: the layered
// kernel whose lanes run the downward recurrences side by side (not with keepSurfaces; the same
// bits), or nullptr.
template <NaNOrder O>
void layeredLogDerivatives(const LayeredSphere& sphere, const SeriesLength64& length,
                           LayeredStorage& storage, bool keepSurfaces = false,
                           const LayeredLaneKernel* lanes = nullptr);

extern template void layeredLogDerivatives<NaNOrder::Free>(const LayeredSphere&,
                                                           const SeriesLength64&, LayeredStorage&,
                                                           bool, const LayeredLaneKernel*);
extern template void layeredLogDerivatives<NaNOrder::Ordered>(const LayeredSphere&,
                                                              const SeriesLength64&,
                                                              LayeredStorage&, bool,
                                                              const LayeredLaneKernel*);

}  // namespace scattering
