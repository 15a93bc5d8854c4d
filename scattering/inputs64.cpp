/*
 * Rejects unusable input before any series is computed, with messages that quote the offending
 * value. A batch passes through checkedBatch64, which compares the array lengths, then checks the
 * angle set, then sends each sphere through checkedSphere64. What comes back is what the checks
 * had to work out anyway: the series sizes of each sphere, or the layout and cosines of the
 * angles. Malformed values raise std::invalid_argument, and requests beyond a size limit raise
 * LimitError.
 */
#include "scattering/inputs64.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

#include "scattering/number_text.hpp"

namespace scattering {
namespace {

// The sign bit decides on the plus rather than a comparison with 0, so that an imaginary part of
// -0.0 gets none.
std::string indexText(std::complex<double> m) {
  return shortestText(m.real()) + (std::signbit(m.imag()) ? "" : "+") + shortestText(m.imag()) +
         "i";
}

}  // namespace

std::size_t checkedAngleCount64(std::size_t count) {
  if (count > callvorel::kMaxAngles64)
    throw callvorel::LimitError(std::to_string(count) + " angles exceed the largest angle count " +
                                std::to_string(callvorel::kMaxAngles64));
  return count;
}

SphereSize64 checkedSphere64(double x, std::complex<double> m, bool gain,
                             std::optional<std::size_t> sphere) {
  const std::string where = sphere ? "sphere " + std::to_string(*sphere) + ": " : "";
  if (!std::isfinite(x) || !(x > 0.0))
    throw std::invalid_argument(where + "x = " + shortestText(x) +
                                ": the size parameter must be finite and greater than 0");
  if (!std::isfinite(m.real()) || !std::isfinite(m.imag()))
    throw std::invalid_argument(where + "m = " + indexText(m) + " is not finite");
  // A part of m that is negative is computed only when asked for.
  const char* negative =
      gain ? nullptr
      : m.real() < 0.0
          ? " has a negative real part: callvorel takes m = n + ik with n >= 0 (a negative n, as "
            "of a medium of negative index, gives a negative Qext); it is computed"
      : m.imag() < 0.0
          ? " has a negative imaginary part: callvorel takes m = n + ik with k >= 0 for an "
            "absorbing sphere, and an index written n - ik is passed as its conjugate; a sphere "
            "with gain is computed"
          : nullptr;
  // The real part is tested first, so m = -1 - 0.1i is reported for its real part. A part equal to
  // -0.0 passes, as it does not compare below 0.
  if (negative != nullptr)
    throw std::invalid_argument(where + "m = " + indexText(m) + negative +
                                " only when asked for with gain=True");
  // The sizes are worked out only once x and m are known to be finite and x positive.
  const SphereSize64 size = sphereSize64(x, toComplex64(m));
  if (size.length.exceedsLimit)
    throw callvorel::LimitError(where + "the series for |m|x = " + shortestText(size.modulusMx) +
                                " is longer than the largest series length " +
                                std::to_string(kMaxSeriesLength64));
  return size;
}

std::vector<SphereSize64> checkedBatch64(std::span<const double> x,
                                         std::span<const std::complex<double>> m,
                                         const callvorel::AngleSet& angles, bool gain) {
  // A single index is shared by all spheres; otherwise index i belongs to sphere i.
  if (m.size() != 1 && m.size() != x.size())
    throw std::invalid_argument("m holds " + std::to_string(m.size()) +
                                " indices; it must hold 1 or one per sphere (" +
                                std::to_string(x.size()) + ")");
  // Called for its exceptions alone, so that a bad angle set is reported before any sphere is
  // looked at.
  seriesAnglesOf(angles);
  std::vector<SphereSize64> sizes;
  sizes.reserve(x.size());
  for (std::size_t i = 0; i < x.size(); ++i)
    sizes.push_back(checkedSphere64(x[i], indexOf(m, i), gain, i));
  return sizes;
}

// The result points into angles.mu, so the set must outlive it and keep its cosines in place.
SeriesAngles seriesAnglesOf(const callvorel::AngleSet& angles) {
  const std::size_t count = checkedAngleCount64(angles.theta.size());
  if (angles.mu.size() != count)
    throw std::invalid_argument("the angle set holds " + std::to_string(count) + " angles and " +
                                std::to_string(angles.mu.size()) + " cosines");
  // A nang of 0 marks a free list of angles. A positive one is a grid mirrored about 90 degrees,
  // which is counted once: nang = 91 needs 181 angles. The test for nang < 2 is needed because
  // nang = 1 with one angle would satisfy the count.
  if (angles.nang < 0 ||
      (angles.nang > 0 &&
       (angles.nang < 2 || 2 * static_cast<std::size_t>(angles.nang) - 1 != count)))
    throw std::invalid_argument("the angle set of nang = " + std::to_string(angles.nang) +
                                " holds " + std::to_string(count) + " angles");
  if (angles.nang > 0) return {{angles.nang, true}, angles.mu.data()};
  // The count was bounded by checkedAngleCount64 before it is narrowed here.
  return {{static_cast<std::int32_t>(count), false}, angles.mu.data()};
}

}  // namespace scattering
