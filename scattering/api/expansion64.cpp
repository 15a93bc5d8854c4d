// The library's binary64 matrix expansion: one field from its coefficients, one sphere, a batch of
// spheres on the batch runtime (homogeneous or layered), and the matrix rebuilt from an expansion
// at any angles.
#include "callvorel/expansion64.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>

#include "callvorel/layered.hpp"
#include "scattering/arith/ieee_arithmetic.hpp"
#include "scattering/batch/layered_checks.hpp"
#include "scattering/batch/sphere_checks.hpp"
#include "scattering/batch/worker_pool.hpp"
#include "scattering/consumers/expansion.hpp"

namespace callvorel {
namespace {

// kAllOrders itself passes and anything below it is refused. An order that is valid in form but
// above kMaxExpansionOrder raises LimitError instead of invalid_argument.
void checkHighest(long long highest) {
  if (highest < kAllOrders)
    throw std::invalid_argument("the highest order must be >= 0 (or kAllOrders), got " +
                                std::to_string(highest));
  if (highest > kMaxExpansionOrder)
    throw LimitError("the highest order " + std::to_string(highest) + " exceeds " +
                     std::to_string(kMaxExpansionOrder));
}

// Expects highest to be checked and the arithmetic to be set by the caller. The size x is needed
// twice: for the coefficients and again by expandMatrix.
Expansion64 sphereExpansion(double x, std::complex<double> m, long long highest, bool gain) {
  const Coefficients64 c = coefficients64(x, m, gain);
  return scattering::expandMatrix(c.a, c.b, highest, x);
}

// The batch runtime is given a storage type and a function that makes it; an expansion keeps
// nothing between spheres, so its storage is empty.
struct NoStorage {};
std::unique_ptr<NoStorage> makeNoStorage() {
  return std::make_unique<NoStorage>();
}

// expand(i) for every sphere i on up to `threads` threads, the largest sphere (of size[i]) first.
template <class Expand>
std::vector<Expansion64> expandMany(std::span<const double> size, unsigned threads,
                                    const StopRequest& stop, const Expand& expand) {
  // All slots exist before the threads start, and the call for sphere i writes out[i] alone. The
  // threads therefore need no lock, and the results keep the input order although the work is done
  // in another.
  std::vector<Expansion64> out(size.size());
  if (size.empty()) return out;
  std::vector<std::size_t> order(size.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Large spheres go first so that a long one is not left running alone at the end. Sizes 2, 9, 5
  // give the order 1, 2, 0, and equal sizes keep their input order. A NaN would break the ordering
  // that the sort relies on, so the sizes must be checked before this point.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t i, std::size_t j) { return size[i] > size[j]; });
  const unsigned wanted = threads == 0 ? defaultThreadCount() : threads;
  // More threads than spheres would have nothing to do: 8 wanted for 3 spheres gives 3. The
  // minimum is taken in size_t and never exceeds wanted, so the cast back loses nothing.
  const auto used = static_cast<unsigned>(std::min<std::size_t>(wanted, size.size()));
  scattering::runBatchOf<NoStorage, makeNoStorage>(
      order, used, stop, [&](std::size_t i, NoStorage&) { out[i] = expand(i); });
  return out;
}

}  // namespace

Expansion64 expansionFromCoefficients64(std::span<const std::complex<double>> a,
                                        std::span<const std::complex<double>> b,
                                        long long highest) {
  const scattering::ScopedIeeeArithmetic arithmetic;
  checkHighest(highest);
  // The lengths are compared before the loop below, which reads a and b with one index.
  if (a.size() != b.size() || a.empty())
    throw std::invalid_argument("a and b must hold the same number (>= 1) of coefficients, got " +
                                std::to_string(a.size()) + " and " + std::to_string(b.size()));
  if (a.size() > static_cast<std::size_t>(kMaxTabledSeriesLength64))
    throw LimitError(std::to_string(a.size()) + " coefficients exceed " +
                     std::to_string(kMaxTabledSeriesLength64));
  // Messages number the coefficients from 1, as the orders of the series are, so index 0 is
  // reported as coefficient 1.
  for (std::size_t k = 0; k < a.size(); ++k)
    if (!std::isfinite(a[k].real()) || !std::isfinite(a[k].imag()) || !std::isfinite(b[k].real()) ||
        !std::isfinite(b[k].imag()))
      throw std::invalid_argument("coefficient " + std::to_string(k + 1) + " is not finite");
  return scattering::expandMatrix(a, b, highest);
}

Expansion64 expansion64(double x, std::complex<double> m, long long highest, bool gain) {
  const scattering::ScopedIeeeArithmetic arithmetic;
  checkHighest(highest);
  scattering::checkedSphere64(x, m, gain, std::nullopt, kMaxTabledSeriesLength64);
  return sphereExpansion(x, m, highest, gain);
}

std::vector<Expansion64> expansionMany64(std::span<const double> x,
                                         std::span<const std::complex<double>> m, long long highest,
                                         unsigned threads, bool gain, const StopRequest& stop) {
  const scattering::ScopedIeeeArithmetic arithmetic;
  checkHighest(highest);
  // m must have an entry for each sphere unless its single entry is shared, so its length is
  // settled before indexOf picks from it.
  if (m.size() != 1 && m.size() != x.size())
    throw std::invalid_argument("m must hold one index or one per sphere (" +
                                std::to_string(x.size()) + "), got " + std::to_string(m.size()));
  // Every sphere is checked in input order on the calling thread, so a bad one stops the call
  // before any expansion is computed; its index i goes along to the check.
  for (std::size_t i = 0; i < x.size(); ++i)
    scattering::checkedSphere64(x[i], scattering::indexOf(m, i), gain, i, kMaxTabledSeriesLength64);
  return expandMany(x, threads, stop, [&](std::size_t i) {
    return sphereExpansion(x[i], scattering::indexOf(m, i), highest, gain);
  });
}

Expansion64 expansionLayered64(std::span<const double> x, std::span<const std::complex<double>> m,
                               long long highest, bool gain) {
  const scattering::ScopedIeeeArithmetic arithmetic;
  checkHighest(highest);
  const Coefficients64 c = coefficientsLayered64(x, m, gain);
  // The last entry of x is the size of the whole sphere, the same value that
  // expansionManyLayered64 keeps in outer.
  return scattering::expandMatrix(c.a, c.b, highest, x.back());
}

// x holds the spheres one after another, with layers entries each. m is either laid out the same
// way or is a single row of layers indices shared by all spheres.
std::vector<Expansion64> expansionManyLayered64(std::span<const double> x,
                                                std::span<const std::complex<double>> m,
                                                std::size_t layers, long long highest,
                                                unsigned threads, bool gain,
                                                const StopRequest& stop) {
  const scattering::ScopedIeeeArithmetic arithmetic;
  checkHighest(highest);
  // Only the number of spheres is taken from the checked layers; the coefficients are computed
  // from x and m.
  const std::vector<scattering::CheckedLayers> checked =
      scattering::checkedLayeredBatch(x, m, layers, gain);
  std::vector<double> outer(checked.size());
  // With layers = 3, sphere 2 owns x[6] to x[8], and x[8] is its outer size. That size decides its
  // place in the work order and is passed to expandMatrix.
  for (std::size_t i = 0; i < checked.size(); ++i)
    outer[i] = x[i * layers + layers - 1];
  return expandMany(outer, threads, stop, [&](std::size_t i) {
    // A row of exactly layers indices is shared by all spheres. For a batch of one sphere, both
    // cases give the same row.
    const std::span<const std::complex<double>> mi =
        m.size() == layers ? m : m.subspan(i * layers, layers);
    const Coefficients64 c = coefficientsLayered64(x.subspan(i * layers, layers), mi, gain);
    return scattering::expandMatrix(c.a, c.b, highest, outer[i]);
  });
}

ScatteringMatrix64 matrixFromExpansion64(const Expansion64& e, std::span<const double> theta) {
  const scattering::ScopedIeeeArithmetic arithmetic;
  // alpha1 sets the length that the other five series must match. Two empty series count as equal
  // here.
  for (const auto* series : {&e.alpha2, &e.alpha3, &e.alpha4, &e.beta1, &e.beta2})
    if (series->size() != e.alpha1.size())
      throw std::invalid_argument("the six series of an expansion must have one length");
  // Angles need only be finite at this point: no range is imposed, and an empty theta passes.
  for (std::size_t j = 0; j < theta.size(); ++j)
    if (!std::isfinite(theta[j]))
      throw std::invalid_argument("angle " + std::to_string(j) + " is not finite");
  return scattering::rebuildMatrix(e, theta);
}

}  // namespace callvorel
