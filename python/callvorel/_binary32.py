"""A sphere's inputs as the program forms them: size parameter and relative index in binary32.

The program reads the radius, the vacuum wavelength, the medium's index and the sphere's index as
binary32 values and derives the two inputs of the scattering routine from them, every operation
rounded to binary32 in a fixed order. These functions repeat those operations on numpy float32
values, one numpy operation for each binary32 operation, so that a sphere given by radius and
wavelength here is the same sphere, to the bit, as in the program's dialogue.
"""

from __future__ import annotations

import numpy as np
from numpy.typing import ArrayLike

from . import _checks

# 2*pi rounded to binary32 (6.2831855), the constant the program multiplies the radius by.
TWO_PI_F = np.array(0x40C90FDB, dtype=np.uint32).view(np.float32)[()]


def size_parameter(radius: ArrayLike, wavelength: ArrayLike,
                   medium: ArrayLike = 1.0) -> np.ndarray:
    """Size parameter x = 2*pi*radius*medium/wavelength as the program computes it.

    Parameters
    ----------
    radius, wavelength : array_like
        In the same length unit; wavelength in vacuum.
    medium : array_like, optional
        The real refractive index of the surrounding medium. Default 1.

    Returns
    -------
    numpy.ndarray of float32
        Each input rounded to binary32, then x = ((2pi_f * radius) * medium) / wavelength with
        every product and the quotient rounded to binary32, 2pi_f being 2*pi in binary32.
        Arrays broadcast.
    """
    r = np.asarray(_checks.reals(radius, "radius"), dtype=np.float32)
    lam = np.asarray(_checks.reals(wavelength, "wavelength"), dtype=np.float32)
    med = np.asarray(_checks.reals(medium, "medium"), dtype=np.float32)
    x = TWO_PI_F * r
    x = x * med
    return x / lam


def relative_index(m: ArrayLike, medium: ArrayLike = 1.0) -> np.ndarray:
    """The sphere's index relative to the medium, m/medium, as the program computes it.

    m = n + ik is the sphere's own refractive index, k >= 0 for an absorbing sphere (an index
    written n - ik is passed as its conjugate), and medium (default 1) the real index of the
    surrounding medium; the result is the relative index m/medium with which
    scatter(..., medium=medium, precision="single") computes the sphere.

    Parameters
    ----------
    m : array_like
        The sphere's complex index, any shape.
    medium : array_like, optional
        The medium's real index. Default 1.

    Returns
    -------
    numpy.ndarray of complex64

    Notes
    -----
    m and medium are rounded to binary32; the quotient
    (a + ib)/(u + i0) is Smith's: with r = 0/u and den = u + 0*r, the parts are (a + b*r)/den and
    (b - a*r)/den, each operation rounded to binary32 (for a medium of index 0 or NaN the other
    branch: r = u/0, den = u*r + 0, parts (a*r + b)/den and (b*r - a)/den). The products with r
    decide the result only for infinite or NaN parts and the sign of zeros.
    """
    z = np.asarray(_checks.complexes(m, "m"), dtype=np.complex64)
    a, b = z.real, z.imag
    u = np.asarray(_checks.reals(medium, "medium"), dtype=np.float32)
    v = np.zeros_like(u)
    with np.errstate(divide="ignore", invalid="ignore"):
        first = np.abs(u) > np.abs(v)
        r = np.where(first, v / u, u / v)
        den = np.where(first, u + v * r, u * r + v)
        re = np.where(first, a + b * r, a * r + b) / den
        im = np.where(first, b - a * r, b * r - a) / den
    out = np.empty(np.broadcast(re, im).shape, dtype=np.complex64)
    out.real, out.imag = re, im
    return out
