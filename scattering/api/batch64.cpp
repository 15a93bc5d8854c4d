// The checked binary64 batch: the caller's spans, the medium and the precision of the outputs
// checked, then the spheres by the raw-pointer batch, delivered in binary64 or rounded to
// binary32.
#include <complex>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "callvorel/batch64.hpp"
#include "scattering/api/rounded_batch.hpp"
#include "scattering/arith/ieee_arithmetic.hpp"
#include "scattering/batch/medium_index.hpp"
#include "scattering/batch/output_spans.hpp"
#include "scattering/batch/sphere_checks.hpp"

namespace callvorel {
namespace {

const char* precisionName(OutputPrecision precision) {
  return precision == OutputPrecision::binary32 ? "binary32" : "binary64";
}

// Every check of a batch before its work: the precision, the medium, the spans, m and the
// spheres. The spheres' relative indices.
template <class Real>
std::vector<std::complex<double>> checkedIndices(std::span<const double> x,
                                                 std::span<const std::complex<double>> m,
                                                 const AngleSet& angles,
                                                 const BatchSpans<Real>& out,
                                                 const BatchOptions64& options) {
  // The element type of the spans is fixed at compile time, while options.precision is a run-time
  // value; the two have to agree before any work starts.
  constexpr OutputPrecision spans =
      std::is_same_v<Real, float> ? OutputPrecision::binary32 : OutputPrecision::binary64;
  if (options.precision != spans)
    throw std::invalid_argument(std::string("options.precision is ") +
                                precisionName(options.precision) + " but out holds " +
                                precisionName(spans) + " spans");
  scattering::checkMediumIndex(options.medium);
  scattering::checkOutputSpans(out, x.size(), angles.theta.size(), x, m);
  // From here on the indices are relative to the medium. The sphere checks and the run both use
  // these, not the caller's m.
  std::vector<std::complex<double>> relative = scattering::relativeIndices(m, options.medium);
  // Only the checks are wanted here: the sphere sizes that checkedBatch64 returns are dropped.
  scattering::checkedBatch64(x, relative, angles, options.gain, options.threads);
  return relative;
}

// The efficiencies take one entry per sphere, the amplitudes and matrix elements one per sphere
// and angle: 3 spheres at 181 angles need spheres = 3 and values = 543.
template <class Real>
void allocate(BatchValues<Real>& v, std::size_t spheres, std::size_t values) {
  for (std::vector<Real>* q : {&v.qext, &v.qsca, &v.qabs, &v.qbk, &v.g, &v.qpr})
    q->resize(spheres);
  v.s1.resize(values);
  v.s2.resize(values);
  for (std::vector<Real>* q : {&v.s11, &v.s12, &v.s33, &v.s34, &v.pol})
    q->resize(values);
}

// The braces fill the spans by position, so this list must follow the order of the members of
// BatchSpans. The spans point into v: it must outlive them, and its vectors must not be resized
// while they are in use.
template <class Real>
BatchSpans<Real> spansOf(BatchValues<Real>& v) {
  return {v.qext, v.qsca, v.qabs, v.qbk, v.g, v.qpr, v.s1, v.s2, v.s11, v.s12, v.s33, v.s34, v.pol};
}

// The type of out selects the overload: double spans are turned into pointers for
// scatterMany64Into, float spans go to scatterManyRounded. This lets checkedRun and ownedRun be
// written once for both precisions.
void run(std::span<const double> x, std::span<const std::complex<double>> relative,
         const AngleSet& angles, const BatchSpans64& out, const BatchOptions64& options) {
  scatterMany64Into(x, relative, angles, scattering::pointersOf(out), options.threads, options.gain,
                    options.stop);
}

void run(std::span<const double> x, std::span<const std::complex<double>> relative,
         const AngleSet& angles, const BatchSpans32& out, const BatchOptions64& options) {
  scattering::scatterManyRounded(x, relative, angles, out, options.threads, options.gain,
                                 options.stop);
}

template <class Real>
void checkedRun(std::span<const double> x, std::span<const std::complex<double>> m,
                const AngleSet& angles, const BatchSpans<Real>& out,
                const BatchOptions64& options) {
  const scattering::ScopedIeeeArithmetic arithmetic;
  // The arguments are evaluated before run is entered, so every check has passed before the first
  // sphere is computed. The vector of relative indices is a temporary that lives until run
  // returns, which keeps the span made from it valid for the whole batch.
  run(x, checkedIndices(x, m, angles, out, options), angles, out, options);
}

// The owned results in one precision: the checks first, so that a batch refused allocates
// nothing, then the arrays and the work.
template <class Real>
void ownedRun(std::span<const double> x, std::span<const std::complex<double>> m,
              const AngleSet& angles, const BatchOptions64& options, BatchValues<Real>& values) {
  const scattering::ScopedIeeeArithmetic arithmetic;
  // Empty spans stand for outputs that are not allocated yet; their type still carries the
  // precision that checkedIndices compares with the options.
  const std::vector<std::complex<double>> relative =
      checkedIndices(x, m, angles, BatchSpans<Real>{}, options);
  allocate(values, x.size(), x.size() * angles.theta.size());
  run(x, relative, angles, spansOf(values), options);
}

}  // namespace

// Writes into the caller's spans, which must stay valid until the call returns. A batch that fails
// a check throws before any sphere is computed.
void scatterBatch64(std::span<const double> x, std::span<const std::complex<double>> m,
                    const AngleSet& angles, const BatchSpans64& out,
                    const BatchOptions64& options) {
  checkedRun(x, m, angles, out, options);
}

void scatterBatch64(std::span<const double> x, std::span<const std::complex<double>> m,
                    const AngleSet& angles, const BatchSpans32& out,
                    const BatchOptions64& options) {
  checkedRun(x, m, angles, out, options);
}

// Allocates and returns the results. Only the value set of the requested precision is filled, the
// other keeps its default state, so a reader must look at precision first.
BatchResults64 scatterBatch64(std::span<const double> x, std::span<const std::complex<double>> m,
                              const AngleSet& angles, const BatchOptions64& options) {
  BatchResults64 r;
  r.precision = options.precision;
  r.spheres = x.size();
  r.angles = angles.theta.size();
  // The run-time precision becomes a compile-time element type here; both branches then share the
  // same template.
  if (options.precision == OutputPrecision::binary32)
    ownedRun(x, m, angles, options, r.binary32);
  else
    ownedRun(x, m, angles, options, r.binary64);
  r.theta = angles.theta;
  r.mu = angles.mu;
  return r;
}

}  // namespace callvorel
