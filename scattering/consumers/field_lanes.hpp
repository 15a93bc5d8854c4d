// The lane kernels of the fields outside the sphere: one point per lane, each lane giving the bits
// of the scalar kernel (one lane). One per SIMD target; the scalar one always present.
#pragma once

#include "scattering/consumers/field_regions.hpp"
#include "scattering/consumers/field_sums.hpp"
#include "scattering/simd/simd_targets.hpp"

namespace scattering {

struct FieldLaneKernel {
  int lanes;
  // The sums of `lanes` points outside, in the medium's region, each summed to at least minOrders
  // orders (field_order_kernel.hpp, outsideLanes).
  void (*outside)(const FieldRegion& medium, int minOrders, const OutsidePoint* points,
                  PointSums* out);
  // The sums of `lanes` points inside region r (field_order_kernel.hpp, insideLanes); scratch
  // of insideScratch(r, lanes) doubles.
  void (*inside)(const FieldRegion& r, int minOrders, const InsidePoint* points, PointSums* out,
                 double* scratch);
  // The sums of the outgoing part of shell r at `lanes` points inside it
  // (field_order_kernel.hpp, shellOutgoingLanes).
  void (*shellOutgoing)(const FieldRegion& r, int minOrders, const ShellPoint* points,
                        PointSums* out);
};

// The scratch doubles of the inside lanes of a region.
inline std::size_t insideScratch(const FieldRegion& r, int lanes) {
  return 2 * static_cast<std::size_t>(lanes) * (r.orders.size() + 2);
}

// The kernels of the targets, each defined in its kernel file (consumers/field_lanes_*.cpp), a
// column of the table of SIMD targets; the scalar one in field_points.cpp.
extern const FieldLaneKernel kScalarFieldKernel;
extern const FieldLaneKernel kSse2FieldKernel;
extern const FieldLaneKernel kAvx2FieldKernel;
extern const FieldLaneKernel kAvx512FieldKernel;

// The kernel of the active path (activeAngularPath, CALLVOREL_ANGULAR): the one of its target's
// row, the scalar kernel where the row has none.
const FieldLaneKernel& activeFieldKernel();

}  // namespace scattering
