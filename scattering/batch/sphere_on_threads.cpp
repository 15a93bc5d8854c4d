#include "scattering/batch/sphere_on_threads.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

#include "scattering/batch/batch_run.hpp"
#include "scattering/batch/sphere_cost.hpp"
#include "scattering/batch/thread_limit.hpp"
#include "scattering/batch/worker_pool.hpp"
#include "scattering/consumers/angular_sweep.hpp"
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
  const Complex64* a;  // a_n, b_n at index n-1
  const Complex64* b;
  std::atomic<bool>& finite;
  std::atomic<bool>& abandoned;  // the call was asked to stop: the pieces under way end
};

// The sweep of one piece in `storage`, its sums into work.sums. On the grid a piece below 90
// degrees carries the next angle as its own last one, whose mirror a sweep leaves out, so that each
// of its angles gets its mirror; that extra angle's sums are not kept.
void sweepPiece(const PieceWork& work, const Piece& piece, SizedStorage& storage) {
  const AngleLayout whole = work.angles.layout;
  const std::int32_t own = piece.end - piece.begin;
  const bool extra = whole.mirror && piece.end < whole.forward;
  const AngleLayout layout{own + (extra ? 1 : 0), whole.mirror};
  const SizedTables t = sizeStorage(storage, 0, layout, work.angles.mu + piece.begin);
  AngularSweep<NaNOrder::Free> sweep(t.angular, t.lanes, layout, activeAngularPath(),
                                     AngularForm::Accurate);
  // w_n and sigma = (-1)^(n+1) as the series loop forms them.
  double sigma = -1.0;
  for (std::int32_t k = 1; k <= work.N; ++k) {
    if (k % kTermsPerStopPoint == 0) {
      // The call's stop request is asked on its calling thread (stop_point.hpp); its stop ends
      // the pieces of the other threads at their next stop point.
      if (work.abandoned.load(std::memory_order_relaxed)) return;
      try {
        sphereStopPoint(k);
      } catch (...) {
        work.abandoned.store(true, std::memory_order_relaxed);
        throw;
      }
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

bool isFinite(Complex64 z) {
  return std::isfinite(z.re) && std::isfinite(z.im);
}

// Whether the efficiencies and every a_n and b_n are finite, as the pieces need them.
bool allFinite(const Efficiencies64& e, const CoefficientOut& c, std::size_t N) {
  for (double v : {e.Qext, e.Qsca, e.Qabs, e.Qbk, e.g, e.Qpr})
    if (!std::isfinite(v)) return false;
  for (std::size_t k = 0; k < N; ++k)
    if (!isFinite(c.a[k]) || !isFinite(c.b[k])) return false;
  return true;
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
  if (pieces < 2) return 1;
  const double angular = sphereCost64(size, layout.forward) - sphereCost64(size, 0);
  return batchThreads(pieces, threads, angular);
}

SphereResult64 computeSphereOnThreads(double x, Complex64 m, const SphereSize64& size,
                                      const SeriesAngles& angles, SizedStorage& storage,
                                      unsigned threads) {
  const unsigned workers = sphereThreads(size, angles.layout, threads);
  if (workers <= 1) return computeSphere64(x, m, size, angles, storage);

  // The series and its efficiencies with no angles, a_n and b_n kept for the pieces.
  const auto N = static_cast<std::size_t>(size.length.N);
  const std::unique_ptr<Complex64[]> a = std::make_unique_for_overwrite<Complex64[]>(N);
  const std::unique_ptr<Complex64[]> b = std::make_unique_for_overwrite<Complex64[]>(N);
  const CoefficientOut coefficients{a.get(), b.get()};
  const SeriesAngles none{{0, false}, angles.mu};
  const Efficiencies64 e = computeSphere64(x, m, size, none, storage, &coefficients).efficiencies;
  const SizedTables t = sizeStorage(storage, size.length.NSTART, angles.layout, angles.mu);
  if (!allFinite(e, coefficients, N)) return computeSphere64(x, m, size, angles, storage);

  const std::vector<Piece> pieces = piecesOf(angles.layout.forward, workers);
  std::vector<std::size_t> order(pieces.size());
  for (std::size_t p = 0; p < order.size(); ++p)
    order[p] = p;
  std::atomic<bool> finite{true}, abandoned{false};
  const PieceWork work{pieces,  angles,  t.angular, size.length.N,
                       a.get(), b.get(), finite,    abandoned};
  // The calling thread asks the call's stop request between its pieces and while it waits, and a
  // stop (or what the request throws) ends the other threads' pieces too.
  callvorel::StopRequest stop;
  if (const callvorel::StopRequest* request = sphereStopRequest; request != nullptr) {
    stop = [request, &abandoned] {
      try {
        const bool stopped = (*request)();
        if (stopped) abandoned.store(true, std::memory_order_relaxed);
        return stopped;
      } catch (...) {
        abandoned.store(true, std::memory_order_relaxed);
        throw;
      }
    };
  }
  runBatchOf<SizedStorage, makeSizedStorage>(
      order, workers, stop,
      [&](std::size_t p, SizedStorage& own) { sweepPiece(work, pieces[p], own); });
  if (!finite.load()) return computeSphere64(x, m, size, angles, storage);
  return {e, t.angular};
}

}  // namespace scattering
