// The binary64 fields at points: fields64Into and fields64. The points go in blocks to the batch
// runtime's threads; each block's points are computed on one thread, each point on its own.
#include "callvorel/fields64.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

#include "scattering/arith/ieee_arithmetic.hpp"
#include "scattering/arith/number_text.hpp"
#include "scattering/batch/batch_run.hpp"
#include "scattering/batch/layered_checks.hpp"
#include "scattering/batch/sphere_checks.hpp"
#include "scattering/batch/worker_pool.hpp"
#include "scattering/consumers/field_points.hpp"
#include "scattering/series/field_series.hpp"
#include "scattering/series/layered_field_series.hpp"

namespace callvorel {

namespace {

// The points of one item of the batch runtime: enough work to outweigh taking an item, few enough
// that a stop request is answered soon and the threads finish together.
constexpr std::size_t kPointsPerBlock = 256;

// The estimated work of one order at one point, in the units of the runtime's cost (ns).
constexpr double kCostPerPointOrder = 10.0;

// Declared ahead because checkFieldInputs calls it before its definition.
void checkPoints(std::span<const double> points);

// x within the fields' range (a finite positive x outside it; the others are the sphere's checks).
void checkFieldSize(double x) {
  if (std::isfinite(x) && x > 0 && !(x >= kMinFieldSize && x <= kMaxFieldSize))
    throw std::invalid_argument("x = " + scattering::shortestText(x) +
                                " is outside the fields' range [" +
                                scattering::shortestText(kMinFieldSize) + ", " +
                                scattering::shortestText(kMaxFieldSize) + "]");
}

// The order of the checks decides which error is reported when several inputs are bad: the size
// range first, then the sphere, the conductor and last the points.
void checkFieldInputs(double x, std::complex<double> m, std::span<const double> points, bool gain) {
  checkFieldSize(x);
  scattering::checkedSphere64(x, m, gain, std::nullopt, kMaxTabledSeriesLength64);
  scattering::refuseConductor(m, "the fields");
  checkPoints(points);
}

// The points are one flat array of three coordinates each, so 12 values are 4 points. An empty
// array passes, and the callers deal with it.
void checkPoints(std::span<const double> points) {
  if (points.size() % 3 != 0)
    throw std::invalid_argument("points hold " + std::to_string(points.size()) +
                                " coordinates, not 3 per point");
  if (points.size() / 3 > kMaxFieldPoints)
    throw LimitError("more than " + std::to_string(kMaxFieldPoints) + " points");
  for (std::size_t i = 0; i < points.size(); i += 3) {
    const double* p = points.data() + i;
    // A lambda, so that the text is built only for a point that is refused and not for each point
    // of a large set.
    const auto which = [&]() {
      return "point " + std::to_string(i / 3) + " (" + scattering::shortestText(p[0]) + ", " +
             scattering::shortestText(p[1]) + ", " + scattering::shortestText(p[2]) + ")";
    };
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
      throw std::invalid_argument(which() + " is not finite");
    // Bounding the coordinates one by one first means that one beyond the radius is refused before
    // it is squared. The root then catches points whose coordinates all pass but whose distance
    // does not: with all three equal to the radius, |p| is about 1.73 times the radius.
    const bool within = std::fabs(p[0]) <= kMaxFieldRadius && std::fabs(p[1]) <= kMaxFieldRadius &&
                        std::fabs(p[2]) <= kMaxFieldRadius &&
                        std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) <= kMaxFieldRadius;
    if (!within)
      throw std::invalid_argument(
          which() + " lies beyond |p| = " + scattering::shortestText(kMaxFieldRadius));
  }
}

// The points of a checked call in blocks on the batch runtime's threads.
void runFieldPoints(const scattering::FieldSeries& series, std::span<const double> points,
                    const FieldsOutput64& out, unsigned threads, const StopRequest& stop) {
  const std::size_t count = points.size() / 3;
  const scattering::FieldLaneKernel& kernel = scattering::activeFieldKernel();
  // Rounds up: 600 points make 3 blocks, of 256, 256 and 88 points.
  const std::size_t blocks = (count + kPointsPerBlock - 1) / kPointsPerBlock;
  std::vector<std::size_t> order(blocks);
  // The blocks hold equal numbers of points, except perhaps the last, so they are queued in plain
  // order instead of being sorted by size.
  for (std::size_t k = 0; k < blocks; ++k)
    order[k] = k;
  // The order count of the last region is used for every point, whichever region the point lies
  // in. 1000 points with 50 orders come to 500000 ns, from which batchThreads settles the number
  // of workers.
  const double cost = kCostPerPointOrder * static_cast<double>(count) *
                      static_cast<double>(series.regions.back().orders.size());
  const unsigned workers = scattering::batchThreads(blocks, threads, cost);
  // Viewing the caller's complex numbers as Complex64 relies on both types having the same layout,
  // the real part followed by the imaginary part.
  auto* e = reinterpret_cast<scattering::Complex64*>(out.e);
  auto* h = reinterpret_cast<scattering::Complex64*>(out.h);
  // Each block writes to its own stretch of the outputs, so the threads share no element. e and h
  // hold three components per point and error one value: block 2 starts at point 512, which is e +
  // 1536 and error + 512.
  const auto work = [&](std::size_t k, scattering::FieldStorage& storage) {
    const std::size_t first = k * kPointsPerBlock;
    const std::size_t n = std::min(kPointsPerBlock, count - first);
    // A null output is passed on as null; adding the block's offset would turn it into a pointer
    // that no longer compares equal to nullptr.
    scattering::computeFieldPoints(
        series, points.data() + 3 * first, n, e == nullptr ? e : e + 3 * first,
        h == nullptr ? h : h + 3 * first, out.error == nullptr ? out.error : out.error + first,
        kernel, storage);
  };
  scattering::runBatchOf<scattering::FieldStorage, scattering::makeFieldStorage>(order, workers,
                                                                                 stop, work);
}

// The checked geometry of a layered sphere for its fields.
scattering::CheckedLayers checkedFieldLayers(std::span<const double> x,
                                             std::span<const std::complex<double>> m,
                                             std::span<const double> points, bool gain) {
  // An empty x has no last entry to read, so that case goes straight on to checkedLayers.
  if (!x.empty()) checkFieldSize(x.back());
  scattering::CheckedLayers c = scattering::checkedLayers(x, m, gain);
  scattering::refuseConductor(m[0], "the fields");
  checkPoints(points);
  return c;
}

}  // namespace

