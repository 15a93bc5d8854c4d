#include "scattering/series/blocked_series.hpp"

#include <algorithm>
#include <cmath>

#include "scattering/series/stop_point.hpp"

namespace scattering {

// A block never straddles a window of the streamed D_n.
static_assert((kSegmentsAtOnce * kLogDerivativeSegment) % kTermBlock == 0);

namespace {

// Term k of the source's functions of x (OutsideFunctions) and D_n(m x) into entry i of block.
void gather(OutsideFunctions<true>& outside, const SeriesInput& in, std::int32_t k, std::int32_t i,
            TermBlock& block) {
  sphereStopPoint(k);
  const OutsideTerm o = outside.next(k);
  const Complex64 D = in.D[k - in.dBase];
  block.n[i] = static_cast<double>(k);
  block.psi[i] = o.psi;
  block.psiPrev[i] = o.psiPrev;
  block.chiPrev[i] = o.chiPrev;
  block.xiIm[i] = o.xi.im;
  block.Dre[i] = D.re;
  block.Dim[i] = D.im;
}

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
  OutsideFunctions<true> outside(in);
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
    gather(outside, in, 1 + i, i, blocks[0]);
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
      if (i < nextCount) gather(outside, in, next + i, i, following);
      if (i >= count) continue;
      const std::int32_t k = first + i;
      const double n = static_cast<double>(k);
      const double w = block.w[i];
      sigma = -sigma;
      const Complex64 a = {block.aRe[i], block.aIm[i]}, b = {block.bRe[i], block.bIm[i]};
      efficiencies.addMeasured(k, a, b, block.modA[i], block.modB[i], block.gWeight[i],
                               block.absorbedA[i], block.absorbedB[i], w, sigma);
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
