// callvorel._core: the scattering library for Python. One sphere or a batch of spheres in, numpy
// arrays out; the computation runs without the interpreter lock.
#include <pybind11/complex.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <callvorel/batch_plan.hpp>
#include <callvorel/modulus.hpp>
#include <callvorel/scatter.hpp>
#include <climits>
#include <complex>
#include <cstddef>
#include <exception>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "arguments.hpp"
#include "batch_into.hpp"
#include "binary64.hpp"
#include "docstrings.hpp"
#include "expansion64.hpp"
#include "fields.hpp"
#include "json_numbers.hpp"
#include "signal_stop.hpp"

namespace py = pybind11;

namespace {

using Complex = std::complex<float>;
using Reals = py::array_t<float, py::array::c_style | py::array::forcecast>;
using Indices = py::array_t<Complex, py::array::c_style | py::array::forcecast>;

// The angle count nang of Python's int, which may lie outside the range of the library's int,
// as given: the library's own test refuses a count above the limit, with its message; a count
// below 2 is raised to 2 by the library, so any count below int's range is one.
int angleCountArgument(long long nang) {
  // Checked before the cast below: a count above the limit throws here, so only counts that fit an
  // int, or lie below its range, reach the next line. The return value is not needed.
  callvorel::checkedAngleCount(nang);
  // Example: -3000000000 lies below INT_MIN and becomes 1, while -5 fits and is passed on as it
  // is.
  return nang < INT_MIN ? 1 : static_cast<int>(nang);
}

// Turns Python's optional thread count into the library's: None becomes 0, and a given number goes
// through the global function of the same name.
unsigned threadsArgument(std::optional<long long> threads) {
  if (!threads) return 0;
  // The leading :: is needed. Unqualified, the name would find this very function, the long long
  // would convert to an optional, and the call would recurse without end.
  return ::threadsArgument(*threads);
}

// One sphere's results with its inputs; the arrays are numpy views of the vectors it holds.
struct Sphere {
  float x;
  Complex m;
  int nang;
  // Owns the vectors that viewOf exposes. Once a view has been handed out, they must not be
  // resized or replaced, or the view would point at freed memory.
  callvorel::Scattering s;
};

// A numpy view of `values`, which `owner` keeps alive.
template <class T>
py::array_t<T> viewOf(const std::vector<T>& values, py::handle owner) {
  // Passing an owner makes pybind11 wrap the memory instead of copying it, and the array holds a
  // reference to that owner. The stride is one element, as a vector is contiguous.
  return py::array_t<T>({static_cast<py::ssize_t>(values.size())}, {sizeof(T)}, values.data(),
                        owner);
}

// A batch's results: numpy arrays with a leading sphere axis (theta: one row for all).
struct Batch {
  // Unlike Sphere, the batch holds numpy arrays that own their data, so each can outlive the
  // Batch. Row i of a two-dimensional array belongs to sphere i.
  py::array_t<float> x;
  py::array_t<Complex> m;
  // The count as passed to the library. The number of angle columns is the length of theta, not
  // this value.
  int nang;
  py::array_t<double> theta;
  py::array_t<float> qext, qsca, qabs, qbk, g;
  py::array_t<Complex> s1, s2;
  py::array_t<float> s11, s12, s33, s34, pol;
};

// Converts the angle count first, then lets the library fill a local Sphere. The lambda touches
// C++ values only, which it must, as the interpreter lock is not held there. If the computation
// throws, the partly built Sphere is dropped.
Sphere scatterOne(float x, Complex m, long long nang) {
  const int count = angleCountArgument(nang);
  Sphere sphere{x, m, count, {}};
  runInterruptibly([&](const callvorel::StopRequest& stop) {
    sphere.s = callvorel::scatter(x, m, count, stop);
  });
  return sphere;
}

// The index of every sphere: m broadcast to n values.
py::array_t<Complex> indicesPerSphere(const py::array_t<Complex>& m, py::ssize_t n) {
  // Needs m to be contiguous and to hold either one value or at least n, since it reads through a
  // raw pointer without a bounds check. With n = 3, a single index m0 gives m0, m0, m0; with n = 0
  // the result is empty.
  py::array_t<Complex> all(n);
  Complex* out = all.mutable_data();
  const Complex* in = m.data();
  for (py::ssize_t i = 0; i < n; ++i)
    out[i] = m.size() == 1 ? in[0] : in[i];
  return all;
}

// The shapes of a batch's inputs: x 1-D, m one index or 1-D.
void checkBatchShapes(const Reals& x, const Indices& m) {
  // A plain number arrives as an array of 0 dimensions and is refused here.
  if (x.ndim() != 1)
    throw py::value_error("x must be a 1-D array of size parameters, not of " +
                          std::to_string(x.ndim()) + " dimensions");
  // Zero dimensions pass, so a single complex number is accepted for m. The lengths of x and m are
  // not compared here.
  if (m.ndim() > 1)
    throw py::value_error("m must be one index or a 1-D array of one index per sphere");
}

// The spans borrow the array's memory and are valid only while the array lives. The c_style flag
// of Reals and Indices guarantees contiguous data, so pointer and size describe it fully.
std::span<const float> spanOf(const Reals& x) {
  return {x.data(), static_cast<std::size_t>(x.size())};
}
// An index of 0 dimensions has size 1 and so becomes a span of one element.
std::span<const Complex> spanOf(const Indices& m) {
  return {m.data(), static_cast<std::size_t>(m.size())};
}

// The checks of a batch, asked of the library without computing any sphere (the interpreter lock
// held: the inputs cannot change meanwhile).
void checkLimits(const Reals& x, const Indices& m, long long nang) {
  // The shapes must be tested before the spans are made, because a span drops the dimensions: an x
  // of shape 2 by 3 would pass as six spheres.
  checkBatchShapes(x, m);
  callvorel::checkBatch(spanOf(x), spanOf(m), nang);
}

py::array_t<double> sphereCost(const Reals& x, const Indices& m, long long nang) {
  checkBatchShapes(x, m);
  // The vector is local. The array built from it below has no owner argument, so pybind11 copies
  // the values before the vector is destroyed.
  const std::vector<double> cost = callvorel::batchCosts(spanOf(x), spanOf(m), nang);
  return py::array_t<double>(static_cast<py::ssize_t>(cost.size()), cost.data());
}

// Works in three steps: with the lock held it checks the arguments, allocates every output and
// copies the inputs; then the library fills the outputs through raw pointers; last, with the lock
// held again, it broadcasts m.
Batch scatterMany(const Reals& x, const Indices& m, long long nang,
                  std::optional<long long> threads) {
  checkBatchShapes(x, m);
  const int count = angleCountArgument(nang);
  const unsigned workers = threadsArgument(threads);
  // Computed before the allocation because its length sets the column count of the two-dimensional
  // arrays.
  const std::vector<double> theta = callvorel::scatteringAngles(count);
  const py::ssize_t n = x.shape(0);
  const py::ssize_t angles = static_cast<py::ssize_t>(theta.size());

  // The initialisers are positional and must follow the order of Batch's fields: many share a
  // type, so a swap would still compile. The x array is a copy of the caller's. The result arrays
  // start uninitialised, and m stays empty until the batch has run.
  Batch b{py::array_t<float>(n, x.data()),
          {},
          count,
          py::array_t<double>(angles, theta.data()),
          py::array_t<float>(n),
          py::array_t<float>(n),
          py::array_t<float>(n),
          py::array_t<float>(n),
          py::array_t<float>(n),
          py::array_t<Complex>({n, angles}),
          py::array_t<Complex>({n, angles}),
          py::array_t<float>({n, angles}),
          py::array_t<float>({n, angles}),
          py::array_t<float>({n, angles}),
          py::array_t<float>({n, angles}),
          py::array_t<float>({n, angles})};
  // The pointers are taken while the lock is held and stay valid because b keeps the arrays alive.
  // This list is positional too. The arrays are in C order, so row i starts at element i * angles.
  const callvorel::BatchOutput out{
      b.qext.mutable_data(), b.qsca.mutable_data(), b.qabs.mutable_data(), b.qbk.mutable_data(),
      b.g.mutable_data(),    b.s1.mutable_data(),   b.s2.mutable_data(),   b.s11.mutable_data(),
      b.s12.mutable_data(),  b.s33.mutable_data(),  b.s34.mutable_data(),  b.pol.mutable_data()};
  // The batch reads copies of the inputs: other Python threads may change the caller's arrays
  // while the lock is released.
  const py::array_t<Complex> indices(m.size(), m.data());
  // Reads b.x, which is both the private copy of the input and the x returned to the caller. No
  // Python code can reach it before this function returns.
  const std::span<const float> xs(b.x.data(), static_cast<std::size_t>(n));
  const std::span<const Complex> ms(indices.data(), static_cast<std::size_t>(indices.size()));
  // Only spans, numbers and raw pointers are used inside, never a Python object, since the lock is
  // released. An exception leaves through here and discards b with its partial results.
  runInterruptibly([&](const callvorel::StopRequest& stop) {
    callvorel::scatterManyInto(xs, ms, count, out, workers, stop);
  });
  // Checked by the library above: m holds one index or one per sphere.
  b.m = indicesPerSphere(indices, n);
  return b;
}

std::string sphereRepr(const Sphere& s) {
  // The single-precision values are widened to double before repr, so the digits shown are those
  // of the stored float: 0.1 prints as 0.10000000149011612.
  return "Scattering(x=" + py::repr(py::float_(s.x)).cast<std::string>() +
         ", m=" + py::repr(py::cast(std::complex<double>(s.m))).cast<std::string>() +
         ", nang=" + std::to_string(s.nang) +
         ", qext=" + py::repr(py::float_(s.s.qext)).cast<std::string>() +
         ", qsca=" + py::repr(py::float_(s.s.qsca)).cast<std::string>() +
         ", qabs=" + py::repr(py::float_(s.s.qabs)).cast<std::string>() +
         ", qbk=" + py::repr(py::float_(s.s.qbk)).cast<std::string>() +
         ", g=" + py::repr(py::float_(s.s.g)).cast<std::string>() + ")";
}

void defineSphere(py::module_& m) {
  py::class_<Sphere> sphere(m, "Scattering", docs::kScattering);
  sphere
      .def_property_readonly(
          "x", [](const Sphere& s) { return double(s.x); }, docs::kX)
      .def_property_readonly(
          "m", [](const Sphere& s) { return std::complex<double>(s.m); }, docs::kM)
      .def_readonly("nang", &Sphere::nang, docs::kNang)
      .def_property_readonly(
          "qext", [](const Sphere& s) { return double(s.s.qext); }, docs::kQext)
      .def_property_readonly(
          "qsca", [](const Sphere& s) { return double(s.s.qsca); }, docs::kQsca)
      .def_property_readonly(
          "qabs", [](const Sphere& s) { return double(s.s.qabs); }, docs::kQabs)
      .def_property_readonly(
          "qbk", [](const Sphere& s) { return double(s.s.qbk); }, docs::kQbk)
      .def_property_readonly(
          "g", [](const Sphere& s) { return double(s.s.g); }, docs::kG);
  // Defines one read-only array property from a pointer to a member of Scattering. The getter
  // takes self as a Python object so that it can serve as the view's owner. The member pointer is
  // captured by value because the getter outlives this function. Each access builds a new view of
  // the same memory.
  const auto array = [&](const char* name, auto member, const char* doc) {
    sphere.def_property_readonly(
        name,
        [member](py::object self) { return viewOf(self.cast<const Sphere&>().s.*member, self); },
        doc);
  };
  array("theta", &callvorel::Scattering::theta, docs::kTheta);
  array("s1", &callvorel::Scattering::s1, docs::kS1);
  array("s2", &callvorel::Scattering::s2, docs::kS2);
  array("s11", &callvorel::Scattering::s11, docs::kS11);
  array("s12", &callvorel::Scattering::s12, docs::kS12);
  array("s33", &callvorel::Scattering::s33, docs::kS33);
  array("s34", &callvorel::Scattering::s34, docs::kS34);
  array("pol", &callvorel::Scattering::pol, docs::kPol);
  sphere.def("__repr__", &sphereRepr);
  // Every value at once, by the names of the fields of callvorel.Scattering.
  sphere.def("_fields", [](py::object self) {
    // The arrays put in the dict are views owned by self, so the dict keeps the Sphere alive even
    // after the caller drops it.
    const Sphere& sphere = self.cast<const Sphere&>();
    const callvorel::Scattering& s = sphere.s;
    py::dict r;
    r["x"] = double(sphere.x);
    r["m"] = std::complex<double>(sphere.m);
    r["nang"] = sphere.nang;
    r["qext"] = double(s.qext);
    r["qsca"] = double(s.qsca);
    r["qabs"] = double(s.qabs);
    r["qbk"] = double(s.qbk);
    r["g"] = double(s.g);
    r["theta"] = viewOf(s.theta, self);
    r["s1"] = viewOf(s.s1, self);
    r["s2"] = viewOf(s.s2, self);
    r["s11"] = viewOf(s.s11, self);
    r["s12"] = viewOf(s.s12, self);
    r["s33"] = viewOf(s.s33, self);
    r["s34"] = viewOf(s.s34, self);
    r["pol"] = viewOf(s.pol, self);
    return r;
  });
}

void defineBatch(py::module_& m) {
  // The array properties return the stored numpy arrays themselves, so repeated access gives the
  // same object and copies nothing.
  py::class_<Batch>(m, "ScatteringBatch", docs::kScatteringBatch)
      .def_readonly("x", &Batch::x, docs::kBatchX)
      .def_readonly("m", &Batch::m, docs::kBatchM)
      .def_readonly("nang", &Batch::nang, docs::kNang)
      .def_readonly("theta", &Batch::theta, docs::kTheta)
      .def_readonly("qext", &Batch::qext, docs::kQext)
      .def_readonly("qsca", &Batch::qsca, docs::kQsca)
      .def_readonly("qabs", &Batch::qabs, docs::kQabs)
      .def_readonly("qbk", &Batch::qbk, docs::kQbk)
      .def_readonly("g", &Batch::g, docs::kG)
      .def_readonly("s1", &Batch::s1, docs::kS1)
      .def_readonly("s2", &Batch::s2, docs::kS2)
      .def_readonly("s11", &Batch::s11, docs::kS11)
      .def_readonly("s12", &Batch::s12, docs::kS12)
      .def_readonly("s33", &Batch::s33, docs::kS33)
      .def_readonly("s34", &Batch::s34, docs::kS34)
      .def_readonly("pol", &Batch::pol, docs::kPol)
      .def("__len__", [](const Batch& b) { return b.x.shape(0); })
      // Every value at once, by the names of the fields of callvorel.ScatteringBatch.
      .def("_fields",
           [](const Batch& b) {
             // Shares the batch's arrays rather than copying them: a change made through the dict
             // shows in the batch as well.
             py::dict r;
             r["x"] = b.x;
             r["m"] = b.m;
             r["nang"] = b.nang;
             r["qext"] = b.qext;
             r["qsca"] = b.qsca;
             r["qabs"] = b.qabs;
             r["qbk"] = b.qbk;
             r["g"] = b.g;
             r["theta"] = b.theta;
             r["s1"] = b.s1;
             r["s2"] = b.s2;
             r["s11"] = b.s11;
             r["s12"] = b.s12;
             r["s33"] = b.s33;
             r["s34"] = b.s34;
             r["pol"] = b.pol;
             return r;
           })
      .def("__repr__", [](const Batch& b) {
        // Prints sizes only, so the text stays short for a batch of any length. The angle count is
        // read from theta.
        return "ScatteringBatch(spheres=" + std::to_string(b.x.shape(0)) +
               ", nang=" + std::to_string(b.nang) + ", angles=" + std::to_string(b.theta.shape(0)) +
               ")";
      });
}

}  // namespace

