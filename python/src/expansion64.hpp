// The binary64 matrix expansion of callvorel._core: one sphere, a batch, a field from its
// coefficients and the matrix rebuilt at any angles.
#pragma once

#include <pybind11/pybind11.h>

// Adds expansion64, expansion_many64, expansion_many_layered64, expansion_from_coefficients64 and
// matrix_from_expansion64.
void defineExpansion64(pybind11::module_& module);
