// The computations a batch runs, one per precision, in the shape runBatch (batch_run.hpp) takes
// them: the inputs' real type, the sizes the checks give, a member of a group, a thread's working
// storage (that of one sphere and that of a group) and how to make it, the estimated work of a
// sphere, the one-sphere computation, the run of a group in sphere lanes and each member's finish.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "scattering/arith/complex.hpp"
#include "scattering/batch/sphere_cost.hpp"
#include "scattering/series/call_storage.hpp"
#include "scattering/series/sized_storage.hpp"
#include "scattering/series/sphere_computation.hpp"
#include "scattering/series/sphere_lanes.hpp"

namespace scattering {

// Binary32, the program's arithmetic, at the grid of each sphere's nang: the result of a sphere
// is its efficiencies, its amplitude sums left in the storage of one sphere.
struct ProgramSpheres {
  using Real = float;
  using Size = SphereSize;
  using Member = GroupMember;
  struct Storage {
    CallStorage one;
    GroupStorage group;
  };
  // Uninitialised storage, as makeCallStorage; throws std::bad_alloc.
  static std::unique_ptr<Storage> makeStorage() {
    return std::make_unique_for_overwrite<Storage>();
  }

  double cost(const Size& size) const { return sphereCost(size); }
  Efficiencies one(float x, Complex32 m, const Size& size, CallStorage& storage) const {
    return computeSphere(x, m, size, storage);
  }
  void group(const SphereLaneKernel& kernel, std::span<const Member> members,
             GroupStorage& storage) const {
    runGroup(kernel, members, storage);
  }
  Efficiencies member(std::span<const Member> members, std::int32_t l, const GroupStorage& storage,
                      CallStorage& one) const {
    return finishMember(members, l, storage, one);
  }
};

// Binary64 at the angles of `angles`: the result of a sphere holds its efficiencies and its
// amplitude tables in the storage of one sphere.
struct Spheres64 {
  using Real = double;
  using Size = SphereSize64;
  using Member = GroupMember64;
  struct Storage {
    SizedStorage one;
    GroupStorage group;
  };
  static std::unique_ptr<Storage> makeStorage() { return std::make_unique<Storage>(); }

  const SeriesAngles& angles;

  double cost(const Size& size) const { return sphereCost64(size, angles.layout.forward); }
  SphereResult64 one(double x, Complex64 m, const Size& size, SizedStorage& storage) const {
    return computeSphere64(x, m, size, angles, storage);
  }
  void group(const SphereLaneKernel& kernel, std::span<const Member> members,
             GroupStorage& storage) const {
    runGroup(kernel, members, angles, storage);
  }
  SphereResult64 member(std::span<const Member> members, std::int32_t l,
                        const GroupStorage& storage, SizedStorage& one) const {
    return finishMember(members, l, storage, angles, one);
  }
};

}  // namespace scattering
