// callvorel in binary64: the whole scattering matrix of a sphere as the six series of expansion
// coefficients in generalised spherical functions that polarised radiative-transfer solvers take
// (alpha_1 .. alpha_4, beta_1, beta_2).
//
// Conventions
//   The matrix is normalised so that (1/2) int_{-1}^{1} F11 dmu = 1: F11, F12, F33 and F34 are
//   S11, S12, S33 and S34 of <callvorel/scatter64.hpp> times 4/(x^2 Qsca), and F22 = F11,
//   F44 = F33 for a sphere. With mu = cos(theta), theta the scattering angle:
//     F11           = sum_l alpha1_l d^l_00(theta)
//     F44           = sum_l alpha4_l d^l_00(theta)
//     F22 + F33     = sum_l (alpha2_l + alpha3_l) d^l_22(theta)
//     F22 - F33     = sum_l (alpha2_l - alpha3_l) d^l_{2,-2}(theta)
//     F12           = sum_l beta1_l d^l_02(theta)
//     F34           = sum_l beta2_l d^l_02(theta)
//   d^l_mn are the Wigner d-functions: d^l_00 = P_l(cos theta), d^2_02 = (sqrt 6/4) sin^2 theta,
//   d^2_22 = ((1 + cos theta)/2)^2, d^2_{2,-2} = ((1 - cos theta)/2)^2, and for every l the
//   orthogonality int_{-1}^{1} d^l_mn d^k_mn dmu = 2/(2l+1) delta_lk. So alpha1_0 = 1,
//   alpha1_1 = 3g, alpha2..beta2 are 0 for l < 2, and every series ends at l = 2N (N the length
//   of the series of a_n and b_n).
//   Other conventions: a code whose generalised spherical function P^l_02 starts at
//   (sqrt 6/4)(mu^2 - 1) = -d^2_02 has beta1 and beta2 of the opposite sign; alpha1 .. alpha4 map
//   one to one. A code that expands F12 and F34 in the associated Legendre functions P^2_l
//   (without the Wigner normalisation) has beta_l times sqrt((l-2)!/(l+2)!) up to that sign.
//
// Method
//   The coefficients are the projections (2l+1)/2 int F d^l_mn dmu of the matrix on each function,
//   integrals of polynomials of degree 2N + l in mu, taken exactly (up to rounding) by the
//   Gauss-Legendre rule of N + L/2 + 1 nodes. The nodes are found in theta, not in mu, and the
//   angular functions pi_n, tau_n and the four d-functions are carried in t = 1 - cos theta
//   (exact from theta) up to 90 degrees and by their parity past it, so that the forward peak of
//   a large sphere stays where it is. The work grows as N^2; it runs on the same lane paths as the
//   angular sums (CALLVOREL_ANGULAR) with the same bits on every path and thread count.
//
// Accuracy, measured against a reference of its own (tests/data/reference/expansion_reference.json:
// a_n, b_n at 45 digits, then fixed point of 200 fractional bits with the rule in mu and the
// textbook recurrences) for x = 0.1 to 1e4, every order of every series: within 1.8e-14 of
// max_l |alpha1_l| (9.6e-15 at x = 1e4). The matrix rebuilt by matrixFromExpansion64 agrees with
// F from 40-digit amplitudes within 1.8e-14 of max F11 up to x = 1e4 and 3.8e-14 at x = 9e4.
// Time: all orders at x = 1e4 in about 0.16 s on one core with AVX-512 (0.13 s with the rule
// kept), 16 s and under 100 MB at x = 1e5; the rules of the last 8 node counts are kept
// between calls.
//
// Every function here sets the computation's arithmetic first and puts the caller's back, as the
// functions of <callvorel/scatter64.hpp> do, and may be called from any number of threads.
#pragma once

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

#include "callvorel/expansion_types.hpp"
#include "callvorel/scatter64.hpp"

namespace callvorel {

// The results Expansion64 and ScatteringMatrix64, and kAllOrders: <callvorel/expansion_types.hpp>.

// The most orders of one expansion: 2 kMaxTabledSeriesLength64 + 1 (every order of the longest
// series it takes).
inline constexpr long long kMaxExpansionOrder = 2 * kMaxTabledSeriesLength64;

// The expansion of the matrix whose amplitudes are S_1 = sum (2n+1)/(n(n+1)) (a_n pi_n + b_n
// tau_n) and S_2 = sum (2n+1)/(n(n+1)) (a_n tau_n + b_n pi_n), a[n-1] = a_n, b[n-1] = b_n,
// n = 1 .. N (any geometry whose field has this form). highest: the last order l (kAllOrders for
// 2N; orders past 2N are 0). Throws std::invalid_argument for a and b of different or zero size,
// for a coefficient that is not finite and for highest < -1, LimitError for highest or N beyond
// kMaxExpansionOrder or kMaxTabledSeriesLength64. A matrix that is 0 (every coefficient 0) gives
// NaN.
Expansion64 expansionFromCoefficients64(std::span<const std::complex<double>> a,
                                        std::span<const std::complex<double>> b,
                                        long long highest = kAllOrders);

// The expansion of the homogeneous sphere x, m (as scatter64 takes them: the same checks and
// exceptions), from the a_n and b_n of coefficients64.
Expansion64 expansion64(double x, std::complex<double> m, long long highest = kAllOrders,
                        bool gain = false);

// Many spheres, each bit for bit as expansion64 gives it, on up to `threads` threads (0: the
// processors the process may run on, never more than one per sphere). m holds one index or one per
// sphere; every sphere is checked before any work starts (naming the first offending sphere).
// `stop` as for scatterMany64Into: BatchStopped once the spheres under way have ended.
std::vector<Expansion64> expansionMany64(std::span<const double> x,
                                         std::span<const std::complex<double>> m,
                                         long long highest = kAllOrders, unsigned threads = 0,
                                         bool gain = false, const StopRequest& stop = {});

// The expansion of a layered sphere: layers core first, x the outer size parameters (strictly
// increasing, the last the sphere's x) and m the layers' indices relative to the medium, as
// scatterLayered64 of <callvorel/layered.hpp> takes them (the same checks and exceptions, each
// naming the layer), from the a_n and b_n of coefficientsLayered64; qsca normalised by the outer
// x. One layer gives expansion64's bits.
Expansion64 expansionLayered64(std::span<const double> x, std::span<const std::complex<double>> m,
                               long long highest = kAllOrders, bool gain = false);

// Many layered spheres of `layers` layers each, each bit for bit as expansionLayered64 gives it,
// on up to `threads` threads as expansionMany64. x holds spheres * layers values sphere-major
// (sphere i's layers at [i*layers, (i+1)*layers)), m `layers` indices for every sphere or the
// shape of x. Every sphere is checked before any work starts (the message names the sphere and
// the layer); std::invalid_argument for layers = 0, x.size() not a multiple of layers or m of
// another size. `stop` as for scatterMany64Into.
std::vector<Expansion64> expansionManyLayered64(std::span<const double> x,
                                                std::span<const std::complex<double>> m,
                                                std::size_t layers, long long highest = kAllOrders,
                                                unsigned threads = 0, bool gain = false,
                                                const StopRequest& stop = {});

// The matrix rebuilt from its expansion at the angles theta (degrees, any order), as a
// ScatteringMatrix64 of theta.size() values per element.
ScatteringMatrix64 matrixFromExpansion64(const Expansion64& e, std::span<const double> theta);

}  // namespace callvorel
