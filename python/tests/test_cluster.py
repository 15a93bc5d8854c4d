"""A table on a Dask cluster of two worker processes is bit for bit the local table."""

import multiprocessing
import signal
import subprocess
import sys
import time
import os
from pathlib import Path

import numpy as np
import pytest

import callvorel
from callvorel import _chunks, _cluster as cluster, _grid

try:
    from distributed import Client, LocalCluster
except ImportError as error:  # the test command installs python3-distributed
    pytest.fail(f"the cluster tests need Dask's distributed scheduler: {error}", pytrace=False)

X = np.geomspace(0.1, 200.0, 301)
M = np.array([1.33 + 0j, 1.5 + 0.01j, 1.7 + 0.3j])


@pytest.fixture(scope="module")
def client():
    # The workers are new processes: they import callvorel from where this process does.
    parent = str(Path(callvorel.__file__).resolve().parents[1])
    saved = os.environ.get("PYTHONPATH")
    os.environ["PYTHONPATH"] = os.pathsep.join(p for p in (parent, saved) if p)
    try:
        with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                          dashboard_address=None) as local, Client(local) as c:
            yield c
    finally:
        if saved is None:
            del os.environ["PYTHONPATH"]
        else:
            os.environ["PYTHONPATH"] = saved
    assert multiprocessing.active_children() == []


def test_cluster_table_is_the_local_table(client, monkeypatch):
    local = callvorel.table(X, M, nang=19)
    monkeypatch.setattr(cluster, "MIN_TASK_SECONDS", 0.0)  # TASKS_PER_THREAD chunks per thread
    monkeypatch.setattr(cluster, "IN_FLIGHT_PER_THREAD", 1)  # refill as chunks come back
    chunks = cluster.cluster_chunks(_chunks.sphere_cost(np.tile(X, 3), np.repeat(M, 301), 19),
                                    19, 2)
    assert len(chunks) == 2 * cluster.TASKS_PER_THREAD
    assert chunks[0][0] == 0 and chunks[-1][1] == X.size * M.size
    remote = callvorel.table(X, M, nang=19, client=client)
    for q in _grid.PER_SPHERE + _grid.PER_ANGLE + ("x", "m", "theta"):
        np.testing.assert_array_equal(getattr(remote, q), getattr(local, q), err_msg=q)
    workers = client.run(lambda: __import__("callvorel").__file__)
    assert set(workers.values()) == {callvorel.__file__} and len(workers) == 2


def test_cluster_table_over_radius_and_wavelength_is_the_local_table(client, tmp_path):
    pytest.importorskip("zarr")
    lam = np.linspace(0.4, 1.0, 5)
    arguments = dict(radius=np.geomspace(0.1, 3.0, 40), wavelength=lam, m=1.59 + 0.001j,
                     medium=1.34 - 0.01 * lam, nang=5)
    local = callvorel.table(**arguments)
    remote = callvorel.table(**arguments, client=client)
    stored = callvorel.table(**arguments, client=client, store=tmp_path / "t.zarr",
                             store_chunk=8)
    for q in _grid.PER_SPHERE + _grid.PER_ANGLE + ("x", "m", "radius", "wavelength"):
        np.testing.assert_array_equal(getattr(remote, q), getattr(local, q), err_msg=q)
        np.testing.assert_array_equal(getattr(stored, q)[...], getattr(local, q), err_msg=q)


def test_cluster_table_of_layered_spheres_is_the_local_table(client):
    arguments = dict(x=X[::10], m=[[1.6 + 0.05j, 1.33], [2.0 + 1.0j, 1.5]], nang=5,
                     radius_ratios=[0.6, 1.0])
    local = callvorel.table(**arguments)
    remote = callvorel.table(**arguments, client=client)
    for q in _grid.PER_SPHERE64 + _grid.PER_ANGLE + ("x", "m"):
        np.testing.assert_array_equal(getattr(remote, q), getattr(local, q), err_msg=q)


