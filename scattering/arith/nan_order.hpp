// The sign of a NaN result is part of what the report prints ("NaN" or "-NaN"), so it must follow
// the operations as written, in every build. On x86-64 an operation with a NaN operand returns
// that NaN, the first one when both are NaN; negation flips its sign, the absolute value clears
// it, and an invalid operation on numbers gives the default NaN (sign bit set).
//
// Two things a compiler may do without changing any number break that: it may swap the operands
// of a commutative product or sum (the instruction then returns the other NaN), and it may fold a
// negation into the operation before it (-(a/b) into (-a)/b). A barrier on the operands alone
// cannot stop the first, since the compiler still chooses which register the instruction
// overwrites, so the helpers below state the rule for NaN operands outright, on operands passed
// through the barrier (else the compiler may rewrite the rule itself: it knows that the absolute
// value of a NaN is a NaN). The second is stopped by the barrier between the value and -. A
// difference may also become a sum whose operands are then swapped (x - y c into x + y (-c) for a
// constant c, (-a) - b into -(a + b)); a barrier on the subtracted product or on the negated value
// stops that.
#pragma once

#include <cmath>

namespace scattering {

// x as a value the compiler knows nothing about: an empty asm barrier (a volatile where the
// barrier cannot be written), so that nothing it knows of the operation that made x (that it
// was an absolute value, a quotient) is used in what follows.
template <class T>
inline T opaque(T x) {
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__SSE2__))
  asm("" : "+x"(x));
#else
  volatile T kept = x;
  x = kept;
#endif
  return x;
}

// a*b and a+b, except that a NaN operand is returned itself, the first one when both are NaN,
// whatever order the instruction gets.
template <class T>
inline T productNaNFirst(T a, T b) {
  a = opaque(a);
  b = opaque(b);
  return std::isnan(a) ? a : (std::isnan(b) ? b : a * b);
}
template <class T>
inline T sumNaNFirst(T a, T b) {
  a = opaque(a);
  b = opaque(b);
  return std::isnan(a) ? a : (std::isnan(b) ? b : a + b);
}

// Whether a computation keeps the rule above (Ordered) or leaves the order of operands to the
// compiler (Free). The two give the same bits whenever no operand is a NaN, so a computation may
// run Free and be redone Ordered when a NaN shows in its results.
enum class NaNOrder { Free, Ordered };

template <NaNOrder O, class T>
inline T productIn(T a, T b) {
  if constexpr (O == NaNOrder::Ordered) return productNaNFirst(a, b);
  return a * b;
}
template <NaNOrder O, class T>
inline T sumIn(T a, T b) {
  if constexpr (O == NaNOrder::Ordered) return sumNaNFirst(a, b);
  return a + b;
}

}  // namespace scattering
