// The library's modulus of a complex number, for callers outside it.
#include "callvorel/modulus.hpp"

#include "scattering/arith/complex.hpp"
#include "scattering/arith/complex_arith.hpp"
#include "scattering/arith/ieee_arithmetic.hpp"
#include "scattering/arith/nan_order.hpp"

namespace callvorel {

double modulus64(std::complex<double> z) {
  const scattering::ScopedIeeeArithmetic arithmetic;
  return scattering::scaledModulus<scattering::NaNOrder::Ordered>(
      scattering::Complex64{z.real(), z.imag()});
}

}  // namespace callvorel
