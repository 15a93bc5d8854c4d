// The fields outside the sphere with 4 points per register (Avx2), chosen at run time where the
// processor has it; the steps are those of consumers/field_order_kernel.hpp, lane by lane.
#include "scattering/consumers/field_lanes.hpp"

#ifdef CALLVOREL_LANE_KERNELS

#include "scattering/simd/register_avx2.hpp"

#define CALLVOREL_FIELD_TARGET CALLVOREL_AVX2_TARGET
#include "scattering/consumers/field_order_kernel.hpp"

namespace scattering {

namespace {
using Lanes = double __attribute__((vector_size(32)));
using Mask = decltype(Lanes{} < Lanes{});
}  // namespace

extern const FieldLaneKernel kAvx2FieldKernel{4, field_kernel::outsideLanes<Lanes, Mask, 4>,
                                              field_kernel::insideLanes<Lanes, Mask, 4>,
                                              field_kernel::shellOutgoingLanes<Lanes, Mask, 4>};

}  // namespace scattering

#endif  // CALLVOREL_LANE_KERNELS
