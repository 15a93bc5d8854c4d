/*
 * Refuses result spans whose size or position in memory does not suit the batch, and turns spans
 * into the raw pointers it writes through. The check lays outputs and inputs out in one table of
 * byte ranges and goes over it twice, for sizes and then for pairs that overlap. The conversion to
 * pointers checks nothing and drops the sizes, so the check belongs before it.
 */
#include "scattering/batch/output_spans.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

namespace scattering {
namespace {

// One array of the batch as bytes of memory, with the number of values it holds and needs.
struct Region {
  const char* name;
  // Untyped, so that arrays of different element types can be compared as plain byte ranges.
  const void* data;
  std::size_t bytes;
  std::size_t size;
  std::size_t needed;  // the size it must have when it is not empty
  bool output;
};

template <class T>
Region regionOf(const char* name, std::span<T> values, std::size_t needed, bool output) {
  return {name, values.data(), values.size_bytes(), values.size(), needed, output};
}

// The ranges are half-open: bytes [0, 8) and [8, 16) only touch, while [0, 9) and [8, 16) overlap.
// std::less orders pointers into unrelated arrays, for which the built-in < gives no specified
// result. An empty span shares nothing, wherever it points.
bool overlap(const Region& a, const Region& b) {
  if (a.bytes == 0 || b.bytes == 0) return false;
  const std::less<const void*> before;
  const auto* aEnd = static_cast<const char*>(a.data) + a.bytes;
  const auto* bEnd = static_cast<const char*>(b.data) + b.bytes;
  return before(a.data, bEnd) && before(b.data, aEnd);
}

std::string sizeMessage(const Region& r, std::size_t spheres, std::size_t angles, bool perAngle) {
  std::string need = std::to_string(spheres) + (spheres == 1 ? " sphere" : " spheres");
  if (perAngle) need += " at " + std::to_string(angles) + (angles == 1 ? " angle" : " angles");
  return std::string(r.name) + " holds " + std::to_string(r.size) +
         (r.size == 1 ? " value: " : " values: ") + need + " need " +
         (r.needed == std::numeric_limits<std::size_t>::max()
              ? std::string("more than memory holds")
              : std::to_string(r.needed)) +
         " (an empty span is not filled)";
}

}  // namespace

template <class Real>
void checkOutputSpans(const callvorel::BatchSpans<Real>& out, std::size_t spheres,
                      std::size_t angles, std::span<const double> x,
                      std::span<const std::complex<double>> m) {
  // A product too large for size_t is capped at its maximum, which sizeMessage words as more than
  // memory holds, instead of wrapping to a small count that a short span could match. Testing
  // angles for 0 first keeps the division valid. 3 spheres at 181 angles need 543 values.
  const std::size_t perAngle =
      angles != 0 && spheres > std::numeric_limits<std::size_t>::max() / angles
          ? std::numeric_limits<std::size_t>::max()
          : spheres * angles;
  // The order matters: the six per-sphere outputs stand at 0 to 5, and the size check below takes
  // an index of 6 or more as per angle.
  const std::array<Region, 15> regions = {
      regionOf("out.qext", out.qext, spheres, true),
      regionOf("out.qsca", out.qsca, spheres, true),
      regionOf("out.qabs", out.qabs, spheres, true),
      regionOf("out.qbk", out.qbk, spheres, true),
      regionOf("out.g", out.g, spheres, true),
      regionOf("out.qpr", out.qpr, spheres, true),
      regionOf("out.s1", out.s1, perAngle, true),
      regionOf("out.s2", out.s2, perAngle, true),
      regionOf("out.s11", out.s11, perAngle, true),
      regionOf("out.s12", out.s12, perAngle, true),
      regionOf("out.s33", out.s33, perAngle, true),
      regionOf("out.s34", out.s34, perAngle, true),
      regionOf("out.pol", out.pol, perAngle, true),
      regionOf("x", x, x.size(), false),
      regionOf("m", m, m.size(), false),
  };
  for (std::size_t k = 0; k < regions.size(); ++k) {
    const Region& r = regions[k];
    if (r.output && r.size != 0 && r.size != r.needed)
      throw std::invalid_argument(sizeMessage(r, spheres, angles, k >= 6));
  }
  // b starts past a, so each pair is tested once and no array against itself. x and m may share
  // memory with each other, as neither is written.
  for (std::size_t a = 0; a < regions.size(); ++a)
    for (std::size_t b = a + 1; b < regions.size(); ++b)
      if ((regions[a].output || regions[b].output) && overlap(regions[a], regions[b]))
        throw std::invalid_argument(std::string(regions[a].name) + " and " + regions[b].name +
                                    " share memory: each result needs an array of its own");
}

// The template's body is visible only here, so these instantiations provide the two precisions
// that other sources link to.
template void checkOutputSpans(const callvorel::BatchSpans<double>&, std::size_t, std::size_t,
                               std::span<const double>, std::span<const std::complex<double>>);
template void checkOutputSpans(const callvorel::BatchSpans<float>&, std::size_t, std::size_t,
                               std::span<const double>, std::span<const std::complex<double>>);

namespace {
template <class T>
T* pointerOf(std::span<T> values) {
  // An empty span may still hold a non-null address, such as a zero-length part of an array, so
  // emptiness decides and not the pointer.
  return values.empty() ? nullptr : values.data();
}
}  // namespace

callvorel::BatchOutput64 pointersOf(const callvorel::BatchSpans64& out) {
  // Values are matched by position, so this order must follow the members of BatchOutput64;
  // swapping two pointers of one type would still compile.
  return {pointerOf(out.qext), pointerOf(out.qsca), pointerOf(out.qabs), pointerOf(out.qbk),
          pointerOf(out.g),    pointerOf(out.qpr),  pointerOf(out.s1),   pointerOf(out.s2),
          pointerOf(out.s11),  pointerOf(out.s12),  pointerOf(out.s33),  pointerOf(out.s34),
          pointerOf(out.pol)};
}

}  // namespace scattering
