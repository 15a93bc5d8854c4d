"""The electric and magnetic fields of a sphere at points, inside and outside it."""

from __future__ import annotations

import dataclasses
import os

import numpy as np
from numpy.typing import ArrayLike

from . import _checks, _core, _layered
from ._double import relative_index

# The bytes a point takes: its coordinates (a contiguous copy), E and H (3 complex128 each) and
# its error estimate; the derived |E|^2, |H|^2 and the Poynting vector are made on request.
BYTES_PER_POINT = 3 * 8 + 2 * 3 * 16 + 8


@dataclasses.dataclass(frozen=True, repr=False)
class Fields:
    """The total fields of one sphere at points, from fields().

    Conventions: the incident wave travels along +z with E along x, E_inc = x_hat exp(i k z),
    H_inc = y_hat exp(i k z), time dependence exp(-i omega t); E in units of |E_inc|, H in units
    of |E_inc| over the medium's wave impedance. Outside the sphere the fields are incident plus
    scattered, inside (|p| <= x) the internal field.

    Attributes
    ----------
    x : float or numpy.ndarray of float64
        The size parameter k a; of a layered sphere each layer's outer one, core first.
    m : complex or numpy.ndarray of complex128
        The relative index m/medium; of a layered sphere one per layer.
    points : numpy.ndarray of float64, (N, 3)
        The positions p = k r (the sphere's surface at |p| = x).
    E, H : numpy.ndarray of complex128, (N, 3)
        The Cartesian components (x, y, z) of the fields at each point.
    error : numpy.ndarray of float64, (N,)
        Each point's error estimate: the bound of the last terms summed (units of |E_inc|).
    """

    x: float | np.ndarray
    m: complex | np.ndarray
    points: np.ndarray
    E: np.ndarray
    H: np.ndarray
    error: np.ndarray

    @property
    def E2(self) -> np.ndarray:
        """|E|^2 at each point, (N,): the intensity enhancement over the incident wave's."""
        return np.sum(self.E.real ** 2 + self.E.imag ** 2, axis=1)

    @property
    def H2(self) -> np.ndarray:
        """|H|^2 at each point, (N,)."""
        return np.sum(self.H.real ** 2 + self.H.imag ** 2, axis=1)

    @property
    def poynting(self) -> np.ndarray:
        """The time-averaged Poynting vector (1/2) Re(E x conj H), (N, 3), in units of
        |E_inc|^2 / Z_medium: the incident wave's is (0, 0, 1/2)."""
        return 0.5 * np.real(np.cross(self.E, np.conj(self.H)))

    def __repr__(self) -> str:
        return f"Fields(x={self.x!r}, m={self.m!r}, N={self.points.shape[0]})"


def _check_memory(count):
    needed = count * BYTES_PER_POINT
    if count > _core.MAX_FIELD_POINTS:
        raise ValueError(f"{count} points: at most {_core.MAX_FIELD_POINTS} in one call")
    try:
        available = os.sysconf("SC_AVPHYS_PAGES") * os.sysconf("SC_PAGE_SIZE")
    except (ValueError, OSError):
        return
    if needed > available:
        raise MemoryError(f"{count} points need about {needed / 2**30:.1f} GiB for their fields, "
                          f"and {available / 2**30:.1f} GiB of memory are free: give fewer points "
                          "per call")


def _points_array(points, scale=None):
    array = _checks.reals(points, "points")
    if array.ndim != 2 or array.shape[1] != 3:
        raise ValueError(f"points must be an array of shape (N, 3), not {array.shape}")
    _check_memory(array.shape[0])
    array = np.ascontiguousarray(array, dtype=np.float64)
    if scale is not None:
        array = array * scale
    bad = ~np.isfinite(array).all(axis=1)
    if bad.any():
        i = int(np.argmax(bad))
        raise ValueError(f"point {i} {tuple(array[i])} is not finite")
    return array


def _one_layer(value):
    """value itself for a number, its one entry for a one-layer sequence, else None."""
    if np.ndim(value) == 0:
        return value
    flat = np.asarray(value).reshape(-1)
    return flat[0] if flat.size == 1 else None


