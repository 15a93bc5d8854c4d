// callvorel in binary64: light scattering by a homogeneous sphere from Mie theory at any angles,
// with inputs, sums and results in double precision.
//
// The functions of <callvorel/scatter.hpp> (scatter, scatterMany, scatterManyInto) keep the
// program's arithmetic: binary32 inputs and results, its angle grid and limits. The functions here
// are the library's binary64 computation; their names end in 64 so that no call changes its
// precision by an overload. This header includes scatter.hpp (for LimitError and the version);
// scatter.hpp does not include it.
//
// Every function here returns its results or throws; none ends the calling process, and none
// keeps state between calls that changes a result: scatterMany64Into runs on the batch threads of
// scatter.hpp, which keep their working storage from one call to the next (see
// releaseBatchResources there). All may be called from any number of threads at once. Each
// function, before anything else (its checks included), sets round-to-nearest with subnormal
// numbers kept and every exception masked, whatever rounding, flush-to-zero or exception mode the
// calling thread has set (on x86 in the SSE control register and the x87 control word alike), and
// puts the caller's registers back exactly as they were, their exception flags included, before
// it returns. Every result has the same bits on every angular path (scalar, SSE2, AVX2, AVX-512),
// thread count and machine.
//
// Conventions
//   x      size parameter 2*pi*a*n_medium/lambda (a the radius, lambda the vacuum wavelength, in
//          one unit, n_medium the real index of the medium), finite and > 0. Below about 1e-50
//          the sums leave the range of binary64: |a_n|^2 underflows (g is then NaN) and, further
//          down, chi_n(x) overflows (every result NaN).
//   m      the sphere's complex refractive index relative to the medium, m = n + ik with k >= 0
//          for an absorbing sphere (the fields vary as exp(-i omega t)). An index written n - ik
//          (the other time convention) is passed as its conjugate. A negative imaginary part,
//          and a negative real part, throw std::invalid_argument unless the caller passes
//          gain = true, which computes the sphere as asked (its Qabs, or its Qext, may then be
//          negative). m = 0 throws std::invalid_argument; a perfectly conducting sphere is
//          m = kPerfectConductor (below). m = 1 is no sphere: a_n = b_n = 0 exactly, and so are
//          every efficiency and amplitude; g is then NaN (as for any sphere whose qsca is 0).
//   angles the scattering angles theta from the forward direction (0) to the backward one (180
//          degrees): the program's grid of 2*nang-1 angles, or any list of angles in any order.
//
// Results
//   qext, qsca, qabs  extinction, scattering and absorption efficiencies: the cross-sections over
//                     pi a^2, each from its own series sum; qabs from the Wronskian form
//                     Re a_n - |a_n|^2 = -Im(D_n/m) / |(D_n/m + n/x) xi_n - xi_{n-1}|^2 (and for
//                     b_n with m D_n), so it keeps its digits for a weakly absorbing sphere and is
//                     exactly 0 for a real m.
//   qbk               backscattering efficiency |sum (2n+1)(-1)^n (a_n - b_n)|^2 / x^2
//                     = 4 |S_1(180 deg)|^2 / x^2.
//   g                 asymmetry parameter, the mean cosine of the scattering angle; NaN when qsca
//                     is 0 (m = 1, or x so small that |a_n|^2 underflows).
//   qpr               radiation-pressure efficiency qext - g qsca.
//   s1, s2            amplitudes S_1 = sum (2n+1)/(n(n+1)) (a_n pi_n + b_n tau_n) and
//                     S_2 = sum (2n+1)/(n(n+1)) (a_n tau_n + b_n pi_n) (perpendicular and
//                     parallel to the scattering plane), dimensionless.
//   s11, s12, s33, s34, pol  in binary64, each step in this order:
//                     S11 = (|S_1|^2 + |S_2|^2)/2, S12 = (|S_2|^2 - |S_1|^2)/2,
//                     S33 = Re(S_2 conj S_1), S34 = Im(S_2 conj S_1), pol = -(S12/S11) (NaN where
//                     S11 = 0). S11/k^2, k = 2 pi n_medium/lambda, is the differential
//                     cross-section of unpolarised light.
//
// Series length: N = ceil(x + 8 x^(1/3) + 3) terms, past the point where every partial sum of a
// high-precision calculation lies within 1e-15 of its limit (the program's x + 4 x^0.3333 + 2
// leaves out terms that still count in binary64: 6e-6 of the backscattering at x = 1e4), and the
// downward recurrence of D_n(m x) from M + 15 + 16 ceil(M^(1/3)), M = max(N, ceil |m x|), twice as
// far above M as its zero start needs. psi_n(x) comes from its upward recurrence up to n = x and
// from psi_{n-1} / (D_n(x) + n/x) above it, where the recurrence would lose the digits psi_n
// loses. A recurrence longer than kMaxSeriesLength64 throws LimitError. The angles are bounded by
// memory (about 24 bytes per recurrence term up to 2^18 terms and a fixed 1.1 MB above, and 150
// bytes per angle of working storage, per thread) and by kMaxAngles64 (LimitError beyond it).
//
// Accuracy, measured against a high-precision calculation (tests/data/reference: 40 digits or more,
// checked by a second run at 20 more) at the same binary64 inputs on 63 spheres from x = 0.1 to 9e4
// (m from 0.75 to 10+10i: lossless, weakly and strongly absorbing, and a resonance at x = 69.374),
// worst relative errors: qext 1.4e-14, qsca 2.2e-14, g 3.8e-13, qabs 2.1e-13 (exactly 0 when
// lossless), qbk 8.8e-12, S11 1.5e-12 and S12, S33, S34 within 1.5e-12 of S11 wherever S11 is at
// least 1e-6 of its largest value, a_n and b_n within 2e-12 of |a_1| (at x = 1e4: m x rounded to
// binary64 moves D_n(m x) by about 1e-16 |m x|). Spheres with x < 1 and |m x| < 1, or with
// |m - 1| < 0.2, take forms of a_n and b_n without the usual cancellation (about 1e-16/x^2 and
// 1e-16/|m - 1|); against the floor binary64 itself sets (the change of the exact value when x or
// m moves by one ulp, tests/data/reference/floor_reference.json, x = 1e-8 to 1e4) their a_n and
// b_n are within 5 floors, their sums up to x = 10 within 6 (docs/accuracy.md).
#pragma once

