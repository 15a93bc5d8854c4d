/*
 * Exposes the binary64 expansion of the scattering matrix to Python, translating between numpy
 * arrays and the library's vectors. Array arguments are forced to contiguous binary64 and copied
 * into vectors while the interpreter lock is held; the computation then runs without the lock.
 * Single expansions and the rebuilt matrix release the lock directly, whereas the two batch calls
 * go through runInterruptibly so that a signal can stop them. Python objects are built once the
 * lock is held again: dictOf turns one expansion into a dict of 1-D arrays, and tableOf lines up a
 * batch in arrays with one row per sphere.
 */
#include "expansion64.hpp"

#include <pybind11/complex.h>
#include <pybind11/numpy.h>

#include <algorithm>
#include <callvorel/expansion64.hpp>
#include <complex>
#include <cstddef>
#include <span>
#include <vector>

#include "arguments.hpp"
#include "signal_stop.hpp"

namespace py = pybind11;

namespace {

using Complex = std::complex<double>;
using Reals = py::array_t<double, py::array::c_style | py::array::forcecast>;
using Indices = py::array_t<Complex, py::array::c_style | py::array::forcecast>;

// The order must match the pointer list in seriesOf, since dictOf and tableOf use one index k for
// both: k = 4 is "beta1" here and e.beta1 there.
constexpr const char* kSeries[] = {"alpha1", "alpha2", "alpha3", "alpha4", "beta1", "beta2"};

// Returns a reference into e, so e must outlive its use. k must lie in 0 .. 5; it is not checked.
const std::vector<double>& seriesOf(const callvorel::Expansion64& e, int k) {
  const std::vector<double>* all[] = {&e.alpha1, &e.alpha2, &e.alpha3,
                                      &e.alpha4, &e.beta1,  &e.beta2};
  return *all[k];
}

py::dict dictOf(const callvorel::Expansion64& e) {
  py::dict r;
  for (int k = 0; k < 6; ++k) {
    const std::vector<double>& v = seriesOf(e, k);
    // Given a pointer and no owner object, py::array_t copies the values, so the arrays stay valid
    // after e is gone.
    r[kSeries[k]] = py::array_t<double>(static_cast<py::ssize_t>(v.size()), v.data());
  }
  r["qsca"] = e.qsca;
  return r;
}

py::dict expansion64(double x, Complex m, long long highest, bool gain) {
  // Declared outside the block so that the result survives it: the lock is taken again at the
  // closing brace, before dictOf creates Python objects. An exception from the library also passes
  // that brace, so it reaches pybind11 with the lock held.
  callvorel::Expansion64 e;
  {
    py::gil_scoped_release unlocked;
    e = callvorel::expansion64(x, m, highest, gain);
  }
  return dictOf(e);
}

// Each series as an array of (spheres, orders), a sphere's orders past its own end as 0; qsca of
// shape (spheres,).
py::dict tableOf(const std::vector<callvorel::Expansion64>& all, long long highest) {
  // highest = 10 starts from 11 orders, l = 0 .. 10. A negative highest starts from 0, and the
  // loop below then widens the table to the longest series, so no row is too short for the copy
  // further down.
  std::size_t orders = highest >= 0 ? static_cast<std::size_t>(highest) + 1 : 0;
  for (const auto& e : all)
    orders = std::max(orders, e.alpha1.size());
  const auto n = static_cast<py::ssize_t>(all.size());
  py::dict r;
  for (int k = 0; k < 6; ++k) {
    py::array_t<double> out({n, static_cast<py::ssize_t>(orders)});
    double* p = out.mutable_data();
    // A new numpy array is uninitialised; the zeros are what remains past the end of a shorter
    // series.
    std::fill(p, p + out.size(), 0.0);
    for (std::size_t i = 0; i < all.size(); ++i) {
      const std::vector<double>& v = seriesOf(all[i], k);
      // Rows lie one after another, so with orders = 5 the sphere at i = 2 starts at element 10.
      std::copy(v.begin(), v.end(), p + i * orders);
    }
    r[kSeries[k]] = out;
  }
  py::array_t<double> qsca(n);
  for (std::size_t i = 0; i < all.size(); ++i)
    qsca.mutable_data()[i] = all[i].qsca;
  r["qsca"] = qsca;
  return r;
}

py::dict expansionMany64(const Reals& x, const Indices& m, long long highest, long long threads,
                         bool gain) {
  if (x.ndim() != 1) throw py::value_error("x must be a 1-D array of size parameters");
  // A bare complex number arrives as a 0-dimensional array of size 1, passes this check and
  // becomes a vector of one index.
  if (m.ndim() > 1)
    throw py::value_error("m must be one index or a 1-D array of one index per sphere");
  const unsigned workers = threadsArgument(threads);
  // The copies detach the batch from the caller's arrays, which other Python threads may write to
  // while the lock is released.
  const std::vector<double> xs(x.data(), x.data() + x.shape(0));
  const std::vector<Complex> ms(m.data(), m.data() + m.size());
  std::vector<callvorel::Expansion64> all;
  // If a signal handler raises, runInterruptibly throws its exception, so tableOf below never sees
  // a batch that was stopped.
  runInterruptibly([&](const callvorel::StopRequest& stop) {
    all = callvorel::expansionMany64(xs, ms, highest, workers, gain, stop);
  });
  return tableOf(all, highest);
}

// expansionMany64 over layered spheres: x of shape (spheres, layers), m one row of layers or the
// shape of x.
py::dict expansionManyLayered64(const Reals& x, const Indices& m, long long highest,
                                long long threads, bool gain) {
  if (x.ndim() != 2) throw py::value_error("x must be a 2-D array of (sphere, layer)");
  if (m.ndim() != 1 && m.ndim() != 2)
    throw py::value_error("m must be one row of layer indices or one row per sphere");
  const unsigned workers = threadsArgument(threads);
  const auto layers = static_cast<std::size_t>(x.shape(1));
  // The 2-D array is flattened sphere by sphere: with 3 layers, the core of the second sphere is
  // xs[3]. The layer count therefore has to go along to split the vector again.
  const std::vector<double> xs(x.data(), x.data() + x.size());
  const std::vector<Complex> ms(m.data(), m.data() + m.size());
  std::vector<callvorel::Expansion64> all;
  runInterruptibly([&](const callvorel::StopRequest& stop) {
    all = callvorel::expansionManyLayered64(xs, ms, layers, highest, workers, gain, stop);
  });
  return tableOf(all, highest);
}

py::dict expansionFromCoefficients64(const Indices& a, const Indices& b, long long highest) {
  if (a.ndim() != 1 || b.ndim() != 1) throw py::value_error("a and b must be 1-D arrays");
  const std::vector<Complex> as(a.data(), a.data() + a.size()), bs(b.data(), b.data() + b.size());
  callvorel::Expansion64 e;
  {
    py::gil_scoped_release unlocked;
    e = callvorel::expansionFromCoefficients64(as, bs, highest);
  }
  return dictOf(e);
}

// Takes the elements in row order whatever the number of dimensions, so a 2-D argument is
// flattened rather than refused.
std::vector<double> valuesOf(const Reals& a) {
  return {a.data(), a.data() + a.size()};
}

py::dict matrixFromExpansion64(const Reals& alpha1, const Reals& alpha2, const Reals& alpha3,
                               const Reals& alpha4, const Reals& beta1, const Reals& beta2,
                               const Reals& theta) {
  callvorel::Expansion64 e;
  e.alpha1 = valuesOf(alpha1);
  e.alpha2 = valuesOf(alpha2);
  e.alpha3 = valuesOf(alpha3);
  e.alpha4 = valuesOf(alpha4);
  e.beta1 = valuesOf(beta1);
  e.beta2 = valuesOf(beta2);
  const std::vector<double> angles = valuesOf(theta);
  callvorel::ScatteringMatrix64 f;
  {
    py::gil_scoped_release unlocked;
    f = callvorel::matrixFromExpansion64(e, angles);
  }
  py::dict r;
  // The pointers refer to vectors inside f, which lives until the function returns; the loop
  // copies each of them into its own numpy array before that.
  const std::pair<const char*, const std::vector<double>*> elements[] = {
      {"f11", &f.f11}, {"f12", &f.f12}, {"f22", &f.f22},
      {"f33", &f.f33}, {"f34", &f.f34}, {"f44", &f.f44}};
  for (const auto& [name, v] : elements)
    r[name] = py::array_t<double>(static_cast<py::ssize_t>(v->size()), v->data());
  return r;
}

}  // namespace

