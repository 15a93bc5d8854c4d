/*
 * Turns the coefficients of a scattered field into the six series of its scattering matrix, and
 * sums such series back into a matrix at given angles. On the way in, the amplitudes are swept at
 * the nodes up to 90 degrees, even and odd n apart, so that each node also yields its mirror. The
 * weighted matrix elements are then projected on the d-functions and the sums scaled into series.
 * The way back steps the same d-function recurrences angle by angle. Both directions fold the
 * range at 90 degrees through the parity of the d-functions.
 */
#include "scattering/consumers/expansion.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "scattering/consumers/expansion_sweeps.hpp"
#include "scattering/consumers/gauss_theta.hpp"
#include "scattering/consumers/wigner_d.hpp"

namespace scattering {
namespace {

constexpr std::size_t kAlignment = 64;

// Zeroed doubles whose first value is 64-byte aligned.
class AlignedDoubles {
 public:
  explicit AlignedDoubles(std::size_t count) : raw_(count + kAlignment / sizeof(double), 0.0) {
    auto address = reinterpret_cast<std::uintptr_t>(raw_.data());
    // The eight spare doubles cover the largest skip, 7. An address 16 bytes past a boundary gives
    // (64 - 16) / 8 = 6; an aligned one gives 64 % 64 = 0.
    const std::size_t skip = ((kAlignment - address % kAlignment) % kAlignment) / sizeof(double);
    data_ = raw_.data() + skip;
  }
  double* data() { return data_; }
  double& operator[](std::size_t i) { return data_[i]; }

