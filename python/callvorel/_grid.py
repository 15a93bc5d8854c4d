"""The spheres of a table's grid and the unit of work that fills a run of them.

A table of indices m[i] and size parameters x[j] (or x[i, j], a row of its own for each index)
is a run of len(m)*columns spheres in m-major order, the order of its result arrays. Both the local table and the cluster's tasks fill it a
contiguous part of the run at a time, with the same C++ batch.
"""

import numpy as np

PER_SPHERE = ("qext", "qsca", "qabs", "qbk", "g")
PER_ANGLE = ("s11", "s12", "s33", "s34", "pol")
# The binary64 table also holds the radiation-pressure efficiency from the batch.
PER_SPHERE64 = PER_SPHERE + ("qpr",)


def grid_spheres(x, m, start, stop, ratios=None):
    """x and m of the spheres start..stop-1 of the grid, m-major: x is one size parameter per
    column (1-D), or one per entry (2-D, a row for each index, as over radii and wavelengths);
    m one index per row (1-D) or one per entry (2-D, as for a batch of spheres).

    ratios: a grid of layered spheres, each layer's outer radius over the sphere's (core first,
    ending with 1); m then holds one row of layer indices per row of the grid, x the outer size
    parameters, and the spheres come back as x and m of shape (spheres, layers), each layer's x
    its ratio times the outer one.
    """
    index = np.arange(start, stop)
    columns = x.shape[-1]
    xs = x.reshape(-1)[index] if x.ndim == 2 else x[index % columns]
    if ratios is not None:
        return xs[:, np.newaxis] * ratios[np.newaxis, :], m[index // columns]
    ms = m.reshape(-1)[index] if m.ndim == 2 else m[index // columns]
    return xs, ms


def fill_chunk(x, m, nang, views, threads, backend, angles64=None, gain=False):
    """The batch for spheres (x[i], m[i]) written into `views` (a name -> array of each result)
    by the precision `backend` (callvorel._precision), as its fill_batch writes them.

    nang and threads as the checks of callvorel._checks leave them; angles64 the binary64
    batch's angles (nang, theta, mu), None for the program's grid. x and m of shape
    (spheres, layers) are layered spheres (binary64 only), core first.
    """
    backend.fill_batch(x, m, nang, views, threads, angles64, gain)


def compute_chunk(x, m, nang, angles, backend, angles64=None, gain=False):
    """The table's quantities for spheres (x[i], m[i]) as a dict of arrays of the precision
    `backend`'s real type.

    The unit of work of a cluster, on one thread: the same C++ batch as a local table, so every
    value is the local one bit for bit. angles: the number of result angles.
    """
    spheres = x.shape[0]
    chunk = {name: np.empty(spheres, backend.real) for name in backend.batch_per_sphere}
    chunk.update({name: np.empty((spheres, angles), backend.real) for name in PER_ANGLE})
    fill_chunk(x, m, nang, chunk, 1, backend, angles64, gain)
    return chunk
