// A block of consecutive terms of one binary64 sphere, laid out term by term for the registers of
// a sphere-lane kernel: its lanes then hold the terms n, n+1, .. of one sphere rather than one term
// of several spheres, so that the divisions of a_n and b_n go through the divider side by side.
// Every lane computes its term by the steps of the one-sphere source (sphere_source.hpp), so each
// a_n and b_n has the bits of the source's.
#pragma once

#include <cstdint>

#include "scattering/arith/complex.hpp"

namespace scattering {

// The terms of a block, and the lanes of the widest register of a sphere-lane kernel (eight
// doubles, AVX-512F), to which a block's terms are padded.
inline constexpr std::int32_t kTermBlock = 256;
inline constexpr std::int32_t kTermBlockLanes = 8;
static_assert(kTermBlock % kTermBlockLanes == 0);

struct TermBlock {
  // Inputs: x and m, and per term n (as a double), D_n(m x), psi_n, psi_{n-1}, chi_{n-1} and the
  // imaginary part of xi_n as the source forms it.
  double x;
  Complex64 m;
  alignas(64) double n[kTermBlock];
  alignas(64) double Dre[kTermBlock];
  alignas(64) double Dim[kTermBlock];
  alignas(64) double psi[kTermBlock];
  alignas(64) double psiPrev[kTermBlock];
  alignas(64) double chiPrev[kTermBlock];
  alignas(64) double xiIm[kTermBlock];
  // Outputs: a_n, b_n, their shares of the absorption, w_n = (2n+1)/(n(n+1)), and for the
  // efficiency sums |a_n|, |b_n| (scaledModulus) and (n-1)(n+1)/n.
  alignas(64) double aRe[kTermBlock];
  alignas(64) double aIm[kTermBlock];
  alignas(64) double bRe[kTermBlock];
  alignas(64) double bIm[kTermBlock];
  alignas(64) double absorbedA[kTermBlock];
  alignas(64) double absorbedB[kTermBlock];
  alignas(64) double w[kTermBlock];
  alignas(64) double modA[kTermBlock];
  alignas(64) double modB[kTermBlock];
  alignas(64) double gWeight[kTermBlock];
};

// The coefficients of the first `count` terms of a block (count rounded up to the kernel's lanes;
// the inputs past count are any finite values).
using TermBlockKernel = void (*)(TermBlock& block, std::int32_t count);

}  // namespace scattering
