"""The batch's persistent threads seen from Python: Ctrl-C during a long batch, idle threads
after it, their release, the default count under a narrowed affinity mask, and the interpreter's
exit with the threads idle or at work."""

import json
import os
import pathlib
import subprocess
import sys
import textwrap

import pytest

import callvorel

from batch_at_work import CHILD_FUNCTIONS, interrupt_when_at_work

PACKAGE_PARENT = str(pathlib.Path(callvorel.__file__).resolve().parents[1])

# The child's preamble: a long batch (10^6 spheres of about 2000 terms, about a second on 15 cores
# with AVX-512, 100 MB of results) for each of the two batch functions. The tests interrupt it
# once it is at work; a batch that ended first would be followed by KeyboardInterrupt all the same.
_PREAMBLE = """
import json, os, sys, threading, time
import numpy as np
from callvorel import _core

N = 10**6
x = np.linspace(1000, 3000, N, dtype=np.float32)
m = np.complex64(1.33 + 1e-4j)
NANG = 2
A = 2 * NANG - 1

def scatter_many():
    _core.scatter_many(x, m, nang=NANG)

perSphere = [np.zeros(N, np.float32) for _ in range(5)]
perAngle = [np.zeros((N, A), np.float32) for _ in range(5)]
def scatter_many_into(n=N):
    _core.scatter_many_into(x[:n], m, NANG, *(a[:n] for a in perSphere),
                            *(a[:n] for a in perAngle), 0)

def os_threads():
    return len(os.listdir("/proc/self/task"))
"""


def _child(body, **popen):
    script = CHILD_FUNCTIONS + textwrap.dedent(_PREAMBLE) + textwrap.dedent(body)
    env = dict(os.environ, PYTHONPATH=PACKAGE_PARENT)
    return subprocess.Popen([sys.executable, "-c", script], env=env, text=True,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, **popen)


@pytest.mark.parametrize("call,beside", [
    ("scatter_many", ""),
    ("scatter_many_into", ""),
    # another Python thread that wants the interpreter lock all the time
    ("scatter_many", "threading.Thread(target=lambda: [0 for _ in iter(int, 1)], daemon=True)"
                     ".start()"),
])
def test_ctrl_c_stops_a_long_batch_within_a_second(call, beside):
    child = _child(f"""
        {beside}
        threads_before = (threading.active_count(), os_threads())
        print("started", flush=True)
        try:
            watcher = say_when_at_work()
            {call}()
            print(json.dumps({{"raised": None}}), flush=True)
        except KeyboardInterrupt:
            seconds = time.monotonic()
            watcher.join()
            cpu = pool_cpu()
            time.sleep(0.5)
            print(json.dumps({{"raised": "KeyboardInterrupt", "at": seconds,
                               "cpu_while_idle": pool_cpu() - cpu,
                               "python_threads": [threads_before[0], threading.active_count()],
                               "os_threads_before": threads_before[1],
                               "os_threads_after": os_threads()}}), flush=True)
            _core.release_batch_resources()
            print(json.dumps({{"os_threads_released": os_threads()}}), flush=True)
    """)
    try:
        sent = interrupt_when_at_work(child)
        report = json.loads(child.stdout.readline() or "{}")
        released = json.loads(child.stdout.readline() or "{}")
        assert child.wait(timeout=30) == 0, child.stderr.read()
    finally:
        child.kill()
        child.wait()
    assert report.get("raised") == "KeyboardInterrupt", report
    assert report["at"] - sent < 1.0, report
    # The pool's threads stay, idle: no processor time once the call has returned.
    assert report["cpu_while_idle"] < 0.05, report
    assert report["python_threads"][0] == report["python_threads"][1], report
    assert report["os_threads_after"] <= report["os_threads_before"] + os.cpu_count(), report
    assert released["os_threads_released"] == report["os_threads_before"], (report, released)


def test_default_threads_follow_the_affinity_mask():
    cpus = sorted(os.sched_getaffinity(0))
    if len(cpus) < 3:
        pytest.skip("fewer than 3 processors")
    child = _child(f"""
        os.sched_setaffinity(0, {cpus[:2]!r})
        before = os_threads()
        _core.scatter_many(x[:2000], m, nang=NANG)
        print(json.dumps([_core.default_threads(), os_threads() - before]))
    """)
    out, err = child.communicate(timeout=60)
    assert child.returncode == 0, err
    assert json.loads(out) == [2, 1]  # the caller and one pool thread


@pytest.mark.parametrize("ending", [
    "scatter_many_into(short)",  # idle threads at the exit
    # at work
    "watcher = say_when_at_work(); threading.Thread(target=scatter_many, daemon=True).start(); "
    "watcher.join()",
    # a child of fork: its own threads, and its exit
    "scatter_many_into(short); pid = os.fork(); pid or (scatter_many_into(short), sys.exit(0)); "
    "assert os.waitpid(pid, 0)[1] == 0",
])
def test_the_interpreter_exits_with_the_threads(ending):
    child = _child(f"""
        short = 20000
        {ending}
        print("end", flush=True)
    """)
    out, err = child.communicate(timeout=60)
    assert (child.returncode, out.replace("at work\n", "")) == (0, "end\n"), err
