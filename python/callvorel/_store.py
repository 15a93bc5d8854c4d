"""Tables into a Zarr store, chunk by chunk, resumed where a run was stopped.

The store holds one array per result, of the table's shape (len(m), len(x)[, angles]), cut into
chunks of one index and STORE_CHUNK_BYTES of the per-angle results along x; a chunk of the store
is a run of spheres, contiguous in the table's m-major order, and the unit of work. A chunk is
computed, written (Zarr writes each chunk's file under a temporary name and renames it) and then
marked in the array chunk_done, so a run that is killed loses only the chunks under way: run
again with the same store, only the chunks not marked are computed.

Memory: this process holds the chunks under way (locally the one being computed and up to
WRITERS being written; on a cluster two per worker thread) besides the grid's coordinates.
"""

from __future__ import annotations

import collections
import concurrent.futures
import os

import numpy as np

from ._table_files import DESCRIPTIONS
from ._grid import PER_ANGLE, PER_SPHERE, fill_chunk, grid_spheres

# The per-angle results of one chunk take about this much memory (float32), so that a few chunks
# under way stay small against the table.
STORE_CHUNK_BYTES = 4 * 2**20
# Threads that write finished chunks while the next ones are computed: at most this many chunks
# wait to be written, besides the one being computed.
WRITERS = 2
DONE = "chunk_done"
_COORDINATES = "m_real m_imag"


def default_chunk_length(angles):
    """Spheres per chunk along x: STORE_CHUNK_BYTES of one per-angle result."""
    return max(1, STORE_CHUNK_BYTES // (4 * angles))


def _dims(array, names):
    array.attrs["_ARRAY_DIMENSIONS"] = list(names)


def _described(array, name, dims):
    _dims(array, dims)
    array.attrs.update(coordinates=_COORDINATES, long_name=DESCRIPTIONS[name], units="1")


class TableStore:
    """The Zarr group of one table at path: its arrays and which chunks are done."""

    def __init__(self, path, x, m, theta, nang, chunk_length):
        import zarr

        self.path = os.fspath(path)
        self.x, self.m, self.theta = x, m, theta
        group = zarr.open_group(self.path, mode="a")
        if DONE in group:
            self._check_same(group)
            chunk_length = group[PER_SPHERE[0]].chunks[1]
        else:
            group = self._create(zarr, nang, chunk_length)
        self.group, self.chunk_length = group, chunk_length
        self.done = group[DONE]

    def _check_same(self, group):
        same = (np.array_equal(group["x"][:], self.x) and np.array_equal(group["theta"][:],
                                                                          self.theta)
                and np.array_equal(group["m_real"][:], self.m.real)
                and np.array_equal(group["m_imag"][:], self.m.imag))
        if not same:
            raise ValueError(f"the store {self.path} holds another table (its x, m or angles "
                             "differ): give a new path, or remove the store")

    def _create(self, zarr, nang, chunk_length):
        """A new group (anything at path from a run stopped before it was complete replaced)."""
        group = zarr.open_group(self.path, mode="w")
        rows, columns, angles = self.m.size, self.x.size, self.theta.size
        chunk_length = max(1, min(chunk_length, columns))
        for name, values in (("x", self.x), ("theta", self.theta), ("m_real", self.m.real),
                             ("m_imag", self.m.imag)):
            array = group.array(name, np.ascontiguousarray(values), chunks=False,
                                fill_value=None)
            _dims(array, ("m",) if name.startswith("m_") else (name,))
        for name in PER_SPHERE:
            array = group.create(name, shape=(rows, columns), chunks=(1, chunk_length),
                                 dtype=np.float32, fill_value=np.nan)
            _described(array, name, ("m", "x"))
        for name in PER_ANGLE:
            array = group.create(name, shape=(rows, columns, angles),
                                 chunks=(1, chunk_length, angles), dtype=np.float32,
                                 fill_value=np.nan)
            _described(array, name, ("m", "x", "theta"))
        blocks = -(-columns // chunk_length)
        done = group.array(DONE, np.zeros((rows, blocks), dtype=bool), chunks=False,
                           fill_value=None)
        _dims(done, ("m", "x_chunk"))
        done.attrs["long_name"] = "whether the chunk (one index, x_chunk) has been computed"
        if nang is not None:
            group.attrs["nang"] = int(nang)
        zarr.consolidate_metadata(group.store)
        return group

    def pending(self):
        """[start, stop) runs of the table's spheres (m-major) of the chunks not yet done."""
        done = self.done[:]
        columns = self.x.size
        runs = []
        for i, j in zip(*np.nonzero(~done)):
            start = int(i) * columns + int(j) * self.chunk_length
            runs.append((start, start + min(self.chunk_length, columns - int(j) *
                                            self.chunk_length)))
        return runs

    def write(self, start, stop, results):
        """The results of the spheres start..stop-1 (one chunk) written into their arrays."""
        i, j0 = divmod(start, self.x.size)
        j1 = j0 + (stop - start)
        for name in PER_SPHERE + PER_ANGLE:
            self.group[name][i, j0:j1] = results[name]

    def mark_done(self, start):
        """The chunk that begins with sphere start marked as written (after write)."""
        i, j0 = divmod(start, self.x.size)
        self.done[i, j0 // self.chunk_length] = True

    def place(self, start, stop, results):
        """write and mark_done: a chunk that has come back from a cluster."""
        self.write(start, stop, results)
        self.mark_done(start)

    def arrays(self):
        """The result arrays of the store (zarr arrays, read as numpy arrays are)."""
        return {name: self.group[name] for name in PER_SPHERE + PER_ANGLE}


def fill_store(store, x, m, nang, threads, client, runs, bar, timeout):
    """Compute the chunks runs (store.pending()) into the store here on all cores, or on the
    client's cluster.

    Locally a chunk is written by one of WRITERS threads while the following chunks are
    computed (Zarr's compression and the C++ batch both run without the interpreter lock); it
    is marked done here once written, so chunk_done is only ever changed by this thread.
    """
    if client is not None:
        from ._cluster import fill_on_cluster

        fill_on_cluster(client, x, m, nang, None, store.place, bar, timeout, runs=runs)
        return
    angles = store.theta.size
    writing = collections.deque()

    def finish_oldest():
        start, stop, future = writing.popleft()
        future.result()
        store.mark_done(start)
        if bar is not None:
            bar.update(stop - start)

    with concurrent.futures.ThreadPoolExecutor(WRITERS) as writers:
        try:
            for start, stop in runs:
                xc, mc = grid_spheres(x, m, start, stop)
                chunk = {name: np.empty(stop - start, np.float32) for name in PER_SPHERE}
                chunk.update({name: np.empty((stop - start, angles), np.float32)
                              for name in PER_ANGLE})
                fill_chunk(xc, mc, nang, chunk, threads)
                writing.append((start, stop, writers.submit(store.write, start, stop, chunk)))
                del chunk
                while writing and (len(writing) > WRITERS or writing[0][2].done()):
                    finish_oldest()
            while writing:
                finish_oldest()
        finally:
            for _, _, future in writing:
                future.cancel()
