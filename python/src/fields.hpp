// The fields at points of callvorel._core.
#pragma once

#include <pybind11/pybind11.h>

// Adds fields64_into, fields_layered64_into and MAX_FIELD_POINTS to the module.
void defineFields(pybind11::module_& module);