def fields(x: float | None = None, m: complex | None = None, points: ArrayLike | None = None, *,
           medium: float = 1.0, radius: float | None = None, wavelength: float | None = None,
           threads: int | None = None, gain: bool = False) -> Fields:
    """The electric and magnetic fields of a sphere lit by a plane wave, at any points.

    m = n + ik is the sphere's own refractive index, k >= 0 for an absorbing sphere (an index
    written n - ik is passed as its conjugate), and medium (default 1) the real index of the
    surrounding medium; the sphere is computed with the relative index m/medium. The incident
    wave is E_inc = x_hat exp(i k z), H_inc = y_hat exp(i k z) (time dependence
    exp(-i omega t)); the fields are total fields, E in units of |E_inc| and H in units of
    |E_inc| over the medium's wave impedance.

    Parameters
    ----------
    x : float or sequence of float
        The size parameter k a = 2 pi a medium / wavelength; or None with radius= and
        wavelength=. A sequence gives a layered sphere: each layer's outer size parameter,
        core first, strictly increasing (one entry: the homogeneous sphere, the same bits).
    m : complex or sequence of complex
        The sphere's own refractive index n + ik (k >= 0 absorbing); of a layered sphere one
        per layer, core first.
    points : array_like of float, (N, 3)
        The positions: with x, as k r (units of 1/k, the surface at |p| = x); with radius and
        wavelength, in the radius's unit, the sphere's centre at the origin.
    medium : float
        The medium's real refractive index.
    radius, wavelength : float
        The sphere's radius (of a layered sphere each layer's outer radius, a sequence) and the
        vacuum wavelength, in one unit, in place of x.
    threads : int or None
        Threads (None or 0: the processors the process may run on).
    gain : bool
        Compute an index with a negative imaginary part (a sphere with gain).

    Returns
    -------
    Fields
        E, H (complex128, (N, 3)), error (N,), and the derived E2, H2 and poynting.

    Raises
    ------
    ValueError
        For a point that is not finite or beyond MAX_FIELD_RADIUS, points not of shape (N, 3),
        and x or m out of range.
    MemoryError
        When the results of N points would not fit in the free memory (checked before any work).
    """
    if points is None or m is None:
        raise TypeError("fields() needs m and points")
    medium = _checks.medium_index(medium)
    size = x if x is not None else radius
    if _layered.is_layered(size) or _layered.is_layered(m):
        if _one_layer(size) is None or _one_layer(m) is None:
            return _layered_fields(x, m, points, medium, radius, wavelength, threads, gain)
        if x is not None:
            x = _one_layer(x)
        else:
            radius = _one_layer(radius)
    m = _checks.complex_number(_one_layer(m), "m")
    if x is None:
        if radius is None or wavelength is None:
            raise TypeError("fields() needs x, or radius= and wavelength=")
        radius = _checks.positive(radius, "radius")
        wavelength = _checks.positive(wavelength, "wavelength")
        k = (2.0 * np.pi * medium) / wavelength
        x = radius * k
        array = _points_array(points, k)
    else:
        if radius is not None or wavelength is not None:
            raise TypeError("give x, or radius= and wavelength=, not both")
        x = _checks.positive(x, "x")
        array = _points_array(points)
    rel = complex(relative_index(m, medium))
    count = array.shape[0]
    e = np.empty((count, 3), dtype=np.complex128)
    h = np.empty((count, 3), dtype=np.complex128)
    error = np.empty(count)
    _core.fields64_into(float(x), rel, array, e, h, error, _checks.threads_argument(threads),
                        bool(gain))
    return Fields(x=float(x), m=rel, points=array, E=e, H=h, error=error)


def _layered_fields(x, m, points, medium, radius, wavelength, threads, gain):
    """fields() of a sphere of two or more layers."""
    if x is None:
        if radius is None or wavelength is None:
            raise TypeError("fields() needs x, or radius= and wavelength=")
        wavelength = _checks.positive(wavelength, "wavelength")
        k = (2.0 * np.pi * medium) / wavelength
        radii, rel = _layered.layers(radius, m, medium)
        xs = radii * k
        array = _points_array(points, k)
    else:
        if radius is not None or wavelength is not None:
            raise TypeError("give x, or radius= and wavelength=, not both")
        xs, rel = _layered.layers(x, m, medium)
        array = _points_array(points)
    count = array.shape[0]
    e = np.empty((count, 3), dtype=np.complex128)
    h = np.empty((count, 3), dtype=np.complex128)
    error = np.empty(count)
    _core.fields_layered64_into(xs, rel, array, e, h, error, _checks.threads_argument(threads),
                                bool(gain))
    return Fields(x=xs, m=rel, points=array, E=e, H=h, error=error)