 private:
  std::vector<double> raw_;
  // Points into the heap buffer of raw_, so it survives a move of the object but not a resize of
  // raw_.
  double* data_ = nullptr;
};

std::size_t roundUp(std::size_t n, std::size_t step) {
  return (n + step - 1) / step * step;
}

// Reads b up to the length of a, so b must be at least as long.
AmplitudeTerms amplitudeTerms(std::span<const std::complex<double>> a,
                              std::span<const std::complex<double>> b) {
  AmplitudeTerms terms;
  terms.count = a.size();
  const std::size_t size = a.size() + 1;
  for (auto* v : {&terms.p, &terms.r, &terms.order, &terms.aRe, &terms.aIm, &terms.bRe, &terms.bIm})
    v->assign(size, 0.0);
  for (std::size_t k = 1; k < size; ++k) {
    const double n = static_cast<double>(k);
    // At n = 1 the divisor n - 1 is 0; p and r stay 0 there, as the sweep seeds n = 1 itself and
    // first steps to n = 2 (p = 2, r = 3).
    if (k > 1) {
      terms.p[k] = n / (n - 1);
      terms.r[k] = (2 * n - 1) / (n - 1);
    }
    terms.order[k] = n;
    const double c = (2 * n + 1) / (n * (n + 1));
    terms.aRe[k] = c * a[k - 1].real();
    terms.aIm[k] = c * a[k - 1].imag();
    terms.bRe[k] = c * b[k - 1].real();
    terms.bIm[k] = c * b[k - 1].imag();
  }
  return terms;
}

struct Elements {
  double s11, s12, s33, s34;
};

// With z = S2 conj(S1), s33 is Re z and s34 is Im z. S1 = 1 and S2 = i give s11 = 1, s12 = 0, s33
// = 0, s34 = 1.
Elements elementsOf(double s1re, double s1im, double s2re, double s2im) {
  const double m1 = s1re * s1re + s1im * s1im;
  const double m2 = s2re * s2re + s2im * s2im;
  return {(m1 + m2) / 2, (m2 - m1) / 2, s2re * s1re + s2im * s1im, s2im * s1re - s2re * s1im};
}

}  // namespace

long long computedOrders(std::size_t terms, long long highest) {
  const auto all = 2 * static_cast<long long>(terms);
  return highest < 0 ? all : std::min(highest, all);
}

// The integrand has degree at most 2N + L in cos(theta), and n Gauss nodes are exact to degree 2n
// - 1. For N = 3 and L = 6 that is 7 nodes, exact to 13 where 12 is needed.
long long ruleNodes(std::size_t terms, long long orders) {
  return static_cast<long long>(terms) + orders / 2 + 1;
}

callvorel::Expansion64 expandMatrix(std::span<const std::complex<double>> a,
                                    std::span<const std::complex<double>> b, long long highest,
                                    double x) {
  const long long orders = computedOrders(a.size(), highest);
  // The length of the output, which may exceed what is computed: N = 3 with highest = 10 computes
  // orders 0 to 6 and leaves 7 to 10 at 0.
  const long long last = highest < 0 ? orders : highest;
  const auto rule = thetaRule(ruleNodes(a.size(), orders));
  const std::size_t forward = rule->theta.size();
  // The projection works in whole groups of kGroupNodes. The padding nodes keep t = 0 and zero
  // data, so they add nothing to the sums.
  const std::size_t padded = roundUp(forward, kGroupNodes);
  const ExpansionSweeps& sweeps = expansionSweeps();

  AlignedDoubles t(padded);
  for (std::size_t k = 0; k < forward; ++k)
    t[k] = rule->t[k];

  // The amplitudes at the forward nodes and at their mirrors.
  const AmplitudeTerms terms = amplitudeTerms(a, b);
  std::vector<AlignedDoubles> sums;
  // Reserved up front so that no element is relocated while the raw pointers are collected.
  sums.reserve(kAmplitudeSums);
  double* sumArrays[kAmplitudeSums];
  for (int s = 0; s < kAmplitudeSums; ++s) {
    sums.emplace_back(padded);
    sumArrays[s] = sums.back().data();
  }
  sweeps.amplitudes(terms, t.data(), padded, sumArrays);

  std::vector<AlignedDoubles> data;
  data.reserve(kProjectionData);
  ProjectionInput in;
  for (int d = 0; d < kProjectionData; ++d) {
    data.emplace_back(padded);
    in.data[d] = data.back().data();
  }
  constexpr int kOdd = kAmplitudeSumsPerParity;
  for (std::size_t k = 0; k < forward; ++k) {
    double v[kAmplitudeSumsPerParity], mirror[kAmplitudeSumsPerParity];
    for (int s = 0; s < kAmplitudeSumsPerParity; ++s) {
      v[s] = sumArrays[s][k] + sumArrays[s + kOdd][k];       // at theta
      mirror[s] = sumArrays[s][k] - sumArrays[s + kOdd][k];  // sum (-1)^n ...
    }
    // S1 = A + B, S2 = C + D; at 180 - theta S1 = B' - A', S2 = C' - D'.
    const Elements f = elementsOf(v[0] + v[2], v[1] + v[3], v[4] + v[6], v[5] + v[7]);
    const Elements g = elementsOf(mirror[2] - mirror[0], mirror[3] - mirror[1],
                                  mirror[4] - mirror[6], mirror[5] - mirror[7]);
    const bool own = rule->middle && k + 1 == forward;  // 90 degrees is its own mirror
    // f and g are the same point here, so the full weight would count it twice. With weight 0.4
    // and s11 = 3, 0.2 * (3 + 3) gives the due 1.2.
    const double w = own ? rule->weight[k] / 2 : rule->weight[k];
    const WignerFactors factors = wignerFactors(rule->t[k]);
    const double wp = w * factors.p02;
    // P_l at the mirror is (-1)^l P_l, so an even l needs f + g and an odd l needs f - g; one
    // forward sum then covers both halves.
    data[kF11Even][k] = w * (f.s11 + g.s11);
    data[kF11Odd][k] = w * (f.s11 - g.s11);
    data[kF33Even][k] = w * (f.s33 + g.s33);
    data[kF33Odd][k] = w * (f.s33 - g.s33);
    data[kPlusForward][k] = (w * factors.c4) * (f.s11 + f.s33);
    // cos^4 and sin^4 of the half angle trade places at the mirror, hence c4 with a backward
    // element here and s4 in the next line.
    data[kMinusBackward][k] = (w * factors.c4) * (g.s11 - g.s33);
    data[kPlusBackward][k] = (w * factors.s4) * (g.s11 + g.s33);
    data[kMinusForward][k] = (w * factors.s4) * (f.s11 - f.s33);
    data[kF12Even][k] = wp * (f.s12 + g.s12);
    data[kF12Odd][k] = wp * (f.s12 - g.s12);
    data[kF34Even][k] = wp * (f.s34 + g.s34);
    data[kF34Odd][k] = wp * (f.s34 - g.s34);
  }
  // Frees the amplitude sums before the tables are built; sumArrays must not be used from here on.
  sums.clear();

  const WignerTables tables = wignerTables(orders);
  in.tables = &tables;
  in.highest = orders;
  in.count = padded;
  in.t = t.data();
  // Must start at zero, since the sweep adds each group's share to it.
  std::vector<double> total(static_cast<std::size_t>(orders + 1) * kProjectionSums, 0.0);
  AlignedDoubles state(kProjectionState);
  sweeps.project(in, state.data(), total.data());

  callvorel::Expansion64 e;
  const auto size = static_cast<std::size_t>(last + 1);
  for (auto* series : {&e.alpha1, &e.alpha2, &e.alpha3, &e.alpha4, &e.beta1, &e.beta2})
    series->assign(size, 0.0);
  const double integral = total[0];  // sum w S11 = int S11 dmu
  e.qsca = x > 0 ? 2 * integral / (x * x) : integral;
  for (long long l = 0; l <= orders; ++l) {
    const auto i = static_cast<std::size_t>(l);
    const double* s = total.data() + i * kProjectionSums;
    const double scale = static_cast<double>(2 * l + 1);
    e.alpha1[i] = scale * s[0] / integral;  // 1 at l = 0
    e.alpha4[i] = scale * s[1] / integral;
    // The d-functions with an index 2 begin at l = 2, so the other four series stay 0 below that.
    if (l < 2) continue;
    const double sign = (l % 2 == 0) ? 1.0 : -1.0;
    // The projection of S11 + S33 on d^l_22: s[2] holds the forward nodes, s[4] the mirrored ones,
    // where d^l_22 becomes (-1)^l d^l_{2,-2}. The line for minus does the same for S11 - S33 on
    // d^l_{2,-2}, so there v2m2 goes with the forward sum.
    const double plus = scale * (s[2] + sign * (tables.v2m2[i] * s[4])) / integral;
    const double minus = scale * (tables.v2m2[i] * s[5] + sign * s[3]) / integral;
    e.alpha2[i] = (plus + minus) / 2;
    e.alpha3[i] = (plus - minus) / 2;
    // No sign is needed: the parity of l already chose the Even or Odd data.
    e.beta1[i] = scale * (tables.v02[i] * s[6]) / integral;
    e.beta2[i] = scale * (tables.v02[i] * s[7]) / integral;
  }
  return e;
}

// The length of alpha1 sets the orders read from all six series. With no orders the matrix is all
// zeros, one entry per angle.
callvorel::ScatteringMatrix64 rebuildMatrix(const callvorel::Expansion64& e,
                                            std::span<const double> theta) {
  const std::size_t size = e.alpha1.size();
  callvorel::ScatteringMatrix64 f;
  for (auto* element : {&f.f11, &f.f12, &f.f22, &f.f33, &f.f34, &f.f44})
    element->assign(theta.size(), 0.0);
  if (size == 0) return f;
  const long long highest = static_cast<long long>(size) - 1;
  const WignerTables w = wignerTables(highest);
  for (std::size_t j = 0; j < theta.size(); ++j) {
    // Past 90 degrees the functions of the mirror angle, through their parity:
    // d^l_00(180 - u) = (-1)^l d^l_00(u), d^l_22(180 - u) = (-1)^l d^l_{2,-2}(u),
    // d^l_02(180 - u) = (-1)^l d^l_02(u).
    const double folded = std::fmod(std::fabs(theta[j]), 360.0);
    // Brings any finite angle into 0 to 180: -30 becomes 30, and 200 becomes 160, which is then
    // evaluated at u = 20 degrees with back set.
    const double angle = folded > 180 ? 360 - folded : folded;
    const bool back = angle > 90;
    const double u = (back ? 180 - angle : angle) * (std::numbers::pi / 180);
    const double t = oneMinusCos(u);
    const WignerFactors factors = wignerFactors(t);
    // Each family starts from q = 1 and step 0, as startGroup does for the sweeps.
    double q[kWignerFamilies] = {1, 1, 1, 1}, d[kWignerFamilies] = {};
    double s11 = 0, s44 = 0, s22 = 0, s2m2 = 0, s12 = 0, s34 = 0;
    for (long long l = 0; l <= highest; ++l) {
      const auto i = static_cast<std::size_t>(l);
      const double sign = (back && l % 2 == 1) ? -1.0 : 1.0;
      s11 += e.alpha1[i] * (sign * q[0]);
      s44 += e.alpha4[i] * (sign * q[0]);
      if (l >= 2) {
        const double d22 = factors.c4 * q[1];
        const double d2m2 = factors.s4 * (w.v2m2[i] * q[2]);
        const double d02 = factors.p02 * (w.v02[i] * q[3]);
        const double plus = e.alpha2[i] + e.alpha3[i], minus = e.alpha2[i] - e.alpha3[i];
        // Past 90 degrees the two functions swap roles, because q and the factors belong to the
        // mirror angle u.
        s22 += plus * (sign * (back ? d2m2 : d22));
        s2m2 += minus * (sign * (back ? d22 : d2m2));
        s12 += e.beta1[i] * (sign * d02);
        s34 += e.beta2[i] * (sign * d02);
      }
      for (int fam = 0; fam < kWignerFamilies; ++fam) {
        // A family rests at its starting value until its first order is reached. The step follows
        // the use of q at order l, and d is updated first because it needs the old q.
        if (l < kWignerFirstOrder[fam]) continue;
        d[fam] = w.beta[fam][i] * d[fam] - w.alpha[fam][i] * (t * q[fam]);
        q[fam] = q[fam] + d[fam];
      }
    }
    f.f11[j] = s11;
    f.f44[j] = s44;
    // s22 has summed F22 + F33 and s2m2 F22 - F33, so half their sum and half their difference
    // separate the two.
    f.f22[j] = (s22 + s2m2) / 2;
    f.f33[j] = (s22 - s2m2) / 2;
    f.f12[j] = s12;
    f.f34[j] = s34;
  }
  return f;
}

}  // namespace scattering
