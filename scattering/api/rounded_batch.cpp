#include "scattering/api/rounded_batch.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace scattering {
namespace {

// A chunk's Qext before its sphere is computed: a NaN whose payload no computation makes (the
// batch's inputs are finite, and the NaNs of its arithmetic carry the default payload), so that a
// stopped chunk tells the spheres it computed from those it left.
inline constexpr std::uint64_t kNotComputed = 0x7ff4'c0ff'eec0'ffeeULL;

// Binary64 working arrays for `spheres` spheres of a chunk, for the quantities `out` asks for
// (Qext always, for the mark of the spheres not computed).
struct Working {
  std::vector<double> qext, qsca, qabs, qbk, g, qpr;
  std::vector<std::complex<double>> s1, s2;
  std::vector<double> s11, s12, s33, s34, pol;
};

// Sized, not cleared: the batch writes every value of a sphere it computes, and the values of a
// sphere it did not compute are never read.
template <class T, class U>
void sizeFor(std::vector<T>& working, std::span<U> wanted, std::size_t size) {
  working.resize(wanted.empty() ? 0 : size);
}

template <class T>
T* dataOrNull(std::vector<T>& v) {
  return v.empty() ? nullptr : v.data();
}

void prepare(Working& w, const callvorel::BatchSpans32& out, std::size_t spheres,
             std::size_t angles) {
  w.qext.assign(spheres, std::bit_cast<double>(kNotComputed));
  sizeFor(w.qsca, out.qsca, spheres);
  sizeFor(w.qabs, out.qabs, spheres);
  sizeFor(w.qbk, out.qbk, spheres);
  sizeFor(w.g, out.g, spheres);
  sizeFor(w.qpr, out.qpr, spheres);
  const std::size_t values = spheres * angles;
  sizeFor(w.s1, out.s1, values);
  sizeFor(w.s2, out.s2, values);
  sizeFor(w.s11, out.s11, values);
  sizeFor(w.s12, out.s12, values);
  sizeFor(w.s33, out.s33, values);
  sizeFor(w.s34, out.s34, values);
  sizeFor(w.pol, out.pol, values);
}

callvorel::BatchOutput64 pointersOf(Working& w) {
  return {w.qext.data(),     dataOrNull(w.qsca), dataOrNull(w.qabs), dataOrNull(w.qbk),
          dataOrNull(w.g),   dataOrNull(w.qpr),  dataOrNull(w.s1),   dataOrNull(w.s2),
          dataOrNull(w.s11), dataOrNull(w.s12),  dataOrNull(w.s33),  dataOrNull(w.s34),
          dataOrNull(w.pol)};
}

// Rounds `count` values from `from` (working index `at`) into `to` at `into`, if `to` is wanted.
void roundInto(std::span<float> to, std::size_t into, const std::vector<double>& from,
               std::size_t at, std::size_t count) {
  for (std::size_t k = 0; k < count && !to.empty(); ++k)
    to[into + k] = static_cast<float>(from[at + k]);
}

void roundInto(std::span<std::complex<float>> to, std::size_t into,
               const std::vector<std::complex<double>>& from, std::size_t at, std::size_t count) {
  for (std::size_t k = 0; k < count && !to.empty(); ++k)
    to[into + k] = {static_cast<float>(from[at + k].real()),
                    static_cast<float>(from[at + k].imag())};
}

// Working sphere `s` of a chunk into the caller's sphere `sphere`.
void roundSphere(const Working& w, std::size_t s, const callvorel::BatchSpans32& out,
                 std::size_t sphere, std::size_t angles) {
  roundInto(out.qext, sphere, w.qext, s, 1);
  roundInto(out.qsca, sphere, w.qsca, s, 1);
  roundInto(out.qabs, sphere, w.qabs, s, 1);
  roundInto(out.qbk, sphere, w.qbk, s, 1);
  roundInto(out.g, sphere, w.g, s, 1);
  roundInto(out.qpr, sphere, w.qpr, s, 1);
  const std::size_t at = s * angles, into = sphere * angles;
  roundInto(out.s1, into, w.s1, at, angles);
  roundInto(out.s2, into, w.s2, at, angles);
  roundInto(out.s11, into, w.s11, at, angles);
  roundInto(out.s12, into, w.s12, at, angles);
  roundInto(out.s33, into, w.s33, at, angles);
  roundInto(out.s34, into, w.s34, at, angles);
  roundInto(out.pol, into, w.pol, at, angles);
}

// The spheres of one chunk whose working Qext holds a result; their number.
std::size_t roundComputed(const Working& w, std::size_t first, std::size_t spheres,
                          const callvorel::BatchSpans32& out, std::size_t angles) {
  std::size_t computed = 0;
  for (std::size_t s = 0; s < spheres; ++s) {
    if (std::bit_cast<std::uint64_t>(w.qext[s]) == kNotComputed) continue;
    roundSphere(w, s, out, first + s, angles);
    ++computed;
  }
  return computed;
}

[[noreturn]] void stopped(std::size_t computed, std::size_t spheres) {
  throw callvorel::BatchStopped("the batch was stopped on request: " + std::to_string(computed) +
                                " of " + std::to_string(spheres) + " spheres were computed");
}

// The bytes of one sphere's working values.
std::size_t sphereBytes(std::size_t angles) {
  constexpr std::size_t kPerSphere = 6 * sizeof(double);
  constexpr std::size_t kPerAngle = 2 * sizeof(std::complex<double>) + 5 * sizeof(double);
  return kPerSphere + angles * kPerAngle;
}

}  // namespace

void scatterManyRounded(std::span<const double> x, std::span<const std::complex<double>> m,
                        const callvorel::AngleSet& angles, const callvorel::BatchSpans32& out,
                        unsigned threads, bool gain, const callvorel::StopRequest& stop) {
  const std::size_t count = angles.theta.size();
  const std::size_t chunk = std::max<std::size_t>(1, kRoundedChunkBytes / sphereBytes(count));
  Working w;
  for (std::size_t first = 0; first < x.size(); first += chunk) {
    if (first > 0 && stop && stop()) stopped(first, x.size());
    const std::size_t spheres = std::min(chunk, x.size() - first);
    prepare(w, out, spheres, count);
    const std::span<const std::complex<double>> indices =
        m.size() == 1 ? m : m.subspan(first, spheres);
    try {
      callvorel::scatterMany64Into(x.subspan(first, spheres), indices, angles, pointersOf(w),
                                   threads, gain, stop);
    } catch (const callvorel::BatchStopped&) {
      stopped(first + roundComputed(w, first, spheres, out, count), x.size());
    }
    roundComputed(w, first, spheres, out, count);
  }
}

}  // namespace scattering
