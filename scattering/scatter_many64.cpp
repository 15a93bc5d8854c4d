// The library's binary64 batch: the checks of the whole batch, then the spheres across threads
// into the caller's arrays.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "callvorel/scatter64.hpp"
#include "scattering/batch_run.hpp"
#include "scattering/ieee_arithmetic.hpp"
#include "scattering/inputs64.hpp"
#include "scattering/sized_storage.hpp"
#include "scattering/sphere_computation64.hpp"
#include "scattering/sphere_output64.hpp"

namespace callvorel {
namespace {

std::complex<double> indexOf(std::span<const std::complex<double>> m, std::size_t i) {
  return m.size() == 1 ? m[0] : m[i];
}

// The work of a sphere in a common measure: the recurrence of D_n, and the terms of the series,
// each with its work at every angle evaluated.
std::int64_t cost(const scattering::SphereSize64& size, std::int32_t forward) {
  const std::int64_t terms = size.length.N;
  return static_cast<std::int64_t>(size.length.NSTART) + terms * (forward + 16);
}

}  // namespace

void scatterMany64Into(std::span<const double> x, std::span<const std::complex<double>> m,
                       const AngleSet& angles, const BatchOutput64& out, unsigned threads,
                       bool gain) {
  const scattering::ScopedIeeeArithmetic arithmetic;
  if (m.size() != 1 && m.size() != x.size())
    throw std::invalid_argument("m holds " + std::to_string(m.size()) +
                                " indices; it must hold 1 or one per sphere (" +
                                std::to_string(x.size()) + ")");
  const scattering::AngleSpec spec = scattering::angleSpecOf(angles);
  const std::size_t count = angles.theta.size();
  std::vector<scattering::SphereSize64> sizes;
  std::vector<std::int64_t> costs;
  sizes.reserve(x.size());
  costs.reserve(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    sizes.push_back(scattering::checkedSphere64(x[i], indexOf(m, i), gain, i));
    costs.push_back(cost(sizes.back(), spec.layout.forward));
  }
  if (x.empty()) return;

  const unsigned workers = scattering::batchThreads(x.size(), threads);
  std::vector<std::unique_ptr<scattering::SizedStorage>> storages;
  storages.reserve(workers);
  for (unsigned t = 0; t < workers; ++t)
    storages.push_back(std::make_unique<scattering::SizedStorage>());
  scattering::runInOrder(scattering::costliestFirst(costs), storages,
                         [&](std::size_t i, scattering::SizedStorage& storage) {
                           const scattering::SphereResult64 r = scattering::computeSphere64(
                               x[i], scattering::toComplex64(indexOf(m, i)), sizes[i], spec,
                               storage);
                           scattering::storeSphere64(r, count, out, i);
                         });
}

}  // namespace callvorel
