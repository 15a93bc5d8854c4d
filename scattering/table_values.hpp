// The scattering-matrix elements and the polarisation of one angle, from its amplitudes.
#pragma once

#include "scattering/complex.hpp"

namespace scattering {

// With S_1 = (a_r, a_i) and S_2 = (b_r, b_i), each operation rounded to binary32 in this order:
struct TableValues {
  float S11;  // 0.5 (q1 + q2),  q1 = a_r a_r + a_i a_i = |S_1|^2,  q2 = |S_2|^2 likewise
  float S12;  // 0.5 (q2 - q1)
  float S33;  // b_r a_r + b_i a_i = Re(S_2 conj S_1)
  float S34;  // b_i a_r - b_r a_i = Im(S_2 conj S_1)
  float P;    // -(S12/S11): the quotient rounded, then negated
};

TableValues tableValues(Complex32 S_1, Complex32 S_2);

}  // namespace scattering
