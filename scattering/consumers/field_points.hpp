// The fields at points: each point's region, its angles, its series summed (outside on the lanes
// of a kernel, inside one point at a time), and its Cartesian E and H.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "scattering/arith/complex.hpp"
#include "scattering/consumers/field_lanes.hpp"
#include "scattering/consumers/field_regions.hpp"

namespace scattering {

// A thread's working storage: the radial functions of a group of inside points.
struct FieldStorage {
  std::vector<double> scratch;
};

inline std::unique_ptr<FieldStorage> makeFieldStorage() {
  return std::make_unique<FieldStorage>();
}

// The points p[3i .. 3i+2], i < count, of the sphere `series`: E and H at e[3i ..], h[3i ..]
// (each may be null), the error estimate at error[i] (may be null). Every point's results depend
// only on the point, whatever the kernel and the other points of the call.
void computeFieldPoints(const FieldSeries& series, const double* p, std::size_t count, Complex64* e,
                        Complex64* h, double* error, const FieldLaneKernel& kernel,
                        FieldStorage& storage);

}  // namespace scattering
