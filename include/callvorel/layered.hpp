// callvorel in binary64 for layered spheres: coated and multilayer spheres of concentric layers,
// with the arithmetic, results and guarantees of <callvorel/scatter64.hpp>.
//
// Geometry
//   A sphere of L >= 1 layers is given core first by two sequences of L values each:
//   x[l]  the outer size parameter of layer l, 2 pi r_l n_medium / lambda (r_l the layer's outer
//         radius), finite, > 0 and strictly increasing; x[L-1] is the sphere's x, the one every
//         efficiency is normalised by (the cross-sections over pi r_(L-1)^2).
//   m[l]  the layer's complex refractive index relative to the medium, m = n + ik with k >= 0 for
//         an absorbing layer (fields vary as exp(-i omega t)); a negative imaginary part throws
//         unless gain = true, which computes the layer with gain as asked.
//   One layer is the homogeneous sphere and gives exactly the bits of scatter64 and
//   coefficients64. Two adjacent layers with the same index give the sphere without their
//   boundary (to rounding).
//
// Results are those of scatter64 (Scattering64, Coefficients64, BatchOutput64), with the outer x
// in place of x: qext, qsca, qabs (its own series, exactly 0 when every layer is lossless), qbk,
// g, qpr, S_1, S_2 and the matrix elements at any angles, and a_n, b_n.
//
// Method: for each order n the logarithmic derivatives of the TE and TM potentials are carried
// from the core outward, across each shell by ratios of Riccati-Bessel functions of the shell's
// complex arguments and across each interface by the boundary conditions, and a_n, b_n formed from
// them just outside as for a homogeneous sphere. No Bessel function of complex argument is formed,
// only log-derivatives and quotients, so thin, strongly absorbing and many shells hold; in a
// shell with gain the outgoing function is z h_n^(2), which falls off there, in place of
// z h_n^(1), so that gain too holds at any depth. Series length: N =
// ceil(x + 8 x^(1/3) + 3) from the outer x, the downward recurrences of D_n from M + 15 +
// 16 ceil(M^(1/3)), M = max(N, ceil of the largest |m_l x_l|); beyond kMaxTabledSeriesLength64
// it throws LimitError (never a shortened series). Where the processor has lanes (SSE2, AVX2,
// AVX-512F, as CALLVOREL_ANGULAR or CALLVOREL_SPHERE_LANES choose) the layers' recurrences run
// several to a register, in one call the arguments of the layers side by side and in a batch one
// sphere per lane, each lane with the bits of the scalar recurrences: every path, thread count and
// machine gives the same results.
//
// Accuracy, measured against a high-precision calculation built another way (direct matching of
// the fields at each interface, 40 digits checked at 60:
// tests/data/reference/layered_reference.json, 25 spheres: core-shell up to x = 1e4, thin absorbing
// shells, 5 and 10 layers, m < 1, metal shells), worst relative errors: qext, qsca, g 1.1e-14,
// qabs 1.7e-14 (exactly 0 when lossless), qbk 1.8e-13 and S11 1.3e-12 up to x = 1e3, and S12, S33,
// S34 within the same of S11; at x = 1e4 qbk and S11 1.2e-11, where a one-ulp change of a layer's x
// moves them by 3e-11. The absorption of each layer within 4.4e-13 of qabs, the field coefficients
// within 4.3e-12.
//
// Errors name the layer, counted from 0 for the core ("layer 1: x = 2 is not greater than the x
// of layer 0, 3; ..."): std::invalid_argument for an empty sphere, x and m of different lengths,
// an x not finite or not > 0, x not strictly increasing, an m not finite, or an Im m < 0 without
// gain. In a batch the message names the sphere first.
#pragma once

#include "callvorel/cxx20_required.hpp"

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

#include "callvorel/scatter64.hpp"

