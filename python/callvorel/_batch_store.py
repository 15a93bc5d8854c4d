"""A batch of spheres written into a Zarr store chunk by chunk, as a table is.

scatter_many(x, m, ..., store=path) holds the batch as a grid of one row (the dimension batch,
of length 1) and one column per sphere (the dimension sphere), so that it is cut into chunks,
written, marked, checked and resumed exactly as a table's store, by the same functions. The
results are read back lazily: each is a dask array over the store's chunks, of the shape a
batch in memory has.
"""

from __future__ import annotations

import numpy as np

from . import _checks
from ._results import ScatteringBatch
from ._table_files import lazy
from ._tables import results_into_store

# The store's dimensions: the one row of the batch, and its spheres.
DIMS = ("batch", "sphere")


def _spheres(x, m, medium, backend):
    """x (float32 or float64) and the relative indices (one, or one per sphere)."""
    x = np.asarray(_checks.size_parameters(x), dtype=backend.real)
    m = np.asarray(_checks.complexes(m, "m"))
    medium = _checks.medium_index(medium)
    if m.ndim > 1 or m.size not in (1, x.size):
        raise ValueError("m must be one index or a 1-D array of one index per sphere")
    m = np.asarray(backend.batch_indices(m, medium), dtype=backend.complex)
    return np.ascontiguousarray(x), np.ascontiguousarray(m.reshape(-1))


def scatter_many_into_store(x, m, nang, threads, theta, mu, backend, gain, medium, path,
                            chunk, progress):
    """scatter_many(..., store=path) in the precision backend (callvorel._precision): see
    scatter_many."""
    x, m = _spheres(x, m, medium, backend)
    every = np.broadcast_to(m, x.shape)
    angles64, nang, theta, mu = backend.grid_angles(nang, theta, mu)
    backend.check_spheres(x, np.ascontiguousarray(every), nang, angles64, bool(gain))
    grid_m = m if m.size == 1 else m[np.newaxis, :]  # one for the row, or one per sphere
    arrays = results_into_store(x[np.newaxis, :], grid_m, theta, mu, nang, backend, angles64,
                                bool(gain), None, progress, threads, None, path, chunk,
                                (DIMS, {}, {}))
    rows = {name: lazy(array)[0] for name, array in arrays.items()}
    return ScatteringBatch(x=x, m=np.array(every), nang=nang, theta=theta, mu=mu, s1=None,
                           s2=None, precision=backend.name, **rows)
