// A complex number as a plain pair, in binary32 or binary64.
#pragma once

namespace scattering {

template <class T>
struct Complex {
  T re;
  T im;
  friend bool operator==(const Complex&, const Complex&) = default;
};

using Complex32 = Complex<float>;
using Complex64 = Complex<double>;

}  // namespace scattering
