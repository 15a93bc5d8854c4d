"""Tables into a Zarr store, chunk by chunk, resumed where a run was stopped.

The store holds one array per result, of the table's shape (len(m), len(x)[, angles]), cut into
chunks of one index and STORE_CHUNK_BYTES of the per-angle results along x; a chunk of the store
is a run of spheres, contiguous in the table's m-major order, and the unit of work. A chunk is
computed, written (Zarr writes each chunk's file under a temporary name and renames it) and then
marked in the array chunk_done with a checksum of its results in chunk_checksum, so a run that
is killed loses only the chunks under way: run again with the same store, only the chunks not
marked are computed. A mark that was never written reads as not done; a finished chunk whose
results no longer match their checksum (a damaged file) is computed again, with a warning.

The store's folder is claimed, built and locked as _store_folder describes: a store is made
only at a new path or an empty folder, or resumed where a store of this package is, and never
deletes what it did not make. The table it holds is its identity: the coordinates (x, m, the
angles and mu), the precision and nang, the results' names and type and the chunk length; a
store of another table is refused, with what differs.

Memory: this process holds the chunks under way (locally the one being computed and up to
WRITERS being written; on a cluster two per worker thread) besides the grid's coordinates.
"""

from __future__ import annotations

import collections
import concurrent.futures
import hashlib
import os
import warnings
from dataclasses import dataclass, field

import numpy as np

from ._grid import PER_ANGLE, PER_SPHERE, grid_spheres
from ._store_folder import STORE_FORMAT, STORE_MARK, claim, release
from ._table_files import DESCRIPTIONS

