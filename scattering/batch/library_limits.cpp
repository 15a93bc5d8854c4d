/*
 * Settles the angle count and the series sizes of binary32 spheres before they are computed,
 * turning a limit that is passed into an exception. A batch has its count of indices checked
 * first, then one angle count fixed for all its spheres, and that count goes into the sizing of
 * each.
 */
#include "scattering/batch/library_limits.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

#include "callvorel/scatter.hpp"
#include "scattering/batch/number_text.hpp"
#include "scattering/consumers/angle_count.hpp"
#include "scattering/consumers/angle_limits.hpp"
#include "scattering/series/series_limits.hpp"

namespace scattering {

// Callers read the public limits while the checks use the internal ones, so changing one alone
// must stop the build.
static_assert(kMaxNang == callvorel::kMaxAngleCount &&
                  kMaxSeriesLength == callvorel::kMaxSeriesLength,
              "the public limits are the computation's own");

// The limit is tested on the wide integer, before the cast, so a huge count is refused rather than
// narrowed to a valid-looking one. Zero and negative counts are raised to the minimum, not
// refused.
std::int32_t checkedNang(long long nang) {
  if (nangBeyondLimit(nang))
    throw callvorel::LimitError("nang = " + std::to_string(nang) +
                                " exceeds the largest angle count " + std::to_string(kMaxNang));
  return nang < kMinNang ? kMinNang : static_cast<std::int32_t>(nang);
}

std::int32_t checkedAngleCount(long long nang) {
  return resultAngleCount(checkedNang(nang));
}

SphereSize checkedSphereSize(float x, std::complex<float> m, int nang,
                             std::optional<std::size_t> sphere) {
  const SphereSize size = sphereSize(x, toComplex32(m), nang);
  if (size.length.exceedsLimit) {
    const std::string where = sphere ? "sphere " + std::to_string(*sphere) + ": " : "";
    throw callvorel::LimitError(where + "the series for |m|x = " + shortestText(size.modulusMx) +
                                " is longer than the largest series length " +
                                std::to_string(kMaxSeriesLength));
  }
  return size;
}

std::vector<SphereSize> checkedBatch(std::span<const float> x,
                                     std::span<const std::complex<float>> m, long long nang) {
  // An empty x passes with an m of 1 index or none, and gives no sizes.
  if (m.size() != 1 && m.size() != x.size())
    throw std::invalid_argument("m holds " + std::to_string(m.size()) +
                                " indices; it must hold 1 or one per sphere (" +
                                std::to_string(x.size()) + ")");
  const std::int32_t grid = checkedNang(nang);
  std::vector<SphereSize> sizes;
  sizes.reserve(x.size());
  for (std::size_t i = 0; i < x.size(); ++i)
    sizes.push_back(checkedSphereSize(x[i], indexOf(m, i), grid, i));
  return sizes;
}

}  // namespace scattering
