"""The spheres of a table's grid and the unit of work that fills a run of them.

A table of indices m[i] and size parameters x[j] is a run of len(m)*len(x) spheres in m-major
order, the order of its result arrays. Both the local table and the cluster's tasks fill it a
contiguous part of the run at a time, with the same C++ batch.
"""

import numpy as np

from . import _core

PER_SPHERE = ("qext", "qsca", "qabs", "qbk", "g")
PER_ANGLE = ("s11", "s12", "s33", "s34", "pol")


def grid_spheres(x, m, start, stop):
    """x and m of the spheres start..stop-1 of the grid, m-major."""
    index = np.arange(start, stop)
    return x[index % x.size], m[index // x.size]


def fill_chunk(x, m, nang, views, threads):
    """The batch for spheres (x[i], m[i]) written into `views` (a name -> array of each result).

    nang and threads as the checks of callvorel._checks leave them.
    """
    _core.scatter_many_into(x, m, max(nang, 1), threads=threads, **views)


def compute_chunk(x, m, nang, angles):
    """The table's quantities for spheres (x[i], m[i]) as a dict of float32 arrays.

    The unit of work of a cluster, on one thread: the same C++ batch as a local table, so every
    value is the local one bit for bit. angles: the number of result angles for nang.
    """
    chunk = {name: np.empty(x.size, np.float32) for name in PER_SPHERE}
    chunk.update({name: np.empty((x.size, angles), np.float32) for name in PER_ANGLE})
    fill_chunk(x, m, nang, chunk, 1)
    return chunk
