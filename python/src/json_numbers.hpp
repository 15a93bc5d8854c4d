// JSON text of binary64 numbers as the web API writes them: each number as Python's repr of the
// float (the text json.dumps gives it), from the shortest digits that read back as the same value
// (std::to_chars), and null in place of NaN and the infinities.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

// Appends the JSON text of v: repr(v) for a finite v (-0.0, 1.0, 0.0001, 1e-05, 1e+16, ...), null
// otherwise.
void appendJsonNumber(std::string& out, double v);

// Adds json_reals(values) (a 1-D float64 array as a JSON list) and json_pairs(values) (a 1-D
// complex128 array as a JSON list of [real, imaginary] pairs) to the module.
void defineJsonNumbers(pybind11::module_& module);
