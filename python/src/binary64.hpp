// The binary64 functions of callvorel._core: one sphere, a batch into caller-owned arrays and
// the coefficients, at any angles.
#pragma once

#include <pybind11/pybind11.h>

// Adds scatter64, angles64, scatter_many64_into, sphere_cost64 and coefficients64 to the module.
void defineBinary64(pybind11::module_& module);
