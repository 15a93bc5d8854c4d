"""A table's store touches only what it made: refusals, whole creation, marks, checksums, lock."""

import errno
import os
import signal
import subprocess
import sys
import textwrap
import warnings

import numpy as np
import pytest

import callvorel
from callvorel import _store, _store_folder

zarr = pytest.importorskip("zarr")
xarray = pytest.importorskip("xarray")

X = np.linspace(0.5, 30, 12)
M = np.array([1.5, 1.33 + 0.01j])
OPTIONS = {"x": X, "m": M, "nang": 5, "progress": False}


@pytest.fixture(scope="module")
def memory():
    return callvorel.table(**OPTIONS)


def stored(path, **options):
    return callvorel.table(**{**OPTIONS, **options}, store=path, store_chunk=4)


def assert_same(table, memory):
    for name in ("qext", "qpr", "s11", "pol"):
        np.testing.assert_array_equal(getattr(table, name)[...], getattr(memory, name), name)


def listing(folder):
    return sorted(os.path.relpath(os.path.join(d, f), folder)
                  for d, dirs, files in os.walk(folder) for f in files + dirs)


def other_dataset(path):
    xarray.Dataset({"v": ("a", np.arange(3.0))}).to_zarr(path)


def user_folder(path):
    path.mkdir()
    (path / "notes.txt").write_text("mine")
    (path / ".git").mkdir()
    (path / ".git" / "HEAD").write_text("ref: refs/heads/main\n")


def a_file(path):
    path.write_text("not a folder")


@pytest.mark.parametrize("make, why", [
    (user_folder, "folder that holds other files"),
    (other_dataset, "Zarr dataset that is not a table store"),
    (a_file, "is a file"),
])
def test_anything_but_a_store_at_the_path_is_refused_and_left_as_it_was(tmp_path, make, why):
    path = tmp_path / "results"
    make(path)
    before = {p: (tmp_path / p).read_bytes() for p in listing(tmp_path)
              if (tmp_path / p).is_file()}
    with pytest.raises(ValueError, match=why + ".*nothing there was changed"):
        stored(path)
    assert {p: (tmp_path / p).read_bytes() for p in listing(tmp_path)
            if (tmp_path / p).is_file()} == before
    assert sorted(os.listdir(tmp_path)) == ["results"]


def test_current_folder_with_files_is_refused(tmp_path, monkeypatch):
    user_folder(tmp_path / "work")
    monkeypatch.chdir(tmp_path / "work")
    with pytest.raises(ValueError, match="holds other files"):
        stored(".")
    assert listing(".") == [".git", ".git/HEAD", "notes.txt"]


def test_empty_folder_and_symlink_become_the_store(tmp_path, memory):
    (tmp_path / "empty").mkdir()
    previous = os.umask(0o022)
    try:
        assert_same(stored(tmp_path / "empty"), memory)
    finally:
        os.umask(previous)
    assert (tmp_path / "empty").stat().st_mode & 0o777 == 0o755  # as mkdir would make it
    (tmp_path / "target").mkdir()
    (tmp_path / "link").symlink_to("target")
    stored(tmp_path / "link")
    assert (tmp_path / "link").is_symlink()
    assert xarray.open_zarr(tmp_path / "target").chunk_done.values.all()


def test_a_creation_that_fails_leaves_nothing_and_the_next_run_succeeds(tmp_path, monkeypatch,
                                                                         memory):
    def disc_full(*args, **kwargs):
        raise OSError(errno.ENOSPC, "No space left on device")

    real = zarr.consolidate_metadata
    monkeypatch.setattr(zarr, "consolidate_metadata", disc_full)
    with pytest.raises(OSError, match="No space"):
        stored(tmp_path / "t.zarr")
    assert os.listdir(tmp_path) == []
    monkeypatch.setattr(zarr, "consolidate_metadata", real)
    assert_same(stored(tmp_path / "t.zarr"), memory)
    assert sorted(os.listdir(tmp_path)) == ["t.zarr"]


def test_a_killed_creation_is_cleared_but_a_live_one_is_not(tmp_path):
    ended = tmp_path / ".t.zarr.abcd1234.building"
    ended.mkdir()
    (ended / _store_folder.BUILDING_MARK).touch()
    (ended / ".zgroup").write_text("{}")
    live = tmp_path / ".t.zarr.live0000.building"
    live.mkdir()
    (live / _store_folder.BUILDING_MARK).touch()
    unmarked = tmp_path / ".t.zarr.user.building"  # not made by a store: no mark
    unmarked.mkdir()
    descriptor = os.open(live, os.O_RDONLY | os.O_DIRECTORY)
    try:
        import fcntl

        fcntl.flock(descriptor, fcntl.LOCK_EX)
        stored(tmp_path / "t.zarr")
    finally:
        os.close(descriptor)
    assert sorted(os.listdir(tmp_path)) == [live.name, unmarked.name, "t.zarr"]


def test_a_write_that_fails_midway_resumes_to_the_whole_table(tmp_path, monkeypatch, memory):
    path = tmp_path / "t.zarr"
    write, written = _store.TableStore.write, []

    def fills_the_disc(self, start, stop, results):
        if len(written) == 3:
            raise OSError(errno.ENOSPC, "No space left on device")
        written.append(start)
        return write(self, start, stop, results)

    monkeypatch.setattr(_store.TableStore, "write", fills_the_disc)
    with pytest.raises(OSError, match="No space"):
        stored(path)
    monkeypatch.setattr(_store.TableStore, "write", write)
    done = zarr.open_group(str(path), mode="r")[_store.DONE][:]
    assert 0 < done.sum() <= 3
    assert_same(stored(path), memory)
    ds = xarray.open_zarr(path)
    assert ds.chunk_done.values.all() and not np.isnan(ds.s11.values).any()