# One per-angle result of a chunk takes about this much memory, so that the few chunks under way
# stay small against the table.
STORE_CHUNK_BYTES = 4 * 2**20
# Threads that write finished chunks while the next ones are computed: at most this many chunks
# wait to be written, besides the one being computed.
WRITERS = 2
DONE = "chunk_done"
CHECKSUM = "chunk_checksum"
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
    batch fills); coords: name -> (dimension, values) or (dimension, values, attributes) of
    further coordinates; attrs: of the
    group; dims: the names of the grid's rows and columns (indices and size parameters, or
    wavelengths and radii); ratios: a grid of layered spheres' radius ratios (see grid_spheres),
    None for homogeneous spheres.
    """

    per_sphere: tuple = PER_SPHERE
    per_angle: tuple = PER_ANGLE
    dtype: type = np.float32
    derived: dict = field(default_factory=dict)
    coords: dict = field(default_factory=dict)
    attrs: dict = field(default_factory=dict)
    dims: tuple = ("m", "x")
    ratios: np.ndarray | None = None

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
    """The Zarr group of one table at path: its arrays, which chunks are done, and its lock.

    runs (the chunks not yet done, as pending() gives them), angles and place(start, stop,
    results) are what a cluster's loop asks of it. The store is claimed as _store_folder
    describes (a new folder is built beside the path; anything but a store of this package is
    refused) and held by this process until close().

    identity: the group attributes beyond the layout's that a store must match to be resumed
    (such as the precision); with the coordinates, the names and type of the results and the
    chunk length they make the table the store holds.
    """

    def __init__(self, path, x, m, theta, nang, chunk_length, layout=Layout()):
        import zarr

        self.x, self.m, self.theta, self.layout = x, m, theta, layout
        self.angles = theta.size
        self.nang = nang
        # x is one per column, or one per entry of the grid; m one per row, or one per entry.
        self.rows, self.columns = (x.shape if x.ndim == 2 else (len(m), x.size))
        chunk_length = max(1, min(chunk_length, self.columns))
        self.path, self._lock = claim(path, lambda folder: self._create(zarr, folder,
                                                                         chunk_length))
        try:
            group = zarr.open_group(self.path, mode="r+")
            self._check_same(group)
            self.group = group
            self.chunk_length = group[layout.per_sphere[0]].chunks[1]
            self.done, self.checksums = group[DONE], group[CHECKSUM]
            self._recompute_damaged()
            self.runs = self.pending()
        except BaseException:
            self.close()
            raise

    def close(self):
        """The store's lock released (its arrays can still be read)."""
        if self._lock is not None:
            release(self._lock)
            self._lock = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _coordinates(self):
        rows, columns = self.layout.dims
        along_x = columns if self.x.ndim == 1 else (rows, columns)
        along_m = rows if self.m.ndim == 1 else (rows, columns)
        coords = {"x": (along_x, self.x), "theta": ("theta", self.theta)}
        if self.layout.ratios is not None:  # one index per layer of each row
            along_m = (rows, "layer")
            coords["radius_ratio"] = ("layer", self.layout.ratios)
        coords.update({"m_real": (along_m, self.m.real), "m_imag": (along_m, self.m.imag)})
        coords.update(self.layout.coords)
        return coords

    def _identity(self):
        identity = {STORE_MARK: STORE_FORMAT, **self.layout.attrs}
        if self.nang is not None:
            identity["nang"] = int(self.nang)
        return identity

    def _check_same(self, group):
        """ValueError naming what differs when the store holds another table."""
        differences = []
        attrs = dict(group.attrs)
        for key, value in self._identity().items():
            if attrs.get(key) != value:
                differences.append(f"its {key} is {attrs.get(key)!r}, not {value!r}")
        for name, (_, values, *_) in self._coordinates().items():
            if name not in group:
                differences.append(f"it has no coordinate {name}")
            elif not np.array_equal(group[name][:], values, equal_nan=True):
                differences.append(f"its {name} differ")
        missing = [name for name in self.layout.names() + (DONE, CHECKSUM)
                   if name not in group]
        if missing:
            differences.append("it has no " + ", ".join(missing))
        dtype = np.dtype(self.layout.dtype)
        types = {str(group[name].dtype) for name in self.layout.names() if name in group}
        if types - {str(dtype)}:
            differences.append(f"its results are {', '.join(sorted(types))}, not {dtype}")
        if differences:
            raise ValueError(f"the store {self.path} holds another table ("
                             + "; ".join(differences) + "): give a new path, or remove the "
                             "store")

    def _create(self, zarr, folder, chunk_length):
        """A new store in the empty folder, every file but the chunks of results written."""
        group = zarr.open_group(folder, mode="w-")
        rows, columns, angles = self.rows, self.columns, self.angles
        row_dim, column_dim = self.layout.dims
        for name, (dim, values, *attrs) in self._coordinates().items():
            array = group.array(name, np.ascontiguousarray(values), chunks=False,
                                fill_value=None)
            _dims(array, dim if isinstance(dim, tuple) else (dim,))
            for extra in attrs:
                array.attrs.update(extra)
        dtype = self.layout.dtype
        for name in self.layout.per_sphere:
            array = group.create(name, shape=(rows, columns), chunks=(1, chunk_length),
                                 dtype=dtype, fill_value=np.nan)
            _described(array, name, self.layout.dims)
        for name in self.layout.per_angle:
            array = group.create(name, shape=(rows, columns, angles),
                                 chunks=(1, chunk_length, angles), dtype=dtype,
                                 fill_value=np.nan)
            _described(array, name, self.layout.dims + ("theta",))
        blocks = -(-columns // chunk_length)
        chunk_dims = (row_dim, f"{column_dim}_chunk")
        # A mark that is missing or not yet written reads as its fill value: not done.
        done = group.array(DONE, np.zeros((rows, blocks), dtype=bool), chunks=False,
                           fill_value=False)
        _dims(done, chunk_dims)
        done.attrs["long_name"] = (f"whether the chunk (one {row_dim}, {chunk_dims[1]}) has "
                                   "been computed")
        sums = group.array(CHECKSUM, np.zeros((rows, blocks), dtype=np.uint64), chunks=False,
                           fill_value=0)
        _dims(sums, chunk_dims)
        sums.attrs["long_name"] = ("BLAKE2b (64 bits) of the chunk's results as written, in "
                                   "the order of the results' names")
        group.attrs.update(self._identity())
        zarr.consolidate_metadata(group.store)

    def _chunk(self, block):
        """(i, j0, j1) of the chunk numbered block (m-major)."""
        blocks = self.done.shape[1]
        i, j = divmod(block, blocks)
        j0 = j * self.chunk_length
        return i, j0, min(j0 + self.chunk_length, self.columns)

    def _checksum(self, results):
        digest = hashlib.blake2b(digest_size=8)
        for name in self.layout.names():
            digest.update(np.ascontiguousarray(results[name], self.layout.dtype).data)
        return np.uint64(int.from_bytes(digest.digest(), "little"))

    def _chunk_file(self, name, i, block_j):
        key = f"{i}.{block_j}" + (".0" if name in self.layout.per_angle else "")
        return os.path.join(self.path, name, key)

    def _recompute_damaged(self):
        """Finished chunks whose results no longer match their checksum marked not done, with
        a warning that names their files."""
        done = self.read_marks(DONE)
        sums = self.read_marks(CHECKSUM)
        damaged = []
        for i, j in zip(*np.nonzero(done)):
            _, j0, j1 = self._chunk(int(i) * done.shape[1] + int(j))
            results = {}
            try:
                for name in self.layout.names():
                    results[name] = self.group[name][i, j0:j1]
            except Exception as error:  # a chunk file that cannot be decoded
                damaged.append((i, j, f"{self._chunk_file(name, i, j)} cannot be read "
                                      f"({error})"))
                continue
            if self._checksum(results) != sums[i, j]:
                damaged.append((i, j, f"the chunk {i}.{j} of its results differs from its "
                                      "checksum"))
        if not damaged:
            return
        for i, j, _ in damaged:
            done[i, j] = False
            for name in self.layout.names():  # rewritten whole, never read again
                try:
                    os.unlink(self._chunk_file(name, i, j))
                except FileNotFoundError:
                    pass
        self.done[...] = done
        listed = "; ".join(wrong for _, _, wrong in damaged[:3])
        more = f" (and {len(damaged) - 3} more)" if len(damaged) > 3 else ""
        warnings.warn(f"the store {self.path}: {len(damaged)} finished chunk(s) damaged, "
                      f"computed again: {listed}{more}", stacklevel=3)

    def read_marks(self, name):
        """The array of marks `name` (DONE or CHECKSUM) read whole; ValueError naming its file
        when it cannot be decoded."""
        try:
            return self.group[name][:]
        except Exception as error:
            raise ValueError(f"the store's marks {os.path.join(self.path, name, '0.0')} cannot "
                             f"be read ({error}): the file is damaged; give a new path, or "
                             "remove the store") from None

    def pending(self):
        """[start, stop) runs of the table's spheres (m-major) of the chunks not yet done."""
        done = self.read_marks(DONE)
        columns = self.columns
        runs = []
        for i, j in zip(*np.nonzero(~done)):
            start = int(i) * columns + int(j) * self.chunk_length
            runs.append((start, start + min(self.chunk_length, columns - int(j) *
                                            self.chunk_length)))
        return runs

    def write(self, start, stop, results):
        """The results of the spheres start..stop-1 (one chunk), with those derived from them,
        written into their arrays; returns the chunk's checksum, for mark_done."""
        for name, derive in self.layout.derived.items():
            results[name] = derive(results)
        i, j0 = divmod(start, self.columns)
        j1 = j0 + (stop - start)
        for name in self.layout.names():  # a slice of i: Zarr need not read the chunk first
            self.group[name][i:i + 1, j0:j1] = results[name][np.newaxis]
        return self._checksum(results)

    def mark_done(self, start, checksum):
        """The chunk that begins with sphere start marked as written (after write), with the
        checksum write gave: the checksum first, so that a mark of done always has one."""
        i, j0 = divmod(start, self.columns)
        self.checksums[i, j0 // self.chunk_length] = checksum
        self.done[i, j0 // self.chunk_length] = True

    def place(self, start, stop, results):
        """write and mark_done: a chunk that has come back from a cluster."""
        self.mark_done(start, self.write(start, stop, results))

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
        store.mark_done(start, future.result())
        if bar is not None:
            bar.update(stop - start)

    with concurrent.futures.ThreadPoolExecutor(WRITERS) as writers:
        try:
            for start, stop in store.runs:
                xc, mc = grid_spheres(x, m, start, stop, store.layout.ratios)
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
