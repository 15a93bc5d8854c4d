#include "json_numbers.hpp"

#include <pybind11/numpy.h>

#include <array>
#include <charconv>
#include <cmath>
#include <complex>
#include <cstddef>
#include <string_view>

namespace py = pybind11;

namespace {

// repr writes a float in positional notation when its decimal exponent E (d.ddd x 10^E) lies in
// [kLeastPositional, kPastPositional), in exponent notation otherwise.
constexpr int kLeastPositional = -4;
constexpr int kPastPositional = 16;
// Room for the longest shortest form: sign, 17 digits, point, 'e', sign, 3 digits.
constexpr std::size_t kTextRoom = 32;
// Reserved per number of a list: a typical shortest form and its comma.
constexpr std::size_t kBytesPerNumber = 24;

}  // namespace

void appendJsonNumber(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  std::array<char, kTextRoom> text;
  const char* end =
      std::to_chars(text.data(), text.data() + text.size(), v, std::chars_format::scientific).ptr;
  const std::string_view s(text.data(), static_cast<std::size_t>(end - text.data()));
  // s: [-]d[.ddd]e(+|-)XX
  const std::size_t e = s.find('e');
  int exponent = 0;
  const std::size_t digitsAt = s[e + 1] == '+' ? e + 2 : e + 1;  // from_chars takes '-', not '+'
  std::from_chars(s.data() + digitsAt, s.data() + s.size(), exponent);
  if (exponent < kLeastPositional || exponent >= kPastPositional) {
    out += s;  // the exponent form, with at least two exponent digits as repr writes it
    return;
  }
  const bool negative = s[0] == '-';
  if (negative) out += '-';
  std::array<char, kTextRoom> digits;
  std::size_t count = 0;
  for (std::size_t i = negative ? 1 : 0; i < e; ++i)
    if (s[i] != '.') digits[count++] = s[i];
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out.append(digits.data(), count);
    return;
  }
  const auto whole = static_cast<std::size_t>(exponent) + 1;  // digits before the point
  if (count <= whole) {
    out.append(digits.data(), count);
    out.append(whole - count, '0');
    out += ".0";
    return;
  }
  out.append(digits.data(), whole);
  out += '.';
  out.append(digits.data() + whole, count - whole);
}

namespace {

py::str jsonReals(const py::array_t<double, py::array::c_style | py::array::forcecast>& values) {
  if (values.ndim() != 1) throw py::value_error("json_reals takes a 1-D array");
  const auto v = values.unchecked<1>();
  std::string out;
  out.reserve(2 + kBytesPerNumber * static_cast<std::size_t>(v.shape(0)));
  out += '[';
  for (py::ssize_t j = 0; j < v.shape(0); ++j) {
    if (j != 0) out += ',';
    appendJsonNumber(out, v(j));
  }
  out += ']';
  return py::str(out);
}

py::str jsonPairs(
    const py::array_t<std::complex<double>, py::array::c_style | py::array::forcecast>& values) {
  if (values.ndim() != 1) throw py::value_error("json_pairs takes a 1-D array");
  const auto v = values.unchecked<1>();
  std::string out;
  out.reserve(2 + 2 * kBytesPerNumber * static_cast<std::size_t>(v.shape(0)));
  out += '[';
  for (py::ssize_t j = 0; j < v.shape(0); ++j) {
    out += j == 0 ? "[" : ",[";
    appendJsonNumber(out, v(j).real());
    out += ',';
    appendJsonNumber(out, v(j).imag());
    out += ']';
  }
  out += ']';
  return py::str(out);
}

}  // namespace

void defineJsonNumbers(py::module_& module) {
  module.def("json_reals", &jsonReals, py::arg("values"),
             R"(json_reals(values) -> str

A 1-D float64 array as a JSON list: each number as repr() writes it (as json.dumps does), null for
NaN and the infinities.)");
  module.def("json_pairs", &jsonPairs, py::arg("values"),
             R"(json_pairs(values) -> str

A 1-D complex128 array as a JSON list of [real, imaginary] pairs, each number as json_reals
writes it.)");
}
