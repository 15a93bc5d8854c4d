/*
 * Accumulates the angular sums of a series. Without a lane kernel each term goes straight into the
 * scalar sums; with one, terms are gathered into chunks and swept over registers of angles, whose
 * state lies in one array ordered by vector, then field, then lane. The constructor prepares that
 * state, addTerm feeds it, and finish sweeps what is left and unpacks the lanes into the sums.
 */
#include "scattering/angular_sweep.hpp"

#include <bit>
#include <cmath>

#include "scattering/angular.hpp"

namespace scattering {
namespace {

constexpr double kHalfPi = std::bit_cast<double>(0x3FF921FB54442D18ull);  // pi/2 in binary64

bool isFinite(Complex64 z) {
  return std::isfinite(z.re) && std::isfinite(z.im);
}

// Each value in the number of copies the kernel reads (TermLanes).
void storeTerm(TermLanes& term, std::int32_t copies, const double (&values)[kTermFields]) {
  // The copies of one field lie side by side: with copies = 4, field 2 fills values[8] to
  // values[11].
  for (std::int32_t f = 0; f < kTermFields; ++f)
    for (std::int32_t c = 0; c < copies; ++c)
      term.values[f * copies + c] = values[f];
}

}  // namespace

template <NaNOrder O>
AngularSweep<O>::AngularSweep(AngularStorage& storage, std::int32_t NANG, AngularPath path)
    : storage_(storage), nang_(NANG), kernel_(laneKernel(path)) {
  ScalarAngularState& grid = storage_.scalar;
  // The grid spans 0 to 90 degrees only, so nang_ = 3 gives steps of 45 degrees. The divisor
  // requires nang_ to be at least 2.
  const double delta = kHalfPi / static_cast<double>(nang_ - 1);
  for (std::int32_t j = 0; j < nang_; ++j)
    grid.mu[j] = std::cos(static_cast<double>(j) * delta);
  if (kernel_ != nullptr) {
    setUpLanes();
    return;
  }
  for (std::int32_t j = 0; j < nang_; ++j) {
    grid.piPrev[j] = 0.0;
    grid.piCur[j] = 1.0;
  }
  AmplitudeSums& sums = storage_.sums;
  for (std::int32_t j = 0; j < 2 * nang_ - 1; ++j)
    sums.Are[j] = sums.Aim[j] = sums.Bre[j] = sums.Bim[j] = 0.0;
}

template <NaNOrder O>
void AngularSweep<O>::setUpLanes() {
  const std::int32_t lanes = kernel_->lanes;
  // Rounds up: 10 angles in 4 lanes take 3 vectors, the last with 2 lanes of padding.
  vectors_ = (nang_ + lanes - 1) / lanes;
  const ScalarAngularState& grid = storage_.scalar;
  double* vectors = storage_.lanes.vectors.data();
  // Lanes past the last angle get mu = 0: finite work whose results are never read.
  for (std::int32_t v = 0; v < vectors_; ++v) {
    double* f = vectors + v * kLaneFields * lanes;
    for (std::int32_t l = 0; l < lanes; ++l) {
      const std::int32_t j = v * lanes + l;
      f[kMu * lanes + l] = j < nang_ ? grid.mu[j] : 0.0;
      f[kPiPrev * lanes + l] = 0.0;
      f[kPiCur * lanes + l] = 1.0;
      // Zeroing the sums in one loop needs their field indices to be consecutive from kFwdARe to
      // kMirBIm.
      for (std::int32_t s = kFwdARe; s <= kMirBIm; ++s)
        f[s * lanes + l] = 0.0;
    }
  }
}

template <NaNOrder O>
void AngularSweep<O>::addTerm(double n, Complex64 a, Complex64 b, double w, double sigma) {
  if (kernel_ == nullptr) {
    addAngularTerm<O>(storage_.scalar, storage_.sums, nang_, n, a, b, w, sigma);
    return;
  }
  // Once a coefficient is not finite the case is redone on the scalar path: no further lane work.
  if (!allFinite_) return;
  if (!isFinite(a) || !isFinite(b)) {
    allFinite_ = false;
    return;
  }
  const double values[kTermFields] = {a.re,      a.im, b.re,    b.im,         w,
                                      w * sigma, n,    n + 1.0, 2.0 * n + 1.0};
  storeTerm(storage_.lanes.terms[gathered_], kernel_->termCopies, values);
  // Sweeping as soon as the chunk is full resets gathered_ to 0, which keeps the index into terms
  // below kTermChunk.
  if (++gathered_ == kTermChunk) sweep();
}

template <NaNOrder O>
void AngularSweep<O>::sweep() {
  if (gathered_ == 0) return;
  LaneStorage& ls = storage_.lanes;
  kernel_->sweep(ls.vectors.data(), vectors_, ls.terms.data(), gathered_, ls.piTau.data());
  gathered_ = 0;
}

template <NaNOrder O>
const AmplitudeSums* AngularSweep<O>::finish() {
  if (kernel_ == nullptr) return &storage_.sums;
  if (!allFinite_) return nullptr;
  // The last chunk is usually only partly filled; without this sweep its terms would be missing
  // from the sums.
  sweep();

  AmplitudeSums& sums = storage_.sums;
  const std::int32_t lanes = kernel_->lanes;
  const double* vectors = storage_.lanes.vectors.data();
  const std::int32_t last = 2 * nang_ - 2;  // 0-based index of 180 degrees
  bool finite = true;
  auto take = [&finite](double& sum, double value) {
    sum = value;
    finite = finite && std::isfinite(value);
  };
  for (std::int32_t j = 0; j < nang_; ++j) {
    // Angle j sits in vector j / lanes at lane j % lanes: with 4 lanes, j = 6 is lane 2 of vector
    // 1.
    const double* f = vectors + (j / lanes) * kLaneFields * lanes;
    const std::int32_t l = j % lanes;
    take(sums.Are[j], f[kFwdARe * lanes + l]);
    take(sums.Aim[j], f[kFwdAIm * lanes + l]);
    take(sums.Bre[j], f[kFwdBRe * lanes + l]);
    take(sums.Bim[j], f[kFwdBIm * lanes + l]);
    if (j < nang_ - 1) {  // 90 degrees has no mirror
      // The mirror angle counts back from 180 degrees: with nang_ = 3, last is 4, so j = 1 also
      // fills index 3.
      take(sums.Are[last - j], f[kMirARe * lanes + l]);
      take(sums.Aim[last - j], f[kMirAIm * lanes + l]);
      take(sums.Bre[last - j], f[kMirBRe * lanes + l]);
      take(sums.Bim[last - j], f[kMirBIm * lanes + l]);
    }
  }
  // addTerm tests only the coefficients, so a sum that overflowed during the sweeps is caught
  // here.
  return finite ? &sums : nullptr;
}

// The header declares these two instantiations extern, so they must be emitted here or users of
// the class fail to link.
template class AngularSweep<NaNOrder::Free>;
template class AngularSweep<NaNOrder::Ordered>;

}  // namespace scattering
