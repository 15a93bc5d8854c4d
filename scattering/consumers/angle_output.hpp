// The stores of a sphere into a batch's caller arrays, the same for both precisions: the members
// of callvorel::BatchOutput and callvorel::BatchOutput64 share their names.
#pragma once

#include <cstddef>

#include "scattering/arith/complex.hpp"
#include "scattering/consumers/table_values.hpp"

namespace scattering {

// array[index] = value, unless the caller did not ask for that quantity (a null array).
template <class T>
void putValue(T* array, std::size_t index, T value) {
  if (array != nullptr) array[index] = value;
}

// Whether the caller asked for any of S11, S12, S33, S34 and P.
template <class Out>
bool tableWanted(const Out& out) {
  return out.s11 != nullptr || out.s12 != nullptr || out.s33 != nullptr || out.s34 != nullptr ||
         out.pol != nullptr;
}

// Whether the caller asked for any per-angle quantity.
template <class Out>
bool anglesWanted(const Out& out) {
  return out.s1 != nullptr || out.s2 != nullptr || tableWanted(out);
}

// The table values of one angle into entry `at` of the per-angle arrays.
template <class Out, class T>
void storeTableValues(const Out& out, std::size_t at, const TableValuesOf<T>& v) {
  putValue(out.s11, at, v.S11);
  putValue(out.s12, at, v.S12);
  putValue(out.s33, at, v.S33);
  putValue(out.s34, at, v.S34);
  putValue(out.pol, at, v.P);
}

// Entry `at` of the per-angle arrays: S_1 and S_2, and with `table` their table values.
template <class Out, class T>
void storeAngle(const Out& out, std::size_t at, Complex<T> s1, Complex<T> s2, bool table) {
  if (out.s1 != nullptr) out.s1[at] = {s1.re, s1.im};
  if (out.s2 != nullptr) out.s2[at] = {s2.re, s2.im};
  if (table) storeTableValues(out, at, tableValues(s1, s2));
}

// The same in binary64 with S12 and S34 as the accurate sweep formed them (angular.hpp).
template <class Out>
void storeAngle(const Out& out, std::size_t at, Complex64 s1, Complex64 s2, double S12, double S34,
                bool table) {
  if (out.s1 != nullptr) out.s1[at] = {s1.re, s1.im};
  if (out.s2 != nullptr) out.s2[at] = {s2.re, s2.im};
  if (table) storeTableValues(out, at, tableValues(s1, s2, S12, S34));
}

}  // namespace scattering
