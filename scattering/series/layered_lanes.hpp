// The layered sphere's recurrences in the lanes of a register (sphere_lanes.hpp), for one sphere:
// the recurrences of a run of its arguments m_l x_(l-1) and m_l x_l side by side, one argument per
// lane (D_n downward and D3_n upward, a step of each in every pass, so that their quotients
// overlap), then each shell's terms in lanes of consecutive orders, which depend on each other
// only through the product Q_n, formed in between in scalar code. Each value has the bits of the
// scalar passes' fast form (NaNOrder::Free, layered_coefficients.cpp), which are the careful
// form's whenever no operand is a NaN. layered_lane_kernel.hpp holds the steps, each kernel file
// (simd/layered_lanes_<target>.cpp) its instructions.
#pragma once

#include <cstdint>

#include "scattering/series/layered_chains.hpp"
#include "scattering/series/sphere_lanes.hpp"

namespace scattering {

// A kernel of layered lanes: its lane count W; for one sphere, the chains of a run into rows of
// W doubles, Re D_k in row 2k and Im D_k in row 2k+1 of D (k = 1 .. maxStart, each lane as
// logDerivativeDownward gives it), D3_n likewise in D3 (n = 1 .. N); and a shell's terms, Q_n
// and the TM and TE log-derivatives carried across it (from its own in place).
struct LayeredLaneKernel {
  std::int32_t lanes;
  void (*chains)(const LayeredChains& chains, double* D, double* D3);
  void (*shell)(const ShellTerms& shell);
};

}  // namespace scattering
