// The complex numbers of the public functions (std::complex) as the plain pairs the computation
// takes, part by part.
#pragma once

#include <complex>

#include "scattering/arith/complex.hpp"

namespace scattering {

template <class T>
Complex<T> fromStdComplex(std::complex<T> z) {
  return {z.real(), z.imag()};
}

inline Complex32 toComplex32(std::complex<float> z) {
  return fromStdComplex(z);
}

inline Complex64 toComplex64(std::complex<double> z) {
  return fromStdComplex(z);
}

}  // namespace scattering
