// callvorel in binary64, many spheres at once, with every size checked: the batch of
// <callvorel/scatter64.hpp> on std::span outputs, whose sizes are checked against the batch
// before any work, or into results the call owns and returns.
//
// Each sphere is computed as scatter64 computes it (same conventions, same checks, same bits; see
// scatter64.hpp for x, m, the angles and every result): the calls here add the checks of the
// caller's arrays, the medium's index and the choice of binary32 outputs rounded from the binary64
// results. scatterMany64Into of scatter64.hpp, on raw pointers, stays for callers who have it.
//
// Every function here sets the library's arithmetic for its run and puts the caller's back (as
// scatter64.hpp says), returns its results or throws, and may be called from any number of
// threads at once.
//
//   #include <callvorel/batch64.hpp>
//   std::vector<double> x = {1.0, 10.0, 100.0};
//   std::vector<std::complex<double>> m = {{1.59, 0.002}};  // one index for every sphere
//   callvorel::BatchOptions64 options;
//   options.medium = 1.33;                                 // spheres of index 1.59 in water
//   callvorel::BatchResults64 r =
//       callvorel::scatterBatch64(x, m, callvorel::angleGrid(91), options);
//   double qext_of_sphere_1 = r.binary64.qext[1];
//   double s11_of_sphere_2_at_angle_j = r.binary64.s11[2 * r.angles + j];
#pragma once

#include "callvorel/cxx20_required.hpp"

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

#include "callvorel/output_arrays64.hpp"
#include "callvorel/scatter64.hpp"

namespace callvorel {

// The precision the results are delivered in. Every result is computed in binary64;
// binary32 rounds each binary64 value once to the nearest binary32 (ties to even), each part of
// the complex amplitudes on its own: half the memory, about 7 significant digits (a relative
// rounding of at most 2^-24, 6e-8, where the binary64 value itself is good to about 1e-12; see
// scatter64.hpp for its accuracy). A magnitude below the binary32 range becomes a subnormal
// binary32 or 0 (below about 1.4e-45: Qsca and S11 of spheres with x below about 1e-8, which fall
// as x^4 and x^6); none of the binary64 limits' spheres reaches the top of the range (S11 stays
// below about 1e22, binary32 goes to 3.4e38). NaN stays NaN. The angles theta and mu stay
// binary64.
enum class OutputPrecision { binary64, binary32 };

// The options of a batch; the defaults are those of scatterMany64Into.
struct BatchOptions64 {
  // true allows a negative imaginary part of the sphere's index (a sphere with gain, whose Qabs
  // is then negative); false refuses one with std::invalid_argument naming the sphere.
  bool gain = false;
  // 0: the processors the process may run on (fewer for a small batch, down to the calling
  // thread alone); a count > 0 is used as given, at most one thread per sphere. The results
  // never depend on it. See vorel.hpp for the threads of the batches.
  unsigned threads = 0;
  // Asked between spheres; true stops the batch: BatchStopped is thrown once the spheres under
  // way have ended, the spheres computed by then written, the others left as they were (see
  // StopRequest in vorel.hpp). Empty: the batch runs to its end.
  StopRequest stop = {};
  // The real refractive index of the medium around the spheres, finite and > 0. m is then the
  // sphere's own index and the sphere is computed with the relative index
  // (Re m / medium) + i (Im m / medium), each part divided on its own in binary64, as the Python
  // package's medium= does; x stays the size parameter in the medium, 2 pi a medium / lambda.
  // 1 (the default): m is the relative index, as in scatter64.
  double medium = 1.0;
  // The precision of the outputs: for the owned results, which of BatchResults64::binary64 and
  // ::binary32 is filled; for the span calls, it must name the element type of the spans given.
  OutputPrecision precision = OutputPrecision::binary64;
};

// The caller's arrays BatchSpans64 and BatchSpans32: <callvorel/output_arrays64.hpp>.

// The values of a batch in one precision, laid out as in BatchSpans, each vector filled to its
// full size (n values per sphere, n*A per angle).
template <class Real>
struct BatchValues {
  std::vector<Real> qext, qsca, qabs, qbk, g, qpr;
  std::vector<std::complex<Real>> s1, s2;
  std::vector<Real> s11, s12, s33, s34, pol;
};

// The results a batch owns: `spheres` = n spheres at `angles` = A angles (theta in degrees and
// mu = cos theta, as in the AngleSet), and every quantity in the precision the options chose:
// binary64 filled and binary32 empty, or the other way round.
struct BatchResults64 {
  OutputPrecision precision = OutputPrecision::binary64;
  std::size_t spheres = 0;
  std::size_t angles = 0;
  std::vector<double> theta, mu;
  BatchValues<double> binary64;
  BatchValues<float> binary32;
};

// Spheres of size parameters x and indices m (one for all spheres, or one per sphere) at the
// given angles into the caller's spans, each value bit for bit that of scatter64 for the
// sphere's relative index (rounded once to binary32 in scatterBatch64 on BatchSpans32).
// Throws, before any work and with nothing written: std::invalid_argument naming the argument
// for m of a size other than 1 or x.size(), a span of the wrong size or one that overlaps
// another, options.medium not finite and > 0, options.precision that does not name the spans'
// type, and the checks of scatter64 naming the first offending sphere; LimitError for a series
// or an angle count beyond the binary64 limits. Then std::bad_alloc when working storage cannot
// be had, and BatchStopped when options.stop stops the batch (the spheres computed by then
// written).
void scatterBatch64(std::span<const double> x, std::span<const std::complex<double>> m,
                    const AngleSet& angles, const BatchSpans64& out,
                    const BatchOptions64& options = {});
void scatterBatch64(std::span<const double> x, std::span<const std::complex<double>> m,
                    const AngleSet& angles, const BatchSpans32& out,
                    const BatchOptions64& options = {});

// The same batch into results it allocates and returns: every quantity of every sphere at every
// angle (n*A complex and real values: about 72 n A bytes in binary64, 36 n A in binary32), in
// the precision of options.precision. The same exceptions; on BatchStopped the results are
// lost with the call (use the span call to keep what a stopped batch computed).
BatchResults64 scatterBatch64(std::span<const double> x, std::span<const std::complex<double>> m,
                              const AngleSet& angles, const BatchOptions64& options = {});

}  // namespace callvorel
