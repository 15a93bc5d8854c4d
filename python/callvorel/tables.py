"""Lookup tables of the scattering results over a grid of size parameters and indices."""

import os
import sys
from dataclasses import dataclass

import numpy as np

from ._core import LimitError, scatter, scattering_angles
from ._core import scatter_many_into
from .chunks import equal_work_chunks, sphere_cost

PER_SPHERE = ("qext", "qsca", "qabs", "qbk", "g")
PER_ANGLE = ("s11", "s12", "s33", "s34", "pol")

# A local table is filled in steps, each a call of the C++ batch on all cores into its part of
# the result arrays. Each call wakes the batch's threads (which keep their working storage from
# call to call) and waits for the last of them, so a step holds at least MIN_STEP_SECONDS of
# estimated work on all cores and at least SPHERES_PER_THREAD spheres per thread; at most
# LOCAL_STEPS steps (the progress bar's).
LOCAL_STEPS = 100
MIN_STEP_SECONDS = 0.1
SPHERES_PER_THREAD = 16
# The progress bar appears once a table has run this long (seconds).
PROGRESS_DELAY = 1.0

_DESCRIPTIONS = {
    "qext": "extinction efficiency", "qsca": "scattering efficiency",
    "qabs": "absorption efficiency (qext - qsca)", "qbk": "backscattering efficiency",
    "g": "asymmetry parameter", "s11": "scattering-matrix element S11",
    "s12": "scattering-matrix element S12", "s33": "scattering-matrix element S33",
    "s34": "scattering-matrix element S34", "pol": "degree of polarisation -S12/S11",
}


def angle_count(nang):
    """Angles of a table for nang (raised to 2 when below 2): 2*nang - 1."""
    return 2 * max(int(nang), 2) - 1


@dataclass(frozen=True, repr=False)
class Table:
    """The scattering results over a grid of indices m and size parameters x.

    x (float32, the size parameters as computed), m (complex64, the relative indices as
    computed), theta (float64, degrees, 2*nang-1 angles from 0 to 180), nang. qext, qsca, qabs,
    qbk, g: float32 arrays of shape (len(m), len(x)); s11, s12, s33, s34, pol: float32 arrays of
    shape (len(m), len(x), 2*nang-1). Entry [i, j] is the sphere m[i], x[j], bit for bit the
    result of callvorel.scatter(x[j], m[i], nang).
    """

    x: np.ndarray
    m: np.ndarray
    theta: np.ndarray
    nang: int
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

    def __repr__(self):
        return f"Table(len(m)={self.m.size}, len(x)={self.x.size}, nang={self.nang})"

    def to_xarray(self):
        """The table as an xarray.Dataset with coordinates m, x and theta (degrees)."""
        import xarray

        data = {name: (("m", "x"), getattr(self, name), {"long_name": _DESCRIPTIONS[name]})
                for name in PER_SPHERE}
        data.update({name: (("m", "x", "theta"), getattr(self, name),
                            {"long_name": _DESCRIPTIONS[name]}) for name in PER_ANGLE})
        coords = {
            "m": ("m", self.m, {"long_name": "relative refractive index"}),
            "x": ("x", self.x, {"long_name": "size parameter"}),
            "theta": ("theta", self.theta, {"long_name": "scattering angle", "units": "degree"}),
        }
        return xarray.Dataset(data, coords=coords, attrs={"nang": self.nang})


def _fill_chunk(x, m, nang, views, threads):
    """The batch for spheres (x[i], m[i]) written into `views` (a name -> array of each result)."""
    scatter_many_into(x, m, nang, threads=threads, **views)


def compute_chunk(x, m, nang):
    """The table's quantities for spheres (x[i], m[i]) as a dict of float32 arrays.

    The unit of work of a cluster, on one thread: the same C++ batch as a local table, so every
    value is the local one bit for bit.
    """
    a = angle_count(nang)
    chunk = {name: np.empty(x.size, np.float32) for name in PER_SPHERE}
    chunk.update({name: np.empty((x.size, a), np.float32) for name in PER_ANGLE})
    _fill_chunk(x, m, nang, chunk, 1)
    return chunk


