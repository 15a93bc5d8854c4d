// The batch into caller-owned arrays, a function of callvorel._core for tables filled a chunk at
// a time.
#pragma once

#include <pybind11/pybind11.h>

// Adds scatter_many_into to the module.
void defineBatchInto(pybind11::module_& module);