def corrupt(path, key, data):
    (path / key).write_bytes(data)


@pytest.mark.parametrize("damage, what", [
    (lambda p: corrupt(p, "s11/1.1.0", b"\x02\x01garbage" * 4), "s11/1.1.0 cannot be read"),
    (lambda p: corrupt(p, "s11/1.1.0", (p / "s11/0.0.0").read_bytes()), "differs from its"),
    (lambda p: (p / "qext/1.1").unlink(), "differs from its checksum"),
])
def test_a_damaged_finished_chunk_is_computed_again_with_a_warning(tmp_path, memory, damage,
                                                                   what):
    path = tmp_path / "t.zarr"
    stored(path)
    damage(path)
    with pytest.warns(UserWarning, match="1 finished chunk.*" + what):
        assert_same(stored(path), memory)
    with warnings.catch_warnings():
        warnings.simplefilter("error", UserWarning)
        stored(path)


def test_a_missing_mark_reads_as_not_done_and_damaged_metadata_is_named(tmp_path, memory,
                                                                        monkeypatch):
    path = tmp_path / "t.zarr"
    stored(path)
    (path / _store.DONE / "0.0").unlink()
    computed = []
    fill = _store.TableStore.write
    monkeypatch.setattr(_store.TableStore, "write",
                        lambda self, a, b, r: (computed.append(b - a), fill(self, a, b, r))[1])
    assert_same(stored(path), memory)
    assert sum(computed) == X.size * M.size
    corrupt(path, f"{_store.DONE}/0.0", b"not blosc at all")
    with pytest.raises(ValueError, match=f"{_store.DONE}/0.0 cannot be read"):
        stored(path)
    corrupt(path, ".zattrs", b"{ half a fi")
    with pytest.raises(ValueError, match=r"t.zarr/.zattrs cannot be read"):
        stored(path)


def test_partial_files_of_a_killed_writer_are_removed(tmp_path):
    path = tmp_path / "t.zarr"
    stored(path)
    left = [path / "s11" / f"1.0.0.{'ab' * 16}.partial", path / f".zattrs.{'0f' * 16}.partial"]
    for name in left:
        name.write_bytes(b"half a chunk")
    (path / "s11" / "mine.partial").write_bytes(b"not zarr's")
    stored(path)
    assert not any(name.exists() for name in left)
    assert (path / "s11" / "mine.partial").exists()


def test_precision_angles_and_axes_are_the_identity(tmp_path):
    exact = {"x": [1.0, 2.5, 40.0], "m": [1.5, 1.25 + 0.5j]}  # the same in binary32
    path = tmp_path / "t.zarr"
    stored(path, **exact)
    for other, what in (({"precision": "single"}, "precision is 'double', not 'single'"),
                        ({"nang": 6}, "nang is 5, not 6"),
                        ({"x": [1.0, 2.5, 41.0]}, "its x differ"),
                        ({"m": [1.5, 1.25 + 0.25j]}, "its m_imag differ"),
                        ({"medium": 1.25}, "its m_real differ")):
        with pytest.raises(ValueError, match="another table.*" + what):
            stored(path, **{**exact, **other})
    single = tmp_path / "single.zarr"
    stored(single, **exact, precision="single")
    with pytest.raises(ValueError, match="precision is 'single', not 'double'"):
        stored(single, **exact)


HOLDER = """
import sys, numpy as np, callvorel
from callvorel import _store

def held(*args):
    print("held", flush=True)
    sys.stdin.read()

_store.fill_store = held
callvorel.table(np.linspace(0.5, 30, 12), [1.5, 1.33 + 0.01j], nang=5, store=sys.argv[1],
                store_chunk=4, progress=False)
"""


def test_one_writer_at_a_time_and_a_killed_writer_leaves_no_lock(tmp_path, memory):
    path = tmp_path / "t.zarr"
    child = subprocess.Popen([sys.executable, "-c", textwrap.dedent(HOLDER), str(path)],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "held\n"
        with pytest.raises(RuntimeError, match="being written by another process"):
            stored(path)
    finally:
        os.kill(child.pid, signal.SIGKILL)
        child.wait()
    assert_same(stored(path), memory)


RACER = """
import sys, numpy as np, callvorel
from callvorel._store_folder import StoreBusyError
try:
    callvorel.table(np.linspace(0.5, 30, 12), [1.5, 1.33 + 0.01j], nang=5, store=sys.argv[1],
                    store_chunk=4, progress=False)
except StoreBusyError:
    sys.exit(3)
"""


def test_two_writers_on_one_new_store_leave_one_whole_store(tmp_path, memory):
    for attempt in range(4):
        path = tmp_path / f"t{attempt}.zarr"
        children = [subprocess.Popen([sys.executable, "-c", RACER, str(path)])
                    for _ in range(2)]
        codes = sorted(child.wait(timeout=120) for child in children)
        assert codes in ([0, 0], [0, 3]), codes
        assert_same(stored(path), memory)
        assert sorted(os.listdir(tmp_path)) == [f"t{k}.zarr" for k in range(attempt + 1)]
