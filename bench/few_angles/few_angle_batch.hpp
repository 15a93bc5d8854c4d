// The spheres of the few-angle batch and arrays for every result of a batch, shared by the
// programs in this folder: 20000 spheres with x log-spaced from 0.1 to 1000 and m from
// (1.33, 1e-4) to (1.6, 1e-3), in binary32 (their binary64 batch takes the same values).
#pragma once

#include <callvorel/scatter64.hpp>
#include <callvorel/vorel.hpp>

#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace few_angles {

inline constexpr int kSpheres = 20000;

struct Spheres {
  std::vector<float> x;
  std::vector<std::complex<float>> m;
};

inline Spheres spheres() {
  Spheres s;
  for (int i = 0; i < kSpheres; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(kSpheres - 1);
    s.x.push_back(static_cast<float>(0.1 * std::pow(1e4, t)));
    s.m.push_back({static_cast<float>(1.33 + 0.27 * t), static_cast<float>(1e-4 + 9e-4 * t)});
  }
  return s;
}

// Arrays of every result of n spheres at A angles, and the batch output Output (BatchOutput or
// BatchOutput64) that points into them.
template <class Output, class Real>
struct Results {
  std::vector<Real> q, table;  // the efficiencies; the five matrix tables
  std::vector<std::complex<Real>> amplitudes;
  Output out;

  Results(std::size_t n, std::size_t A) : q(6 * n), table(5 * n * A), amplitudes(2 * n * A) {
    out.qext = q.data();
    out.qsca = q.data() + n;
    out.qabs = q.data() + 2 * n;
    out.qbk = q.data() + 3 * n;
    out.g = q.data() + 4 * n;
    if constexpr (requires { out.qpr; }) out.qpr = q.data() + 5 * n;
    out.s1 = amplitudes.data();
    out.s2 = amplitudes.data() + n * A;
    out.s11 = table.data();
    out.s12 = table.data() + n * A;
    out.s33 = table.data() + 2 * n * A;
    out.s34 = table.data() + 3 * n * A;
    out.pol = table.data() + 4 * n * A;
  }
  Results(const Results&) = delete;
  Results& operator=(const Results&) = delete;
};

}  // namespace few_angles
