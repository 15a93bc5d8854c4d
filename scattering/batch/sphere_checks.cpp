/*
 * Turns a caller's sizes, refractive indices and angle set into the sizes and layouts that the
 * series computation takes, or throws. A passed limit gives callvorel::LimitError and an unusable
 * value std::invalid_argument. The batch functions first settle what concerns the whole batch,
 * then send each sphere through the check that a single sphere gets, adding its number for the
 * message. Binary32 batches run in a plain loop; binary64 batches may run on several threads,
 * whose failures are then put back in index order.
 */
#include "scattering/batch/sphere_checks.hpp"

#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>

#include "callvorel/exceptions.hpp"
#include "callvorel/limits.hpp"
#include "scattering/arith/complex_conversion.hpp"
#include "scattering/arith/number_text.hpp"
#include "scattering/batch/batch_run.hpp"
#include "scattering/batch/pieces_on_threads.hpp"
#include "scattering/consumers/angle_count.hpp"
#include "scattering/consumers/angle_limits.hpp"
#include "scattering/series/coefficient_forms.hpp"
#include "scattering/series/series_limits.hpp"

namespace scattering {
namespace {

// A limit changed on one side only stops the build, so the bound a caller reads from callvorel
// cannot drift from the one tested here.
static_assert(kMaxNang == callvorel::kMaxAngleCount &&
                  kMaxSeriesLength == callvorel::kMaxSeriesLength,
              "the public limits are the computation's own");

// "sphere i: " in a batch, nothing for one sphere.
std::string sphereNamed(std::optional<std::size_t> sphere) {
  return sphere ? "sphere " + std::to_string(*sphere) + ": " : "";
}

// The error of a series whose recurrence would pass its limit.
callvorel::LimitError seriesTooLong(std::optional<std::size_t> sphere, double modulusMx,
                                    long long limit) {
  return callvorel::LimitError(
      sphereNamed(sphere) + "the series for |m|x = " + shortestText(modulusMx) +
      " is longer than the largest series length " + std::to_string(limit));
}

// std::invalid_argument unless m holds one index or one per sphere.
void checkIndexCount(std::size_t indices, std::size_t spheres) {
  // With no spheres, m may hold one index or none, since 0 then equals the sphere count.
  if (indices != 1 && indices != spheres)
    throw std::invalid_argument("m holds " + std::to_string(indices) +
                                " indices; it must hold 1 or one per sphere (" +
                                std::to_string(spheres) + ")");
}

// check(i) for every sphere i < count, on up to `threads` batch threads (0: those the work is
// worth) in pieces of consecutive spheres: the sizes, or the exception of the lowest-numbered
// sphere whose check throws, as checking them one after another in index order gives.
template <class Size, class Check>
std::vector<Size> checkedSpheres(std::size_t count, unsigned threads, const Check& check) {
  // The vector has its full size before the threads start and each check writes only its own
  // sphere's slot, so no lock is needed.
  std::vector<Size> sizes(count);
  // One slot per piece is enough: a piece takes its spheres in rising order and ends at its first
  // failure, which is therefore its lowest.
  std::vector<std::exception_ptr> failures(pieceCount(count, kSpherePiece));
  forEachPiece(count, kSpherePiece, pieceThreads(count, threads, kCheckCost),
               [&](std::size_t begin, std::size_t end) {
                 try {
                   for (std::size_t i = begin; i < end; ++i)
                     sizes[i] = check(i);
                 } catch (...) {
                   // The quotient is the piece's number only while pieces begin at multiples of
                   // kSpherePiece; with another cut, two pieces could share a slot.
                   failures[begin / kSpherePiece] = std::current_exception();
                 }
               });
  // Piece order decides here, not time. If spheres 5 and 900 fail in different pieces, 900 may
  // fail first, yet the error of 5 is the one thrown.
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
  return sizes;
}

}  // namespace

const char* const kZeroIndexMessage =
    "m = 0 is not a sphere's index: a perfectly conducting sphere is asked for by "
    "callvorel::kPerfectConductor (callvorel.PERFECT_CONDUCTOR in Python)";

void refuseConductor(std::complex<double> m, const char* what) {
  if (isPerfectConductor(toComplex64(m)))
    throw std::invalid_argument(
        std::string(what) +
        " of a perfect conductor are not computed: "
        "the field inside vanishes, and outside it is that of its a_n, b_n");
}

// The limit is tested on the long long, before the cast, so a huge value is refused rather than
// wrapped into range. Low values are raised instead: nang = -5 gives kMinNang.
std::int32_t checkedNang(long long nang) {
  if (nangBeyondLimit(nang))
    throw callvorel::LimitError("nang = " + std::to_string(nang) +
                                " exceeds the largest angle count " + std::to_string(kMaxNang));
  return nang < kMinNang ? kMinNang : static_cast<std::int32_t>(nang);
}

// For nang = 0 the count is raised to 2, which makes 2*2-1 = 3 angles.
std::int32_t checkedAngleCount(long long nang) {
  return resultAngleCount(checkedNang(nang));
}

SphereSize checkedSphereSize(float x, std::complex<float> m, int nang,
                             std::optional<std::size_t> sphere) {
  const SphereSize size = sphereSize(x, toComplex32(m), nang);
  if (size.length.exceedsLimit) throw seriesTooLong(sphere, size.modulusMx, kMaxSeriesLength);
  return size;
}

std::vector<SphereSize> checkedBatch(std::span<const float> x,
                                     std::span<const std::complex<float>> m, long long nang) {
  // Must come before the loop: indexOf reads m[i] unless m holds exactly one index, so a wrong
  // count would read past its end.
  checkIndexCount(m.size(), x.size());
  const std::int32_t grid = checkedNang(nang);
  std::vector<SphereSize> sizes;
  sizes.reserve(x.size());
  for (std::size_t i = 0; i < x.size(); ++i)
    sizes.push_back(checkedSphereSize(x[i], indexOf(m, i), grid, i));
  return sizes;
}

std::size_t checkedAngleCount64(std::size_t count) {
  if (count > callvorel::kMaxAngles64)
    throw callvorel::LimitError(std::to_string(count) + " angles exceed the largest angle count " +
                                std::to_string(callvorel::kMaxAngles64));
  return count;
}

SphereSize64 checkedSphere64(double x, std::complex<double> m, bool gain,
                             std::optional<std::size_t> sphere, long long limit) {
  if (!std::isfinite(x) || !(x > 0.0))
    throw std::invalid_argument(sphereNamed(sphere) + "x = " + shortestText(x) +
                                ": the size parameter must be finite and greater than 0");
  const bool conductor = isPerfectConductor(toComplex64(m));
  if (!conductor && (!std::isfinite(m.real()) || !std::isfinite(m.imag())))
    throw std::invalid_argument(sphereNamed(sphere) + "m = " + indexText(m) + " is not finite");
  // The comparison also matches -0.0, which the sign tests below would let through because -0.0 <
  // 0.0 is false.
  if (m.real() == 0.0 && m.imag() == 0.0)
    throw std::invalid_argument(sphereNamed(sphere) + kZeroIndexMessage);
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
  // Without gain, m = 1.5 - 0.01i is refused here. When both parts are negative, the message
  // speaks of the real part, which is tested first.
  if (negative != nullptr)
    throw std::invalid_argument(sphereNamed(sphere) + "m = " + indexText(m) + negative +
                                " only when the caller passes gain = true");
  const SphereSize64 size = sphereSize64(x, toComplex64(m));
  // The limit is the caller's and may be below the default; an NSTART equal to it passes. The
  // message quotes this limit in both cases.
  if (size.length.exceedsLimit || size.length.NSTART > limit)
    throw seriesTooLong(sphere, size.modulusMx, limit);
  return size;
}

std::vector<SphereSize64> checkedBatch64(std::span<const double> x,
                                         std::span<const std::complex<double>> m,
                                         const callvorel::AngleSet& angles, bool gain,
                                         unsigned threads) {
  checkIndexCount(m.size(), x.size());
  // Called for its exceptions alone, so that a bad angle set is reported before any sphere's
  // error.
  seriesAnglesOf(angles);
  return checkedSpheres<SphereSize64>(x.size(), threads, [&](std::size_t i) {
    return checkedSphere64(x[i], indexOf(m, i), gain, i);
  });
}

// The result points into angles.mu, so the set must outlive it and keep its cosines in place.
SeriesAngles seriesAnglesOf(const callvorel::AngleSet& angles) {
  const std::size_t count = checkedAngleCount64(angles.theta.size());
  if (angles.mu.size() != count)
    throw std::invalid_argument("the angle set holds " + std::to_string(count) + " angles and " +
                                std::to_string(angles.mu.size()) + " cosines");
  // A grid of nang = 91 must hold 2*91-1 = 181 angles; nang = 1 is refused even with one angle,
  // and 0 marks a free list of angles.
  if (angles.nang < 0 ||
      (angles.nang > 0 &&
       (angles.nang < 2 || 2 * static_cast<std::size_t>(angles.nang) - 1 != count)))
    throw std::invalid_argument("the angle set of nang = " + std::to_string(angles.nang) +
                                " holds " + std::to_string(count) + " angles");
  // A grid passes on only its nang forward angles, the rest coming as mirrors; a free list of 7
  // angles has 7 forward ones and no mirror.
  if (angles.nang > 0) return {{angles.nang, true}, angles.mu.data()};
  return {{static_cast<std::int32_t>(count), false}, angles.mu.data()};
}

}  // namespace scattering
