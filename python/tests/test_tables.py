"""Lookup tables: bit for bit the batch, cut into steps anywhere, as a Dataset, the limits at
once, the progress bar only on a terminal, and no more memory than the results and one step."""

import os
import pty
import subprocess
import sys
import textwrap
from pathlib import Path

import numpy as np
import pytest

import callvorel
from callvorel import _chunks, _grid, _tables as tables

X = np.geomspace(0.1, 60.0, 41)
M = np.array([1.33 + 0j, 1.5 + 0.01j, 2.5 + 1.5j])
PACKAGE_PARENT = str(Path(callvorel.__file__).resolve().parents[1])
QUANTITIES = _grid.PER_SPHERE + _grid.PER_ANGLE


def assert_tables_equal(a, b):
    for q in QUANTITIES + ("x", "m", "theta"):
        np.testing.assert_array_equal(getattr(a, q), getattr(b, q), err_msg=q)


def test_each_row_is_the_batch_bit_for_bit():
    t = callvorel.table(X, M, nang=7)
    assert t.qext.shape == (3, 41) and t.s11.shape == (3, 41, 13) and t.theta.shape == (13,)
    for i, m in enumerate(M):
        row = callvorel.scatter_many(X, m, nang=7)
        for q in QUANTITIES:
            np.testing.assert_array_equal(getattr(t, q)[i], getattr(row, q), err_msg=q)
    np.testing.assert_array_equal(t.theta, row.theta)


def test_steps_and_threads_do_not_change_a_bit(monkeypatch):
    whole = callvorel.table(X, M, nang=5, threads=1)
    monkeypatch.setattr(tables, "SPHERES_PER_THREAD", 1)  # steps of a few spheres each
    monkeypatch.setattr(tables, "MIN_STEP_SECONDS", 0.0)
    cut = callvorel.table(X, M, nang=5, threads=3)
    assert len(tables._local_chunks(_chunks.sphere_cost(np.tile(X, 3), np.repeat(M, 41), 5), 3)) > 20
    assert_tables_equal(whole, cut)


def test_scalars_and_rounding_to_binary32():
    t = callvorel.table(0.1 + 1e-12, 1.5, nang=2, precision="single")
    assert t.qext.shape == (1, 1) and t.s11.shape == (1, 1, 3)
    assert t.x.dtype == np.float32 and t.m.dtype == np.complex64 and t.x[0] == np.float32(0.1)


def test_to_xarray():
    t = callvorel.table(X, M, nang=7)
    ds = t.to_xarray()
    assert dict(ds.sizes) == {"m": 3, "x": 41, "theta": 13}
    assert ds["qbk"].dims == ("m", "x") and ds["pol"].dims == ("m", "x", "theta")
    np.testing.assert_array_equal(ds["m_real"].values + 1j * ds["m_imag"].values, t.m)
    np.testing.assert_array_equal(ds["x"].values, t.x)
    np.testing.assert_array_equal(ds["theta"].values, t.theta)
    for q in QUANTITIES:
        np.testing.assert_array_equal(ds[q].values, getattr(t, q))
    one = ds.isel(m=1).sel(x=t.x[5], theta=90.0)
    assert one["s11"].item() == t.s11[1, 5, 6]


@pytest.mark.parametrize("x, nang, message", [
    ([1.0, 2e5], 5, r"table entry m\[0\] = \(1.33.*x = 200000: the series for \|m\|x = 266000"),
    ([1.0, 6e4], 5, r"table entry m\[2\] = \(2.5\+1.5j\), x = 60000: the series"),
    ([1.0], 1001, "nang = 1001 exceeds the largest angle count 1000")])
def test_limits_come_before_any_work(monkeypatch, x, nang, message):
    filled = []
    monkeypatch.setattr(tables, "fill_chunk", lambda *args: filled.append(args))
    with pytest.raises(callvorel.LimitError, match=message):
        callvorel.table(x, M, nang=nang, precision="single")
    assert filled == []


def run_script(body, stderr):
    """Run a script that makes a table, with its standard error to `stderr`; returns stderr."""
    script = textwrap.dedent("""
        import numpy as np, callvorel
        from callvorel import _grid, _tables as tables
        tables.PROGRESS_DELAY = 0
    """) + textwrap.dedent(body)
    env = dict(os.environ, PYTHONPATH=PACKAGE_PARENT)
    if stderr == "terminal":
        leader, follower = pty.openpty()
        proc = subprocess.run([sys.executable, "-c", script], stderr=follower, env=env,
                              stdout=subprocess.DEVNULL, timeout=120)
        os.close(follower)
        chunks = []
        while True:
            try:
                data = os.read(leader, 65536)
            except OSError:  # the terminal is closed once its last writer is gone
                break
            if not data:
                break
            chunks.append(data)
        os.close(leader)
        out = b"".join(chunks)
    else:
        proc = subprocess.run([sys.executable, "-c", script], stderr=subprocess.PIPE, env=env,
                              stdout=subprocess.DEVNULL, timeout=120)
        out = proc.stderr
    assert proc.returncode == 0, out.decode(errors="replace")
    return out.decode(errors="replace")


@pytest.mark.parametrize("progress, stderr, shown", [
    (True, "terminal", True), (False, "terminal", False), (True, "pipe", False)])
def test_progress_bar_only_on_a_terminal(progress, stderr, shown):
    out = run_script(f"callvorel.table(np.geomspace(0.1, 100, 4000), [1.5, 1.33], nang=19, "
                     f"progress={progress})", stderr)
    if shown:
        assert "8.00k/8.00k" in out and "100%" in out and "sphere" in out
    else:
        assert out == ""


def test_memory_is_the_results_and_the_threads_working_storage():
    # 20000 spheres of 499 angles: 200 MB of results, written in place by 4 threads with some
    # MB of working storage each; results gathered from scatter_many would add 360 MB more.
    out = run_script("""
        import resource
        x = np.geomspace(0.1, 5, 2000)
        callvorel.table(x[:10], [1.5], nang=250, precision="single")  # loaded and warmed up
        before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
        t = callvorel.table(x, np.linspace(1.3, 1.7, 10), nang=250, progress=False, threads=4,
                            precision="single")
        after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
        results = sum(getattr(t, q).nbytes for q in _grid.PER_SPHERE + _grid.PER_ANGLE)
        import sys
        print(after - before, results, file=sys.stderr)
    """, "pipe")
    grown, results = map(int, out.split())
    assert results == 20000 * (5 + 5 * 499) * 4
    assert grown < results + 32 * 2**20
