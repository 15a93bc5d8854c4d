// callvorel._core's binary64 functions: one sphere, a batch into caller-owned arrays and the
// coefficients, at the grid of nang or at any angles in degrees or cosines. The Python layer
// builds its results from these; the batch runs without the interpreter lock, and Ctrl-C stops
// it once the spheres under way are done.
#include "binary64.hpp"

#include <pybind11/complex.h>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <callvorel/batch_plan.hpp>
#include <callvorel/layered.hpp>
#include <callvorel/scatter64.hpp>
#include <climits>
#include <complex>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "arguments.hpp"
#include "signal_stop.hpp"

namespace py = pybind11;

namespace {

using Complex = std::complex<double>;
using Reals = py::array_t<double, py::array::c_style | py::array::forcecast>;
using Indices = py::array_t<Complex, py::array::c_style | py::array::forcecast>;
// Results written in place: float64 or complex128, C-contiguous and writeable as they are.
using RealOut = std::optional<py::array_t<double, py::array::c_style>>;
using ComplexOut = std::optional<py::array_t<Complex, py::array::c_style>>;

// Gives a view of the array's own memory, not a copy, so the result holds only while that array
// lives and keeps its data. The callers here use it with the interpreter lock held and pass the
// span straight on. The shape is checked because a span has none: a (2, 3) array would otherwise
// pass as 6 values, and a bare number, which converts to an array of 0 dimensions, is refused too.
std::span<const double> valuesOf(const Reals& a, const char* name) {
  if (a.ndim() != 1)
    throw py::value_error(std::string(name) + " must be a 1-D array, not of " +
                          std::to_string(a.ndim()) + " dimensions");
  return {a.data(), static_cast<std::size_t>(a.size())};
}

// The angles: theta (degrees) or mu when one of them is given (not both), else the grid of nang.
callvorel::AngleSet angleSetOf(long long nang, const std::optional<Reals>& theta,
                               const std::optional<Reals>& mu) {
  // Given angles win over nang, which is then not looked at, so the Python caller may pass any
  // integer with them. Only theta and mu together are refused, since neither has precedence.
  if (theta && mu) throw py::value_error("give the angles as theta or as mu, not both");
  if (theta) return callvorel::anglesInDegrees(valuesOf(*theta, "theta"));
  if (mu) return callvorel::anglesFromCosines(valuesOf(*mu, "mu"));
  // nang arrives as long long so that a large Python integer reaches this test instead of being
  // cut down to an int. The test has to come before the cast below, which would turn a value such
  // as 2^32 + 91 into 91 and give a plausible but wrong grid.
  if (nang > INT_MAX)
    throw callvorel::LimitError("nang = " + std::to_string(nang) + " is too large");
  // A value below the range of int becomes 1, which angleGrid raises to 2 as it does every nang
  // below 2. So -5 and -10^12 give the same grid of 2*2-1 = 3 angles: 0, 90 and 180 degrees.
  return callvorel::angleGrid(nang < INT_MIN ? 1 : static_cast<int>(nang));
}

// With no base object given, pybind11 copies the values into memory the new array owns, so the
// vector may go out of scope right after. It creates a Python object, so the interpreter lock must
// be held.
py::array_t<double> arrayOf(const std::vector<double>& v) {
  return py::array_t<double>(static_cast<py::ssize_t>(v.size()), v.data());
}

// The complex128 counterpart, with the same copy and the same need for the lock. Overload
// resolution on the vector's element type picks between the two.
py::array_t<Complex> arrayOf(const std::vector<Complex>& v) {
  return py::array_t<Complex>(static_cast<py::ssize_t>(v.size()), v.data());
}

// The batch's output arrays, each checked for n per-sphere or perAngle per-angle values.
callvorel::BatchOutput64 outputOf(py::ssize_t n, py::ssize_t perAngle, RealOut& qext, RealOut& qsca,
                                  RealOut& qabs, RealOut& qbk, RealOut& g, RealOut& qpr,
                                  ComplexOut& s1, ComplexOut& s2, RealOut& s11, RealOut& s12,
                                  RealOut& s33, RealOut& s34, RealOut& pol) {
  // Only the total number of values is compared, not the shape: for 3 spheres at 5 angles a
  // per-angle array may be (3, 5) or flat with 15 values. The members are initialised in the order
  // written, so the first unsuitable array is the one named in the error. The pointers lead into
  // the caller's arrays and own nothing, so the array handles must outlive the batch that writes
  // through them.
  return {.qext = resultPointer(qext, n, "qext"),
          .qsca = resultPointer(qsca, n, "qsca"),
          .qabs = resultPointer(qabs, n, "qabs"),
          .qbk = resultPointer(qbk, n, "qbk"),
          .g = resultPointer(g, n, "g"),
          .qpr = resultPointer(qpr, n, "qpr"),
          .s1 = resultPointer(s1, perAngle, "s1"),
          .s2 = resultPointer(s2, perAngle, "s2"),
          .s11 = resultPointer(s11, perAngle, "s11"),
          .s12 = resultPointer(s12, perAngle, "s12"),
          .s33 = resultPointer(s33, perAngle, "s33"),
          .s34 = resultPointer(s34, perAngle, "s34"),
          .pol = resultPointer(pol, perAngle, "pol")};
}

// One sphere's results as a dict: floats and numpy arrays.
py::dict resultDict(const callvorel::AngleSet& angles, const callvorel::Scattering64& s) {
  py::dict r;
  // An AngleSet with nang 0 is one made from given angles, and Python sees None for it. Both
  // branches are wrapped in py::object because the conditional operator needs one common type.
  // nang is taken from the AngleSet since Scattering64 does not carry it.
  r["nang"] = angles.nang == 0 ? py::object(py::none()) : py::object(py::int_(angles.nang));
  r["qext"] = s.qext;
  r["qsca"] = s.qsca;
  r["qabs"] = s.qabs;
  r["qbk"] = s.qbk;
  r["g"] = s.g;
  r["qpr"] = s.qpr;
  r["theta"] = arrayOf(s.theta);
  r["mu"] = arrayOf(s.mu);
  r["s1"] = arrayOf(s.s1);
  r["s2"] = arrayOf(s.s2);
  r["s11"] = arrayOf(s.s11);
  r["s12"] = arrayOf(s.s12);
  r["s33"] = arrayOf(s.s33);
  r["s34"] = arrayOf(s.s34);
  r["pol"] = arrayOf(s.pol);
  return r;
}

// One sphere as a dict of its results.
py::dict scatter64(double x, Complex m, long long nang, const std::optional<Reals>& theta,
                   const std::optional<Reals>& mu, bool gain, long long threads) {
  const callvorel::AngleSet angles = angleSetOf(nang, theta, mu);
  // Checked before the computation starts, so a bad thread count costs no series. The angles come
  // first, so when both are wrong the error about the angles is the one raised.
  const unsigned workers = threadsArgument(threads);
  callvorel::Scattering64 s;
  // The lambda works on C++ values alone (x, m, the AngleSet and s), because no Python object may
  // be touched while the interpreter lock is released. The result goes out through s, and the dict
  // is built only after the call has returned; when the computation is stopped or throws, no dict
  // is made.
  runInterruptibly([&](const callvorel::StopRequest& stop) {
    s = callvorel::scatter64(x, m, angles, gain, stop, workers);
  });
  return resultDict(angles, s);
}

// Copies of a layered sphere's (or batch's) x and m, which other Python threads may change
// while the interpreter lock is released.
std::pair<std::vector<double>, std::vector<Complex>> copiesOf(const Reals& x, const Indices& m) {
  // Reals and Indices convert only when they must: a float64 C-contiguous array comes through as
  // the caller's own memory, hence the explicit copy, taken while the lock is still held. The
  // values are flattened in row-major order, so for x of shape (2, 3) sphere 1, layer 0 lands at
  // index 3. No shape is checked here.
  return {std::vector<double>(x.data(), x.data() + x.size()),
          std::vector<Complex>(m.data(), m.data() + m.size())};
}

// A layered sphere (layers core first) as a dict of its results.
py::dict scatterLayered64(const Reals& x, const Indices& m, long long nang,
                          const std::optional<Reals>& theta, const std::optional<Reals>& mu,
                          bool gain) {
  const callvorel::AngleSet angles = angleSetOf(nang, theta, mu);
  // xs and ms are structured bindings, which the lambda below captures by reference as C++20
  // allows. They live in this function's frame, so they outlast the computation.
  const auto [xs, ms] = copiesOf(x, m);
  callvorel::Scattering64 s;
  runInterruptibly([&](const callvorel::StopRequest& stop) {
    s = callvorel::scatterLayered64(xs, ms, angles, gain, stop);
  });
  return resultDict(angles, s);
}

py::tuple coefficientsLayered64(const Reals& x, const Indices& m, bool gain) {
  const auto [xs, ms] = copiesOf(x, m);
  callvorel::Coefficients64 c;
  {
    // The inner block sets how long the lock is released: it is taken back at the closing brace,
    // before the tuple is built, and also when the call throws, so that pybind11 holds it while it
    // turns the exception into a Python one. No stop request is passed, so Ctrl-C takes effect
    // only after the computation has ended.
    py::gil_scoped_release unlocked;
    c = callvorel::coefficientsLayered64(xs, ms, gain);
  }
  return py::make_tuple(arrayOf(c.a), arrayOf(c.b));
}

py::array_t<double> layerAbsorption64(const Reals& x, const Indices& m, bool gain) {
  const auto [xs, ms] = copiesOf(x, m);
  std::vector<double> absorbed;
  {
    // absorbed is declared outside the block so that it survives the retaking of the lock, which
    // arrayOf needs.
    py::gil_scoped_release unlocked;
    absorbed = callvorel::layerAbsorption64(xs, ms, gain);
  }
  return arrayOf(absorbed);
}

// The field coefficients of every layer as a dict of (N, L) arrays, and a, b.
py::dict layeredFieldCoefficients64(const Reals& x, const Indices& m, bool gain) {
  const auto [xs, ms] = copiesOf(x, m);
  callvorel::LayeredFieldCoefficients64 f;
  {
    py::gil_scoped_release unlocked;
    f = callvorel::layeredFieldCoefficients64(xs, ms, gain);
  }
  const auto layers = static_cast<py::ssize_t>(f.layers);
  // Turns a flat vector into one row per order n and one column per layer, the number of rows
  // following from the size: 40 values for 2 layers give shape (20, 2). The reshape keeps
  // row-major order, so the values for layer l of order n are those at (n-1)*layers + l in the
  // library's vector.
  const auto shaped = [&](const std::vector<Complex>& v) {
    return arrayOf(v).reshape({static_cast<py::ssize_t>(v.size()) / layers, layers});
  };
  py::dict r;
  r["a"] = arrayOf(f.a);
  r["b"] = arrayOf(f.b);
  r["te_regular"] = shaped(f.teRegular);
  r["te_outgoing"] = shaped(f.teOutgoing);
  r["tm_regular"] = shaped(f.tmRegular);
  r["tm_outgoing"] = shaped(f.tmOutgoing);
  return r;
}

// The layered batch into caller-owned arrays: x (spheres, layers), m of the same shape or one
// row of layers.
void scatterManyLayered64Into(const Reals& x, const Indices& m, long long nang,
                              const std::optional<Reals>& theta, const std::optional<Reals>& mu,
                              RealOut qext, RealOut qsca, RealOut qabs, RealOut qbk, RealOut g,
                              RealOut qpr, ComplexOut s1, ComplexOut s2, RealOut s11, RealOut s12,
                              RealOut s33, RealOut s34, RealOut pol, long long threads, bool gain) {
  // Tested before x.shape(1) is read below, which on a 1-D array would raise an IndexError about
  // dimensions instead of this message.
  if (x.ndim() != 2) throw py::value_error("x must be a 2-D array (sphere, layer)");
  const callvorel::AngleSet angles = angleSetOf(nang, theta, mu);
  const unsigned workers = threadsArgument(threads);
  const py::ssize_t n = x.shape(0);
  const auto layers = static_cast<std::size_t>(x.shape(1));
  // The layers do not enter the output sizes: x of shape (4, 3) at 181 angles is 4 spheres of 3
  // layers, with 4 values per efficiency and 4*181 = 724 per angular array.
  const py::ssize_t perAngle = n * static_cast<py::ssize_t>(angles.theta.size());
  const callvorel::BatchOutput64 out =
      outputOf(n, perAngle, qext, qsca, qabs, qbk, g, qpr, s1, s2, s11, s12, s33, s34, pol);
  const auto [xs, ms] = copiesOf(x, m);
  runInterruptibly([&](const callvorel::StopRequest& stop) {
    // xs is flat, so layers goes along to tell the library where each sphere's row ends. The shape
    // of m is not examined in this function; its values are handed over flat, whether one row for
    // all spheres or one row per sphere.
    callvorel::scatterManyLayered64Into(xs, ms, layers, angles, out, workers, gain, stop);
  });
}

// The angles of a batch as (nang or None, theta, mu).
py::tuple angles64(long long nang, const std::optional<Reals>& theta,
                   const std::optional<Reals>& mu) {
  const callvorel::AngleSet angles = angleSetOf(nang, theta, mu);
  return py::make_tuple(
      angles.nang == 0 ? py::object(py::none()) : py::object(py::int_(angles.nang)),
      arrayOf(angles.theta), arrayOf(angles.mu));
}

// The result arrays are passed by value, but each is a counted reference to the caller's array,
// not a copy of its data. Holding these references for the whole call keeps the memory alive while
// the batch writes to it without the lock.
void scatterMany64Into(const Reals& x, const Indices& m, long long nang,
                       const std::optional<Reals>& theta, const std::optional<Reals>& mu,
                       RealOut qext, RealOut qsca, RealOut qabs, RealOut qbk, RealOut g,
                       RealOut qpr, ComplexOut s1, ComplexOut s2, RealOut s11, RealOut s12,
                       RealOut s33, RealOut s34, RealOut pol, long long threads, bool gain) {
  if (x.ndim() != 1) throw py::value_error("x must be a 1-D array of size parameters");
  // A single index may come as an array of 0 dimensions or of one element; both have size 1 and
  // serve all spheres. A 1-D array of a size other than 1 or n passes here and is refused by the
  // library, before anything is written.
  if (m.ndim() > 1)
    throw py::value_error("m must be one index or a 1-D array of one index per sphere");
  const callvorel::AngleSet angles = angleSetOf(nang, theta, mu);
  const unsigned workers = threadsArgument(threads);
  const py::ssize_t n = x.shape(0);
  const py::ssize_t perAngle = n * static_cast<py::ssize_t>(angles.theta.size());
  const callvorel::BatchOutput64 out =
      outputOf(n, perAngle, qext, qsca, qabs, qbk, g, qpr, s1, s2, s11, s12, s33, s34, pol);
  // The batch reads copies of the inputs: other Python threads may change the caller's arrays
  // while the lock is released.
  const std::vector<double> xs(x.data(), x.data() + n);
  const std::vector<Complex> ms(m.data(), m.data() + m.size());
  runInterruptibly([&](const callvorel::StopRequest& stop) {
    callvorel::scatterMany64Into(xs, ms, angles, out, workers, gain, stop);
  });
}

// The estimated time of each sphere (ns of one core), after the batch's checks.
py::array_t<double> sphereCost64(const Reals& x, const Indices& m, long long nang,
                                 const std::optional<Reals>& theta, const std::optional<Reals>& mu,
                                 bool gain) {
  const callvorel::AngleSet angles = angleSetOf(nang, theta, mu);
  // The lock stays held throughout, so the arrays are read in place without the copies the batch
  // functions make: no other Python thread can change them meanwhile.
  const std::vector<double> costs = callvorel::batchCosts64(
      valuesOf(x, "x"), {m.data(), static_cast<std::size_t>(m.size())}, angles, gain);
  return arrayOf(costs);
}

// A binary64 batch checked and sized once (callvorel::CheckedBatch64): x and m as for
// scatter_many64_into, the angles as for scatter64.
callvorel::CheckedBatch64 checkedBatch64(const Reals& x, const Indices& m, long long nang,
                                         const std::optional<Reals>& theta,
                                         const std::optional<Reals>& mu, bool gain) {
  const callvorel::AngleSet angles = angleSetOf(nang, theta, mu);
  // Runs under the lock and reads the arrays in place. py::init moves the returned object into the
  // Python instance, so CheckedBatch64 must stay movable.
  return callvorel::CheckedBatch64(valuesOf(x, "x"), {m.data(), static_cast<std::size_t>(m.size())},
                                   angles, gain);
}

// Spheres start .. stop-1 of a checked batch into arrays of stop - start spheres.
void checkedScatterInto(const callvorel::CheckedBatch64& batch, py::ssize_t start, py::ssize_t stop,
                        RealOut qext, RealOut qsca, RealOut qabs, RealOut qbk, RealOut g,
                        RealOut qpr, ComplexOut s1, ComplexOut s2, RealOut s11, RealOut s12,
                        RealOut s33, RealOut s34, RealOut pol, long long threads) {
  const auto size = static_cast<py::ssize_t>(batch.size());
  // The three tests together give 0 <= start <= stop <= size, which the casts to std::size_t below
  // depend on: a negative value would become a huge index. start == stop is allowed and asks for
  // arrays of 0 values.
  if (start < 0 || start > stop || stop > size)
    throw py::value_error("spheres " + std::to_string(start) + " to " + std::to_string(stop) +
                          " are not a run of the batch's " + std::to_string(size));
  const unsigned workers = threadsArgument(threads);
  // The arrays cover the run, not the whole batch: for start = 10, stop = 14 and 5 angles they
  // hold 4 and 20 values, and sphere 10 goes to element 0. A caller filling a larger table passes
  // slices of it.
  const py::ssize_t n = stop - start;
  const py::ssize_t perAngle = n * static_cast<py::ssize_t>(batch.angles().theta.size());
  const callvorel::BatchOutput64 out =
      outputOf(n, perAngle, qext, qsca, qabs, qbk, g, qpr, s1, s2, s11, s12, s33, s34, pol);
  runInterruptibly([&](const callvorel::StopRequest& stopRequest) {
    batch.scatterInto(static_cast<std::size_t>(start), static_cast<std::size_t>(stop), out, workers,
                      stopRequest);
  });
}

py::tuple coefficients64(double x, Complex m, bool gain) {
  callvorel::Coefficients64 c;
  {
    py::gil_scoped_release unlocked;
    c = callvorel::coefficients64(x, m, gain);
  }
  return py::make_tuple(arrayOf(c.a), arrayOf(c.b));
}

}  // namespace

