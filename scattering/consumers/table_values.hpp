// The scattering-matrix elements and the polarisation of one angle, from its amplitudes.
#pragma once

#include "scattering/arith/complex.hpp"

namespace scattering {

// With S_1 = (a_r, a_i) and S_2 = (b_r, b_i), each operation rounded to T in this order:
template <class T>
struct TableValuesOf {
  T S11;  // 0.5 (q1 + q2),  q1 = a_r a_r + a_i a_i = |S_1|^2,  q2 = |S_2|^2 likewise
  T S12;  // 0.5 (q2 - q1)
  T S33;  // b_r a_r + b_i a_i = Re(S_2 conj S_1)
  T S34;  // b_i a_r - b_r a_i = Im(S_2 conj S_1)
  T P;    // -(S12/S11): the quotient rounded, then negated
};
using TableValues = TableValuesOf<float>;  // the program's, binary32

// Defined for float and double.
template <class T>
TableValuesOf<T> tableValues(Complex<T> S_1, Complex<T> S_2);

// S11 and S33 as above, with S12 and S34 given (formed without cancelling S_1 against S_2), and
// P = -(S12/S11).
TableValuesOf<double> tableValues(Complex64 S_1, Complex64 S_2, double S12, double S34);

}  // namespace scattering
