"""scatter, scatter_many, coefficients and scattering_angles: the compiled library's calls with
their checks, in binary64 or in the program's binary32."""

from __future__ import annotations

import os

import numpy as np
from numpy.typing import ArrayLike

from . import _checks, _core, _double, _layered
from ._precision import precision_of
from ._results import Coefficients, Scattering, ScatteringBatch, from_double

def scatter(x: float, m: complex, nang: int = 91, *, theta: ArrayLike | None = None,
            mu: ArrayLike | None = None, precision: str = "double", gain: bool = False,
            medium: float = 1.0, threads: int | None = None) -> Scattering:
    """Scattering by one homogeneous or layered sphere.

    m = n + ik is the sphere's own refractive index, k >= 0 for an absorbing sphere (an index
    written n - ik is passed as its conjugate), and medium (default 1) the real index of the
    surrounding medium; the sphere is computed with the relative index m/medium.

    Parameters
    ----------
    x : float or sequence of float
        The size parameter 2*pi*a*n_medium/lambda (a the radius, lambda the vacuum wavelength).
        A sequence gives a layered sphere: the outer size parameter of each layer, core first,
        strictly increasing (the last is the sphere's x); one element is the homogeneous sphere,
        bit for bit. Layered spheres are computed in binary64 only.
    m : complex or sequence of complex
        The sphere's refractive index n + ik, k >= 0 for an absorbing sphere (an index written
        n - ik is passed as its conjugate); divided by `medium`. For a layered sphere one index
        per layer, core first. PERFECT_CONDUCTOR (+inf + 0j) is a perfectly conducting sphere
        (or core) in binary64 (the program's "single" takes it as any m: NaN); m = 0 raises
        ValueError in binary64.
    nang : int, optional
        The number of angles from 0 to 90 degrees inclusive (values below 2 count as 2); the
        results hold 2*nang-1 angles from 0 to 180 degrees. The default 91 gives 1-degree steps.
        No upper limit in binary64.
    theta : array_like, optional
        Scattering angles in degrees, any order and number, instead of the grid of nang:
        every finite angle, in [0, 180] or not (the results at -30 or 390 degrees are those
        at 30 to the rounding of their cosines); NaN or infinity raises ValueError.
    mu : array_like, optional
        Or their cosines, in [-1, 1].
    precision : {"double", "single"}, optional
        "double" (default): x, m, every sum and every result in binary64, each efficiency from
        its own series. "single": the program's computation, bit for bit: x and m rounded to
        binary32, binary32 results, the grid of nang <= 1000 angles only.
    gain : bool, optional
        Accept a negative imaginary part of m (a sphere with gain) or a negative real part
        ("double" only; "single" takes any m as the program does).
    medium : float, optional
        The real index of the surrounding medium, which m is divided by (in binary64 for
        "double", by the program's binary32 quotient for "single"). Default 1.
    threads : int or None, optional
        The threads of the angular sums ("double"; "single" runs on the calling thread): None
        or 0 the processors the process may run on where the angles are worth it (a large
        sphere at many angles), else the calling thread; 1 the calling thread only. The results
        do not depend on it.

    Returns
    -------
    Scattering
        qext, qsca, qabs, qbk, g, qpr as Python floats; theta and mu (float64) and s1, s2,
        s11, s12, s33, s34, pol as arrays, one value per angle.

    Raises
    ------
    ValueError
        For an index with a negative imaginary or real part without gain ("callvorel takes
        m = n + ik with k >= 0 ...", "... with n >= 0 ..."), for x not finite and > 0, an
        index that is not finite, an angle out of range, both theta and mu, a thread count out
        of range, or an unknown precision ("double").
    LimitError
        For a series longer than the library allows; with "single" also for nang above 1000.
    TypeError
        For an x or m that is not a number, or a nang or threads that is not an integer.

    Examples
    --------
    >>> r = callvorel.scatter(5.0, 1.5, nang=3)
    >>> r.qext, r.qabs, r.theta
    (3.927826731583356, 0.0, array([  0.,  45.,  90., 135., 180.]))
    >>> r.s11
    array([610.09038001,  28.35248026,   3.84730206,   5.5175934 ,  13.77425683])
    >>> callvorel.scatter(5.0, 1.5, nang=3, precision="single").s11
    array([610.0904   ,  28.35248  ,   3.847302 ,   5.5175934,  13.774258 ],
          dtype=float32)
    """
    if _layered.is_layered(x):
        precision_of(precision).require_layered("a layered sphere is")
        return from_double(Scattering, _layered.scatter(x, m, nang, theta, mu, gain, medium))
    backend = precision_of(precision, theta, mu)
    x = _checks.real(x, "x")
    m = _checks.complex_number(m, "m")
    threads = _checks.threads_argument(threads)
    return backend.scatter(x, m, nang, theta, mu, gain, medium, threads)


