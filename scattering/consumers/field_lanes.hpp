// The lane kernels of the fields outside the sphere: one point per lane, each lane giving the bits
// of the scalar kernel (one lane). One per SIMD target; the scalar one always present.
#pragma once

#include "scattering/consumers/field_sums.hpp"
#include "scattering/series/field_series.hpp"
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
};

// The scratch doubles of the inside lanes of a region.
inline std::size_t insideScratch(const FieldRegion& r, int lanes) {
  return 2 * static_cast<std::size_t>(lanes) * (r.orders.size() + 2);
}

extern const FieldLaneKernel kScalarFieldKernel;
#ifdef CALLVOREL_LANE_KERNELS
extern const FieldLaneKernel kSse2FieldKernel;
extern const FieldLaneKernel kAvx2FieldKernel;
extern const FieldLaneKernel kAvx512FieldKernel;
#endif

// The kernel of the active path (activeAngularPath, CALLVOREL_ANGULAR): the one of its target.
const FieldLaneKernel& activeFieldKernel();

}  // namespace scattering
