// The 3000 binary64 spheres that the batch benchmarks time: x evenly from 0.5 to 260, m from
// (1.33, 1e-4) to (1.37, 1e-3), at 1-degree steps over 0 to 180 degrees (the spheres of
// BM_ScatterMany in binary64).
#pragma once

#include <complex>
#include <vector>

namespace bench {

inline constexpr int kManySpheres = 3000;
inline constexpr int kManySpheresNang = 91;

struct ManySpheres64 {
  std::vector<double> x;
  std::vector<std::complex<double>> m;
};

inline ManySpheres64 manySpheres64() {
  ManySpheres64 s;
  for (int i = 0; i < kManySpheres; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(kManySpheres - 1);
    s.x.push_back(0.5 + 259.5 * t);
    s.m.emplace_back(1.33 + 0.04 * t, 1e-4 + 9e-4 * t);
  }
  return s;
}

}  // namespace bench
