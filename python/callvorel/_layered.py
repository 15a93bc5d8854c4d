"""Layered spheres in binary64: x and m as sequences of one value per layer, core first.

The compiled library checks every layer (sizes strictly increasing, finite, m's sign convention)
and names the layer in its ValueError; here the types and shapes are checked, naming the layer
where one entry is not a number.
"""

from __future__ import annotations

import numbers

import numpy as np

from . import _checks, _core, _double

def is_layered(x) -> bool:
    """Whether x gives layers (a sequence) rather than one homogeneous sphere's x."""
    return not isinstance(x, (numbers.Number, str, bytes)) and np.ndim(x) > 0


def _entries(values, name, kind, what):
    """values as a list, TypeError naming the layer of an entry that is not a number."""
    if isinstance(values, (str, bytes)):
        raise TypeError(f"{name} must be a sequence of {what}, one per layer, not {values!r}")
    entries = list(values)
    for layer, item in enumerate(entries):
        ok = isinstance(item, numbers.Real if kind == "real" else numbers.Number)
        if not ok and isinstance(item, np.generic):
            ok = item.dtype.kind in ("biuf" if kind == "real" else "biufc")
        if item is None or isinstance(item, bool) or not ok:
            raise TypeError(f"layer {layer}: {name} must be a {what[:-1]}, not "
                            f"{type(item).__name__} {item!r}")
    return entries


def layers(x, m, medium=1.0):
    """(x, m) of a layered sphere as contiguous float64 and complex128 arrays, m/medium."""
    xs = _entries(x, "x", "real", "real numbers")
    if is_layered(m):
        ms = _entries(m, "m", "complex", "numbers")
    else:
        raise TypeError("m must be a sequence of one index per layer when x is one of sizes")
    if len(xs) != len(ms):
        raise ValueError(f"x holds {len(xs)} size parameters and m {len(ms)} indices: they must "
                         "hold one per layer each, core first")
    if not xs:
        raise ValueError("the sphere has no layers: give at least one x and m")
    x_array = np.ascontiguousarray(np.asarray(xs, dtype=np.float64))
    m_array = np.ascontiguousarray(_double.relative_index(np.asarray(ms, dtype=np.complex128),
                                                          medium).reshape(-1))
    return x_array, m_array


def scatter(x, m, nang, theta, mu, gain, medium):
    """One layered sphere: the dict of scatter64's results, x and m the layers' arrays."""
    xs, ms = layers(x, m, medium)
    values = _core.scatter_layered64(xs, ms, *_double.angle_arguments(nang, theta, mu),
                                     bool(gain))
    values.update(x=xs, m=ms)
    return values


def coefficients(x, m, gain, medium):
    """(x, m, a, b) of a layered sphere."""
    xs, ms = layers(x, m, medium)
    a, b = _core.coefficients_layered64(xs, ms, bool(gain))
    return xs, ms, a, b


def scatter_many(x, m, nang, theta, mu, gain, medium, threads):
    """Many layered spheres, x of shape (spheres, layers), m of that shape or (layers,)."""
    x = np.ascontiguousarray(_checks.reals(x, "x"), dtype=np.float64)
    if x.ndim != 2:
        raise ValueError(f"x must be a 2-D array (sphere, layer), not of shape {x.shape}")
    m = _double.relative_index(_checks.complexes(m, "m"), medium)
    if m.shape not in ((x.shape[1],), x.shape):
        raise ValueError(f"m of shape {m.shape} must be of shape {x.shape} (sphere, layer) or "
                         f"({x.shape[1]},) (the same layers for every sphere)")
    m = np.ascontiguousarray(m, dtype=np.complex128)
    out = _double.batch_into(_core.scatter_many_layered64_into, x, m, x.shape[0], nang, theta,
                             mu, gain, threads)
    out.update(x=x, m=np.broadcast_to(m, x.shape).copy())
    return out
