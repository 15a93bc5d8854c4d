#include "scattering/angular_sweep.hpp"

#include <cmath>

#include "scattering/angular.hpp"

namespace scattering {
namespace {

bool isFinite(Complex64 z) {
  return std::isfinite(z.re) && std::isfinite(z.im);
}

void fillLanes(double (&field)[kMaxLanes], double value) {
  for (double& lane : field)
    lane = value;
}

}  // namespace

AngularSweep::AngularSweep(CallStorage& storage, std::int32_t NANG, AngularPath path)
    : storage_(storage), nang_(NANG), path_(path) {
  if (path_ == AngularPath::Scalar) return;
  lanes_ = path_ == AngularPath::Avx2 ? 4 : 2;
  vectors_ = (nang_ + lanes_ - 1) / lanes_;
  const Workspace& ws = storage_.ws;
  double* vectors = storage_.lanes.vectors.data();
  // Lanes past the last angle get mu = 0: finite work whose results are never read.
  for (std::int32_t v = 0; v < vectors_; ++v) {
    double* f = vectors + v * kLaneFields * lanes_;
    for (std::int32_t l = 0; l < lanes_; ++l) {
      const std::int32_t j = v * lanes_ + l;
      f[kMu * lanes_ + l] = j < nang_ ? ws.mu[j] : 0.0;
      f[kPiPrev * lanes_ + l] = 0.0;
      f[kPiCur * lanes_ + l] = 1.0;
      for (std::int32_t s = kFwdARe; s <= kMirBIm; ++s)
        f[s * lanes_ + l] = 0.0;
    }
  }
}

void AngularSweep::addTerm(double n, Complex64 a, Complex64 b, double w, double sigma) {
  if (path_ == AngularPath::Scalar) {
    addAngularTerm(storage_.ws, nang_, n, a, b, w, sigma);
    return;
  }
  // Once a coefficient is not finite the case is redone in the full form: no further lane work.
  if (!allFinite_) return;
  if (!isFinite(a) || !isFinite(b)) {
    allFinite_ = false;
    return;
  }
  TermLanes& t = storage_.lanes.terms[gathered_];
  fillLanes(t.aRe, a.re);
  fillLanes(t.aIm, a.im);
  fillLanes(t.bRe, b.re);
  fillLanes(t.bIm, b.im);
  fillLanes(t.w, w);
  fillLanes(t.k, w * sigma);
  fillLanes(t.n, n);
  fillLanes(t.nPlus1, n + 1.0);
  fillLanes(t.twoNPlus1, 2.0 * n + 1.0);
  if (++gathered_ == kTermChunk) sweep();
}

void AngularSweep::sweep() {
  if (gathered_ == 0) return;
#ifdef CALLVOREL_LANE_KERNELS
  LaneStorage& ls = storage_.lanes;
  if (path_ == AngularPath::Avx2) {
    sweepLanesAvx2(ls.vectors.data(), vectors_, ls.terms.data(), gathered_, ls.piTau.data());
  } else {
    sweepLanesSse2(ls.vectors.data(), vectors_, ls.terms.data(), gathered_, ls.piTau.data());
  }
#endif
  gathered_ = 0;
}

bool AngularSweep::finish() {
  if (path_ == AngularPath::Scalar) return true;
  if (!allFinite_) return false;
  sweep();

  Workspace& ws = storage_.ws;
  const double* vectors = storage_.lanes.vectors.data();
  const std::int32_t last = 2 * nang_ - 2;  // 0-based index of 180 degrees
  bool finite = true;
  auto take = [&finite](double& sum, double value) {
    sum = value;
    finite = finite && std::isfinite(value);
  };
  for (std::int32_t j = 0; j < nang_; ++j) {
    const double* f = vectors + (j / lanes_) * kLaneFields * lanes_;
    const std::int32_t l = j % lanes_;
    take(ws.Are[j], f[kFwdARe * lanes_ + l]);
    take(ws.Aim[j], f[kFwdAIm * lanes_ + l]);
    take(ws.Bre[j], f[kFwdBRe * lanes_ + l]);
    take(ws.Bim[j], f[kFwdBIm * lanes_ + l]);
    if (j < nang_ - 1) {  // 90 degrees has no mirror
      take(ws.Are[last - j], f[kMirARe * lanes_ + l]);
      take(ws.Aim[last - j], f[kMirAIm * lanes_ + l]);
      take(ws.Bre[last - j], f[kMirBRe * lanes_ + l]);
      take(ws.Bim[last - j], f[kMirBIm * lanes_ + l]);
    }
  }
  return finite;
}

}  // namespace scattering
