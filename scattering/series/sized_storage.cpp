/*
 * Grows the reusable buffers to one sphere's needs and hands out pointers into them, which hold
 * until a buffer grows again.
 */
#include "scattering/series/sized_storage.hpp"

namespace scattering {
namespace {

template <class Vector>
void growTo(Vector& v, std::size_t size) {
  // Never shrinks and does not clear, so values of an earlier sphere may remain.
  if (v.size() < size) v.resize(size);
}

}  // namespace

SizedTables sizeStorage(SizedStorage& storage, std::size_t dEntries, std::size_t dxEntries,
                        AngleLayout layout, const double* mu) {
  const auto forward = static_cast<std::size_t>(layout.forward);
  const auto count = static_cast<std::size_t>(layout.count());
  growTo(storage.D, dEntries);
  growTo(storage.Dx, dxEntries);
  growTo(storage.perAngle, 3 * forward + 6 * count);
  growTo(storage.vectors, laneVectorDoubles(forward));

  // Taken after all growth, as a resize may move the data. With 3 forward cosines and 5 angles,
  // the sums start at 9 of 39 doubles.
  double* f = storage.perAngle.data();
  double* sums = f + 3 * forward;
  SizedTables t;
  t.D = storage.D.data();
  t.Dx = storage.Dx.data();
  t.angular = {mu,
               f,
               f + forward,
               f + 2 * forward,
               sums,
               sums + count,
               sums + 2 * count,
               sums + 3 * count,
               sums + 4 * count,
               sums + 5 * count};
  t.lanes = {storage.vectors.data(), storage.terms.get()};
  return t;
}

}  // namespace scattering
