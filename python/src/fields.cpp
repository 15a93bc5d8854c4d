// fields64_into and fields_layered64_into: the binary64 fields of a sphere, homogeneous or
// layered, at points, into arrays the caller made.
#include "fields.hpp"

#include <pybind11/complex.h>
#include <pybind11/numpy.h>

#include <callvorel/fields64.hpp>
#include <complex>
#include <span>
#include <stdexcept>

#include "signal_stop.hpp"

namespace py = pybind11;

namespace {

using Complex = std::complex<double>;
using Points = py::array_t<double, py::array::c_style | py::array::forcecast>;
using ComplexOut = py::array_t<Complex, py::array::c_style>;
using RealOut = py::array_t<double, py::array::c_style>;

using Reals = py::array_t<double, py::array::c_style | py::array::forcecast>;
using Complexes = py::array_t<Complex, py::array::c_style | py::array::forcecast>;

// The output of n points after checking the arrays' shapes.
callvorel::FieldsOutput64 checkedOutput(const Points& points, ComplexOut& e, ComplexOut& h,
                                        RealOut& error) {
  // The second test reads shape(1) only when there are two dimensions, because || stops at the
  // first true operand.
  if (points.ndim() != 2 || points.shape(1) != 3)
    throw std::invalid_argument("points must be an array of shape (N, 3)");
  const auto n = static_cast<std::size_t>(points.shape(0));
  // The library gets bare pointers without lengths, so this is where the room is checked: N = 4
  // points need 12, 12 and 4 values. Totals are compared, not shapes, so a flat array of 3N values
  // passes as well.
  if (e.size() != static_cast<py::ssize_t>(3 * n) || h.size() != static_cast<py::ssize_t>(3 * n) ||
      error.size() != static_cast<py::ssize_t>(n))
    throw std::invalid_argument("the result arrays must hold (N, 3), (N, 3) and (N,) values");
  // mutable_data throws for a read-only array, so this has to run while the interpreter lock is
  // held. The pointers own nothing and are valid only as long as the three arrays.
  return {e.mutable_data(), h.mutable_data(), error.mutable_data()};
}

// A view of the x, y, z triples in row order without a copy; its length of 3N relies on the shape
// check in checkedOutput.
std::span<const double> coordinatesOf(const Points& points) {
  return {points.data(), 3 * static_cast<std::size_t>(points.shape(0))};
}

void fields64Into(double x, Complex m, const Points& points, ComplexOut& e, ComplexOut& h,
                  RealOut& error, unsigned threads, bool gain) {
  // Checked before the lock is released, so a wrong shape is reported before anything is computed
  // or written.
  const callvorel::FieldsOutput64 out = checkedOutput(points, e, h, error);
  runInterruptibly([&](const callvorel::StopRequest& stop) {
    // Input and output are the numpy buffers themselves, kept alive by the arguments for the whole
    // call. Other Python threads can run meanwhile and must leave these arrays alone.
    callvorel::fields64Into(x, m, coordinatesOf(points), out, threads, gain, stop);
  });
}

void fieldsLayered64Into(const Reals& x, const Complexes& m, const Points& points, ComplexOut& e,
                         ComplexOut& h, RealOut& error, unsigned threads, bool gain) {
  const callvorel::FieldsOutput64 out = checkedOutput(points, e, h, error);
  // x and m are viewed in place too, unlike the copies the batch expansions make.
  const std::span<const double> xs(x.data(), static_cast<std::size_t>(x.size()));
  const std::span<const Complex> ms(m.data(), static_cast<std::size_t>(m.size()));
  runInterruptibly([&](const callvorel::StopRequest& stop) {
    callvorel::fieldsLayered64Into(xs, ms, coordinatesOf(points), out, threads, gain, stop);
  });
}

}  // namespace

void defineFields(py::module_& module) {
  // noconvert matters for the results: converting a list, a complex64 array or a non-contiguous
  // one would fill a temporary copy, and the caller's array would stay unchanged. Such arguments
  // are refused with a TypeError, while points may still be converted.
  module.def("fields64_into", &fields64Into, py::arg("x"), py::arg("m"), py::arg("points"),
             py::arg("e").noconvert(), py::arg("h").noconvert(), py::arg("error").noconvert(),
             py::arg("threads"), py::arg("gain"),
             R"(fields64_into(x, m, points, e, h, error, threads, gain) -> None

The fields of the sphere (x, m) at points (N, 3) in units of 1/k: E and H into e and h
(complex128, (N, 3)), the error estimate into error (float64, (N,)). ValueError for a point
that is not finite or beyond the range, and for inputs out of range.)");
  module.def("fields_layered64_into", &fieldsLayered64Into, py::arg("x"), py::arg("m"),
             py::arg("points"), py::arg("e").noconvert(), py::arg("h").noconvert(),
             py::arg("error").noconvert(), py::arg("threads"), py::arg("gain"),
             R"(fields_layered64_into(x, m, points, e, h, error, threads, gain) -> None

The fields of the layered sphere (x, m: one outer size parameter and one relative index per
layer, core first) at points (N, 3) in units of 1/k, into e, h and error as fields64_into.
ValueError naming the layer for bad layers, and as fields64_into for the points.)");
  module.attr("MAX_FIELD_POINTS") = callvorel::kMaxFieldPoints;
  module.attr("MAX_FIELD_RADIUS") = callvorel::kMaxFieldRadius;
}