def test_cluster_fills_a_store_and_resumes_it(client, tmp_path):
    zarr = pytest.importorskip("zarr")
    local = callvorel.table(X, M, nang=19)
    path = tmp_path / "t.zarr"
    callvorel.table(X, M, nang=19, store=path, store_chunk=50)
    group = zarr.open_group(str(path), mode="a")
    for q in _grid.PER_SPHERE + _grid.PER_ANGLE:  # as a run stopped before these chunks came
        group[q][1, 100:] = np.nan                # back would leave them
    done = group["chunk_done"]
    done[1, 2:] = False
    stored = callvorel.table(X, M, nang=19, client=client, store=path)
    assert done[:].all()
    for q in _grid.PER_SPHERE + _grid.PER_ANGLE:
        np.testing.assert_array_equal(getattr(stored, q)[...], getattr(local, q), err_msg=q)


def test_cluster_limit_error_before_any_task(client):
    with pytest.raises(callvorel.LimitError):
        callvorel.table([1.0, 3e9], [1.5], nang=5, client=client)
    assert client.processing() == {w: () for w in client.processing()}


def test_the_public_functions_run_as_dask_tasks(client):
    future = client.submit(callvorel.scatter, 5.0, 1.5 + 0.1j, 4)
    got, want = future.result(timeout=60), callvorel.scatter(5.0, 1.5 + 0.1j, 4)
    assert type(got) is callvorel.Scattering and (got.qext, got.g) == (want.qext, want.g)
    np.testing.assert_array_equal(got.s11, want.s11)


# A table's time-out of 2 s is honoured: never sooner, and well before the default of 600 s
# (the bound leaves room for a cluster slowed by a loaded machine).
STALL_BOUND = 60


def test_a_stalled_cluster_raises_timeout_error(client):
    # Both workers stopped: no chunk comes back, and the table says so after `timeout`.
    workers = list(client.run(os.getpid).values())
    for pid in workers:
        os.kill(pid, signal.SIGSTOP)
    try:
        started = time.monotonic()
        with pytest.raises(TimeoutError, match="stalled: no chunk of the table has come back "
                                               r"\(\d+ under way\) for 2 s"):
            callvorel.table(X, M, nang=19, client=client, timeout=2)
        waited = time.monotonic() - started
    finally:
        for pid in workers:
            os.kill(pid, signal.SIGCONT)
    assert 2 <= waited < STALL_BOUND, waited
    # The cluster carries on, with nothing left of the stopped table.
    np.testing.assert_array_equal(callvorel.table(X[:5], M, nang=3, client=client).qext,
                                  callvorel.table(X[:5], M, nang=3).qext)


def test_a_stopped_scheduler_raises_timeout_error(tmp_path):
    # The scheduler and a worker as processes of their own, as on a cluster; the scheduler is
    # stopped before the table, so nothing answers at all.
    parent = str(Path(callvorel.__file__).resolve().parents[1])
    env = dict(os.environ, PYTHONPATH=parent)
    address = tmp_path / "scheduler.json"
    common = ["--scheduler-file", str(address)]
    scheduler = subprocess.Popen([sys.executable, "-m", "distributed.cli.dask_scheduler",
                                  "--host", "127.0.0.1", "--port", "0", "--no-dashboard", *common],
                                 env=env, stderr=subprocess.DEVNULL)
    worker = subprocess.Popen([sys.executable, "-m", "distributed.cli.dask_worker", *common,
                               "--nthreads", "1", "--no-nanny", "--no-dashboard"],
                              env=env, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 60
        while not address.exists() and time.monotonic() < deadline:
            time.sleep(0.1)
        with Client(scheduler_file=str(address), timeout=60) as remote:
            remote.wait_for_workers(1, timeout=60)
            os.kill(scheduler.pid, signal.SIGSTOP)
            try:
                started = time.monotonic()
                with pytest.raises(TimeoutError, match="the Dask cluster has stalled: "):
                    callvorel.table(X, M, nang=19, client=remote, timeout=2)
                waited = time.monotonic() - started
            finally:
                os.kill(scheduler.pid, signal.SIGCONT)
        assert 2 <= waited < STALL_BOUND, waited
    finally:
        for process in (worker, scheduler):
            process.terminate()
            process.wait(timeout=30)
