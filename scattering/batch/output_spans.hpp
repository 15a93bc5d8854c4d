// The caller's spans of a binary64 batch: their sizes and overlaps checked against the batch, and
// the pointers the batch writes through.
#pragma once

#include <complex>
#include <cstddef>
#include <span>

#include "callvorel/output_arrays64.hpp"

namespace scattering {

// Throws std::invalid_argument naming the span (out.s11, ...) for a span that is neither empty
// nor of its size (`spheres` values per sphere, spheres * angles per angle), and for two spans
// that share memory, or a span that shares memory with x or m.
template <class Real>
void checkOutputSpans(const callvorel::BatchSpans<Real>& out, std::size_t spheres,
                      std::size_t angles, std::span<const double> x,
                      std::span<const std::complex<double>> m);

// The spans as the raw-pointer batch takes them: an empty span is a null pointer.
callvorel::BatchOutput64 pointersOf(const callvorel::BatchSpans64& out);

}  // namespace scattering
