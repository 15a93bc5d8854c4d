// The coefficient source of a layered sphere for the series loop (series_loop.hpp): a_n and b_n
// from the logarithmic derivatives of the TM and TE potentials just outside the sphere
// (layered_coefficients.hpp), in place of the homogeneous sphere's D_n/m and m D_n, with the
// functions of the outer x and the form of a_n, b_n of sphere_source.hpp. It gives no c_n, d_n.
#pragma once

#include <cstdint>

#include "scattering/arith/complex.hpp"
#include "scattering/arith/nan_order.hpp"
#include "scattering/series/sphere_source.hpp"

namespace scattering {

// The terms of a layered sphere of outer size parameter in.x (in.m and in.D are not read): tm[n]
// and te[n], n = 1 .. in.N, the medium-side logarithmic derivatives for a_n and b_n.
template <NaNOrder O>
class LayeredSource {
 public:
  LayeredSource(const SeriesInput& in, const Complex64* tm, const Complex64* te)
      : outside_(in), tm_(tm), te_(te) {}

  // The coefficients of term k (k = 1, 2, .. in turn), n = k, with their shares of the absorption.
  SphereTerm next(std::int32_t k) {
    const OutsideTerm o = outside_.next(k);
    Complex64 Da, Db;
    return termOf<O, true>(o, tm_[k], te_[k], Da, Db);
  }

 private:
  OutsideFunctions<true> outside_;
  const Complex64* tm_;
  const Complex64* te_;
};

}  // namespace scattering
