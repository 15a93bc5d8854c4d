// callvorel: light scattering by a homogeneous sphere from Mie theory, as a C++ library: the
// functions in binary32, the program's arithmetic (<callvorel/scatter64.hpp> has them in binary64,
// <callvorel/batch_plan.hpp> the questions a caller may ask before a batch). The library is the
// CMake target callvorel::scattering of the package callvorel; this header was called
// <callvorel/vorel.hpp> and the target callvorel::vorel, names that still work.
//
// Every function here returns its results or throws; none ends the calling process, and none
// keeps state between calls that changes a result: the batch functions keep their threads and
// their working storage from one call to the next (see releaseBatchResources). The results are the
// bits the program callvorel prints from, for every input, on every thread count and machine:
// each function, before anything else, sets round-to-nearest with subnormal numbers kept and every
// exception masked, whatever rounding, flush-to-zero or exception mode the calling thread has set
// (on x86 in the SSE control register and the x87 control word alike), and puts the caller's
// registers back exactly as they were, their exception flags included, before it returns. All
// functions may be called from any number of threads at once.
//
// SIMD paths: the library picks the widest the processor has. Two environment variables, read
// once per process, choose others: CALLVOREL_ANGULAR the path of the angular sums ("scalar",
// "sse2", "avx2", "avx512") and CALLVOREL_SPHERE_LANES the lanes that carry several spheres' series
// side by side in a batch ("scalar" or "sse2": one sphere at a time, "avx2", "avx512"; unset: the
// target of the angular path). An unknown name or a target the processor lacks falls back to the
// default. No choice changes a bit of any result.
//
// Inputs
//   x     size parameter 2*pi*a*n_medium/lambda: a the sphere's radius and lambda the vacuum
//         wavelength, in the same unit, n_medium the real refractive index of the medium.
//   m     the sphere's complex refractive index relative to the medium (sphere / n_medium),
//         m = n + ik with k >= 0 for an absorbing sphere (the fields vary as exp(-i omega t)); an
//         index written n - ik is passed as its conjugate. These functions do not check the sign
//         of k, as the program does not: a negative k gives a sphere with gain.
//   nang  the number of angles from 0 to 90 degrees inclusive; values below 2 are raised to 2.
//         The results cover 2*nang-1 angles from 0 to 180 degrees.
//
// Series length: the program's, N = x + 4 x^0.3333 + 2 (the power and sums in binary32, 0.3333 the
// binary32 value nearest it) rounded half away from zero; D_n(m x) is kept up to
// NMX = round(max(|m x|, that sum)) + 15, its downward recurrence starting 8 ceil(|m x|^(1/3))
// terms above NMX.
//
// Results are binary32 (float): the series is summed in binary64, except the sums of Qsca and g,
// which are carried in binary32 as the program does; a lossless sphere can therefore show a
// Qabs = Qext - Qsca of a few units in the last place, such as -4.7684E-07, instead of 0.
//
// Inputs outside the physical range are not rejected; they give what the series gives:
//   x = 0                    every result is NaN;
//   x < 0                    no series terms: Qext = Qsca = Qbk = 0, g NaN, S_1 = S_2 = 0 (and
//                            so S11 = 0 and pol NaN at every angle);
//   x NaN                    as for x < 0, with Qext, Qsca and Qbk NaN as well;
//   m with a NaN or infinite part: every result is NaN;
//   x infinite, or |m| x so large that NMX above exceeds kMaxSeriesLength: LimitError.
#pragma once

#include "callvorel/cxx20_required.hpp"

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

#include "callvorel/exceptions.hpp"
#include "callvorel/limits.hpp"
#include "callvorel/stop.hpp"
#include "callvorel/version.hpp"

