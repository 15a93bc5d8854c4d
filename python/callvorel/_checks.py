"""The checks every public function makes of its arguments, with one message for each fault.

nang and threads are checked here, before any work, in the same way for scatter, scatter_many,
table, polydisperse and lognormal; arrays of sizes and indices are refused with TypeError when
they hold None or anything that is not a number, which numpy would otherwise turn into NaN.
"""

import numbers
import operator
import re

import numpy as np

from . import _core

# More threads than any machine has cores; the compiled batch refuses more.
MAX_THREADS = 65536
# The range of the compiled functions' angle count argument (a C long long).
COUNT_RANGE = (-(2**63), 2**63 - 1)

# The compiled batch names a sphere that fails a check by its place in the call.
_BATCH_SPHERE = re.compile(r"^sphere (\d+): (.*)$", re.S)

_REAL_KINDS = "biuf"
_COMPLEX_KINDS = "biufc"


def integer(value, name):
    """`value` as a Python int, or TypeError naming the argument for a non-integer."""
    if isinstance(value, bool):
        raise TypeError(f"{name} must be an integer, not bool")
    try:
        return operator.index(value)
    except TypeError:
        raise TypeError(f"{name} must be an integer, not {type(value).__name__} {value!r}") \
            from None


def angle_count(nang):
    """The number of result angles for `nang` (2*nang-1, nang raised to 2 below 2).

    TypeError for a nang that is not an integer; LimitError for one above MAX_ANGLE_COUNT.
    """
    nang = integer(nang, "nang")
    shown = _in_count_range(nang)
    try:
        return _count_of(shown)
    except _core.LimitError as error:
        if shown == nang:
            raise
        raise _core.LimitError(str(error).replace(str(shown), str(nang), 1)) from None


def nang_argument(nang):
    """The nang of the grid the compiled functions compute for `nang` (below 2 it counts as 2),
    as an int, checked as angle_count checks it."""
    if type(nang) is int and abs(nang) <= _core.MAX_ANGLE_COUNT:
        return (_count_of(nang) + 1) // 2  # the common case, without the checks
    return (angle_count(nang) + 1) // 2


def _in_count_range(nang):
    lowest, highest = COUNT_RANGE
    return min(max(nang, lowest), highest)


def _count_of(nang):
    return int(_core.angle_count(nang))


def threads_argument(threads):
    """The thread count of the compiled batch: 0 (every hardware thread) for None."""
    if threads is None:
        return 0
    threads = integer(threads, "threads")
    most = min(MAX_THREADS, _core.max_threads())
    if not 0 <= threads <= most:
        raise ValueError(f"threads = {threads}: give None or 0 for every hardware thread, or a "
                         f"count up to {most} (4 for each of the {_core.default_threads()} "
                         "processors this process may run on, and never fewer than 64)")
    return threads


def _numbers(values, name, kinds, what):
    array = np.asarray(values)
    if array.dtype.kind not in kinds:
        if array.dtype.kind == "O":
            for item in array.flat:
                if item is None or not _is_number(item, kinds):
                    raise TypeError(f"{name} must hold {what}, not {type(item).__name__} "
                                    f"{item!r}")
            return np.asarray(array.tolist(), dtype=complex if "c" in kinds else float)
        raise TypeError(f"{name} must hold {what}, not {array.dtype} values")
    return array


def _is_number(item, kinds):
    if isinstance(item, numbers.Real if "c" not in kinds else numbers.Number):
        return True
    try:
        kind = np.asarray(item).dtype.kind
    except (TypeError, ValueError):
        return False
    return kind in kinds


def reals(values, name):
    """An array of real numbers (any shape), or TypeError for None and non-numeric entries."""
    return _numbers(values, name, _REAL_KINDS, "real numbers")


def complexes(values, name):
    """An array of complex numbers (any shape), or TypeError for None and non-numeric entries."""
    return _numbers(values, name, _COMPLEX_KINDS, "numbers")


def size_parameters(values):
    """The size parameters of a batch: a 1-D array of real numbers, or TypeError/ValueError."""
    x = reals(values, "x")
    if x.ndim != 1:
        raise ValueError(f"x must be a 1-D array of size parameters, not of shape {x.shape}")
    return x


def real(value, name):
    """One real number as a Python float, or TypeError."""
    if type(value) is float:
        return value
    array = reals(value, name)
    if array.ndim != 0:
        raise TypeError(f"{name} must be one real number, not an array of shape {array.shape}")
    return float(array)


def complex_number(value, name):
    """One complex number as a Python complex, or TypeError."""
    if type(value) in (complex, float):
        return complex(value)
    array = complexes(value, name)
    if array.ndim != 0:
        raise TypeError(f"{name} must be one number, not an array of shape {array.shape}")
    return complex(array)


def positive(value, name):
    """One real number as a Python float: TypeError for anything else, ValueError for one that
    is not positive and finite."""
    value = real(value, name)
    if not (np.isfinite(value) and value > 0):
        raise ValueError(f"{name} must be positive and finite, got {value}")
    return value


def medium_index(medium):
    """The medium's real index as a float: TypeError for anything but one real number,
    ValueError for one that is not positive and finite."""
    medium = real(medium, "medium")
    if not (np.isfinite(medium) and medium > 0):
        raise ValueError(f"medium must be a positive finite index, got {medium}")
    return medium


def hardware_threads(threads):
    """The threads a batch of `threads` (0: every hardware thread) runs on."""
    return threads if threads else _core.default_threads()


def sphere_named(error, name_of):
    """The batch's error about its sphere i with that sphere named name_of(i) instead, of the
    same type; the error itself when it names no sphere."""
    found = _BATCH_SPHERE.match(str(error))
    if found is None:
        return error
    return type(error)(f"{name_of(int(found.group(1)))}: {found.group(2)}")
