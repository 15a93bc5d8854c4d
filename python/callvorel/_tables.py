"""Lookup tables of the scattering results over a grid of size parameters and indices."""

from __future__ import annotations

import os
import sys
from dataclasses import dataclass
from typing import Any

import numpy as np
from numpy.typing import ArrayLike

from . import _checks, _units
from ._chunks import equal_work_chunks, finite_costs
from ._grid import PER_ANGLE, PER_SPHERE64, fill_chunk, grid_spheres
from ._layered_table import layered_costs64, layered_table_spheres
from ._memory import check_fits
from ._precision import precision_of
from ._table_axes import radius_wavelength_spheres

# A local table is filled in steps, each a call of the C++ batch on all cores into its part of
# the result arrays. Each call starts its threads and their working storage anew (about a
# millisecond), so a step holds at least MIN_STEP_SECONDS of estimated work on all cores and at
# least SPHERES_PER_THREAD spheres per thread, and at least LOCAL_STEPS steps for the progress
# bar. A step holds at most MAX_STEP_SECONDS of estimated work, so that Ctrl-C, which takes
# effect between steps, is never far off.
LOCAL_STEPS = 100
MIN_STEP_SECONDS = 0.1
MAX_STEP_SECONDS = 0.2
SPHERES_PER_THREAD = 16
# A table on a cluster raises TimeoutError when no chunk has come back for this long (seconds).
DEFAULT_TIMEOUT = 600.0
# The progress bar appears once a table has run this long (seconds).
PROGRESS_DELAY = 1.0


@dataclass(frozen=True, repr=False, eq=False)
class Table:
    """The scattering results over a grid of indices m and size parameters x, or of vacuum
    wavelengths and radii.

    x (the size parameters as computed), m (the relative indices as computed), theta (float64,
    degrees: the 2*nang-1 angles of the grid from 0 to 180, or the angles given), mu (their
    cosines), nang (of the grid, below 2 counted as 2; None for angles given). qext, qsca,
    qabs, qbk, g, qpr: arrays of shape (len(m), len(x)); s11, s12, s33, s34, pol: arrays of
    shape (len(m), len(x), len(theta)).
    Entry [i, j] is the sphere m[i], x[j], bit for bit the result of
    callvorel.scatter(x[j], m[i], ...) with the same angles and precision: float64 (complex128
    m) for precision "double", float32 (complex64 m) for "single".

    A table over radii and wavelengths (table(radius=, wavelength=, m=)) has rows wavelength[i]
    and columns radius[j]: x has the results' shape (len(wavelength), len(radius)) and entry
    [i, j] is callvorel.scatter(x[i, j], m[i], ...), m the relative index per wavelength.
    radius, wavelength (the caller's length unit, length_unit when given) and medium (the
    medium's real index per wavelength) are then arrays; None for a table over x and m.

    A table of layered spheres (table(..., radius_ratios=)) has radius_ratios, each layer's outer
    radius over the sphere's (core first, ending with 1), and m of shape (rows, layers), one
    relative index per layer for each row; x is the outer size parameter, and entry [i, j] is
    callvorel.scatter(radius_ratios * x[j], m[i], ...) (x[i, j] over radii and wavelengths).
    radius_ratios is None for a table of homogeneous spheres.
    """

    x: np.ndarray
    m: np.ndarray
    theta: np.ndarray
    nang: int | None
    qext: np.ndarray
    qsca: np.ndarray
    qabs: np.ndarray
    qbk: np.ndarray
    g: np.ndarray
    s11: np.ndarray
    s12: np.ndarray
    s33: np.ndarray
    s34: np.ndarray
    pol: np.ndarray
    qpr: np.ndarray
    mu: np.ndarray
    precision: str
    radius: np.ndarray | None = None
    wavelength: np.ndarray | None = None
    medium: np.ndarray | None = None
    length_unit: str | None = None
    radius_ratios: np.ndarray | None = None

    def __repr__(self) -> str:
        layers = "" if self.radius_ratios is None else f", layers={self.radius_ratios.size}"
        if self.radius is not None:
            return (f"Table(len(wavelength)={self.wavelength.size}, "
                    f"len(radius)={self.radius.size}{layers}, nang={self.nang}, "
                    f"precision={self.precision!r})")
        return (f"Table(len(m)={len(self.m)}, len(x)={self.x.size}{layers}, nang={self.nang}, "
                f"precision={self.precision!r})")

    def to_xarray(self) -> Any:
        """The table as an xarray.Dataset that netCDF holds as it stands.

        Dimensions m, x and theta; the index is the pair of coordinates m_real and m_imag
        along m (select with ds.isel(m=i), or ds.where(ds.m_real == ...)), x, theta (degrees)
        and mu along theta are coordinates of their own. A table over radii and wavelengths
        has the dimensions wavelength, radius and theta instead, with the coordinates radius,
        wavelength (in length_unit when it was given), medium, m_real and m_imag along
        wavelength and x along (wavelength, radius). A complex result is split into
        NAME_real and NAME_imag. A table of layered spheres has the dimension layer besides,
        with m_real and m_imag along (m, layer) (or (wavelength, layer)) and the coordinate
        radius_ratio along layer. Every variable has a long_name and CF units;
        ds.to_netcdf(path) writes it with the default engine, and reads back equal.
        """
        from ._table_files import table_dataset

        return table_dataset(self, PER_SPHERE64, PER_ANGLE)

    def to_netcdf(self, path: str | os.PathLike) -> None:
        """Write to_xarray() to the netCDF file path, whole or not at all.

        The file is written under a temporary name in the same folder and renamed to path once
        complete; a write that fails (a full disc, an interrupt) removes it and leaves an
        existing file at path as it was.
        """
        from ._table_files import write_whole

        write_whole(self.to_xarray(), path)


