// The fields outside the sphere with 2 points per register (Sse2), chosen at run time where the
// processor has it; the steps are those of consumers/field_order_kernel.hpp, lane by lane.
#include "scattering/consumers/field_lanes.hpp"

#ifdef CALLVOREL_LANE_KERNELS

#define CALLVOREL_FIELD_TARGET
#include "scattering/consumers/field_order_kernel.hpp"

namespace scattering {

namespace {
using Lanes = double __attribute__((vector_size(16)));
using Mask = decltype(Lanes{} < Lanes{});
}  // namespace

extern const FieldLaneKernel kSse2FieldKernel{2, field_kernel::outsideLanes<Lanes, Mask, 2>,
                                              field_kernel::insideLanes<Lanes, Mask, 2>,
                                              field_kernel::shellOutgoingLanes<Lanes, Mask, 2>};

}  // namespace scattering

#endif  // CALLVOREL_LANE_KERNELS
