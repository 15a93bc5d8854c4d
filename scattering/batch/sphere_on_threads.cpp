#include "scattering/batch/sphere_on_threads.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <thread>
#include <vector>

#include "scattering/batch/batch_run.hpp"
#include "scattering/batch/sphere_cost.hpp"
#include "scattering/batch/thread_limit.hpp"
#include "scattering/batch/worker_pool.hpp"
#include "scattering/consumers/angular_sweep.hpp"
#include "scattering/series/coefficient_progress.hpp"
#include "scattering/series/stop_point.hpp"
#include "scattering/simd/angular_path.hpp"

namespace scattering {
namespace {

// Pieces per thread where the angles allow. One: each piece hands every term of the series to its
// sweep (about 14 ns a term), so that at x = 9e4 a piece of 33 angles costs twice its angular work
// and finer pieces balance a loaded machine no better than they cost.
constexpr std::int32_t kPiecesPerThread = 1;

// Forward angles [begin, end) of the sphere's layout.
struct Piece {
  std::int32_t begin;
  std::int32_t end;
};

// The pieces' angles and where their sums go.
struct PieceWork {
  const std::vector<Piece>& pieces;
  const SeriesAngles& angles;
  const AngularTables& sums;  // the sphere's tables, the sums of every angle
  std::int32_t N;
  const Complex64* a;  // a_n, b_n at index n-1, as the series publishes them to progress
  const Complex64* b;
  CoefficientProgress& progress;  // abandoned: the call was asked to stop, or the series failed
  std::atomic<bool>& finite;
};

// Waits until the series has published term k, asking the call's stop request meanwhile on the
// calling thread. The terms published (at least k), or 0 once the work is abandoned.
std::int32_t waitForTerm(const PieceWork& work, std::int32_t k) {
  for (;;) {
    const std::int32_t written = work.progress.written.load(std::memory_order_acquire);
    if (written >= k) return written;
    if (work.progress.abandoned.load(std::memory_order_relaxed)) return 0;
    if (sphereStopRequest != nullptr) askSphereStop();
    std::this_thread::yield();
  }
}

// The sweep of one piece in `storage`, its sums into work.sums. On the grid a piece below 90
// degrees carries the next angle as its own last one, whose mirror a sweep leaves out, so that each
// of its angles gets its mirror; that extra angle's sums are not kept.
void sweepPiece(const PieceWork& work, const Piece& piece, SizedStorage& storage) {
  const AngleLayout whole = work.angles.layout;
  const std::int32_t own = piece.end - piece.begin;
  const bool extra = whole.mirror && piece.end < whole.forward;
  const AngleLayout layout{own + (extra ? 1 : 0), whole.mirror};
  const SizedTables t = sizeStorage(storage, 0, 0, layout, work.angles.mu + piece.begin);
  AngularSweep<NaNOrder::Free> sweep(t.angular, t.lanes, layout, activeAngularPath(),
                                     AngularForm::Accurate);
  // w_n and sigma = (-1)^(n+1) as the series loop forms them.
  double sigma = -1.0;
  std::int32_t available = 0;  // the terms the series has published
  for (std::int32_t k = 1; k <= work.N; ++k) {
    if (k % kTermsPerStopPoint == 0 || k > available) {
      // The call's stop request is asked on its calling thread (stop_point.hpp); its stop ends
      // the series and the pieces of the other threads at their next stop point.
      if (work.progress.abandoned.load(std::memory_order_relaxed)) return;
      try {
        sphereStopPoint(k);
        if (k > available) available = waitForTerm(work, k);
      } catch (...) {
        work.progress.abandoned.store(true, std::memory_order_relaxed);
        throw;
      }
      if (available == 0) return;
    }
    const double n = static_cast<double>(k);
    const double w = (2.0 * n + 1.0) / ((n + 1.0) * n);
    sigma = -sigma;
    sweep.addTerm(n, work.a[k - 1], work.b[k - 1], w, sigma);
  }
  bool finite = sweep.finish();
  const AngularTables& from = t.angular;
  const AngularTables& to = work.sums;
  auto copy = [&](std::int32_t source, std::int32_t target) {
    to.Are[target] = from.Are[source];
    to.Aim[target] = from.Aim[source];
    to.Bre[target] = from.Bre[source];
    to.Bim[target] = from.Bim[source];
    to.S12[target] = from.S12[source];
    to.S34[target] = from.S34[source];
    finite = finite && std::isfinite(from.Are[source]) && std::isfinite(from.Aim[source]) &&
             std::isfinite(from.Bre[source]) && std::isfinite(from.Bim[source]) &&
             std::isfinite(from.S12[source]) && std::isfinite(from.S34[source]);
  };
  const std::int32_t localLast = 2 * layout.forward - 2;
  const std::int32_t last = 2 * whole.forward - 2;
  for (std::int32_t j = 0; j < own; ++j) {
    copy(j, piece.begin + j);
    if (whole.mirror && piece.begin + j < whole.forward - 1)
      copy(localLast - j, last - (piece.begin + j));
  }
  if (!finite) work.finite.store(false, std::memory_order_relaxed);
}

std::vector<Piece> piecesOf(std::int32_t forward, unsigned threads) {
  const std::int32_t t = static_cast<std::int32_t>(threads);
  const std::int32_t perThread =
      std::clamp(forward / (t * kMinPieceAngles), std::int32_t{1}, kPiecesPerThread);
  const std::int64_t count = static_cast<std::int64_t>(t) * perThread;
  std::vector<Piece> pieces(static_cast<std::size_t>(count));
  for (std::int64_t p = 0; p < count; ++p)
    pieces[static_cast<std::size_t>(p)] = {static_cast<std::int32_t>(p * forward / count),
                                           static_cast<std::int32_t>((p + 1) * forward / count)};
  return pieces;
}

}  // namespace

unsigned sphereThreads(const SphereSize64& size, AngleLayout layout, unsigned threads) {
  checkThreadCount(threads);
  const std::size_t pieces = static_cast<std::size_t>(layout.forward / kMinPieceAngles);
  if (pieces < 2 || size.length.N > kMaxSplitSeriesTerms) return 1;
  const double angular = sphereCost64(size, layout.forward) - sphereCost64(size, 0);
  return batchThreads(pieces, threads, angular);
}

SphereResult64 computeSphereOnThreads(double x, Complex64 m, const SphereSize64& size,
                                      const SeriesAngles& angles, SizedStorage& storage,
                                      unsigned threads) {
  const unsigned workers = sphereThreads(size, angles.layout, threads);
  if (workers <= 1) return computeSphere64(x, m, size, angles, storage);

  // The first work item is the series, with its efficiencies and no angles, a_n and b_n kept and
  // published as they are written; the other items are the pieces of the angles, which follow
  // the series term by term. The series is taken first, so a piece only ever waits for a series
  // under way.
  const auto N = static_cast<std::size_t>(size.length.N);
  const std::unique_ptr<Complex64[]> a = std::make_unique_for_overwrite<Complex64[]>(N);
  const std::unique_ptr<Complex64[]> b = std::make_unique_for_overwrite<Complex64[]>(N);
  CoefficientProgress progress;
  CoefficientOut coefficients{a.get(), b.get()};
  coefficients.progress = &progress;
  Efficiencies64 e;
  bool seriesFinite = false;
  const SizedTables t = sizeStorage(storage, 0, 0, angles.layout, angles.mu);

  const std::vector<Piece> pieces = piecesOf(angles.layout.forward, workers - 1);
  std::vector<std::size_t> order(pieces.size() + 1);
  for (std::size_t p = 0; p < order.size(); ++p)
    order[p] = p;
  std::atomic<bool> finite{true};
  const PieceWork work{pieces,  angles,  t.angular, size.length.N,
                       a.get(), b.get(), progress,  finite};
  // The calling thread asks the call's stop request between its items and while it waits, and a
  // stop (or what the request throws) ends the series and the other threads' pieces too.
  callvorel::StopRequest stop;
  if (const callvorel::StopRequest* request = sphereStopRequest; request != nullptr) {
    stop = [request, &progress] {
      try {
        const bool stopped = (*request)();
        if (stopped) progress.abandoned.store(true, std::memory_order_relaxed);
        return stopped;
      } catch (...) {
        progress.abandoned.store(true, std::memory_order_relaxed);
        throw;
      }
    };
  }
  runBatchOf<SizedStorage, makeSizedStorage>(
      order, workers, stop, [&](std::size_t item, SizedStorage& own) {
        if (item > 0) return sweepPiece(work, pieces[item - 1], own);
        try {
          seriesFinite = computeSeriesFast64(x, m, size, own, coefficients, e);
        } catch (const SeriesAbandoned&) {
          return;
        } catch (...) {
          progress.abandoned.store(true, std::memory_order_relaxed);
          throw;
        }
        // A result that is not finite: the pieces end, and the sphere is computed again.
        if (!seriesFinite) progress.abandoned.store(true, std::memory_order_relaxed);
      });
  if (!seriesFinite || !finite.load()) return computeSphere64(x, m, size, angles, storage);
  return {e, t.angular};
}

}  // namespace scattering
