/*
 * Runs the amplitude sums of a whole series over the angles of a layout. The constructor picks a
 * lane kernel, or none for the scalar path, and sets the start state. Each addTerm then either
 * updates the caller's tables directly or stores the term until a chunk is full and sweep() runs
 * the kernel over it. On the lane path the running state stays in the registers of angles, and
 * only finish() copies it to the tables, so its result must be checked before they are read.
 */
#include "scattering/consumers/angular_sweep.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "scattering/consumers/angular.hpp"

namespace scattering {
namespace {

constexpr double kHalfPi = std::bit_cast<double>(0x3FF921FB54442D18ull);  // pi/2 in binary64

bool isFinite(Complex64 z) {
  return std::isfinite(z.re) && std::isfinite(z.im);
}

// The first `fields` values in C copies each (TermLanes), C known to the compiler so that the
// copies of a value become one broadcast and one store.
template <std::int32_t C>
void storeCopies(TermLanes& term, const double (&values)[kTermFields], std::int32_t fields) {
  // Copies of one field lie side by side: with C = 4, field 2 fills entries 8 to 11.
  for (std::int32_t f = 0; f < fields; ++f)
    for (std::int32_t c = 0; c < C; ++c)
      term.values[f * C + c] = values[f];
}

// The first `fields` values in the number of copies the kernel reads (TermLanes).
void storeTerm(TermLanes& term, std::int32_t copies, const double (&values)[kTermFields],
               std::int32_t fields) {
  // The default case below stands for 8 copies, so a larger kMaxAngleLanes must stop the build
  // until it has a case.
  static_assert(kMaxAngleLanes == 8, "a kernel keeps 1, 2, 4 or 8 copies");
  switch (copies) {
    case 1:
      return storeCopies<1>(term, values, fields);
    case 2:
      return storeCopies<2>(term, values, fields);
    case 4:
      return storeCopies<4>(term, values, fields);
    default:
      return storeCopies<8>(term, values, fields);
  }
}

// The tables of the program's storage with the grid of NANG forward angles filled in.
AngularTables gridTables(AngularStorage& storage, std::int32_t NANG) {
  // The grid is filled while the delegating constructor's arguments are formed, because setUpLanes
  // already reads mu.
  fillAngleGrid(storage.scalar.mu.data(), NANG);
  return tablesOf(storage.scalar, storage.sums);
}

}  // namespace

void fillAngleGrid(double* mu, std::int32_t NANG) {
  // NANG must be at least 2, or the step divides by zero. NANG = 3 gives steps of pi/4 and cosines
  // 1, 0.7071 and about 6e-17, not an exact 0.
  const double delta = kHalfPi / static_cast<double>(NANG - 1);
  for (std::int32_t j = 0; j < NANG; ++j)
    mu[j] = std::cos(static_cast<double>(j) * delta);
}

template <NaNOrder O>
AngularSweep<O>::AngularSweep(const AngularTables& tables, const LaneTables& lanes,
                              AngleLayout layout, AngularPath path, AngularForm form)
    : tables_(tables), lanes_(lanes), layout_(layout), form_(form), kernel_(angleLaneKernel(path)) {
  if (kernel_ != nullptr) {
    setUpLanes();
    return;
  }
  // pi_0 = 0 and r_1 = 0 alike.
  for (std::int32_t j = 0; j < layout_.forward; ++j) {
    tables_.piPrev[j] = 0.0;
    tables_.piCur[j] = 1.0;
  }
  // The scalar path accumulates in the caller's tables, so the mirror angles are cleared too; S12
  // and S34 may be null outside the accurate form.
  for (std::int32_t j = 0; j < layout_.count(); ++j)
    tables_.Are[j] = tables_.Aim[j] = tables_.Bre[j] = tables_.Bim[j] = 0.0;
  if (form_ == AngularForm::Accurate)
    for (std::int32_t j = 0; j < layout_.count(); ++j)
      tables_.S12[j] = tables_.S34[j] = 0.0;
}

template <NaNOrder O>
AngularSweep<O>::AngularSweep(AngularStorage& storage, std::int32_t NANG, AngularPath path)
    : AngularSweep(gridTables(storage, NANG),
                   LaneTables{storage.lanes.vectors.data(), &storage.lanes},
                   AngleLayout{NANG, true}, path, AngularForm::Program) {}

template <NaNOrder O>
void AngularSweep<O>::setUpLanes() {
  const std::int32_t lanes = kernel_->lanes;
  const std::int32_t forward = layout_.forward;
  const bool accurate = form_ == AngularForm::Accurate;
  bandEnd_ = gap_ = 0;
  if (accurate) {
    std::int32_t end = 0;
    while (end < forward && inDifferenceForm(tables_.mu[end]))
      ++end;
    bool prefix = true;
    for (std::int32_t j = end; j < forward && prefix; ++j)
      prefix = !inDifferenceForm(tables_.mu[j]);
    // With 4 lanes, 10 angles and the first 6 in the difference form, gap_ = 4 - 2 = 2: slots 6
    // and 7 are filler, angle 6 moves to slot 8, and vectors_ = (10 + 2 + 3) / 4 = 3.
    if (prefix && end < forward && end % lanes != 0) {
      bandEnd_ = end;
      gap_ = lanes - end % lanes;
    }
  }
  vectors_ = (forward + gap_ + lanes - 1) / lanes;
  // Every field starts at 0 (pi_0, r_1 and the sums alike), then the others are set.
  const std::int32_t fields = accurate ? kLaneFields : kNegStep;
  for (std::int32_t v = 0; v < vectors_; ++v) {
    double* f = lanes_.vectors + v * kLaneFields * lanes;
    std::fill(f, f + fields * lanes, 0.0);
    // Lanes past the last angle get mu = 0: finite work whose results are never read.
    for (std::int32_t l = 0; l < lanes; ++l) {
      const std::int32_t slot = v * lanes + l;
      const bool inGap = slot >= bandEnd_ && slot < bandEnd_ + gap_;
      // For a gap slot this j names a real angle that has its own slot elsewhere, so inGap has to
      // be tested before j is used.
      const std::int32_t j = slot < bandEnd_ ? slot : slot - gap_;
      const double mu = inGap ? 1.0 : (j < forward ? tables_.mu[j] : 0.0);
      f[kMu * lanes + l] = mu;
      f[kPiCur * lanes + l] = 1.0;
      if (!accurate) continue;
      const bool flip = mu < 0.0;
      const double mabs = flip ? -mu : mu;
      const bool difference = inGap || (j < forward && inDifferenceForm(mu));
      f[kMu * lanes + l] = mabs;
      // Lanes outside the difference form keep the zeros of the fill in both fields.
      if (difference) {
        f[kNegStep * lanes + l] = -(1.0 - mabs);
        f[kDiffForm * lanes + l] = 1.0;
      }
      f[kFlip * lanes + l] = flip ? 1.0 : 0.0;
      f[kFlipSign * lanes + l] = flip ? -1.0 : 1.0;
    }
    if (!accurate) continue;
    // One entry per register, in its first lane, tells which recurrences it needs. Padding past
    // the last angle counts as not in the difference form, so a last register holding only
    // difference angles and padding is marked kLanesInBoth.
    std::int32_t inS = 0;
    for (std::int32_t l = 0; l < lanes; ++l)
      inS += f[kDiffForm * lanes + l] > 0.0 ? 1 : 0;
    f[kRegisterForms * lanes] = inS == 0 ? kLanesInMu : (inS == lanes ? kLanesInS : kLanesInBoth);
  }
}

template <NaNOrder O>
void AngularSweep<O>::addTerm(double n, Complex64 a, Complex64 b, double w, double sigma) {
  const bool accurate = form_ == AngularForm::Accurate;
  if (kernel_ == nullptr) {
    if (accurate)
      addAccurateTerm<O>(tables_, layout_, accurateTerm(n, a, b, w, sigma));
    else
      addAngularTerm<O>(tables_, layout_, n, a, b, w, sigma);
    return;
  }
  // Once a coefficient is not finite the case is redone on the scalar path: no further lane work.
  if (!allFinite_) return;
  if (!isFinite(a) || !isFinite(b)) {
    allFinite_ = false;
    return;
  }
  // The program's form reads the values up to 2n + 1 only.
  const AccurateTerm q = accurate ? accurateTerm(n, a, b, w, sigma) : AccurateTerm{};
  // The order here is the field order of TermLanes. For n = 2, w = 5/6 and sigma = -1 it holds w
  // sigma = -5/6 and the orders 2, 3 and 5.
  const double values[kTermFields] = {a.re,      a.im,   b.re,    b.im,          w,
                                      w * sigma, n,      n + 1.0, 2.0 * n + 1.0, q.orders.invN,
                                      q.d.re,    q.d.im, q.p.re,  q.p.im};
  storeTerm(lanes_.terms->terms[gathered_], kernel_->termCopies, values,
            accurate ? kTermFields : kTermInvN);
  // Sweeping as soon as the chunk is full keeps gathered_ a valid index for the next term.
  if (++gathered_ == kTermChunk) sweep();
}

template <NaNOrder O>
void AngularSweep<O>::sweep() {
  if (gathered_ == 0) return;
  LaneTerms& t = *lanes_.terms;
  const bool accurate = form_ == AngularForm::Accurate;
  const AngleLaneKernel::Sweep run =
      layout_.mirror ? (accurate ? kernel_->accurateSweep : kernel_->sweep)
                     : (accurate ? kernel_->accurateSweepForward : kernel_->sweepForward);
  // The registers carry pi_n and the sums from one chunk to the next, which is why terms must
  // arrive in order.
  run(lanes_.vectors, vectors_, t.terms.data(), gathered_, t.piTau.data());
  gathered_ = 0;
}

template <NaNOrder O>
bool AngularSweep<O>::finish() {
  const bool accurate = form_ == AngularForm::Accurate;
  // The sums are already in the tables here, and values that are not finite stand as the result,
  // hence true. Call finish() once per sweep: formCrossTerms overwrites the sums of C in place.
  if (kernel_ == nullptr) {
    if (accurate) formCrossTerms(tables_, layout_);
    return true;
  }
  if (!allFinite_) return false;
  // Runs the last, partly filled chunk; does nothing if the final term has just completed one.
  sweep();

  const std::int32_t lanes = kernel_->lanes;
  const std::int32_t forward = layout_.forward;
  const std::int32_t last = 2 * forward - 2;  // on the grid the 0-based index of 180 degrees
  bool finite = true;
  auto take = [&finite](double& sum, double value) {
    sum = value;
    finite = finite && std::isfinite(value);
  };
  for (std::int32_t j = 0; j < forward; ++j) {
    const std::int32_t slot = slotOf(j);
    const double* f = lanes_.vectors + (slot / lanes) * kLaneFields * lanes;
    const std::int32_t l = slot % lanes;
    take(tables_.Are[j], f[kFwdARe * lanes + l]);
    take(tables_.Aim[j], f[kFwdAIm * lanes + l]);
    take(tables_.Bre[j], f[kFwdBRe * lanes + l]);
    take(tables_.Bim[j], f[kFwdBIm * lanes + l]);
    // Elsewhere S12 and S34 stay unset here, since formCrossTerms derives them from A and B alone.
    const bool withC = accurate && inDifferenceForm(tables_.mu[j]);
    if (withC) {
      take(tables_.S12[j], f[kFwdCRe * lanes + l]);
      take(tables_.S34[j], f[kFwdCIm * lanes + l]);
    }
    // With forward = 3, last is 4: angles 0 and 1 also fill indices 4 and 3, and angle 2 is its
    // own mirror.
    if (layout_.mirror && j < forward - 1) {  // 90 degrees has no mirror
      take(tables_.Are[last - j], f[kMirARe * lanes + l]);
      take(tables_.Aim[last - j], f[kMirAIm * lanes + l]);
      take(tables_.Bre[last - j], f[kMirBRe * lanes + l]);
      take(tables_.Bim[last - j], f[kMirBIm * lanes + l]);
      if (withC) {
        take(tables_.S12[last - j], f[kMirCRe * lanes + l]);
        take(tables_.S34[last - j], f[kMirCIm * lanes + l]);
      }
    }
  }
  if (accurate && finite) formCrossTerms(tables_, layout_);
  return finite;
}

// The member bodies are visible only here, so another NaNOrder needs a line here and an extern one
// in the header.
template class AngularSweep<NaNOrder::Free>;
template class AngularSweep<NaNOrder::Ordered>;

}  // namespace scattering
