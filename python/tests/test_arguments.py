"""Every public function checks nang, threads and its numbers alike, with the same messages, and
an index with a NaN or infinite part gives NaN results in a table as in a batch."""

import re

import numpy as np
import pytest

import callvorel

# Each public function that computes spheres, called with nang and threads as given.
_CALLS = {
    "scatter": lambda nang, threads: callvorel.scatter(1.0, 1.5, nang, precision="single"),
    "scatter_many": lambda nang, threads: callvorel.scatter_many([1.0], 1.5, nang, threads,
                                                               precision="single"),
    "scattering_angles": lambda nang, threads: callvorel.scattering_angles(nang),
    "table": lambda nang, threads: callvorel.table([1.0], [1.5], nang, threads=threads,
                                                 precision="single"),
    "polydisperse": lambda nang, threads: callvorel.polydisperse(
        [0.1], [1.0], 0.55, 1.5, nang, threads=threads, precision="single"),
    "lognormal": lambda nang, threads: callvorel.lognormal(
        0.1, 1.5, 0.55, 1.5, nang, points=3, threads=threads, precision="single"),
}
_THREADED = ("scatter_many", "table", "polydisperse", "lognormal")


@pytest.mark.parametrize("nang, threads, error, message", [
    (2.7, None, TypeError, "^nang must be an integer, not float 2.7$"),
    (None, None, TypeError, "^nang must be an integer, not NoneType None$"),
    (1001, None, callvorel.LimitError, "^nang = 1001 exceeds the largest angle count 1000$"),
    (10**30, None, callvorel.LimitError, f"^nang = {10**30} exceeds the largest angle count"),
    (3, 10**6, ValueError, "^threads = 1000000: give None or 0 for every hardware thread"),
    (3, 65536, ValueError, "^threads = 65536: .* up to [0-9]+ \\(4 for each of the [0-9]+ proc"),
    (3, callvorel._core.max_threads() + 1, ValueError, "processors this process may run on"),
    (3, 2**32, ValueError, "^threads = 4294967296: give None or 0"),
    (3, -1, ValueError, "^threads = -1: give None or 0"),
    (3, 1.5, TypeError, "^threads must be an integer, not float 1.5$"),
])
def test_nang_and_threads_are_checked_alike_everywhere(nang, threads, error, message):
    calls = _THREADED if threads is not None else _CALLS
    for name in calls:
        with pytest.raises(error, match=message):
            _CALLS[name](nang, threads)


def test_numpy_integers_are_counts_too():
    for name in _CALLS:
        _CALLS[name](np.int64(2), np.int32(1))


# Each public function that takes the medium's index, called with the medium as given.
_WITH_MEDIUM = {
    "scatter": lambda n: callvorel.scatter(1.0, 1.5, medium=n),
    "scatter single": lambda n: callvorel.scatter(1.0, 1.5, medium=n, precision="single"),
    "scatter_many": lambda n: callvorel.scatter_many([1.0], 1.5, medium=n),
    "coefficients": lambda n: callvorel.coefficients(1.0, 1.5, medium=n),
    "legendre_moments": lambda n: callvorel.legendre_moments(1.0, 1.5, medium=n),
    "table": lambda n: callvorel.table([1.0], [1.5], 3, progress=False, medium=n),
    "polydisperse": lambda n: callvorel.polydisperse([0.1], [1.0], 0.55, 1.5, 3, medium=n),
    "lognormal": lambda n: callvorel.lognormal(0.1, 1.5, 0.55, 1.5, 3, medium=n, points=3),
}
# The size averages take one medium index per wavelength (a dispersive medium) as well.
_MEDIUM_PER_WAVELENGTH = {"polydisperse", "lognormal"}


@pytest.mark.parametrize("medium, error, message", [
    ("1.33", TypeError, "^medium must hold real numbers, not <U4 values$"),
    (None, TypeError, "^medium must hold real numbers, not NoneType None$"),
    (1.33 + 0j, TypeError, "^medium must hold real numbers, not complex128 values$"),
    ([1.33, 1.0], TypeError, "^medium must be one real number, not an array of shape"),
    (0.0, ValueError, "^medium must be a positive finite index, got 0.0$"),
    (float("nan"), ValueError, "^medium must be a positive finite index, got nan$"),
])
def test_the_medium_is_checked_alike_everywhere(medium, error, message):
    for name, call in _WITH_MEDIUM.items():
        if np.ndim(medium) != 0 and name in _MEDIUM_PER_WAVELENGTH:
            assert call(medium).qext.shape == (2,)
            continue
        with pytest.raises(error, match=message):
            call(medium)


@pytest.mark.parametrize("call", [
    lambda: callvorel.scatter(None, 1.5),
    lambda: callvorel.scatter(1.0, "1.5"),
    lambda: callvorel.scatter_many([1.0, None], 1.5),
    lambda: callvorel.scatter_many([1.0], None),
    lambda: callvorel.scatter_many(["1.0"], 1.5),
    lambda: callvorel.table([1.0, None], [1.5]),
    lambda: callvorel.table([1.0], [1.5, None]),
    lambda: callvorel.polydisperse([0.1, None], [1, 1], 0.55, 1.5),
    lambda: callvorel.polydisperse([0.1], [1], None, 1.5),
    lambda: callvorel.lognormal(0.1, 1.5, 0.55, None),
    lambda: callvorel.lognormal(0.1, None, 0.55, 1.5),
    lambda: callvorel.size_parameter([1.0, None], 0.55),
    lambda: callvorel.relative_index(None, 1.33),
], ids=range(13))
def test_none_and_text_are_type_errors(call):
    with pytest.raises(TypeError, match="must (hold|be)"):
        call()


def test_a_table_gives_nan_rows_for_nan_and_infinite_indices_as_a_batch_does():
    nan, inf = float("nan"), float("inf")
    m = np.array([complex(nan, 0), complex(1.5, inf), complex(inf, 0), 1.5 + 0.01j])
    x = np.array([0.5, 20.0, nan])
    t = callvorel.table(x, m, nang=3, precision="single")
    for i, mi in enumerate(m):
        row = callvorel.scatter_many(x, mi, nang=3, precision="single")
        for q in ("qext", "g", "s11", "pol"):
            np.testing.assert_array_equal(getattr(t, q)[i], getattr(row, q), err_msg=q)
    assert np.all(np.isnan(t.qext[:3])) and np.all(np.isfinite(t.qext[3, :2]))


@pytest.mark.parametrize("x", [1.0, [[[1.0, 2.0]]]])
def test_a_batch_refuses_x_that_is_not_1_d_alike_in_both_precisions(x):
    shape = np.shape(x)
    for precision in ("double", "single"):
        with pytest.raises(ValueError, match=f"^x must be a 1-D array of size parameters, not of "
                                             f"shape {re.escape(str(shape))}$"):
            callvorel.scatter_many(x, 1.5, precision=precision)


@pytest.mark.parametrize("nang", [-5, 0, 1, 2, 7])
def test_a_result_holds_the_nang_of_its_grid_in_both_precisions(nang):
    grid = max(nang, 2)
    for precision in ("double", "single"):
        results = [callvorel.scatter(1.0, 1.5, nang, precision=precision),
                   callvorel.scatter_many([1.0], 1.5, nang, precision=precision),
                   callvorel.table([1.0], [1.5], nang, progress=False, precision=precision),
                   callvorel.polydisperse([0.1], [1.0], 0.55, 1.5, nang, precision=precision)]
        for result in results:
            assert (result.nang, result.theta.size) == (grid, 2 * grid - 1), (precision, result)
