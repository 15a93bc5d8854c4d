#include "scattering/series/blocked_series.hpp"

#include <algorithm>
#include <cmath>

#include "scattering/series/stop_point.hpp"

namespace scattering {

// A block never straddles a window of the streamed D_n.
static_assert((kSegmentsAtOnce * kLogDerivativeSegment) % kTermBlock == 0);

namespace {

// The upward recurrences of psi_n and chi_n from psi_0 = sin x, psi_{-1} = cos x, chi_0 = cos x,
// chi_{-1} = -sin x, term by term as the source forms them, with D_n gathered beside them.
class BlockGatherer {
 public:
  explicit BlockGatherer(const SeriesInput& in) : in_(in) {
    const double sinx = std::sin(in.x), cosx = std::cos(in.x);
    psiPrev_ = sinx;
    psiPrev2_ = cosx;
    chiPrev_ = cosx;
    chiPrev2_ = -sinx;
  }

  // Term k into entry i of block.
  void gather(std::int32_t k, std::int32_t i, TermBlock& block) {
    sphereStopPoint(k);
    const double xd = in_.x;
    const double n = static_cast<double>(k);
    const double f = 2.0 * n + -1.0;  // 2n - 1
    // psi_n = (2n-1) psi_{n-1}/x - psi_{n-2}, past upwardEnd psi_{n-1} / (D_n(x) + n/x); the same
    // recurrence for chi_n; xi_n = psi_n - i chi_n.
    const double psi = k <= in_.upwardEnd ? (psiPrev_ * f) / xd - psiPrev2_
                                          : psiPrev_ / (in_.Dx[k - in_.dxBase] + n / xd);
    const double chiStep = (chiPrev_ * f) / xd;
    const double chi = chiStep - chiPrev2_;
    const Complex64 D = in_.D[k - in_.dBase];
    block.n[i] = n;
    block.psi[i] = psi;
    block.psiPrev[i] = psiPrev_;
    block.chiPrev[i] = chiPrev_;
    block.xiIm[i] = chiPrev2_ - chiStep;
    block.Dre[i] = D.re;
    block.Dim[i] = D.im;
    psiPrev2_ = psiPrev_;
    psiPrev_ = psi;
    chiPrev2_ = chiPrev_;
    chiPrev_ = chi;
  }

 private:
  const SeriesInput& in_;
  double psiPrev_, psiPrev2_;  // psi_{n-1}, psi_{n-2}
  double chiPrev_, chiPrev2_;  // chi_{n-1}, chi_{n-2}
};

// The entries past `count` repeat the last one, up to the padded count it returns.
std::int32_t pad(TermBlock& block, std::int32_t count) {
  const std::int32_t padded = (count + kTermBlockLanes - 1) / kTermBlockLanes * kTermBlockLanes;
  for (std::int32_t i = count; i < padded; ++i) {
    block.n[i] = block.n[count - 1];
    block.psi[i] = block.psi[count - 1];
    block.psiPrev[i] = block.psiPrev[count - 1];
    block.chiPrev[i] = block.chiPrev[count - 1];
    block.xiIm[i] = block.xiIm[count - 1];
    block.Dre[i] = block.Dre[count - 1];
    block.Dim[i] = block.Dim[count - 1];
  }
  return padded;
}

}  // namespace

bool runSeriesInBlocks(const SeriesInput& in, AngularSweep<NaNOrder::Free>& angular,
                       SeriesSums<double>& sums, const CoefficientOut* out, LogDerivativeFeed* feed,
                       TermBlockKernel kernel, std::array<TermBlock, 2>& blocks) {
  EfficiencySumsStep<NaNOrder::Free, double> efficiencies;
  const bool angled = !angular.empty();
  BlockGatherer gatherer(in);
  double sigma = -1.0;
  std::int32_t fed = 0;  // the last n of D_n in in.D, with a feed
  const auto termsFrom = [&](std::int32_t first) { return std::min(kTermBlock, in.N - first + 1); };
  const auto reach = [&](std::int32_t first) {
    if (feed != nullptr && first > fed) fed = feed->fill(first);
  };
  for (TermBlock& b : blocks) {
    b.x = in.x;
    b.m = in.m;
  }

  // The recurrences of the next block run beside the consumers of this one: the one waits on
  // its divisions where the other has work to do.
  reach(1);
  for (std::int32_t i = 0; i < termsFrom(1); ++i)
    gatherer.gather(1 + i, i, blocks[0]);
  std::int32_t current = 0;
  for (std::int32_t first = 1; first <= in.N; first += kTermBlock, current ^= 1) {
    TermBlock& block = blocks[current];
    TermBlock& following = blocks[current ^ 1];
    const std::int32_t count = termsFrom(first);
    kernel(block, pad(block, count));
    const std::int32_t next = first + kTermBlock;
    const std::int32_t nextCount = next <= in.N ? termsFrom(next) : 0;
    if (nextCount > 0) reach(next);
    for (std::int32_t i = 0; i < count || i < nextCount; ++i) {
      if (i < nextCount) gatherer.gather(next + i, i, following);
      if (i >= count) continue;
      const std::int32_t k = first + i;
      const double n = static_cast<double>(k);
      const double w = block.w[i];
      sigma = -sigma;
      const Complex64 a = {block.aRe[i], block.aIm[i]}, b = {block.bRe[i], block.bIm[i]};
      efficiencies.add(k, a, b, block.absorbedA[i], block.absorbedB[i], w, sigma);
      if (out != nullptr) {
        out->a[k - 1] = a;
        out->b[k - 1] = b;
        if (out->progress != nullptr && (k % kTermsPerPublication == 0 || k == in.N))
          out->progress->publish(k);
      }
      if (angled) angular.addTerm(n, a, b, w, sigma);
    }
  }
  sums = efficiencies.sums();
  return angular.finish();
}

}  // namespace scattering
