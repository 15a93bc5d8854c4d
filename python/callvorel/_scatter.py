"""scatter, scatter_many and scattering_angles: the compiled library's calls with their checks."""

from __future__ import annotations

import numpy as np
from numpy.typing import ArrayLike

from . import _checks, _core
from ._results import Scattering, ScatteringBatch, from_core


def scatter(x: float, m: complex, nang: int = 91) -> Scattering:
    """Scattering by one homogeneous sphere.

    Parameters
    ----------
    x : float
        The size parameter 2*pi*a*n_medium/lambda (a the radius, lambda the vacuum wavelength),
        rounded to binary32.
    m : complex
        The sphere's refractive index relative to the medium, imaginary part positive for an
        absorbing sphere, rounded to binary32 in each part.
    nang : int, optional
        The number of angles from 0 to 90 degrees inclusive (values below 2 count as 2); the
        results hold 2*nang-1 angles from 0 to 180 degrees. The default 91 gives 1-degree steps.

    Returns
    -------
    Scattering
        qext, qsca, qabs, qbk, g as Python floats; theta (float64, degrees), s1, s2 (complex64)
        and s11, s12, s33, s34, pol (float32) as arrays of 2*nang-1 values.

    Raises
    ------
    LimitError
        For nang above 1000 or a series longer than 150000 terms.
    TypeError
        For an x or m that is not a number, or a nang that is not an integer.

    Examples
    --------
    >>> r = callvorel.scatter(5.0, 1.5, nang=3)
    >>> r.qext, r.theta
    (3.9278266429901123, array([  0.,  45.,  90., 135., 180.]))
    >>> r.s11
    array([610.0904   ,  28.35248  ,   3.847302 ,   5.5175934,  13.774258 ],
          dtype=float32)
    """
    x = _checks.real(x, "x")
    m = _checks.complex_number(m, "m")
    return from_core(Scattering, _core.scatter(x, m, _checks.nang_argument(nang)))


def scatter_many(x: ArrayLike, m: ArrayLike, nang: int = 91,
                 threads: int | None = None) -> ScatteringBatch:
    """Scattering by many spheres, across threads, each sphere bit for bit as scatter() gives it.

    Parameters
    ----------
    x : array_like, 1-D
        The size parameters of the spheres (converted to float32).
    m : complex or array_like
        One relative index for every sphere, or a 1-D array of one per sphere (complex64).
    nang : int, optional
        The number of angles from 0 to 90 degrees, as for scatter(). Default 91.
    threads : int or None, optional
        The number of threads; None or 0 uses every hardware thread. The results do not depend
        on it. The interpreter lock is released while the spheres are computed.

    Returns
    -------
    ScatteringBatch
        qext, qsca, qabs, qbk, g as float32 arrays of shape (n,); theta (float64, shape (A,))
        with A = 2*nang-1; s1, s2 (complex64) and s11, s12, s33, s34, pol (float32) of shape
        (n, A).

    Raises
    ------
    LimitError
        Before any work, for nang above 1000 or for the first sphere whose series would be
        longer than 150000 terms (the message gives its index).
    ValueError
        For x that is not 1-D, m of neither one index nor one per sphere, or a thread count
        out of range.
    TypeError
        For None or anything but numbers in x or m, or a nang or threads that is not an integer.

    Examples
    --------
    >>> b = callvorel.scatter_many(numpy.linspace(0.1, 50, 3000), 1.33 + 1e-3j, nang=181)
    >>> b.qext.shape, b.s11.shape
    ((3000,), (3000, 361))
    """
    x = _checks.reals(x, "x")
    m = _checks.complexes(m, "m")
    nang = _checks.nang_argument(nang)
    threads = _checks.threads_argument(threads)
    return from_core(ScatteringBatch, _core.scatter_many(x, m, nang, threads))


def scattering_angles(nang: int = 91) -> np.ndarray:
    """The scattering angles of the results for nang, in degrees.

    Parameters
    ----------
    nang : int, optional
        The number of angles from 0 to 90 degrees, as for scatter(). Default 91.

    Returns
    -------
    numpy.ndarray of float64
        (j-1)*90/(nang-1) for j = 1 .. 2*nang-1, from 0 to 180.

    Raises
    ------
    LimitError
        For nang above 1000.
    """
    return _core.scattering_angles(_checks.nang_argument(nang))