def check_limits(x, m):
    """Raise LimitError before any work if some sphere of the grid has too long a series.

    A sphere's series grows with x for a given m, so for each index the largest x of the grid is
    the one to try (NaN is none; an infinite x fails). The error names the table's entry.
    """
    finite = x[~np.isnan(x)]
    if finite.size == 0:
        return
    largest = float(finite.max())
    for i, mi in enumerate(m):
        try:
            scatter(largest, complex(mi), nang=2)
        except LimitError as error:
            entry = f"table entry m[{i}] = {complex(mi)}, x = {largest:g}"
            raise LimitError(f"{entry}: {error}") from None


def _progress_bar(total, enabled):
    """A tqdm bar on standard error when enabled and standard error is a terminal, else None."""
    stream = sys.stderr
    if not enabled or stream is None or not stream.isatty():
        return None
    from tqdm import tqdm

    return tqdm(total=total, unit="sphere", unit_scale=True, file=stream, delay=PROGRESS_DELAY,
                desc="callvorel.table")


def _hardware_threads(threads):
    if threads:
        return threads
    return len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count()


def _local_chunks(cost, threads):
    t = _hardware_threads(threads)
    count = min(LOCAL_STEPS, cost.size // (SPHERES_PER_THREAD * t))
    if MIN_STEP_SECONDS > 0:
        count = min(count, int(cost.sum() * 1e-9 / (MIN_STEP_SECONDS * t)))
    return equal_work_chunks(cost, count, cost.size)


def _grid_spheres(x, m, start, stop):
    """x and m of the spheres start..stop-1 of the grid, m-major."""
    index = np.arange(start, stop)
    return x[index % x.size], m[index // x.size]


def table(x, m, nang=91, client=None, progress=True, *, threads=None):
    """Scattering results for every pair of an index m[i] and a size parameter x[j].

    x: 1-D size parameters, m: 1-D relative refractive indices (scalars are taken as length 1);
    they are rounded to binary32 as the program does. nang: angles between 0 and 90 degrees.
    Returns a Table (entry [i, j] for m[i], x[j]); Table.to_xarray() gives an xarray.Dataset.

    Without client the table is computed here on all cores (threads: how many; None for all)
    in steps of spheres of about equal work, written straight into the result arrays, so that
    beyond the results only the library's working storage (about 2.5 MB per thread) is held.
    With client a
    dask.distributed.Client, the steps are tasks on the cluster's workers (see callvorel.cluster);
    the results are the same bits.

    progress: a progress bar (tqdm) on standard error for a table that runs longer than a second;
    there is none when progress is False or standard error is not a terminal.

    A LimitError (nang above 1000, or a sphere whose series is longer than the library allows,
    naming its entry) comes before any work.
    """
    x = np.atleast_1d(np.asarray(x, dtype=np.float32))
    m = np.atleast_1d(np.asarray(m, dtype=np.complex64))
    if x.ndim != 1 or m.ndim != 1:
        raise ValueError("x and m must be 1-D (or scalars)")
    nang = int(nang)
    threads = 0 if threads is None else int(threads)
    if threads < 0:
        raise ValueError(f"threads must be None (every hardware thread) or positive, not {threads}")
    theta = np.asarray(scattering_angles(nang), dtype=np.float64)  # LimitError for nang > 1000
    check_limits(x, m)
    a = theta.size
    results = {name: np.empty((m.size, x.size), np.float32) for name in PER_SPHERE}
    results.update({name: np.empty((m.size, x.size, a), np.float32) for name in PER_ANGLE})
    flat = {name: arr.reshape(m.size * x.size, *arr.shape[2:]) for name, arr in results.items()}
    xs, ms = _grid_spheres(x, m, 0, m.size * x.size)
    cost = sphere_cost(xs, ms, nang)
    del xs, ms
    bar = _progress_bar(cost.size, progress)
    try:
        if client is None:
            for start, stop in _local_chunks(cost, threads):
                xc, mc = _grid_spheres(x, m, start, stop)
                _fill_chunk(xc, mc, nang, {k: v[start:stop] for k, v in flat.items()}, threads)
                if bar is not None:
                    bar.update(stop - start)
        else:
            from .cluster import fill_on_cluster

            fill_on_cluster(client, x, m, nang, cost, flat, bar)
    finally:
        if bar is not None:
            bar.close()
    return Table(x=x, m=m, theta=theta, nang=nang, **results)