PYBIND11_MODULE(_core, m) {
  m.doc() = docs::kModule;

  // With ValueError as its base, Python code that catches ValueError also catches LimitError.
  auto& limitError =
      py::register_exception<callvorel::LimitError>(m, "LimitError", PyExc_ValueError);
  limitError.attr("__doc__") = docs::kLimitError;
  // Makes tracebacks name the exception by the public package instead of this extension module.
  limitError.attr("__module__") = "callvorel";

  // The library's messages name its C++ argument; Python's caller passes a keyword.
  py::register_exception_translator([](std::exception_ptr thrown) {
    // An exception of another type is not caught here. It leaves the translator, and pybind11 then
    // offers it to the next one registered.
    try {
      if (thrown) std::rethrow_exception(thrown);
    } catch (const std::invalid_argument& e) {
      std::string text = e.what();
      const std::string cxx = "the caller passes gain = true", python = "asked for with gain=True";
      // Only the first occurrence is replaced, and a message without the phrase is passed on
      // unchanged.
      if (const std::size_t at = text.find(cxx); at != std::string::npos)
        text.replace(at, cxx.size(), python);
      PyErr_SetString(PyExc_ValueError, text.c_str());
    }
  });

  // The classes are registered before the functions that return them, so that the signatures
  // pybind11 writes into the docstrings show their Python names instead of C++ types.
  defineSphere(m);
  defineBatch(m);
  defineBatchInto(m);
  defineBinary64(m);
  defineExpansion64(m);
  defineFields(m);
  defineJsonNumbers(m);

  m.def("scatter", &scatterOne, py::arg("x"), py::arg("m"), py::arg("nang") = 91, docs::kScatter);
  m.def("scatter_many", &scatterMany, py::arg("x"), py::arg("m"), py::arg("nang") = 91,
        py::arg("threads") = py::none(), docs::kScatterMany);
  m.def("angle_count", &callvorel::checkedAngleCount, py::arg("nang"), docs::kAngleCount);
  m.def("check_limits", &checkLimits, py::arg("x"), py::arg("m"), py::arg("nang"),
        docs::kCheckLimits);
  m.def("sphere_cost", &sphereCost, py::arg("x"), py::arg("m"), py::arg("nang"), docs::kSphereCost);
  m.def("modulus64", &callvorel::modulus64, py::arg("z"), docs::kModulus64);
  // The guard releases the interpreter lock for the whole call, so other Python threads can run
  // meanwhile.
  m.def("release_batch_resources", &callvorel::releaseBatchResources,
        py::call_guard<py::gil_scoped_release>(), docs::kReleaseBatchResources);
  m.def("default_threads", &callvorel::defaultThreadCount, docs::kDefaultThreads);
  m.def("max_threads", &callvorel::maxThreadCount,
        "max_threads() -> int\n\nThe most threads a batch may be asked for: 4 for each processor "
        "the process may run on, and never fewer than 64.");
  m.def(
      "scattering_angles",
      [](long long nang) {
        // The count passes through the same conversion as in scatter, so both treat out-of-range
        // values alike. The array copies the local vector.
        const std::vector<double> theta = callvorel::scatteringAngles(angleCountArgument(nang));
        return py::array_t<double>(static_cast<py::ssize_t>(theta.size()), theta.data());
      },
      py::arg("nang") = 91, docs::kScatteringAngles);

  m.attr("MAX_ANGLE_COUNT") = callvorel::kMaxAngleCount;
  m.attr("MAX_SERIES_LENGTH") = callvorel::kMaxSeriesLength;
  m.attr("__version__") = std::to_string(callvorel::kVersionMajor) + "." +
                          std::to_string(callvorel::kVersionMinor) + "." +
                          std::to_string(callvorel::kVersionPatch);
}
