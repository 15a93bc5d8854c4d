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
// only log-derivatives and quotients, so thin, strongly absorbing and many shells hold; a shell
// with gain thicker than about 350/|Im m| overflows and gives NaN results. Series length: N =
// ceil(x + 8 x^(1/3) + 3) from the outer x, the downward recurrences of D_n from M + 15 +
// 16 ceil(M^(1/3)), M = max(N, ceil of the largest |m_l x_l|); beyond kMaxSeriesLength64 it
// throws LimitError (never a shortened series).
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

#include "callvorel/scatter64.hpp"

namespace callvorel {

// The most layers of one sphere: far beyond any physical model, and small enough that the
// working tables (about 32 bytes per layer and recurrence term) stay bounded.
inline constexpr std::size_t kMaxLayers = 1000;

// One layered sphere at the given angles: layers core first, x and m as above. Throws as
// described above, LimitError for a recurrence beyond kMaxSeriesLength64 or more than kMaxLayers
// layers, std::bad_alloc when the working storage cannot be had.
Scattering64 scatterLayered64(std::span<const double> x, std::span<const std::complex<double>> m,
                              const AngleSet& angles, bool gain = false);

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

}  // namespace callvorel
