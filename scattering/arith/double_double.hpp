// The error-free transforms of binary64 sums and products, TwoSum and Dekker's TwoProduct: the
// rounded result and exactly what it lost, as the unevaluated sum hi + lo of two binary64 values.
// No fused multiply-add and no other precision, so every IEEE machine gives the same bits. For
// recurrences whose rounding in binary64 would accumulate over many steps.
#pragma once

namespace scattering {

struct DoubleDouble {
  double hi = 0.0;
  double lo = 0.0;
};

namespace double_double_detail {

// s + e = a + b exactly, s = fl(a + b).
inline DoubleDouble twoSum(double a, double b) {
  const double s = a + b;
  const double kept = s - a;
  return {s, (a - (s - kept)) + (b - kept)};
}

// s + e = a + b exactly, for |a| >= |b| (or a = 0).
inline DoubleDouble quickTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// a = hi + lo with hi of 26 significant bits (Veltkamp's split).
inline DoubleDouble split(double a) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const double c = kSplitter * a;
  const double hi = c - (c - a);
  return {hi, a - hi};
}

// p + e = a b exactly, p = fl(a b) (Dekker), for products far from overflow.
inline DoubleDouble twoProduct(double a, double b) {
  const double p = a * b;
  const DoubleDouble x = split(a), y = split(b);
  return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

}  // namespace double_double_detail

}  // namespace scattering
