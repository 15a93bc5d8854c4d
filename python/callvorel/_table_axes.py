"""The spheres of a table over radii and wavelengths: x and the relative index per entry.

Row i of such a table is the wavelength wavelength[i], with the sphere's index m[i] and the
medium's index medium[i] (each one value or one per wavelength), column j the radius radius[j].
Entry [i, j] is the sphere of size parameter x[i, j] = ((2 pi radius[j]) medium[i])/wavelength[i]
and relative index m[i]/medium[i], formed as the size averages form them in the precision of the
table, so that an entry is the sphere polydisperse computes for that radius and wavelength.
"""

from __future__ import annotations

from dataclasses import dataclass

import numpy as np

from . import _checks


@dataclass(frozen=True)
class Axes:
    """The physical axes of a table: radii and vacuum wavelengths (in the caller's length
    unit), the medium's real index per wavelength and the sphere's own index per wavelength."""

    radius: np.ndarray
    wavelength: np.ndarray
    medium: np.ndarray
    index: np.ndarray


def _positive_axis(values, name):
    axis = np.atleast_1d(np.asarray(_checks.reals(values, name), dtype=np.float64))
    if axis.ndim != 1 or axis.size == 0:
        raise ValueError(f"{name} must be a non-empty 1-D array (or a scalar)")
    if not np.all(np.isfinite(axis) & (axis > 0)):
        raise ValueError(f"every {name} must be positive and finite")
    return axis


def _along(values, name, count, convert):
    """values as one per wavelength: a scalar repeated, or an array of count entries."""
    array = np.asarray(convert(values, name))
    if array.ndim == 0:
        return np.full(count, array[()])
    if array.shape != (count,):
        raise ValueError(f"{name} must be one value or one per wavelength ({count}), not of "
                         f"shape {array.shape}")
    return array


def radius_wavelength_spheres(radius, wavelength, m, medium, backend):
    """(x of shape (len(wavelength), len(radius)), relative indices per wavelength, Axes).

    x and the indices formed by the precision backend (callvorel._precision): float32 and
    complex64 as the program forms them for binary32, float64 and complex128 for binary64;
    ValueError for an axis or a medium out of range, TypeError for non-numbers.
    """
    r = _positive_axis(radius, "radius")
    lam = _positive_axis(wavelength, "wavelength")
    index = _along(m, "m", lam.size, _checks.complexes).astype(np.complex128)
    outside = _along(medium, "medium", lam.size, _checks.reals).astype(np.float64)
    if not np.all(np.isfinite(outside) & (outside > 0)):
        raise ValueError("every medium index must be positive and finite")
    x = backend.size_parameters(r[np.newaxis, :], lam[:, np.newaxis], outside[:, np.newaxis])
    m_rel = backend.relative_indices(index, outside)
    return np.ascontiguousarray(x), m_rel, Axes(r, lam, outside, index)
