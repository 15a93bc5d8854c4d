"""Tables as netCDF files, and as Zarr stores filled chunk by chunk and resumed after a kill."""

import os
import signal
import subprocess
import sys
import textwrap
import time

import numpy as np
import pytest

import callvorel
from callvorel import _grid, _store
from conftest import count_spheres

xarray = pytest.importorskip("xarray")
RESULTS = _grid.PER_SPHERE + _grid.PER_ANGLE


X = np.linspace(0.5, 40, 25)
M = np.array([1.5, 1.33 + 0.01j, 1.7 + 0.1j])


@pytest.fixture(scope="module")
def small_table():
    return callvorel.table(X, M, nang=7, progress=False)


def test_netcdf_file_reads_back_equal(tmp_path, small_table):
    ds = small_table.to_xarray()
    np.testing.assert_array_equal(ds.mu, small_table.mu)
    assert not any(ds[name].dtype.kind == "c" for name in ds.variables)
    np.testing.assert_array_equal(ds.m_real, small_table.m.real)
    np.testing.assert_array_equal(ds.m_imag, small_table.m.imag)
    assert all({"long_name", "units"} <= set(ds[name].attrs) for name in ds.variables)
    small_table.to_netcdf(tmp_path / "table.nc")
    with xarray.open_dataset(tmp_path / "table.nc") as back:
        back = back.load()
    assert back.identical(ds)
    assert back.s11.dtype == np.float64 and back.attrs["precision"] == "double"
    # The index and size are real coordinates: the nearest entry is found by value.
    by_index = back.isel(m=[0, 1]).swap_dims(m="m_real").sortby("m_real")
    near = by_index.sel(m_real=1.34, x=20.0, method="nearest")
    assert near.qext == small_table.qext[1, np.argmin(np.abs(small_table.x - 20.0))]
    assert sorted(os.listdir(tmp_path)) == ["table.nc"]


def test_complex_results_are_split_into_real_and_imaginary_parts():
    from callvorel._table_files import table_dataset

    class Amplitudes:
        x, theta, nang = np.array([1.0, 2.0]), np.array([0.0, 180.0]), 2
        m = np.array([1.5 + 0.1j])
        s1 = np.array([[[1 + 2j, 3 - 4j], [5 + 0j, -1j]]])

    ds = table_dataset(Amplitudes, (), ("s1",))
    np.testing.assert_array_equal(ds.s1_real + 1j * ds.s1_imag, Amplitudes.s1)
    assert "s1" not in ds and ds.s1_imag.attrs["long_name"].startswith("imaginary part")


def test_failed_netcdf_write_leaves_no_file_and_the_old_one_as_it_was(tmp_path, small_table,
                                                                      monkeypatch):
    target = tmp_path / "table.nc"
    target.write_bytes(b"the previous file")
    original = xarray.Dataset.to_netcdf

    def fails_half_way(self, path, *args, **kwargs):
        original(self, path, *args, **kwargs)  # a file of the full size is written ...
        raise OSError(28, "No space left on device")  # ... and then the disc is full

    monkeypatch.setattr(xarray.Dataset, "to_netcdf", fails_half_way)
    with pytest.raises(OSError, match="No space"):
        small_table.to_netcdf(target)
    assert sorted(os.listdir(tmp_path)) == ["table.nc"]
    assert target.read_bytes() == b"the previous file"
    monkeypatch.setattr(xarray.Dataset, "to_netcdf", original)
    with pytest.raises(KeyboardInterrupt):
        monkeypatch.setattr(xarray.Dataset, "to_netcdf",
                            lambda *a, **k: (_ for _ in ()).throw(KeyboardInterrupt))
        small_table.to_netcdf(tmp_path / "other.nc")
    assert sorted(os.listdir(tmp_path)) == ["table.nc"]


def assert_same_table(stored, memory):
    for name in ("x", "m", "theta", "mu", "nang", "precision"):
        np.testing.assert_array_equal(getattr(stored, name), getattr(memory, name), name)
    for name in RESULTS + ("qpr",):
        values = getattr(stored, name)[...]
        assert values.dtype == getattr(memory, name).dtype
        np.testing.assert_array_equal(values, getattr(memory, name), err_msg=name)


