// callvorel: the caller's result arrays of the binary64 batches, as raw pointers
// (scatterMany64Into, <callvorel/scatter64.hpp>) or as sized spans (scatterBatch64,
// <callvorel/batch64.hpp>). The quantities are those of Results in <callvorel/scatter64.hpp>.
#pragma once

#include "callvorel/cxx20_required.hpp"

#include <complex>
#include <span>

namespace callvorel {

// Caller-owned result arrays for scatterMany64Into: n = x.size() spheres, A =
// angles.theta.size(). Per-sphere pointers hold n values; per-angle pointers hold n*A values,
// sphere-major (sphere i's angles at [i*A, (i+1)*A)). A null pointer: not stored. The arrays must
// not overlap each other.
struct BatchOutput64 {
  double* qext = nullptr;
  double* qsca = nullptr;
  double* qabs = nullptr;
  double* qbk = nullptr;
  double* g = nullptr;
  double* qpr = nullptr;
  std::complex<double>* s1 = nullptr;
  std::complex<double>* s2 = nullptr;
  double* s11 = nullptr;
  double* s12 = nullptr;
  double* s33 = nullptr;
  double* s34 = nullptr;
  double* pol = nullptr;
};

// The caller's arrays of a batch of n = x.size() spheres at A = angles.theta.size() angles, in
// binary64 (BatchSpans64) or binary32 (BatchSpans32). Per-sphere spans hold n values, per-angle
// spans n*A values, sphere-major (sphere i's angles at [i*A, (i+1)*A)). An empty span: that
// quantity is not computed into anything. A span of another size, or spans that overlap each
// other or the inputs x and m, throw std::invalid_argument before any work.
template <class Real>
struct BatchSpans {
  std::span<Real> qext, qsca, qabs, qbk, g, qpr;  // per sphere, as in scatter64.hpp
  std::span<std::complex<Real>> s1, s2;           // per angle: the amplitudes S_1, S_2
  std::span<Real> s11, s12, s33, s34, pol;        // per angle: the scattering-matrix elements
};
using BatchSpans64 = BatchSpans<double>;
using BatchSpans32 = BatchSpans<float>;

}  // namespace callvorel
