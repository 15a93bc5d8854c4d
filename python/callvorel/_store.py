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
from dataclasses import dataclass, field

import numpy as np

from ._table_files import DESCRIPTIONS
from ._grid import PER_ANGLE, PER_SPHERE, grid_spheres

# One per-angle result of a chunk takes about this much memory, so that the few chunks under way
# stay small against the table.
STORE_CHUNK_BYTES = 4 * 2**20
# Threads that write finished chunks while the next ones are computed: at most this many chunks
# wait to be written, besides the one being computed.
WRITERS = 2
DONE = "chunk_done"
_COORDINATES = "m_real m_imag"


def default_chunk_length(angles, value_bytes=4):
    """Spheres per chunk along x: STORE_CHUNK_BYTES of one per-angle result."""
    return max(1, STORE_CHUNK_BYTES // (value_bytes * angles))


def _dims(array, names):
    array.attrs["_ARRAY_DIMENSIONS"] = list(names)


def _described(array, name, dims):
    _dims(array, dims)
    array.attrs.update(coordinates=_COORDINATES, long_name=DESCRIPTIONS[name], units="1")


@dataclass(frozen=True)
class Layout:
    """What a table's store holds besides its grid.

    per_sphere, per_angle: the names of the results of shape (len(m), len(x)) and
    (len(m), len(x), angles); dtype: their type; derived: name -> function(results) for the
    results computed from the others (they are among per_sphere or per_angle, not among what the
    batch fills); coords: name -> (dimension, values) of further coordinates; attrs: of the
    group.
    """

    per_sphere: tuple = PER_SPHERE
    per_angle: tuple = PER_ANGLE
    dtype: type = np.float32
    derived: dict = field(default_factory=dict)
    coords: dict = field(default_factory=dict)
    attrs: dict = field(default_factory=dict)

    def names(self):
        return self.per_sphere + self.per_angle

    def empty_chunk(self, spheres, angles):
        """Arrays for what the batch fills of a chunk of spheres."""
        chunk = {name: np.empty(spheres, self.dtype) for name in self.per_sphere
                 if name not in self.derived}
        chunk.update({name: np.empty((spheres, angles), self.dtype) for name in self.per_angle
                      if name not in self.derived})
        return chunk


class TableStore:
    """The Zarr group of one table at path: its arrays and which chunks are done.

    runs (the chunks not yet done, as pending() gives them), angles and place(start, stop,
    results) are what a cluster's loop asks of it.
    """

    def __init__(self, path, x, m, theta, nang, chunk_length, layout=Layout()):
        import zarr

        self.path = os.fspath(path)
        self.x, self.m, self.theta, self.layout = x, m, theta, layout
        self.angles = theta.size
        group = zarr.open_group(self.path, mode="a")
        if DONE in group:
            self._check_same(group)
            chunk_length = group[layout.per_sphere[0]].chunks[1]
        else:
            group = self._create(zarr, nang, chunk_length)
        self.group, self.chunk_length = group, chunk_length
        self.done = group[DONE]
        self.runs = self.pending()

    def _coordinates(self):
        coords = {"x": ("x", self.x), "theta": ("theta", self.theta),
                  "m_real": ("m", self.m.real), "m_imag": ("m", self.m.imag)}
        coords.update(self.layout.coords)
        return coords

    def _check_same(self, group):
        same = all(name in group and np.array_equal(group[name][:], values, equal_nan=True)
                   for name, (_, values) in self._coordinates().items())
        same = same and all(name in group for name in self.layout.names())
        if not same:
            raise ValueError(f"the store {self.path} holds another table (its x, m, angles or "
                             "results differ): give a new path, or remove the store")

    def _create(self, zarr, nang, chunk_length):
        """A new group (anything at path from a run stopped before it was complete replaced)."""
        group = zarr.open_group(self.path, mode="w")
        rows, columns, angles = self.m.size, self.x.size, self.angles
        chunk_length = max(1, min(chunk_length, columns))
        for name, (dim, values) in self._coordinates().items():
            array = group.array(name, np.ascontiguousarray(values), chunks=False,
                                fill_value=None)
            _dims(array, (dim,))
        dtype = self.layout.dtype
        for name in self.layout.per_sphere:
            array = group.create(name, shape=(rows, columns), chunks=(1, chunk_length),
                                 dtype=dtype, fill_value=np.nan)
            _described(array, name, ("m", "x"))
        for name in self.layout.per_angle:
            array = group.create(name, shape=(rows, columns, angles),
                                 chunks=(1, chunk_length, angles), dtype=dtype,
                                 fill_value=np.nan)
            _described(array, name, ("m", "x", "theta"))
        blocks = -(-columns // chunk_length)
        done = group.array(DONE, np.zeros((rows, blocks), dtype=bool), chunks=False,
                           fill_value=None)
        _dims(done, ("m", "x_chunk"))
        done.attrs["long_name"] = "whether the chunk (one index, x_chunk) has been computed"
        group.attrs.update(self.layout.attrs)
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
        """The results of the spheres start..stop-1 (one chunk), with those derived from them,
        written into their arrays."""
        for name, derive in self.layout.derived.items():
            results[name] = derive(results)
        i, j0 = divmod(start, self.x.size)
        j1 = j0 + (stop - start)
        for name in self.layout.names():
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
        return {name: self.group[name] for name in self.layout.names()}


def fill_store(store, x, m, bar, compute, on_cluster=None):
    """Compute the store's pending chunks into it, here or on a cluster.

    compute(xc, mc, views): the batch for the spheres (xc, mc) into the arrays views, on all
    cores; on_cluster(store): the loop of a cluster, which takes the chunks store.runs and
    gives each chunk's results to store.place as it arrives (None: compute here).

    Locally a chunk is written by one of WRITERS threads while the following chunks are
    computed (Zarr's compression and the C++ batch both run without the interpreter lock); it
    is marked done here once written, so chunk_done is only ever changed by this thread.
    """
    if on_cluster is not None:
        on_cluster(store)
        return
    writing = collections.deque()

    def finish_oldest():
        start, stop, future = writing.popleft()
        future.result()
        store.mark_done(start)
        if bar is not None:
            bar.update(stop - start)

    with concurrent.futures.ThreadPoolExecutor(WRITERS) as writers:
        try:
            for start, stop in store.runs:
                xc, mc = grid_spheres(x, m, start, stop)
                chunk = store.layout.empty_chunk(stop - start, store.angles)
                compute(xc, mc, chunk)
                writing.append((start, stop, writers.submit(store.write, start, stop, chunk)))
                del chunk
                while writing and (len(writing) > WRITERS or writing[0][2].done()):
                    finish_oldest()
            while writing:
                finish_oldest()
        finally:
            for _, _, future in writing:
                future.cancel()
