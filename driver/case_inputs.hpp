// The values of the dialogue that make up one case, and how they are derived from the answers.
#pragma once

#include <cstdint>

#include "scattering/arith/complex.hpp"

namespace driver {

using scattering::Complex32;

// One case as the dialogue hands it over.
struct CaseInputs {
  float x;
  Complex32 m;  // relative index
  float radius;
  float lambda;
  std::int32_t NANG;      // as typed
  std::int32_t gridNang;  // the angles of the grid from 0 to 90 degrees: NANG, at least 2
};

// The principal square root of the dielectric constant epsilon = (a, b) in binary32: the
// sphere's refractive index. Its real part is never negative.
Complex32 indexFromEpsilon(Complex32 epsilon);

// The sphere's index relative to the medium: sphere / (medium, 0) by Smith's quotient.
Complex32 relativeIndex(Complex32 sphere, float medium);

// From the x question: radius = x and lambda = (2 pi x)/x, which is 2 pi or a neighbour of it.
float lambdaForSizeParameter(float x);

// From the radius question: x = ((2 pi radius) medium) / lambda.
float sizeParameter(float radius, float medium, float lambda);

}  // namespace driver
