"""The spheres of a table of layered spheres at fixed radius ratios, and their checks and costs.

A layered table has the rows and columns of a homogeneous one: rows of indices and columns of
size parameters x[j], or rows of wavelengths and columns of radii. Each row holds one index per
layer (core first), and every entry is the layered sphere whose layers' outer size parameters
are the radius ratios times the entry's outer x (the last ratio is 1: x itself), as the size
averages over layered spheres form them.
"""

from __future__ import annotations

import numpy as np

from . import _checks, _double
from ._chunks import sphere_cost64
from ._grid import grid_spheres
from ._layered_average import checked_ratios
from ._table_axes import Axes, _along, _positive_axis


def _layer_rows(m, ratios, rows, what):
    """m as complex128 rows of one index per layer: (layers,) one row (repeated for every row
    when rows are given), or (rows, layers); ValueError for another shape."""
    index = np.asarray(_checks.complexes(m, "m"), dtype=np.complex128)
    layers = ratios.size
    if index.shape == (layers,):
        return np.repeat(index[np.newaxis, :], 1 if rows is None else rows, axis=0)
    if index.ndim != 2 or index.shape[1] != layers or (rows is not None and index.shape[0] != rows):
        expected = f"({layers},) or ({rows}, {layers})" if rows is not None else f"(k, {layers})"
        raise ValueError(f"m of a layered table holds one index per layer ({layers}, core first) "
                         f"{what}: of shape {expected}, not {index.shape}")
    return index


def _check_indices(m, gain, row_name):
    """ValueError naming the row and the layer of the first index that is not finite, or that
    has a negative imaginary part without gain."""
    bad = ~np.isfinite(m.real) | ~np.isfinite(m.imag)
    if not gain:
        bad |= m.imag < 0
    if bad.any():
        i, l = (int(k) for k in np.argwhere(bad)[0])
        value = complex(m[i, l])
        why = ("is not finite" if not np.isfinite(value) else
               "has a negative imaginary part: pass an index n - ik as its conjugate, or "
               "gain=True for a layer with gain")
        raise ValueError(f"{row_name(i)}, layer {l}{' (the core)' if l == 0 else ''}: "
                         f"m = {value} {why}")


def layered_table_spheres(x, m, radius, wavelength, medium, radius_ratios, single, gain):
    """(outer x, relative index rows (rows, layers), Axes or None, ratios) of a layered table
    over x and m rows, or over radii and wavelengths with one row of layer indices per
    wavelength (or one for all); ValueError/TypeError naming what is wrong (single: the table's
    precision is binary32, which layered spheres are not computed in)."""
    if (radius is None) != (wavelength is None):
        raise TypeError("give radius and wavelength together")
    if m is None:
        raise TypeError("table needs the layers' indices m")
    if (radius is None) == (x is None):
        raise TypeError("give x, or radius and wavelength (not both)")
    if single:
        raise ValueError("layered spheres are computed in binary64 only: precision must be "
                         "\"double\"")
    ratios = checked_ratios(radius_ratios)
    if radius is None:
        outer = np.atleast_1d(np.asarray(_checks.reals(x, "x"), dtype=np.float64))
        if outer.ndim != 1:
            raise ValueError("x must be 1-D (or a scalar): the outer size parameters")
        index = _layer_rows(m, ratios, None, "per row")
        _check_indices(index, gain, lambda i: f"m[{i}]")
        return outer, _double.relative_index(index, _checks.medium_index(medium)), None, ratios
    r = _positive_axis(radius, "radius")
    lam = _positive_axis(wavelength, "wavelength")
    index = _layer_rows(m, ratios, lam.size, "per wavelength")
    _check_indices(index, gain, lambda i: f"m at wavelength[{i}] = {lam[i]:g}")
    outside = _along(medium, "medium", lam.size, _checks.reals).astype(np.float64)
    if not np.all(np.isfinite(outside) & (outside > 0)):
        raise ValueError("every medium index must be positive and finite")
    outer = _double.size_parameter(r[np.newaxis, :], lam[:, np.newaxis], outside[:, np.newaxis])
    m_rel = (index.real / outside[:, np.newaxis]) + 1j * (index.imag / outside[:, np.newaxis])
    return np.ascontiguousarray(outer), m_rel, Axes(r, lam, outside, index), ratios


def layered_costs64(x, m, ratios, angles64, gain):
    """The estimated work of every sphere of a layered grid, after the checks of its outer x and
    series length (ValueError or LimitError naming the table entry), computing none: that of the
    homogeneous sphere of the outer x and the row's largest |m|, one share per recurrence of
    D_n (2 layers - 1 of them)."""
    rows, columns = m.shape[0], x.shape[-1]
    xs, ms = grid_spheres(x, m, 0, rows * columns, ratios)
    outer = xs[:, -1]
    largest = np.abs(ms).max(axis=1).astype(np.complex128)
    cost = sphere_cost64(outer, largest, angles64, gain,
                         lambda k: f"table entry m[{k // columns}] (layers {list(ms[k])}), "
                                   f"x = {float(outer[k]):g}")
    return cost * (2 * ratios.size - 1)
