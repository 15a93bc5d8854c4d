"""Several server processes on one listening socket: `serve --workers N`.

The interpreter lock lets one process answer about one request at a time in Python, whatever
its threads; N processes answer N. The parent listens, forks the workers (before any thread of
its own has started), and only supervises: each worker runs the whole server on the inherited
socket, the kernel handing each new connection to one of them. The first worker announces the
address once it answers. A worker runs in a process group of its own, so that the terminal's
Ctrl-C reaches the parent alone, which then passes SIGTERM to every worker once: each ends as a
single server does (its answers under way given their grace), and a worker whose parent has died
is sent SIGTERM by the kernel. The parent ends when its workers have, at the latest
LAST_SECONDS after the signal, with the first failing worker's status.
"""

from __future__ import annotations

import ctypes
import os
import signal
import sys
import time
import traceback
from typing import Callable

# A worker that has not ended this long after the stop signal is killed.
LAST_SECONDS = 6.0
MAX_DEFAULT_WORKERS = 2
_PR_SET_PDEATHSIG = 1  # prctl(2)
_WAIT_POLL_SECONDS = 0.05


def default_workers() -> int:
    """The workers by default: one per two processors of the affinity mask, at least 1 and at
    most MAX_DEFAULT_WORKERS: with short requests answered on each worker's own event loop, two
    workers serve more answers per second on loopback than four, at a lower 99th percentile."""
    return max(1, min(MAX_DEFAULT_WORKERS, len(os.sched_getaffinity(0)) // 2))



_stop_asked = False


def stop_asked() -> bool:
    """Whether this worker was sent its stop signal before the server's own handlers were in
    place (always False outside a worker)."""
    return _stop_asked


def _remember_stop(signum: int, frame: object) -> None:
    global _stop_asked
    _stop_asked = True


def _end_with_parent() -> None:
    """SIGTERM to this process when its parent ends (Linux; elsewhere nothing)."""
    try:
        ctypes.CDLL(None, use_errno=True).prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)
    except (OSError, AttributeError):
        pass


def run_workers(count: int, worker: Callable[[bool], int]) -> int:
    """Runs worker(announce) in `count` forked processes (announce True for the first) until they
    end; returns 0, or the status of the first worker that failed."""
    children: list[int] = []
    deadline: list[float] = []

    def stop(signum: int, frame: object) -> None:
        if deadline:
            return
        deadline.append(time.monotonic() + LAST_SECONDS)
        for pid in children:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass

    stops = (signal.SIGINT, signal.SIGTERM)
    # The stop signals held while the workers start, so that each process has its own handler
    # before one arrives: the parent's passes them on, a worker's keeps them for its server.
    signal.pthread_sigmask(signal.SIG_BLOCK, stops)
    previous = {s: signal.signal(s, stop) for s in stops}
    parent = os.getpid()
    for k in range(count):
        pid = os.fork()
        if pid == 0:
            status = 1
            try:
                for s in stops:
                    signal.signal(s, _remember_stop)
                os.setpgid(0, 0)
                _end_with_parent()
                if os.getppid() != parent:  # the parent ended before the request took effect
                    _remember_stop(signal.SIGTERM, None)
                signal.pthread_sigmask(signal.SIG_UNBLOCK, stops)
                status = worker(k == 0)
            except BaseException:
                traceback.print_exc()
            finally:
                sys.stderr.flush()
                os._exit(status)
        children.append(pid)
    signal.pthread_sigmask(signal.SIG_UNBLOCK, stops)
    status = 0
    try:
        waiting = set(children)
        while waiting:
            for pid in list(waiting):
                done, code = os.waitpid(pid, os.WNOHANG)
                if done:
                    waiting.discard(pid)
                    exit_code = os.waitstatus_to_exitcode(code)
                    if exit_code != 0 and status == 0 and not deadline:
                        status = exit_code if exit_code > 0 else 1
            if deadline and time.monotonic() > deadline[0]:
                for pid in waiting:
                    try:
                        os.kill(pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
            if waiting:
                time.sleep(_WAIT_POLL_SECONDS)
    finally:
        for s, handler in previous.items():
            signal.signal(s, handler)
    return status