namespace callvorel {

// The most layers of one sphere, kMaxLayers: <callvorel/limits.hpp>.

// One layered sphere at the given angles: layers core first, x and m as above. Throws as
// described above, LimitError for a recurrence beyond kMaxTabledSeriesLength64 or more than
// kMaxLayers layers, std::bad_alloc when the working storage cannot be had.
Scattering64 scatterLayered64(std::span<const double> x, std::span<const std::complex<double>> m,
                              const AngleSet& angles, bool gain = false);

// scatterLayered64 with a stop request (see StopRequest), asked on the calling thread inside the
// sphere's series as scatter64's is: when it returns true the call throws BatchStopped. A call
// that is not stopped gives scatterLayered64's results, bit for bit.
Scattering64 scatterLayered64(std::span<const double> x, std::span<const std::complex<double>> m,
                              const AngleSet& angles, bool gain, const StopRequest& stop);

// The expansion coefficients a_n, b_n (n = 1 .. N at index n-1) of the scattered field of a
// layered sphere, in the conventions of coefficients64. The same checks as scatterLayered64.
Coefficients64 coefficientsLayered64(std::span<const double> x,
                                     std::span<const std::complex<double>> m, bool gain = false);

// Many layered spheres of `layers` layers each into the caller's arrays, each bit for bit as
// scatterLayered64 gives it whatever the thread count (threads as for scatterMany64Into).
//   x  spheres * layers values, sphere-major: sphere i's layers at [i*layers, (i+1)*layers).
//   m  the same shape, or `layers` indices for every sphere.
// Every sphere is checked before any work starts (the messages name the sphere and the layer);
// std::invalid_argument for layers = 0, x.size() not a multiple of layers or m of another size.
// `stop` as for scatterMany64Into: BatchStopped once the spheres under way have ended.
void scatterManyLayered64Into(std::span<const double> x, std::span<const std::complex<double>> m,
                              std::size_t layers, const AngleSet& angles, const BatchOutput64& out,
                              unsigned threads = 0, bool gain = false,
                              const StopRequest& stop = {});

// The absorption efficiency of each layer, core first: the power the layer absorbs over pi a^2
// times the incident irradiance (a the outer radius), from the radial fluxes of the field
// through its two surfaces; exactly 0 for a lossless layer, and summing to qabs to rounding (a
// weakly absorbing layer under a strong flux keeps fewer digits: its value is a difference of
// fluxes). The same checks as scatterLayered64. Formed from psi_n and xi_n of the layers'
// complex arguments: where |Im m_l| x_l passes about 700 they leave binary64 and the result is
// NaN or infinite, as for the field coefficients below.
std::vector<double> layerAbsorption64(std::span<const double> x,
                                      std::span<const std::complex<double>> m, bool gain = false);

// The expansion coefficients of the field in every layer, normalised to the incident wave (see
// the conventions of fieldCoefficients64 in scatter64.hpp): in layer l the field is
//   sum_n E_n [ A^TE M^(1)_o1n + B^TE M^(3)_o1n - i (A^TM N^(1)_e1n + B^TM N^(3)_e1n) ]
// with wavenumber m_l k, (1) the regular part j_n(m_l k r) and (3) the outgoing part
// h_n^(1)(m_l k r): the Debye potentials' radial functions are A psi_n + B xi_n of m_l k r. In
// the core B = 0 and A^TE = c_n, A^TM = d_n of a homogeneous sphere; outside A = 1, B^TE = -b_n,
// B^TM = -a_n. Order n (1 .. N) and layer l at index (n-1)*layers + l; a and b as
// coefficientsLayered64 gives them (to rounding: they come here from the functions' values).
// Values that leave binary64 (|Im m_l| x_l above about 700, or a thin core far below the order)
// are infinite, 0 or NaN.
struct LayeredFieldCoefficients64 {
  std::size_t layers = 0;
  std::vector<std::complex<double>> a, b;
  std::vector<std::complex<double>> teRegular, teOutgoing, tmRegular, tmOutgoing;
};
LayeredFieldCoefficients64 layeredFieldCoefficients64(std::span<const double> x,
                                                      std::span<const std::complex<double>> m,
                                                      bool gain = false);

}  // namespace callvorel
