// Working storage of the binary64 computation, sized at run time for a sphere's series and its
// angles, grown when a sphere needs more and reused as it is for the next: no cap on the angles.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "scattering/arith/complex.hpp"
#include "scattering/consumers/angle_lanes.hpp"
#include "scattering/consumers/angular_sweep.hpp"
#include "scattering/consumers/angular_tables.hpp"
#include "scattering/series/coefficient_forms.hpp"
#include "scattering/series/term_block.hpp"

namespace scattering {

// An allocator whose blocks are aligned for the widest register of angles.
template <class T>
struct LaneAlignedAllocator {
  using value_type = T;
  static constexpr std::align_val_t kAlignment{64};
  LaneAlignedAllocator() = default;
  template <class U>
  LaneAlignedAllocator(const LaneAlignedAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kAlignment)); }
  void deallocate(T* p, std::size_t) { ::operator delete(p, kAlignment); }
  friend bool operator==(const LaneAlignedAllocator&, const LaneAlignedAllocator&) = default;
};

struct SizedStorage {
  std::vector<Complex64> D;             // D_k(m x): the whole table, or a window of a streamed one
  std::vector<Complex64> tops;          // the top value of each segment of a streamed D_k(m x)
  std::vector<double> Dx;               // D_k(x), the k above x
  std::vector<TermDifferences> diff;    // the differences of coefficient_forms.hpp, when taken:
                                        // the whole table, or a window of streamed ones
  std::vector<DifferenceTop> diffTops;  // the top of each segment of streamed differences
  std::vector<double> psiUp;     // psiUp[k] = psi_k(x) by its upward recurrence, k = 0 .. upwardEnd
                                 // (a tabled series' differences; a streamed one's segments)
  std::vector<double> perAngle;  // pi_{n-1}, pi_n, tau_n per forward angle; A, B, S12, S34
  std::vector<double, LaneAlignedAllocator<double>> vectors;  // registers of angles
  std::unique_ptr<LaneTerms> terms = std::make_unique<LaneTerms>();
  std::unique_ptr<std::array<TermBlock, 2>> blocks;  // a series' terms in lanes, made when needed
};

// An empty storage, for one thread of a batch; it grows with the spheres it is given.
inline std::unique_ptr<SizedStorage> makeSizedStorage() {
  return std::make_unique<SizedStorage>();
}

// The tables of one sphere in a storage.
struct SizedTables {
  Complex64* D;
  double* Dx;
  AngularTables angular;
  LaneTables lanes;
};

// Grows storage to dEntries values of D_k(m x), dxEntries of D_k(x) and the angles of layout, whose
// forward cosines are mu (kept where they are), and hands out its tables. Throws std::bad_alloc.
SizedTables sizeStorage(SizedStorage& storage, std::size_t dEntries, std::size_t dxEntries,
                        AngleLayout layout, const double* mu);

}  // namespace scattering