@pytest.mark.parametrize("options", [
    {"nang": 7},
    {"theta": [0.0, 0.5, 90.0, 179.5], "medium": 1.33},
    {"nang": 7, "precision": "single", "m": [1.5, np.nan, 1.7 + 0.1j]},  # NaN: NaN results
])
def test_store_holds_the_table_and_reopens_as_a_dataset(tmp_path, options):
    options = {"x": X, "m": M, **options}
    memory = callvorel.table(**options, progress=False)
    stored = callvorel.table(**options, store=tmp_path / "t.zarr", store_chunk=4,
                             progress=False)
    assert_same_table(stored, memory)
    ds = xarray.open_zarr(tmp_path / "t.zarr")
    np.testing.assert_array_equal(ds.s33.values, memory.s33)
    np.testing.assert_array_equal(ds.m_real.values, memory.m.real)
    np.testing.assert_array_equal(ds.mu.values, memory.mu)
    assert ds.chunk_done.values.all()
    assert stored.to_xarray().s11.chunks is not None  # read from the store chunk by chunk
    again = callvorel.table(**options, store=tmp_path / "t.zarr")
    assert_same_table(again, memory)
    flipped = "double" if options.get("precision") == "single" else "single"
    for other in ({"x": X[:-1]}, {"nang": 8, "theta": None},
                  {"precision": flipped, "theta": None, "m": M}):
        with pytest.raises(ValueError, match="another table"):
            callvorel.table(**{**options, **other}, store=tmp_path / "t.zarr")


# Five chunks computed, then the table waits in the sixth until it is killed: by then at least
# three are marked done (no more than two wait to be written), however fast the machine.
KILLED_RUN = """
import sys, threading, numpy as np, callvorel
from callvorel import _tables
fill, calls = _tables.fill_chunk, []
def fill_then_wait(*args):
    calls.append(args[0].size)
    if len(calls) > 5:
        threading.Event().wait()
    return fill(*args)
_tables.fill_chunk = fill_then_wait
x = np.linspace(1.0, 300.0, 20000)
callvorel.table(x, [1.5 + 0.001j, 1.33], nang=46, store=sys.argv[1], store_chunk=400,
                threads=1, progress=False)
"""


def test_store_killed_mid_table_is_resumed_to_the_same_values(tmp_path, monkeypatch):
    zarr = pytest.importorskip("zarr")
    path = tmp_path / "killed.zarr"
    child = subprocess.Popen([sys.executable, "-c", textwrap.dedent(KILLED_RUN), str(path)])
    try:
        deadline = time.monotonic() + 60
        done = np.zeros(1, bool)
        while time.monotonic() < deadline and done.sum() < 3:
            time.sleep(0.02)
            assert child.poll() is None, "the table finished before it could be killed"
            try:
                done = zarr.open_group(str(path), mode="r")[_store.DONE][:]
            except (KeyError, ValueError, FileNotFoundError, zarr.errors.GroupNotFoundError):
                continue
        os.kill(child.pid, signal.SIGKILL)
    finally:
        child.wait()
    assert child.returncode == -signal.SIGKILL
    done = zarr.open_group(str(path), mode="r")[_store.DONE][:]
    total = 2 * 20000
    assert 0 < done.sum() < done.size

    computed = count_spheres(monkeypatch)
    x = np.linspace(1.0, 300.0, 20000)
    resumed = callvorel.table(x, [1.5 + 0.001j, 1.33], nang=46, store=path, progress=False)
    assert 0 < sum(computed) <= total - 400 * done.sum()
    assert_same_table(resumed, callvorel.table(x, [1.5 + 0.001j, 1.33], nang=46,
                                               progress=False))
    computed.clear()
    callvorel.table(x, [1.5 + 0.001j, 1.33], nang=46, store=path, progress=False)
    assert computed == []


def test_netcdf_file_takes_the_umask_and_writes_through_a_symlink(tmp_path, small_table):
    previous = os.umask(0o027)
    try:
        small_table.to_netcdf(tmp_path / "table.nc")
        assert (tmp_path / "table.nc").stat().st_mode & 0o777 == 0o640
        os.umask(0o002)
        (tmp_path / "kept").mkdir()
        (tmp_path / "kept" / "real.nc").write_bytes(b"old")
        (tmp_path / "link.nc").symlink_to("kept/real.nc")
        small_table.to_netcdf(tmp_path / "link.nc")
    finally:
        os.umask(previous)
    assert (tmp_path / "link.nc").is_symlink()
    assert (tmp_path / "kept" / "real.nc").stat().st_mode & 0o777 == 0o664
    with xarray.open_dataset(tmp_path / "link.nc") as back:
        np.testing.assert_array_equal(back.qext.values, small_table.qext)
    assert sorted(os.listdir(tmp_path / "kept")) == ["real.nc"]
