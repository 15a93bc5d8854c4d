// callvorel._core.scatter_many_into: the batch of the scattering library written straight into
// numpy arrays that the caller owns, so that a table is filled a chunk at a time with no copy and
// no working storage beyond the library's own per thread. The Python layer (callvorel._tables)
// checks nang and the thread count first and passes slices of its result arrays, and x and m of its
// own that no other thread can change while the interpreter lock is released.
#include <pybind11/complex.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <callvorel/scatter.hpp>
#include <complex>
#include <cstddef>
#include <span>
#include <string>

#include "arguments.hpp"
#include "batch_into.hpp"
#include "signal_stop.hpp"

namespace py = pybind11;

namespace {

using Complex = std::complex<float>;
// Results are written in place: the arrays must be float32, C-contiguous and writeable as they
// are (the bindings below take them with noconvert, so no converted copy can stand in for one).
using Out = py::array_t<float, py::array::c_style>;

void scatterManyInto(const py::array_t<float, py::array::c_style | py::array::forcecast>& x,
                     const py::array_t<Complex, py::array::c_style | py::array::forcecast>& m,
                     int nang, Out qext, Out qsca, Out qabs, Out qbk, Out g, Out s11, Out s12,
                     Out s33, Out s34, Out pol, unsigned threads) {
  if (x.ndim() != 1) throw py::value_error("x must be a 1-D array of size parameters");
  const py::ssize_t n = x.shape(0);
  const py::ssize_t perAngle = n * callvorel::angleCount(nang);
  const callvorel::BatchOutput out{.qext = resultPointer(qext, n, "qext"),
                                   .qsca = resultPointer(qsca, n, "qsca"),
                                   .qabs = resultPointer(qabs, n, "qabs"),
                                   .qbk = resultPointer(qbk, n, "qbk"),
                                   .g = resultPointer(g, n, "g"),
                                   .s11 = resultPointer(s11, perAngle, "s11"),
                                   .s12 = resultPointer(s12, perAngle, "s12"),
                                   .s33 = resultPointer(s33, perAngle, "s33"),
                                   .s34 = resultPointer(s34, perAngle, "s34"),
                                   .pol = resultPointer(pol, perAngle, "pol")};
  const std::span<const float> xs(x.data(), static_cast<std::size_t>(n));
  const std::span<const Complex> ms(m.data(), static_cast<std::size_t>(m.size()));
  runInterruptibly([&](const callvorel::StopRequest& stop) {
    callvorel::scatterManyInto(xs, ms, nang, out, threads, stop);
  });
}

}  // namespace

void defineBatchInto(py::module_& module) {
  module.def(
      "scatter_many_into", &scatterManyInto, py::arg("x"), py::arg("m"), py::arg("nang"),
      py::arg("qext").noconvert(), py::arg("qsca").noconvert(), py::arg("qabs").noconvert(),
      py::arg("qbk").noconvert(), py::arg("g").noconvert(), py::arg("s11").noconvert(),
      py::arg("s12").noconvert(), py::arg("s33").noconvert(), py::arg("s34").noconvert(),
      py::arg("pol").noconvert(), py::arg("threads"),
      R"(scatter_many_into(x, m, nang, qext, qsca, qabs, qbk, g, s11, s12, s33, s34, pol, threads)

The batch of scatter_many written into the given arrays: x (n size parameters), m (one index or
n), nang (checked by the caller), per-sphere arrays of n float32 values and per-angle arrays of
n*(2*nang-1), sphere-major, each C-contiguous and writeable; threads 0 for every processor the
process may run on. LimitError before anything is written. Called from the main thread, a
signal's handler runs within about 20 ms of the signal (0.1 s while other Python threads run),
and what it raises (KeyboardInterrupt for Ctrl-C) is raised once the spheres under way are done,
the spheres computed by then written.)");
}
