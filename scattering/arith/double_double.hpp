// The error-free transforms of binary64 sums and products, TwoSum and Dekker's TwoProduct: the
// rounded result and exactly what it lost, as the unevaluated sum hi + lo of two binary64 values.
// No fused multiply-add and no other precision, so every IEEE machine gives the same bits. For
// recurrences whose rounding in binary64 would accumulate over many steps. T is double or a
// vector of doubles (GCC's vector_size), whose lanes then take each the operations of a double.
#pragma once

namespace scattering {

template <class T>
struct DoubleDoubleOf {
  T hi = {};
  T lo = {};
};
using DoubleDouble = DoubleDoubleOf<double>;

namespace double_double_detail {

// s + e = a + b exactly, s = fl(a + b).
template <class T>
DoubleDoubleOf<T> twoSum(T a, T b) {
  const T s = a + b;
  const T kept = s - a;
  return {s, (a - (s - kept)) + (b - kept)};
}

// s + e = a + b exactly, for |a| >= |b| (or a = 0).
template <class T>
DoubleDoubleOf<T> quickTwoSum(T a, T b) {
  const T s = a + b;
  return {s, b - (s - a)};
}

// a = hi + lo with hi of 26 significant bits (Veltkamp's split).
template <class T>
DoubleDoubleOf<T> split(T a) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const T c = kSplitter * a;
  const T hi = c - (c - a);
  return {hi, a - hi};
}

// p + e = a b exactly, p = fl(a b) (Dekker), for products far from overflow; y the split of b.
template <class T>
DoubleDoubleOf<T> twoProductSplit(T a, T b, const DoubleDoubleOf<T>& y) {
  const T p = a * b;
  const DoubleDoubleOf<T> x = split(a);
  return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

// p + e = a b exactly, p = fl(a b) (Dekker), for products far from overflow.
template <class T>
DoubleDoubleOf<T> twoProduct(T a, T b) {
  return twoProductSplit(a, b, split(b));
}

}  // namespace double_double_detail

}  // namespace scattering