void defineExpansion64(py::module_& module) {
  module.def("expansion64", &expansion64, py::arg("x"), py::arg("m"), py::arg("highest"),
             py::arg("gain"),
             R"(expansion64(x, m, highest, gain) -> dict

The expansion of sphere x, m (relative index) for l = 0 .. highest (-1: 2N): a dict of alpha1,
alpha2, alpha3, alpha4, beta1, beta2 (float64) and qsca (float).)");
  module.def("expansion_many64", &expansionMany64, py::arg("x"), py::arg("m"), py::arg("highest"),
             py::arg("threads"), py::arg("gain"),
             R"(expansion_many64(x, m, highest, threads, gain) -> dict

The expansions of many spheres on the batch threads: each series of shape (n, orders), orders
highest + 1 (or the longest 2N + 1 for highest = -1), a sphere's orders past its 2N as 0; qsca of
shape (n,).)");
  module.def("expansion_many_layered64", &expansionManyLayered64, py::arg("x"), py::arg("m"),
             py::arg("highest"), py::arg("threads"), py::arg("gain"),
             R"(expansion_many_layered64(x, m, highest, threads, gain) -> dict

expansion_many64 over layered spheres: x of shape (spheres, layers) core first, m one row of
layer indices (relative) or the shape of x; the series and qsca as expansion_many64 gives them.)");
  module.def("expansion_from_coefficients64", &expansionFromCoefficients64, py::arg("a"),
             py::arg("b"), py::arg("highest"),
             R"(expansion_from_coefficients64(a, b, highest) -> dict

The expansion of the field with coefficients a_n, b_n (index n-1); qsca is int S11 dmu.)");
  module.def("matrix_from_expansion64", &matrixFromExpansion64, py::arg("alpha1"),
             py::arg("alpha2"), py::arg("alpha3"), py::arg("alpha4"), py::arg("beta1"),
             py::arg("beta2"), py::arg("theta"),
             R"(matrix_from_expansion64(alpha1, alpha2, alpha3, alpha4, beta1, beta2, theta) -> dict

F11, F12, F22, F33, F34, F44 (float64) rebuilt from the six series at theta (degrees).)");
}