def scatter_many(x: ArrayLike, m: ArrayLike, nang: int = 91, threads: int | None = None, *,
                 theta: ArrayLike | None = None, mu: ArrayLike | None = None,
                 precision: str = "double", gain: bool = False, medium: float = 1.0,
                 store: str | os.PathLike | None = None, store_chunk: int | None = None,
                 progress: bool = True, out: ScatteringBatch | None = None) -> ScatteringBatch:
    """Scattering by many spheres, across threads, each sphere bit for bit as scatter() gives it.

    m = n + ik is the sphere's own refractive index, k >= 0 for an absorbing sphere (an index
    written n - ik is passed as its conjugate), and medium (default 1) the real index of the
    surrounding medium; the spheres are computed with the relative index m/medium.

    Parameters
    ----------
    x : array_like, 1-D
        The size parameters of the spheres.
    m : complex or array_like
        One index for every sphere, or a 1-D array of one per sphere, as for scatter().
    nang : int, optional
        The number of angles from 0 to 90 degrees, as for scatter(). Default 91.
    threads : int or None, optional
        The number of threads; None or 0 uses every hardware thread. The results do not depend
        on it. The interpreter lock is released while the spheres are computed.
    theta, mu, precision, gain, medium : optional
        As for scatter().
    store : path, optional
        A Zarr store (a folder) to write the results into chunk by chunk, for a batch larger
        than memory, as table(..., store=) writes a table: run again with the same store and
        only the chunks missing from it are computed. The store holds a grid of one row
        (dimension batch) and a column per sphere (dimension sphere); it opens with
        xarray.open_zarr(store).
    store_chunk : int, optional
        Spheres per chunk of the store, as for table. Fixed when the store is made.
    progress : bool, optional
        With a store: a progress bar on standard error, as for table.
    out : ScatteringBatch, optional
        "double" only: the record of an earlier call of the same number of spheres and angles,
        whose result arrays this call writes into (and the record it returns holds), in place of
        new ones: a batch repeated on arrays it has already written needs no fresh memory,
        whose first writing costs about as much as the batch itself at few angles.

    Returns
    -------
    ScatteringBatch
        qext, qsca, qabs, qbk, g, qpr as arrays of shape (n,); theta, mu (float64, shape (A,));
        s1, s2 and s11, s12, s33, s34, pol of shape (n, A). With a store the results are dask
        arrays read from its chunks when computed (np.asarray(b.qext), b.s11[i0:i1].compute()),
        bit for bit the batch in memory, and s1 and s2 are None (the store holds the table's
        results, not the amplitudes).

    Raises
    ------
    LimitError
        Before any work, for the first sphere whose series would be too long (the message gives
        its index); with "single" also for nang above 1000.
    ValueError
        For x that is not 1-D, m of neither one index nor one per sphere, a thread count out of
        range, the inputs scatter() refuses (naming the sphere), or an `out` of another shape or
        precision, or given with a store.
    TypeError
        For None or anything but numbers in x or m, or a nang or threads that is not an integer.

    Examples
    --------
    >>> b = callvorel.scatter_many(numpy.linspace(0.1, 50, 3000), 1.33 + 1e-3j, nang=181)
    >>> b.qext.shape, b.s11.shape, b.s11.dtype
    ((3000,), (3000, 361), dtype('float64'))
    """
    if np.ndim(x) == 2:
        precision_of(precision).require_layered("a batch of layered spheres is")
        threads = _checks.threads_argument(threads)
        values = _layered.scatter_many(x, m, nang, theta, mu, gain, medium, threads)
        return from_double(ScatteringBatch, values)
    backend = precision_of(precision, theta, mu)
    x = _checks.size_parameters(x)
    m = _checks.complexes(m, "m")
    threads = _checks.threads_argument(threads)
    if out is not None and (store is not None or not backend.fills_out):
        raise ValueError("out is taken by scatter_many in memory with precision \"double\"")
    if store is not None:
        from ._batch_store import scatter_many_into_store

        return scatter_many_into_store(x, m, nang, threads, theta, mu, backend, gain, medium,
                                       store, store_chunk, progress)
    if out is not None:
        return backend.scatter_many(x, m, nang, theta, mu, gain, medium, threads, out)
    return backend.scatter_many(x, m, nang, theta, mu, gain, medium, threads)


def coefficients(x: float, m: complex, *, gain: bool = False,
                 medium: float = 1.0) -> Coefficients:
    """The expansion coefficients a_n and b_n, n = 1 .. N, of the binary64 series of a sphere.

    m = n + ik is the sphere's own refractive index, k >= 0 for an absorbing sphere (an index
    written n - ik is passed as its conjugate), and medium (default 1) the real index of the
    surrounding medium; the sphere is computed with the relative index m/medium.

    Parameters
    ----------
    x : float
        The size parameter.
    m : complex
        The sphere's index n + ik, k >= 0 for an absorbing sphere, divided by `medium`.
    gain : bool, optional
        Accept a negative imaginary or real part of m.
    medium : float, optional
        The real index of the surrounding medium. Default 1.

    Returns
    -------
    Coefficients
        n (1 .. N), a and b (complex128) in the convention of the C++ header scatter64.hpp.

    Raises
    ------
    ValueError
        As scatter() in binary64.

    Examples
    --------
    >>> c = callvorel.coefficients(1.0, 1.5)
    >>> c.n[:3], c.a[0]
    (array([1, 2, 3]), (0.0348726970780272-0.1834573303973743j))
    """
    if _layered.is_layered(x):
        x, relative, a, b = _layered.coefficients(x, m, gain, medium)
        return Coefficients(x=x, m=relative, n=np.arange(1, a.size + 1, dtype=np.int64), a=a, b=b)
    x = _checks.real(x, "x")
    m = _checks.complex_number(m, "m")
    a, b = _double.coefficients(x, m, gain, medium)
    relative = complex(_double.relative_index(m, medium))
    return Coefficients(x=x, m=relative, n=np.arange(1, a.size + 1, dtype=np.int64), a=a, b=b)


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
