// callvorel: what a caller may ask of a batch before running it, without computing any sphere:
// whether the batch may run (its checks, with the exceptions the batch would throw), and the
// estimated work of each sphere, for a caller that cuts a batch into pieces of equal work (as the
// Python package's chunked tables do). Both precisions: the binary32 batch of
// <callvorel/scatter.hpp> and the binary64 batch of <callvorel/scatter64.hpp>.
//
// Like every function of the library, each sets round-to-nearest with subnormal numbers kept and
// every exception masked before anything else and puts the caller's modes back before it returns,
// so that the checks and the estimates are those of the batch whatever mode the caller has set.
// All may be called from any number of threads at once.
#pragma once

#include "callvorel/cxx20_required.hpp"

#include <complex>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "callvorel/scatter.hpp"
#include "callvorel/scatter64.hpp"

namespace callvorel {

// angleCount for an angle count of any integer type a caller holds (a Python int beyond the range
// of int, for one): 2*nang-1 angles, nang raised to 2 when below 2. Throws LimitError ("nang =
// 1001 exceeds the largest angle count 1000") for nang > kMaxAngleCount.
int checkedAngleCount(long long nang);

// Every check of scatterMany and scatterManyInto for the spheres x, m (m of size 1 or x.size())
// at nang, in the batch's order: the size of m (std::invalid_argument), the angle count, then each
// sphere's series in index order (LimitError naming the first offending sphere). Computes nothing.
void checkBatch(std::span<const float> x, std::span<const std::complex<float>> m, long long nang);

// The estimated time of each sphere of that batch in nanoseconds of one core (an x86-64 server):
// a fixed part and parts per series term, per step of the recurrence of D_n, per angle and per
// term and angle, fitted to measured batches. Its ratios are what matters, to balance pieces of
// work; its scale is about twice the time of today's lane paths. After the checks of checkBatch,
// with their exceptions. One value per sphere, in the order of x.
std::vector<double> batchCosts(std::span<const float> x, std::span<const std::complex<float>> m,
                               long long nang);

// The same estimate for the binary64 batch scatterMany64Into(x, m, angles, ..., gain), after every
// check of that batch (std::invalid_argument or LimitError as it would throw them).
std::vector<double> batchCosts64(std::span<const double> x, std::span<const std::complex<double>> m,
                                 const AngleSet& angles, bool gain = false);

// A binary64 batch checked and sized once, for a caller that computes it a part at a time (the
// steps of a table) without checking and sizing each part again: the checks and the estimates of
// batchCosts64 when it is made, then scatterInto for any run of its spheres. It holds copies of x,
// m and the angles and 56 bytes per sphere in all; copies share them, and may be used from any
// number of threads at once.
class CheckedBatch64 {
 public:
  // Every check of scatterMany64Into(x, m, angles, ..., gain), with its exceptions (the
  // lowest-numbered sphere refused named), on up to `threads` batch threads (0: as many as the
  // checks are worth); then the estimated work of each sphere.
  CheckedBatch64(std::span<const double> x, std::span<const std::complex<double>> m,
                 const AngleSet& angles, bool gain = false, unsigned threads = 0);

  // The number of spheres.
  std::size_t size() const;
  // The estimated time of each sphere, as batchCosts64 gives it (ns of one core).
  std::span<const double> costs() const;
  // The angles the results are given at (the copy of those given).
  const AngleSet& angles() const;

  // The spheres begin .. end-1 (begin <= end <= size(), else std::out_of_range) into `out`, whose
  // arrays hold end - begin spheres (sphere begin + k at place k), each bit for bit as
  // scatterMany64Into gives it; `threads` and `stop` as there, std::invalid_argument for more
  // threads than maxThreadCount() before any work.
  void scatterInto(std::size_t begin, std::size_t end, const BatchOutput64& out,
                   unsigned threads = 0, const StopRequest& stop = {}) const;

 private:
  struct State;
  std::shared_ptr<const State> state_;
};

}  // namespace callvorel
