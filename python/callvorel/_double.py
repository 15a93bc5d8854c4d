"""The binary64 computation: one sphere, a batch and the coefficients, at the grid or at any angles.

x and m are taken in binary64 as given (m divided by the real index of the medium, each part on
its own); the results are float64 and complex128. A negative imaginary part of m is refused unless
gain is asked for.
"""

from __future__ import annotations

import math

import numpy as np

from . import _checks, _core
from ._memory import check_fits

# Per-sphere and per-angle results of the compiled batch, in the order it takes its arrays.
PER_SPHERE = ("qext", "qsca", "qabs", "qbk", "g", "qpr")
PER_ANGLE = ("s1", "s2", "s11", "s12", "s33", "s34", "pol")
_COMPLEX = ("s1", "s2")


def _angle_array(values, name):
    """A 1-D float64 array of angles, or TypeError/ValueError naming the argument."""
    if values is None:
        return None
    array = np.asarray(values)
    if array.dtype.kind not in "biuf":
        raise TypeError(f"{name} must hold real numbers, not {array.dtype} values")
    if array.ndim > 1:
        raise ValueError(f"{name} must be one angle or a 1-D array of angles, not of shape "
                         f"{array.shape}")
    return np.ascontiguousarray(array.reshape(-1), dtype=np.float64)


def _nang(nang):
    nang = _checks.integer(nang, "nang")
    lowest, highest = _checks.COUNT_RANGE
    if nang > highest:
        raise _core.LimitError(f"nang = {nang} is too large")
    return max(nang, lowest)


def angle_arguments(nang, theta, mu):
    """The angles as the compiled functions take them: (nang, theta array or None, mu or None)."""
    theta, mu = _angle_array(theta, "theta"), _angle_array(mu, "mu")
    if theta is not None and mu is not None:
        raise ValueError("give the angles as theta or as mu, not both")
    return _nang(nang), theta, mu


def angles(nang, theta=None, mu=None):
    """(nang or None, theta, mu) of the results: the grid of nang, or the angles given."""
    return _core.angles64(*angle_arguments(nang, theta, mu))


def size_parameter(radius, wavelength, medium=1.0):
    """x = ((2 pi radius) medium)/wavelength in binary64, in this order (floats or arrays)."""
    return ((2.0 * np.pi * radius) * medium) / wavelength


# The index of a perfectly conducting sphere (or core): +infinity + 0j, the limit |m| -> infinity.
PERFECT_CONDUCTOR = complex(math.inf, 0.0)


def relative_index(m, medium=1.0):
    """m / medium in binary64, each part divided on its own (complex or complex128 array).

    PERFECT_CONDUCTOR stays itself. ValueError where a finite index overflows to infinity or a
    nonzero one underflows to 0 in the division: neither is the sphere asked for.
    """
    medium = _checks.medium_index(medium)
    m = np.asarray(m, dtype=np.complex128)
    if medium == 1.0:
        return m
    with np.errstate(all="ignore"):
        relative = (m.real / medium) + 1j * (m.imag / medium)
    overflow = np.isfinite(m) & ~np.isfinite(relative)
    underflow = (m != 0) & (relative == 0)
    if overflow.any() or underflow.any():
        wrong = (m[overflow] if overflow.any() else m[underflow]).reshape(-1)[0]
        what = "is not finite" if overflow.any() else "is 0"
        raise ValueError(f"m = {wrong} relative to the medium {medium} {what} in binary64")
    return relative


def scatter(x, m, nang, theta, mu, gain, medium, threads=0):
    """One sphere: a dict of the results (floats and arrays) with nang None for given angles."""
    x, m = float(x), complex(relative_index(m, medium))
    values = _core.scatter64(x, m, *angle_arguments(nang, theta, mu), bool(gain), threads)
    values.update(x=x, m=m)
    return values


def _result_arrays(n, count, out):
    """The result arrays of a batch of n spheres at `count` angles: new ones, or those of `out`
    (a binary64 record of the same shape) checked, so that the batch writes into them."""
    if out is None:
        arrays = {name: np.empty(n) for name in PER_SPHERE}
        for name in PER_ANGLE:
            arrays[name] = np.empty((n, count),
                                    dtype=np.complex128 if name in _COMPLEX else np.float64)
        return arrays
    if getattr(out, "precision", None) != "double":
        raise ValueError("out must be the ScatteringBatch of a binary64 scatter_many call")
    arrays = {}
    for name in PER_SPHERE + PER_ANGLE:
        array = getattr(out, name)
        shape = (n,) if name in PER_SPHERE else (n, count)
        dtype = np.complex128 if name in _COMPLEX else np.float64
        if (not isinstance(array, np.ndarray) or array.shape != shape or array.dtype != dtype
                or not array.flags.c_contiguous or not array.flags.writeable):
            raise ValueError(f"out.{name} must be a writable C-contiguous {np.dtype(dtype)} array "
                             f"of shape {shape}, as scatter_many gives it for {n} spheres at "
                             f"{count} angles")
        arrays[name] = array
    return arrays


def scatter_many(x, m, nang, theta, mu, gain, medium, threads, out=None):
    """Many spheres: a dict of per-sphere arrays (n,), per-angle arrays (n, A) and the angles,
    written into the arrays of `out` when it is given."""
    x = np.asarray(_checks.size_parameters(x), dtype=np.float64)
    m = relative_index(m, medium)
    if m.ndim > 1:
        raise ValueError("m must be one index or a 1-D array of one index per sphere")
    x, m = np.ascontiguousarray(x), np.ascontiguousarray(m.reshape(-1))
    values = batch_into(_core.scatter_many64_into, x, m, x.shape[0], nang, theta, mu, gain,
                        threads, out)
    values.update(x=x, m=np.broadcast_to(m, x.shape).copy() if m.size == 1 else m)
    return values


def batch_into(compute, x, m, n, nang, theta, mu, gain, threads, out=None):
    """The results of n spheres from compute (a compiled batch into arrays), with the angles:
    into new arrays, or into those of `out` (see _result_arrays)."""
    nang, theta, mu = angle_arguments(nang, theta, mu)
    grid, theta_out, mu_out = _core.angles64(nang, theta, mu)
    count = theta_out.shape[0]
    if out is None:
        per_angle = sum(16 if name in _COMPLEX else 8 for name in PER_ANGLE)
        check_fits(n * (8 * len(PER_SPHERE) + count * per_angle),
                   f"scatter_many of {n} spheres at {count} angles")
    values = _result_arrays(n, count, out)
    compute(x, m, nang, theta, mu, *(values[k] for k in PER_SPHERE),
            *(values[k] for k in PER_ANGLE), threads, bool(gain))
    values.update(nang=grid, theta=theta_out, mu=mu_out)
    return values


def coefficients(x, m, gain=False, medium=1.0):
    """(a, b): a_n and b_n, n = 1 .. N, as complex128 arrays."""
    return _core.coefficients64(float(x), complex(relative_index(m, medium)), bool(gain))
