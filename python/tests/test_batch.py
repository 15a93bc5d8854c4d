"""scatter_many against single calls, bit for bit, on every thread count; its arguments; the
interpreter lock while it runs."""

import threading
import time

import numpy as np
import pytest

import callvorel

_QUANTITIES = ("qext", "qsca", "qabs", "qbk", "g", "s1", "s2", "s11", "s12", "s33", "s34", "pol")

# Spheres from tiny to large, lossless and absorbing, and inputs that give NaN.
_X = np.array([0.1, 1.0, 5.0, 30.0, 250.0, 1200.0, 0.5, 12.3, 77.7, 3.0, 0.0, -1.0, 600.0, 2.5],
              dtype=np.float32)
_M = np.array([1.5, 1.33 + 1e-8j, 2 + 1j, 1.5 + 0.01j, 1.05, 1.2 + 0.5j, 1.5, 1.7 + 0.1j,
               1.33, 4 + 3j, 1.5, 1.5, 1.1 + 1e-3j, 0.2 + 3.2j], dtype=np.complex64)


def _bits(value):
    value = np.asarray(value)
    if value.dtype == np.complex64:
        value = value.view(np.float32)
    return value.astype(np.float32).view(np.uint32) if value.dtype != np.float32 \
        else value.view(np.uint32)


@pytest.mark.parametrize("threads", [1, 2, 3, 8, None])
def test_every_row_is_the_single_call_bit_for_bit(threads):
    nang = 37
    batch = callvorel.scatter_many(_X, _M, nang=nang, threads=threads, precision="single")
    angles = 2 * nang - 1
    assert len(batch) == len(_X) and batch.nang == nang
    assert batch.qext.shape == (len(_X),) and batch.qext.dtype == np.float32
    assert batch.s1.shape == (len(_X), angles) and batch.s1.dtype == np.complex64
    assert batch.s11.shape == (len(_X), angles) and batch.s11.dtype == np.float32
    np.testing.assert_array_equal(batch.theta, callvorel.scattering_angles(nang))
    for i, (x, m) in enumerate(zip(_X, _M)):
        single = callvorel.scatter(float(x), complex(m), nang=nang, precision="single")
        for name in _QUANTITIES:
            np.testing.assert_array_equal(_bits(getattr(batch, name)[i]),
                                          _bits(getattr(single, name)), err_msg=f"{name} of {i}")
    np.testing.assert_array_equal(batch.x, _X)
    np.testing.assert_array_equal(batch.m, _M)


def test_one_index_for_all_spheres_and_array_likes():
    x = np.linspace(0.5, 40.0, 9)  # float64, rounded to float32 as scatter rounds x
    together = callvorel.scatter_many(x, 1.5 + 0.01j, nang=5, threads=2, precision="single")
    each = callvorel.scatter_many(x.astype(np.float32).tolist(), [1.5 + 0.01j] * 9, nang=5,
                                  precision="single")
    strided = callvorel.scatter_many(np.repeat(x, 2)[::2], np.full(9, 1.5 + 0.01j), nang=5,
                                     precision="single")
    for name in _QUANTITIES:
        np.testing.assert_array_equal(_bits(getattr(together, name)), _bits(getattr(each, name)))
        np.testing.assert_array_equal(_bits(getattr(together, name)), _bits(getattr(strided, name)))
    np.testing.assert_array_equal(together.m, np.full(9, 1.5 + 0.01j, dtype=np.complex64))
    # The batch keeps its own copy of x.
    x[:] = 0
    assert together.x[0] == np.float32(0.5)


def test_an_empty_batch():
    batch = callvorel.scatter_many([], 1.5, nang=3)
    assert len(batch) == 0 and batch.qext.shape == (0,) and batch.s1.shape == (0, 5)


@pytest.mark.parametrize("x,m,threads,words", [
    ([1.0, 2.0, 3.0], [1.5, 1.5], None, "m holds 2 indices; it must hold 1 or one per sphere"),
    ([[[1.0, 2.0]]], 1.5, None, "x must be a 1-D array"),
    ([[1.0, 2.0]], 1.5, None, r"m of shape \(\) must be of shape \(1, 2\) \(sphere, layer\)"),
    (3.0, 1.5, None, "x must be a 1-D array"),
    ([1.0, 2.0], [[1.5, 1.5]], None, "m must be one index or a 1-D array"),
    ([1.0], 1.5, -1, "threads = -1"),
])
def test_arguments_that_are_refused(x, m, threads, words):
    with pytest.raises(ValueError, match=words) as refused:
        callvorel.scatter_many(x, m, nang=3, threads=threads)
    assert not isinstance(refused.value, callvorel.LimitError)


# A batch's duration in seconds in which a counter that runs beside it makes many counts.
_LONG_ENOUGH_TO_TELL = 0.05


def test_the_interpreter_runs_other_threads_during_the_batch():
    counted = 0
    stop = threading.Event()

    def count():
        nonlocal counted
        while not stop.is_set():
            counted += 1

    # A batch that lasts long enough to tell, however fast the machine: doubled until it does.
    spheres, during, seconds = 100, 0, 0.0
    counter = threading.Thread(target=count)
    counter.start()
    try:
        while seconds <= _LONG_ENOUGH_TO_TELL:
            spheres *= 2
            x = np.full(spheres, 3000.0, dtype=np.float32)
            before = counted
            started = time.perf_counter()
            callvorel.scatter_many(x, 1.5 + 0.01j, nang=200, threads=1)
            during = counted - before
            seconds = time.perf_counter() - started
    finally:
        stop.set()
        counter.join()
    # With the lock held the counter could run only at the switch before the call.
    assert during > 10000, (during, seconds)
