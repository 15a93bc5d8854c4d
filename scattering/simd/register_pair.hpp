// Two registers of a lane kernel taken as one register of twice their lanes: each operation is
// the register's own on the lower and on the upper half, written side by side. A kernel run on
// the pair carries two independent computations in one instruction stream, each instruction of
// one next to the same instruction of the other, so that while one half waits for a division the
// other's division runs: the divider, not the latency of one chain, then sets the pace. Each lane
// gets exactly the operations it would get in the register alone.
//
// Included by a kernel file after its register header, with CALLVOREL_LANE_TARGET the function
// attribute of its instructions.
#pragma once

#include <cstdint>

#ifndef CALLVOREL_LANE_TARGET
#error "define CALLVOREL_LANE_TARGET before including register_pair.hpp"
#endif

namespace scattering {

template <class R>
struct PairRegister {
  struct Reg {
    typename R::Reg lo, hi;
  };
  struct Mask {
    typename R::Mask lo, hi;
  };
  static constexpr std::int32_t kLanes = 2 * R::kLanes;

  CALLVOREL_LANE_TARGET static Reg load(const double* p) {
    return {R::load(p), R::load(p + R::kLanes)};
  }
  CALLVOREL_LANE_TARGET static void store(double* p, Reg v) {
    R::store(p, v.lo);
    R::store(p + R::kLanes, v.hi);
  }
  CALLVOREL_LANE_TARGET static Reg broadcast(double v) {
    return {R::broadcast(v), R::broadcast(v)};
  }
  CALLVOREL_LANE_TARGET static Reg mul(Reg a, Reg b) {
    return {R::mul(a.lo, b.lo), R::mul(a.hi, b.hi)};
  }
  CALLVOREL_LANE_TARGET static Reg add(Reg a, Reg b) {
    return {R::add(a.lo, b.lo), R::add(a.hi, b.hi)};
  }
  CALLVOREL_LANE_TARGET static Reg sub(Reg a, Reg b) {
    return {R::sub(a.lo, b.lo), R::sub(a.hi, b.hi)};
  }
  CALLVOREL_LANE_TARGET static Reg div(Reg a, Reg b) {
    return {R::div(a.lo, b.lo), R::div(a.hi, b.hi)};
  }
  CALLVOREL_LANE_TARGET static Reg sqrt(Reg a) { return {R::sqrt(a.lo), R::sqrt(a.hi)}; }
  CALLVOREL_LANE_TARGET static Reg abs(Reg a) { return {R::abs(a.lo), R::abs(a.hi)}; }
  CALLVOREL_LANE_TARGET static Reg negate(Reg a) { return {R::negate(a.lo), R::negate(a.hi)}; }
  CALLVOREL_LANE_TARGET static Reg toBinary32(Reg a) {
    return {R::toBinary32(a.lo), R::toBinary32(a.hi)};
  }
  CALLVOREL_LANE_TARGET static Mask greater(Reg a, Reg b) {
    return {R::greater(a.lo, b.lo), R::greater(a.hi, b.hi)};
  }
  CALLVOREL_LANE_TARGET static Mask lessEqual(Reg a, Reg b) {
    return {R::lessEqual(a.lo, b.lo), R::lessEqual(a.hi, b.hi)};
  }
  CALLVOREL_LANE_TARGET static Mask equal(Reg a, Reg b) {
    return {R::equal(a.lo, b.lo), R::equal(a.hi, b.hi)};
  }
  CALLVOREL_LANE_TARGET static Mask both(Mask a, Mask b) {
    return {R::both(a.lo, b.lo), R::both(a.hi, b.hi)};
  }
  CALLVOREL_LANE_TARGET static Reg select(Mask m, Reg ifTrue, Reg ifFalse) {
    return {R::select(m.lo, ifTrue.lo, ifFalse.lo), R::select(m.hi, ifTrue.hi, ifFalse.hi)};
  }
};

}  // namespace scattering