def _timeout_argument(timeout):
    if timeout is None:
        return None
    if isinstance(timeout, bool) or not isinstance(timeout, (int, float, np.integer, np.floating)):
        raise TypeError(f"timeout must be a number of seconds or None, not {timeout!r}")
    if not timeout > 0:
        raise ValueError(f"timeout must be positive seconds or None, not {timeout!r}")
    return float(timeout)


def _progress_bar(total, enabled):
    """A tqdm bar on standard error when enabled and standard error is a terminal, else None."""
    stream = sys.stderr
    if not enabled or stream is None or not stream.isatty():
        return None
    from tqdm import tqdm

    return tqdm(total=total, unit="sphere", unit_scale=True, file=stream, delay=PROGRESS_DELAY,
                desc="callvorel.table")


def _local_chunks(cost, threads):
    t = _checks.hardware_threads(threads)
    seconds = cost.sum() * 1e-9 / t
    count = min(LOCAL_STEPS, cost.size // (SPHERES_PER_THREAD * t))
    if MIN_STEP_SECONDS > 0:
        count = min(count, int(seconds / MIN_STEP_SECONDS))
    count = max(count, int(np.ceil(seconds / MAX_STEP_SECONDS)))
    return equal_work_chunks(cost, count, cost.size)


def table(x: ArrayLike | None = None, m: ArrayLike | None = None, nang: int = 91,
          client: Any = None, progress: bool = True, *, radius: ArrayLike | None = None,
          wavelength: ArrayLike | None = None, threads: int | None = None,
          timeout: float | None = DEFAULT_TIMEOUT, theta: ArrayLike | None = None,
          mu: ArrayLike | None = None, precision: str = "double", gain: bool = False,
          medium: ArrayLike = 1.0, store: str | os.PathLike | None = None,
          store_chunk: int | None = None, length_unit: str | None = None,
          radius_ratios: ArrayLike | None = None) -> Table:
    """Scattering results for every pair of an index m[i] and a size parameter x[j], or of a
    vacuum wavelength wavelength[i] and a radius radius[j].

    m = n + ik is the sphere's own refractive index, k >= 0 for an absorbing sphere (an index
    written n - ik is passed as its conjugate), and medium (default 1) the real index of the
    surrounding medium; the table holds the relative indices m/medium.

    Parameters
    ----------
    x : array_like
        1-D size parameters (a scalar is taken as length 1); with precision "single" rounded
        to binary32 as the program does. Not with radius and wavelength.
    m : array_like
        1-D refractive indices n + ik of the spheres, k >= 0 for an absorbing sphere (a scalar
        is taken as length 1), divided by medium as scatter divides them; with "single" rounded
        to complex64 and divided as the program divides them (see relative_index), and an index
        with a NaN or infinite part gives NaN results, as in scatter_many. With radius and
        wavelength: the sphere's index, one for all wavelengths or one per wavelength (such as
        materials.polystyrene(wavelength)).
    radius, wavelength : array_like, optional
        Given together instead of x: the table's columns are the radii and its rows the vacuum
        wavelengths (1-D, positive, in one length unit), entry [i, j] the sphere of
        x = ((2 pi radius[j]) medium[i])/wavelength[i] and index m[i]/medium[i], each formed in
        the table's precision as polydisperse forms it, so that Table.x is 2-D.
    nang : int, optional
        Angles between 0 and 90 degrees, as for scatter. Default 91.
    client : dask.distributed.Client, optional
        Without one the table is computed here on all cores in steps of spheres of about equal
        work, written straight into the result arrays, so that beyond the results only the
        library's working storage (about 2.5 MB per thread) is held. With one the steps are
        tasks on the cluster's workers; the results are the same bits.
    progress : bool, optional
        A progress bar (tqdm) on standard error for a table that runs longer than a second;
        there is none when progress is False or standard error is not a terminal.
    threads : int or None, optional
        Threads of a local table (None or 0: every hardware thread), as for scatter_many.
    timeout : float or None, optional
        On a cluster: seconds without any chunk coming back after which TimeoutError is raised
        and the outstanding chunks are cancelled (default 600; None waits for ever).
    theta, mu, precision, gain : optional
        As for scatter: any angles instead of the grid of nang, binary64 ("double", the
        default) or the program's binary32 ("single"), and a negative imaginary part accepted.
    medium : float or array_like, optional
        The real index of the surrounding medium (default 1); with radius and wavelength also
        one per wavelength, a dispersive medium (such as materials.water(wavelength).real).
    length_unit : str, optional
        With radius and wavelength: their unit ("um", "nm", "mm", "cm" or "m"), kept as
        Table.length_unit and written as the CF units of radius and wavelength by to_xarray.
        Default None: the caller's unit, not recorded.
    store : path, optional
        A Zarr store (a folder) to write the table into chunk by chunk as the chunks finish,
        here or on the cluster, holding only a few chunks in memory. Run again with the same
        store after a run was stopped (even killed), only the chunks missing from it are
        computed. The store also opens as a Dataset with xarray.open_zarr(store). The path
        must be new, an empty folder, or a store of this package of the same table (the same
        x, m, angles, precision and nang); anything else there is refused with ValueError and
        left as it is. A new store is built beside the path and renamed to it once whole. One
        process writes a store at a time (RuntimeError for a second); each finished chunk
        carries a checksum, and a chunk found damaged on resume is computed again, with a
        warning naming its file.
    store_chunk : int, optional
        Spheres per chunk of the store (along x, one index per chunk). Default: 4 MiB of one
        per-angle result (2896 spheres at nang = 91 in binary64, 5792 in binary32). Fixed when
        the store is made.
    radius_ratios : array_like, optional
        A table of layered spheres (binary64 only): each layer's outer radius over the sphere's,
        core first, strictly increasing and ending with 1. m then holds one index per layer,
        core first, for each row: of shape (len(m rows), layers) over x (or (layers,), one
        row), of shape (len(wavelength), layers) or (layers,) over radii and wavelengths; x (or
        radius) is the outer one, and each layer's x is its ratio times the entry's. One layer
        (radius_ratios=[1]) gives the homogeneous table's bits.

    Returns
    -------
    Table
        Entry [i, j] for m[i], x[j]; Table.to_xarray() gives an xarray.Dataset. With a store,
        the results are the store's zarr arrays, read when indexed (t.s11[i, j0:j1]), the same
        values as the table in memory.

    Raises
    ------
    LimitError
        Before any work: a sphere whose series is longer than the library allows (naming its
        entry); with "single" also nang above 1000.
    ValueError
        Before any work, for an index or size binary64 refuses (naming its entry).
    TypeError
        For None or anything but numbers in x or m, or a nang or threads that is not an integer.
    TimeoutError
        On a cluster, when no chunk has come back for `timeout` seconds.

    Ctrl-C stops a local table within a step (well under a second) with KeyboardInterrupt.
    """
    backend = precision_of(precision, theta, mu)
    if radius_ratios is None:
        ratios = None
        x, m, axes = _spheres(x, m, radius, wavelength, medium, backend)
    else:
        x, m, axes, ratios = layered_table_spheres(x, m, radius, wavelength, medium,
                                                   radius_ratios, not backend.layered, gain)
    length_unit = _units.length_unit(length_unit)
    if axes is None and length_unit is not None:
        raise TypeError("length_unit names the unit of radius and wavelength: a table over x "
                        "and m has no lengths")
    threads = _checks.threads_argument(threads)
    timeout = _timeout_argument(timeout)
    angles64, nang, theta, mu = backend.grid_angles(nang, theta, mu)
    if store is None:
        _check_table_memory(len(m), x.shape[-1], theta.size, backend.real.itemsize)
    cost, fill = _grid_work(backend, x, m, nang, angles64, bool(gain), threads,
                            store is None and client is None, ratios)
    described = {**_described(axes, length_unit), "radius_ratios": ratios}
    if store is not None:
        shape = _store_shape(axes, length_unit)
        arrays = results_into_store(x, m, theta, mu, nang, backend, angles64, bool(gain),
                                    client, progress, threads, timeout, store, store_chunk,
                                    shape, ratios)
        return Table(x=x, m=m, theta=theta, mu=mu, nang=nang, precision=backend.name, **arrays,
                     **described)
    a, rows, columns = theta.size, len(m), x.shape[-1]
    dtype = backend.real
    results = {name: np.empty((rows, columns), dtype) for name in PER_SPHERE64
               if name not in backend.derived}
    results.update({name: np.empty((rows, columns, a), dtype) for name in PER_ANGLE})
    flat = {name: arr.reshape(rows * columns, *arr.shape[2:]) for name, arr in results.items()}
    bar = _progress_bar(cost.size, progress)
    try:
        if client is None:
            for start, stop in _local_chunks(cost, threads):
                fill(start, stop, {k: v[start:stop] for k, v in flat.items()})
                if bar is not None:
                    bar.update(stop - start)
        else:
            from ._cluster import fill_on_cluster

            fill_on_cluster(client, x, m, nang, cost, flat, bar, timeout, backend, angles64,
                            bool(gain), ratios=ratios)
    finally:
        if bar is not None:
            bar.close()
    for name, derive in backend.derived.items():
        results[name] = derive(results)
    return Table(x=x, m=m, theta=theta, mu=mu, nang=nang, precision=backend.name, **results,
                 **described)


def _grid_work(backend, x, m, nang, angles64, gain, threads, local, ratios=None):
    """(the estimated work of every sphere of the grid, fill(start, stop, views)), fill writing
    the spheres start..stop-1 into views, after every check of the grid's spheres.

    A local table of homogeneous spheres in binary64 (local True) is checked and sized once, and
    each of its steps runs on those sizes; otherwise each step is a batch of its own, checked
    again. ratios: a grid of layered spheres (see grid_spheres), m its rows of layer indices.
    """
    if ratios is None and local and hasattr(backend, "grid_batch"):
        batch = backend.grid_batch(x, m, angles64, gain)

        def fill_checked(start, stop, views):
            batch.scatter_into(start, stop, **views, s1=None, s2=None, threads=threads)

        return finite_costs(batch.costs), fill_checked
    cost = (backend.grid_costs(x, m, nang, angles64, gain) if ratios is None else
            layered_costs64(x, m, ratios, angles64, gain))

    def fill(start, stop, views):
        xc, mc = grid_spheres(x, m, start, stop, ratios)
        fill_chunk(xc, mc, nang, views, threads, backend, angles64, gain)

    return cost, fill


def _check_table_memory(rows, columns, angles, value_bytes):
    """MemoryError before any work for a table in memory larger than the memory available."""
    check_fits(rows * columns * (len(PER_SPHERE64) + len(PER_ANGLE) * angles) * value_bytes,
               f"a table of {rows} x {columns} spheres at {angles} angles (store= writes a "
               "larger one chunk by chunk)")


def _spheres(x, m, radius, wavelength, medium, backend):
    """(x, relative indices, Axes or None) of a table over x and m or over radii and
    wavelengths in the precision of backend; TypeError for a mix of the two."""
    if (radius is None) != (wavelength is None):
        raise TypeError("give radius and wavelength together")
    if m is None:
        raise TypeError("table needs the spheres' index m")
    if radius is not None:
        if x is not None:
            raise TypeError("give x, or radius and wavelength, not both")
        return radius_wavelength_spheres(radius, wavelength, m, medium, backend)
    if x is None:
        raise TypeError("table needs the size parameters x, or radius and wavelength")
    x, m = backend.table_inputs(x, m)
    if x.ndim != 1 or m.ndim != 1:
        raise ValueError("x and m must be 1-D (or scalars)")
    medium = _checks.medium_index(medium)
    if medium != 1.0:
        m = backend.relative_indices(m, medium)
    return x, m, None


def _described(axes, length_unit):
    """The Table fields of a table over radii and wavelengths (none for one over x and m)."""
    if axes is None:
        return {}
    return {"radius": axes.radius, "wavelength": axes.wavelength, "medium": axes.medium,
            "length_unit": length_unit}


def _store_shape(axes, length_unit):
    """The store's dimensions, further coordinates and attributes of a table: over x and m, or
    over radius and wavelength with their axes and unit."""
    if axes is None:
        return ("m", "x"), {}, {}
    unit = {} if length_unit is None else {"units": length_unit}
    coords = {"radius": ("radius", axes.radius, {"long_name": "sphere radius", **unit}),
              "wavelength": ("wavelength", axes.wavelength,
                             {"long_name": "vacuum wavelength", **unit}),
              "medium": ("wavelength", axes.medium,
                         {"long_name": "real refractive index of the medium", "units": "1"})}
    attrs = {} if length_unit is None else {"length_unit": length_unit}
    return ("wavelength", "radius"), coords, attrs


def results_into_store(x, m, theta, mu, nang, backend, angles64, gain, client, progress,
                       threads, timeout, path, chunk, shape, ratios=None):
    """The grid of spheres (x, m) computed into the Zarr store at path, only the chunks missing
    from it; the store's result arrays returned.

    backend: the precision (callvorel._precision). shape: (the grid's dimension names, further
    coordinates, further attributes), all part of the store's identity. ratios: a grid of
    layered spheres (see grid_spheres), m its rows of layer indices. Everything else as table()
    takes it.
    """
    from ._store import Layout, TableStore, default_chunk_length, fill_store

    dims, coords, attrs = shape
    layout = Layout(per_sphere=PER_SPHERE64, dtype=backend.real.type,
                    coords={"mu": ("theta", mu), **coords},
                    attrs={"precision": backend.name, **attrs},
                    derived=dict(backend.derived), dims=dims, ratios=ratios)
    if chunk is None:
        chunk = default_chunk_length(theta.size, np.dtype(layout.dtype).itemsize)
    elif _checks.integer(chunk, "store_chunk") < 1:
        raise ValueError(f"store_chunk must be a positive integer, got {chunk}")
    store = TableStore(path, x, m, theta, nang, int(chunk), layout)
    def compute(xc, mc, views):
        fill_chunk(xc, mc, nang, views, threads, backend, angles64, gain)

    def on_cluster(sink):
        from ._cluster import fill_on_cluster

        fill_on_cluster(client, x, m, nang, None, None, bar, timeout, backend, angles64, gain,
                        sink=sink, ratios=ratios)

    with store:
        bar = _progress_bar(sum(stop - start for start, stop in store.runs), progress)
        try:
            fill_store(store, x, m, bar, compute, None if client is None else on_cluster)
        finally:
            if bar is not None:
                bar.close()
    return store.arrays()
