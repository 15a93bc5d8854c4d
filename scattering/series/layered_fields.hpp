// The fields in every layer of a layered sphere, as expansion coefficients normalised to the
// incident wave, and the power each layer absorbs.
//
// Conventions (a non-magnetic sphere, fields exp(-i omega t), the incident plane wave of unit
// amplitude along z polarised along x, E_n = i^n (2n+1)/(n(n+1)) as for the homogeneous sphere):
// in layer l, of index m_l relative to the medium, the field is
//   E = sum_n E_n [ A^TE_(n,l) M^(1)_o1n + B^TE_(n,l) M^(3)_o1n
//                   - i (A^TM_(n,l) N^(1)_e1n + B^TM_(n,l) N^(3)_e1n) ],
// the vector spherical harmonics of wavenumber m_l k with the radial functions j_n(m_l k r) (the
// regular part, (1)) and h_n^(1)(m_l k r) (the outgoing part, (3)). Equivalently the radial
// function of each Debye potential is U(rho) = A psi_n(rho) + B xi_n(rho), rho = m_l k r,
// psi_n(z) = z j_n(z), xi_n(z) = z h_n^(1)(z). So in the core B = 0 and A^TE = c_n, A^TM = d_n
// (the internal coefficients of a homogeneous sphere); in the medium A = 1 and B^TE = -b_n,
// B^TM = -a_n. Across an interface U/m and U' are continuous for TE, U and U'/m for TM.
//
// A = alpha/psi_n and B = beta/xi_n at the layer's outer surface, alpha and beta the regular and
// outgoing parts of U there (from the log-derivatives and the transfer ratio t of
// layered_coefficients.hpp, and the ratios psi_n(z1)/psi_n(z2), xi_n(z1)/xi_n(z2) across each
// shell, all in range). Where psi_n(z2) leaves binary64 (|Im m_l| x_l above about 710) A is 0,
// the value rounded; B, or A far above n = |m_l x_l| in a thin core, may then be infinite. The
// fluxes and each layer's absorption use alpha and beta only and stay finite. In a shell with
// gain the pass runs with xi_n^(2) = z h_n^(2) (see layered_coefficients.hpp) and hands back
// A + 2B and -B, the same field in the convention's psi_n and xi_n.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scattering/series/layered_coefficients.hpp"

namespace scattering {

// The coefficients of every order and layer: order n (1 .. N), layer l (0 = core .. L-1) at index
// (n-1)*L + l. a and b are a_n and b_n at index n-1, as the series gives them.
struct LayeredFieldCoefficients {
  std::size_t layers = 0;
  std::int32_t N = 0;
  std::vector<Complex64> a, b;
  std::vector<Complex64> teRegular, teOutgoing;  // A^TE, B^TE
  std::vector<Complex64> tmRegular, tmOutgoing;  // A^TM, B^TM
  std::vector<double> outerFlux;  // TE + TM radial flux through layer l's outer surface
};

// The coefficients of a layered sphere of any L >= 1 (checked, within the series limit).
LayeredFieldCoefficients layeredFieldCoefficients(const LayeredSphere& sphere,
                                                  const SeriesLength64& length,
                                                  LayeredStorage& storage);

// The absorption efficiency of each layer (the power it absorbs over pi x_L^2 / k^2 times the
// incident irradiance), from the radial fluxes through its surfaces,
//   TE: -|U|^2 Im(H / conj m),  TM: -|U|^2 Im(H / m),  H = U'/U,
// summed as (2/x^2) sum (2n+1) (flux through the outer surface - flux through the inner one).
// Exactly 0 for a lossless layer. Their sum is qabs to rounding (a weakly absorbing layer under
// a large flux loses digits to the difference).
std::vector<double> layerAbsorption(const LayeredSphere& sphere,
                                    const LayeredFieldCoefficients& fields);

}  // namespace scattering
