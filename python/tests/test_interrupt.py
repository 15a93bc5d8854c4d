"""Ctrl-C stops a long table, polydisperse, lognormal or single sphere within a second, with
KeyboardInterrupt and no thread of the batch left running."""

import os
import subprocess
import sys
import textwrap
import time
from pathlib import Path

import pytest

import callvorel

from batch_at_work import CHILD_FUNCTIONS, interrupt_when_at_work

PACKAGE_PARENT = str(Path(callvorel.__file__).resolve().parents[1])
# Each call takes several seconds on two threads; the test interrupts it once its batch is at work.
_LONG_CALLS = {
    "table": "callvorel.table(np.linspace(100, 400, 200000), [1.5 + 0.01j], nang=91, "
             "threads=2, progress=False)",
    "polydisperse": "callvorel.polydisperse(np.linspace(9, 35, 200000), np.ones(200000), 0.55, "
                    "1.5 + 0.01j, threads=2)",
    "lognormal": "callvorel.lognormal(20.0, 1.5, 0.55, 1.5 + 0.01j, rtol=1e-12, threads=2, "
                 "precision='single')",
    # One sphere: a series of 2 x 10^5 terms at 10^5 angles, stopped inside it.
    "scatter": "callvorel.scatter(195000.0, 1.01 + 0.001j, nang=50000)",
}


@pytest.mark.parametrize("name", _LONG_CALLS)
def test_sigint_stops_a_long_call_within_a_second(name):
    script = CHILD_FUNCTIONS + textwrap.dedent(f"""
        import os, sys, threading, numpy as np, callvorel
        print("started", flush=True)
        try:
            watcher = say_when_at_work()
            {_LONG_CALLS[name]}
            print("finished", flush=True)
        except KeyboardInterrupt:
            watcher.join()
            # The batch's threads stay, idle, for the next call until they are released.
            callvorel._core.release_batch_resources()
            tasks = len(os.listdir("/proc/self/task"))
            print("interrupted", tasks, threading.active_count(), flush=True)
    """)
    env = dict(os.environ, PYTHONPATH=PACKAGE_PARENT)
    child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE, text=True,
                             env=env)
    try:
        sent = interrupt_when_at_work(child)
        answer = child.stdout.readline().split()
        lag = time.monotonic() - sent
        assert child.wait(timeout=30) == 0
    finally:
        child.kill()
        child.wait()
    assert answer == ["interrupted", "1", "1"], answer
    assert lag < 1.0, f"KeyboardInterrupt {lag:.2f} s after SIGINT"