// Each py::arg is matched to a C++ parameter by position alone, so the lists must follow the order
// of the function signatures: two swapped names of the same type would compile and silently
// exchange results. The result arrays are marked noconvert because an array of another dtype or
// layout would otherwise be converted to a temporary, which the batch would fill and then drop;
// with it the call raises TypeError. Inputs have no such mark, so lists and float32 arrays are
// accepted.
void defineBinary64(py::module_& module) {
  module.def("scatter64", &scatter64, py::arg("x"), py::arg("m"), py::arg("nang"), py::arg("theta"),
             py::arg("mu"), py::arg("gain"), py::arg("threads"),
             R"(scatter64(x, m, nang, theta, mu, gain, threads) -> dict

One sphere in binary64 at the grid of nang, or at theta (degrees) or mu (cosines) when one of
them is given: a dict of qext, qsca, qabs, qbk, g, qpr (floats), nang (None for given angles),
theta, mu (float64), s1, s2 (complex128) and s11, s12, s33, s34, pol (float64). ValueError for
an index with a negative imaginary part unless gain, and for inputs out of range. threads: those
of the angular sums, 0 for the processors the process may run on where the angles are worth it;
the results do not depend on it.)");
  module.def("angles64", &angles64, py::arg("nang"), py::arg("theta"), py::arg("mu"),
             R"(angles64(nang, theta, mu) -> (nang or None, theta, mu)

The angles a binary64 computation gives its results at, checked as scatter64 checks them.)");
  module.def(
      "scatter_many64_into", &scatterMany64Into, py::arg("x"), py::arg("m"), py::arg("nang"),
      py::arg("theta"), py::arg("mu"), py::arg("qext").noconvert(), py::arg("qsca").noconvert(),
      py::arg("qabs").noconvert(), py::arg("qbk").noconvert(), py::arg("g").noconvert(),
      py::arg("qpr").noconvert(), py::arg("s1").noconvert(), py::arg("s2").noconvert(),
      py::arg("s11").noconvert(), py::arg("s12").noconvert(), py::arg("s33").noconvert(),
      py::arg("s34").noconvert(), py::arg("pol").noconvert(), py::arg("threads"), py::arg("gain"),
      R"(scatter_many64_into(x, m, nang, theta, mu, qext, qsca, qabs, qbk, g, qpr, s1, s2, s11, s12, s33, s34, pol, threads, gain)

The binary64 batch written into the given arrays (None: not stored): x (n size parameters), m
(one index or n), the angles as scatter64 takes them, per-sphere arrays of n float64 values and
per-angle arrays of n*A values (A angles), sphere-major, each C-contiguous and writeable;
threads 0 for every hardware thread. Every sphere is checked before anything is written.)");
  module.def("sphere_cost64", &sphereCost64, py::arg("x"), py::arg("m"), py::arg("nang"),
             py::arg("theta"), py::arg("mu"), py::arg("gain"),
             R"(sphere_cost64(x, m, nang, theta, mu, gain) -> numpy.ndarray

The estimated time of each sphere of a binary64 batch in nanoseconds of one core, after every
check the batch makes (ValueError or LimitError naming the sphere), computing none.)");
  py::class_<callvorel::CheckedBatch64>(module, "CheckedBatch64",
                                        R"(CheckedBatch64(x, m, nang, theta, mu, gain)

A binary64 batch checked and sized once, after every check scatter_many64_into makes (ValueError
or LimitError naming the lowest-numbered sphere refused), computing none; costs the estimated
time of each sphere in ns of one core, and scatter_into the spheres start .. stop-1 into arrays
of stop - start spheres, bit for bit as scatter_many64_into gives them.)")
      .def(py::init(&checkedBatch64), py::arg("x"), py::arg("m"), py::arg("nang"), py::arg("theta"),
           py::arg("mu"), py::arg("gain"))
      .def_property_readonly(
          "costs",
          [](const callvorel::CheckedBatch64& b) {
            // Each access builds a new array by way of a temporary vector, so writing to it in
            // Python leaves the batch's own costs unchanged. Code that needs them repeatedly
            // should keep the array.
            return arrayOf(std::vector<double>(b.costs().begin(), b.costs().end()));
          })
      .def("__len__", &callvorel::CheckedBatch64::size)
      .def("scatter_into", &checkedScatterInto, py::arg("start"), py::arg("stop"),
           py::arg("qext").noconvert(), py::arg("qsca").noconvert(), py::arg("qabs").noconvert(),
           py::arg("qbk").noconvert(), py::arg("g").noconvert(), py::arg("qpr").noconvert(),
           py::arg("s1").noconvert(), py::arg("s2").noconvert(), py::arg("s11").noconvert(),
           py::arg("s12").noconvert(), py::arg("s33").noconvert(), py::arg("s34").noconvert(),
           py::arg("pol").noconvert(), py::arg("threads"));
  module.def("coefficients64", &coefficients64, py::arg("x"), py::arg("m"), py::arg("gain"),
             R"(coefficients64(x, m, gain) -> (a, b)

The coefficients a_n and b_n, n = 1 .. N, as complex128 arrays (index n-1).)");
  module.def("scatter_layered64", &scatterLayered64, py::arg("x"), py::arg("m"), py::arg("nang"),
             py::arg("theta"), py::arg("mu"), py::arg("gain"),
             R"(scatter_layered64(x, m, nang, theta, mu, gain) -> dict

A layered sphere in binary64: x and m 1-D arrays of one value per layer, core first; the results
as scatter64 gives them. ValueError naming the layer for bad layers.)");
  module.def("coefficients_layered64", &coefficientsLayered64, py::arg("x"), py::arg("m"),
             py::arg("gain"),
             R"(coefficients_layered64(x, m, gain) -> (a, b)

The coefficients a_n and b_n of a layered sphere, n = 1 .. N, as complex128 arrays.)");
  module.def("scatter_many_layered64_into", &scatterManyLayered64Into, py::arg("x"), py::arg("m"),
             py::arg("nang"), py::arg("theta"), py::arg("mu"), py::arg("qext").noconvert(),
             py::arg("qsca").noconvert(), py::arg("qabs").noconvert(), py::arg("qbk").noconvert(),
             py::arg("g").noconvert(), py::arg("qpr").noconvert(), py::arg("s1").noconvert(),
             py::arg("s2").noconvert(), py::arg("s11").noconvert(), py::arg("s12").noconvert(),
             py::arg("s33").noconvert(), py::arg("s34").noconvert(), py::arg("pol").noconvert(),
             py::arg("threads"), py::arg("gain"),
             R"(scatter_many_layered64_into(x, m, nang, theta, mu, qext, ..., pol, threads, gain)

The layered binary64 batch into the given arrays: x of shape (n, L), m of shape (n, L) or (L,),
the outputs as for scatter_many64_into.)");
  module.def("layer_absorption64", &layerAbsorption64, py::arg("x"), py::arg("m"), py::arg("gain"),
             R"(layer_absorption64(x, m, gain) -> numpy.ndarray

The absorption efficiency of each layer of a layered sphere, core first.)");
  module.def("layered_field_coefficients64", &layeredFieldCoefficients64, py::arg("x"),
             py::arg("m"), py::arg("gain"),
             R"(layered_field_coefficients64(x, m, gain) -> dict

a, b (N,) and te_regular, te_outgoing, tm_regular, tm_outgoing (N, L): the coefficients of the
field in every layer, as layered.hpp describes them.)");
  // These are copies made as Python integers when the module is set up. Assigning to them in
  // Python changes no limit in the library.
  module.attr("MAX_LAYERS") = callvorel::kMaxLayers;
  module.attr("MAX_SERIES_LENGTH64") = callvorel::kMaxSeriesLength64;
}
