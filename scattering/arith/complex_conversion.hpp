// The complex numbers of the public functions (std::complex) as the plain pairs the computation
// takes, part by part, and back.
#pragma once

#include <complex>
#include <vector>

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

// The computation's values as the public functions return them.
inline std::vector<std::complex<double>> publicValues(const std::vector<Complex64>& v) {
  std::vector<std::complex<double>> out;
  out.reserve(v.size());
  for (const Complex64& z : v)
    out.emplace_back(z.re, z.im);
  return out;
}

}  // namespace scattering