#include "callvorel/cxx20_required.hpp"

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

#include "callvorel/angles.hpp"
#include "callvorel/limits.hpp"
#include "callvorel/output_arrays64.hpp"
#include "callvorel/perfect_conductor.hpp"
#include "callvorel/scatter.hpp"

namespace callvorel {

// The limits kMaxSeriesLength64, kMaxTabledSeriesLength64 and kMaxAngles64: <callvorel/limits.hpp>;
// the index of a perfectly conducting sphere, kPerfectConductor: <callvorel/perfect_conductor.hpp>;
// the AngleSet: <callvorel/angles.hpp>; the result arrays BatchOutput64:
// <callvorel/output_arrays64.hpp>.

// The grid for nang (raised to 2 when below 2): theta as above, mu_j = cos((j-1) (pi/2)/(nang-1))
// up to 90 degrees and mu_j = -mu_{2 nang - j} past it. Throws LimitError, before any
// allocation, when 2*nang-1 exceeds kMaxAngles64.
AngleSet angleGrid(int nang);

// Any angles in degrees, in any order and number (none is allowed): mu = cos(theta pi/180).
// Every finite angle is taken, in [0, 180] or not, as the Python package and the web API take
// them: -30 and 390 give the results of 30 to the rounding of their cosines. Throws
// std::invalid_argument for an angle that is not finite, LimitError for more than kMaxAngles64.
AngleSet anglesInDegrees(std::span<const double> theta);

// Any cosines mu = cos theta in [-1, 1], in any order and number: theta = acos(mu) 180/pi.
// Throws std::invalid_argument for a cosine outside [-1, 1] or NaN, LimitError for more than
// kMaxAngles64.
AngleSet anglesFromCosines(std::span<const double> mu);

// The results for one sphere. Per-angle vectors hold angles.theta.size() values, element j at
// angles.theta[j].
struct Scattering64 {
  double qext = 0, qsca = 0, qabs = 0, qbk = 0, g = 0, qpr = 0;  // as in Results above
  std::vector<double> theta;                                     // degrees, as in the AngleSet
  std::vector<double> mu;                                        // cos theta
  std::vector<std::complex<double>> s1, s2;
  std::vector<double> s11, s12, s33, s34, pol;
};

// One sphere of size parameter x and relative index m at the given angles. Throws
// std::invalid_argument for x not finite or not > 0, for m not finite, and for Im m < 0 or
// Re m < 0 without gain ("callvorel takes m = n + ik with k >= 0 for an absorbing sphere, ...",
// "... with n >= 0 ..."); LimitError for a recurrence beyond kMaxSeriesLength64;
// std::bad_alloc when the working storage cannot be had.
//   threads  the threads of its angular sums, bit for bit the same result on any count: 0 (the
//            default) the processors the process may run on where the angles are worth it (about
//            0.1 ms of angular work per thread, at least 32 forward angles per thread), else the
//            calling thread alone; a count > 0 as given, within the same 32 angles per thread; 1
//            the calling thread only. The series itself runs on the calling thread. The threads
//            are the batch threads of scatter.hpp; a call made while a batch holds them runs on
//            its calling thread alone. More than maxThreadCount() throws std::invalid_argument
//            before any work.
Scattering64 scatter64(double x, std::complex<double> m, const AngleSet& angles, bool gain = false,
                       unsigned threads = 0);

// scatter64 with a stop request (see StopRequest), asked on the calling thread inside the
// sphere's series (every 64 terms, at most every 20 ms): when it returns true the call throws
// BatchStopped. The results of a call that is not stopped are those of scatter64, bit for bit.
Scattering64 scatter64(double x, std::complex<double> m, const AngleSet& angles, bool gain,
                       const StopRequest& stop, unsigned threads = 0);

// Many spheres into the caller's arrays, each bit for bit as scatter64 gives it, whatever the
// thread count, on the batch threads of scatter.hpp (threads = 0: the processors the process may
// run on, fewer for a small batch, down to the calling thread alone; a count > 0 as given, at most
// one thread per sphere), each with one working storage kept for every sphere it takes. m holds
// one index for all spheres or one per sphere. Every sphere is checked before any work starts
// (the exceptions of scatter64, naming the first offending sphere; std::invalid_argument for m of
// another size; LimitError for the angles as above); on an exception before the work nothing has
// been written. `stop` as for scatterMany (see StopRequest): BatchStopped once the spheres under
// way have ended, the spheres computed by then written, the others left as they were.
void scatterMany64Into(std::span<const double> x, std::span<const std::complex<double>> m,
                       const AngleSet& angles, const BatchOutput64& out, unsigned threads = 0,
                       bool gain = false, const StopRequest& stop = {});

// The expansion coefficients of the scattered field, a[n-1] = a_n and b[n-1] = b_n for n = 1 ..
// N (N the series length above), with the Riccati-Bessel functions psi_n(z) = z j_n(z) and
// xi_n(z) = z h_n^(1)(z), so that a lossless sphere has Re a_n = |a_n|^2:
//   a_n = (psi_n(x) psi_n'(mx) - m psi_n(mx) psi_n'(x))
//       / (xi_n(x) psi_n'(mx) - m psi_n(mx) xi_n'(x)),
//   b_n = (m psi_n(x) psi_n'(mx) - psi_n(mx) psi_n'(x))
//       / (m xi_n(x) psi_n'(mx) - psi_n(mx) xi_n'(x)).
// The same checks and exceptions as scatter64; std::bad_alloc when the storage cannot be had.
struct Coefficients64 {
  std::vector<std::complex<double>> a, b;
};
Coefficients64 coefficients64(double x, std::complex<double> m, bool gain = false);

// The largest |Im(m x)| of fieldCoefficients64: psi_n(m x) grows as exp|Im(m x)| / 2, which leaves
// the range of binary64 a little above 709.
inline constexpr double kMaxInternalDecay64 = 700.0;

// The coefficients of the scattered field, a and b as coefficients64 gives them (the same bits),
// and those of the field inside the sphere, c[n-1] = c_n and d[n-1] = d_n for n = 1 .. N, the
// field inside being sum E_n (c_n M_o1n - i d_n N_e1n) with the spherical Bessel functions
// j_n(m k r) (a non-magnetic sphere, fields exp(-i omega t)):
//   c_n = m (psi_n(x) xi_n'(x) - xi_n(x) psi_n'(x)) / (psi_n(mx) xi_n'(x) - m xi_n(x) psi_n'(mx)),
//   d_n = m (psi_n(x) xi_n'(x) - xi_n(x) psi_n'(x)) / (m psi_n(mx) xi_n'(x) - xi_n(x) psi_n'(mx)),
// so that c_n = d_n = 1 and a_n = b_n = 0 for m = 1. They are computed as c_n = -i m / (psi_n(mx)
// Db) and d_n = -i / (psi_n(mx) Da), Da and Db the denominators of a_n and b_n, with psi_n(mx) of
// complex argument by psi_n = psi_{n-1} / (D_n(mx) + n/(mx)) from psi_0 = sin(mx). The checks and
// exceptions of coefficients64, and LimitError for |Im(m x)| > kMaxInternalDecay64. Accuracy
// against a 40-digit calculation (tests/data/reference/field_reference.json: x = 0.5 to 25, m from
// 0.75 to 2+i): within 6e-15 of the largest |c_n|, |d_n| of the sphere.
struct FieldCoefficients64 {
  std::vector<std::complex<double>> a, b, c, d;
};
FieldCoefficients64 fieldCoefficients64(double x, std::complex<double> m, bool gain = false);

}  // namespace callvorel
