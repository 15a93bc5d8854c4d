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


def layer_absorption(x, m, *, gain: bool = False, medium: float = 1.0) -> np.ndarray:
    """The absorption efficiency of each layer of a layered sphere, core first.

    m = n + ik is the sphere's own refractive index, k >= 0 for an absorbing sphere (an index
    written n - ik is passed as its conjugate), one per layer, and medium (default 1) the real
    index of the surrounding medium; the layers are computed with the relative indices m/medium.

    Parameters
    ----------
    x : sequence of float
        The outer size parameter of each layer, core first, strictly increasing.
    m : sequence of complex
        The index of each layer, n + ik with k >= 0 for an absorbing layer; divided by `medium`.
    gain : bool, optional
        Accept a negative imaginary part (a layer with gain).
    medium : float, optional
        The real index of the surrounding medium. Default 1.

    Returns
    -------
    numpy.ndarray of float64, shape (L,)
        The power each layer absorbs over pi a^2 times the incident irradiance (a the outer
        radius): exactly 0 for a lossless layer, summing to scatter(x, m).qabs to rounding.

    Raises
    ------
    ValueError, TypeError
        As scatter() for layers, naming the layer.

    Examples
    --------
    >>> callvorel.layer_absorption([5.0, 10.0], [1.5 + 0.1j, 1.33])
    array([0.37122401, 0.        ])
    """
    xs, ms = layers(x, m, medium)
    return _core.layer_absorption64(xs, ms, bool(gain))


def layered_field_coefficients(x, m, *, gain: bool = False, medium: float = 1.0) -> dict:
    """The expansion coefficients of the field in every layer, normalised to the incident wave.

    m = n + ik is the sphere's own refractive index, k >= 0 for an absorbing sphere (an index
    written n - ik is passed as its conjugate), one per layer, and medium (default 1) the real
    index of the surrounding medium; the layers are computed with the relative indices m/medium.

    In layer l the radial functions of the TE and TM Debye potentials are
    A psi_n(m_l k r) + B xi_n(m_l k r) (psi_n = z j_n, xi_n = z h_n^(1)); in the core B = 0, in
    the medium A = 1 and B = -b_n (TE), -a_n (TM). See the C++ header callvorel/layered.hpp.

    Parameters
    ----------
    x, m, gain, medium
        As for layer_absorption().

    Returns
    -------
    dict
        "a", "b": a_n, b_n (shape (N,)); "te_regular", "te_outgoing", "tm_regular",
        "tm_outgoing": A and B of each order (row n-1) and layer (column l), complex128.
        Values beyond binary64 (|Im m_l| x_l above about 700) are infinite, 0 or NaN.
    """
    xs, ms = layers(x, m, medium)
    return _core.layered_field_coefficients64(xs, ms, bool(gain))