int fieldOrders(double x) {
  return scattering::fieldSeriesOrders(x);
}

void fields64Into(double x, std::complex<double> m, std::span<const double> points,
                  const FieldsOutput64& out, unsigned threads, bool gain, const StopRequest& stop) {
  const scattering::ScopedIeeeArithmetic arithmetic;
  checkFieldInputs(x, m, points, gain);
  // Placed after the checks, so a bad x or m is reported even without points; with good inputs, no
  // series is built for nothing.
  if (points.empty()) return;
  // The series is built once on the calling thread, and the blocks only read it. As a temporary it
  // lives until runFieldPoints returns.
  runFieldPoints(scattering::homogeneousFieldSeries(x, {m.real(), m.imag()}), points, out, threads,
                 stop);
}

void fieldsLayered64Into(std::span<const double> x, std::span<const std::complex<double>> m,
                         std::span<const double> points, const FieldsOutput64& out,
                         unsigned threads, bool gain, const StopRequest& stop) {
  // A single layer is a homogeneous sphere and takes that series with its own checks. The call is
  // made before the arithmetic is set here, because fields64Into sets it for itself.
  if (x.size() == 1 && m.size() == 1) {
    fields64Into(x[0], m[0], points, out, threads, gain, stop);
    return;
  }
  const scattering::ScopedIeeeArithmetic arithmetic;
  const scattering::CheckedLayers c = checkedFieldLayers(x, m, points, gain);
  if (points.empty()) return;
  runFieldPoints(scattering::layeredFieldSeries(c.sphere), points, out, threads, stop);
}

Fields64 fieldsLayered64(std::span<const double> x, std::span<const std::complex<double>> m,
                         std::span<const double> points, unsigned threads, bool gain,
                         const StopRequest& stop) {
  Fields64 f;
  {
    // The checks run before the arrays are sized, so a refused call allocates no results. The
    // arithmetic is set for this inner scope only; fieldsLayered64Into sets it again and repeats
    // the checks.
    const scattering::ScopedIeeeArithmetic arithmetic;
    checkedFieldLayers(x, m, points, gain);
  }
  // e and h need three components per point, which is the length of points itself, and error needs
  // one value per point: 12 coordinates give 12, 12 and 4.
  f.e.resize(points.size());
  f.h.resize(points.size());
  f.error.resize(points.size() / 3);
  fieldsLayered64Into(x, m, points, {f.e.data(), f.h.data(), f.error.data()}, threads, gain, stop);
  return f;
}

Fields64 fields64(double x, std::complex<double> m, std::span<const double> points,
                  unsigned threads, bool gain, const StopRequest& stop) {
  Fields64 f;
  {
    const scattering::ScopedIeeeArithmetic arithmetic;
    // Besides refusing bad input before allocation, this bounds the number of points, and with it
    // the size of the arrays below.
    checkFieldInputs(x, m, points, gain);
  }
  f.e.resize(points.size());
  f.h.resize(points.size());
  // The division is exact, because checkPoints has refused any length that is not a multiple of 3.
  f.error.resize(points.size() / 3);
  fields64Into(x, m, points, {f.e.data(), f.h.data(), f.error.data()}, threads, gain, stop);
  return f;
}

}  // namespace callvorel
