"""serve --workers: several server processes on one port, one announcement, every process
stopped by one signal to the command, and the counts it refuses."""

import os
import pathlib
import signal
import subprocess
import sys

import httpx
import pytest

from callvorel import _server_workers
from server_process import ServerProcess, wait_until


def workers_of(pid):
    """The processes started by `pid` that run the server (not their own helpers)."""
    children = pathlib.Path(f"/proc/{pid}/task/{pid}/children").read_text().split()
    return [int(c) for c in children if b"serve" in pathlib.Path(f"/proc/{c}/cmdline").read_bytes()]


def gone(pid):
    try:
        return pathlib.Path(f"/proc/{pid}/stat").read_text().split()[2] == "Z"
    except FileNotFoundError:
        return True


@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGINT])
def test_workers_answer_on_one_port_and_end_with_the_command(sig):
    with ServerProcess("--port", "0", "--workers", "3") as running:
        assert wait_until(lambda: len(workers_of(running.process.pid)) == 3)
        workers = workers_of(running.process.pid)
        with httpx.Client(base_url=running.url, timeout=30) as client:
            for _ in range(30):
                reply = client.get("/api/scatter", params={"x": "100", "m_real": "1.33"},
                                   headers={"Connection": "close"})
                assert reply.status_code == 200
        status, out, err = running.stop(sig)
    assert (status, out, err) == (0, "", "")
    assert all(gone(w) for w in workers)


def test_workers_end_when_the_command_is_killed():
    with ServerProcess("--port", "0", "--workers", "2") as running:
        assert wait_until(lambda: len(workers_of(running.process.pid)) == 2)
        workers = workers_of(running.process.pid)
        running.process.kill()
        running.process.wait(timeout=10)
        assert wait_until(lambda: all(gone(w) for w in workers), timeout=15)


def test_a_signal_right_after_the_start_stops_every_worker_quietly():
    with ServerProcess("--port", "0", "--workers", "4") as running:
        assert running.stop(signal.SIGTERM) == (0, "", "")


@pytest.mark.parametrize("count", ["0", "-1", "two", "65"])
def test_worker_counts_out_of_range_are_refused(count):
    r = subprocess.run([sys.executable, "-m", "callvorel", "serve", "--workers", count],
                       capture_output=True, text=True, timeout=60)
    assert (r.returncode, r.stdout) == (2, "")
    assert f"{count!r} is not a count of workers: give 1 to 64" in r.stderr


def test_the_default_is_one_worker_per_two_processors_up_to_two():
    processors = len(os.sched_getaffinity(0))
    assert _server_workers.default_workers() == max(1, min(2, processors // 2))