namespace callvorel {

// LimitError and BatchStopped: <callvorel/exceptions.hpp>; kMaxAngleCount, kMaxSeriesLength and the
// thread limits: <callvorel/limits.hpp>; StopRequest: <callvorel/stop.hpp>.

// The number of angles of the results for nang: 2*nang-1, with nang raised to 2 when below 2.
// Throws LimitError for nang > kMaxAngleCount.
int angleCount(int nang);

// The scattering angles of the results for nang, in degrees: theta_j = (j-1)*90/(nang-1) in
// binary64, j = 1 .. angleCount(nang), from 0 to 180. Throws LimitError as angleCount does.
std::vector<double> scatteringAngles(int nang);

// The results for one sphere. Per-angle vectors hold angleCount(nang) values, element j-1 at the
// angle theta_j. With S_1, S_2 the amplitudes of the two polarisations (perpendicular and
// parallel to the scattering plane), the scattering-matrix elements are, each step rounded to
// binary32 in this order:
//   S11 = (|S_1|^2 + |S_2|^2)/2      S12 = (|S_2|^2 - |S_1|^2)/2
//   S33 = Re(S_2 conj S_1)           S34 = Im(S_2 conj S_1)
//   pol = -(S12/S11)
// S11 is not normalised to one: S11/k^2, k = 2*pi*n_medium/lambda, is the differential scattering
// cross-section of unpolarised light, so the integral of S11 over all directions is pi x^2 qsca.
// pol is the degree of linear polarisation as the program's table prints it
// (column P), positive for light polarised perpendicular to the scattering plane; the program's
// amplitude file prints its negative, S12/S11. Where S11 = 0, pol is NaN.
struct Scattering {
  float qext = 0;             // extinction efficiency: extinction cross-section / (pi a^2)
  float qsca = 0;             // scattering efficiency
  float qabs = 0;             // absorption efficiency, qext - qsca in binary32
  float qbk = 0;              // backscattering efficiency: 4 |S_1(180 deg)|^2 / x^2
  float g = 0;                // asymmetry parameter, the mean cosine of the scattering angle
  std::vector<double> theta;  // degrees, theta_j = (j-1)*90/(nang-1)
  std::vector<std::complex<float>> s1, s2;  // amplitudes S_1, S_2 (dimensionless)
  std::vector<float> s11, s12, s33, s34;    // scattering-matrix elements, as above
  std::vector<float> pol;                   // -S12/S11, as above
};

// One sphere of size parameter x and relative index m, at angleCount(nang) angles. Throws
// LimitError for nang > kMaxAngleCount or NMX > kMaxSeriesLength (see Series length), and
// std::bad_alloc when its working storage (about 2.5 MB) cannot be allocated.
Scattering scatter(float x, std::complex<float> m, int nang);

// scatter with a stop request, asked on the calling thread inside the sphere's series (every 64
// terms, at most every 20 ms): when it returns true the call throws BatchStopped. The results of a
// call that is not stopped are those of scatter, bit for bit.
Scattering scatter(float x, std::complex<float> m, int nang, const StopRequest& stop);

// The batch functions run on the calling thread and on a pool of threads that persists between
// calls, each thread with its working storage (about 2.5 MB of address space, of which only what
// the largest sphere so far has used is resident memory). threads = 0 uses as many threads as the
// process may run on processors (its affinity mask: taskset, cpusets), and fewer for a batch too
// small to be worth sharing, down to the calling thread alone; a count > 0 is used as given (at
// most one thread per sphere), the pool growing to it. One batch at a time uses the pool: a batch
// called while another holds it runs on its calling thread alone. A child process of fork starts
// a pool of its own. The results never depend on the thread count.

// The number of threads of threads = 0 for a large batch: the processors in the process's
// affinity mask.
unsigned defaultThreadCount();

// The most threads a batch may be asked for: max(kMinThreadLimit, kThreadsPerProcessor *
// defaultThreadCount()). A batch function asked for more throws std::invalid_argument, saying
// the count and this bound, before any work starts (nothing is written).
unsigned maxThreadCount();

// Ends the pool's threads and frees the working storage of every thread, waiting for a batch
// that uses the pool to end first. The next batch starts new threads. The pool is released at
// the process's exit as well.
void releaseBatchResources();

// Many spheres, each as scatter() gives it, bit for bit, whatever the thread count. m holds one
// index for all spheres or one per sphere (m.size() == x.size()); threads as above. Throws
// std::invalid_argument for m of another size, LimitError (naming the first offending sphere)
// before any work starts, std::bad_alloc, and BatchStopped when `stop` stops it.
std::vector<Scattering> scatterMany(std::span<const float> x,
                                    std::span<const std::complex<float>> m, int nang,
                                    unsigned threads = 0, const StopRequest& stop = {});

// Caller-owned result arrays for scatterManyInto: n = x.size() spheres, A = angleCount(nang).
// Per-sphere pointers hold n values; per-angle pointers hold n*A values, sphere-major (sphere i's
// angles at [i*A, (i+1)*A)). A null pointer: that quantity is not stored. The arrays must not
// overlap each other.
struct BatchOutput {
  float* qext = nullptr;
  float* qsca = nullptr;
  float* qabs = nullptr;
  float* qbk = nullptr;
  float* g = nullptr;
  std::complex<float>* s1 = nullptr;
  std::complex<float>* s2 = nullptr;
  float* s11 = nullptr;
  float* s12 = nullptr;
  float* s33 = nullptr;
  float* s34 = nullptr;
  float* pol = nullptr;
};

// The batch of scatterMany into the caller's arrays, with no allocation per sphere: one working
// storage per thread, reused for every sphere it takes. m of size 1 or x.size(); threads as
// above. Limits are checked for every sphere before any work starts, and the LimitError names the
// first offending sphere; std::invalid_argument for m of another size; std::bad_alloc. On those
// exceptions nothing has been written. BatchStopped when `stop` stops it: the spheres computed
// by then are written, the others left as they were. Each sphere's values are bit-identical to
// scatter() of it, whatever the thread count.
void scatterManyInto(std::span<const float> x, std::span<const std::complex<float>> m, int nang,
                     const BatchOutput& out, unsigned threads = 0, const StopRequest& stop = {});

}  // namespace callvorel
