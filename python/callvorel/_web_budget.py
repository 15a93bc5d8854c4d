"""What one request of /api/scatter may cost, and the budget that keeps light requests fast.

The work of a sphere is its series terms times its angles (the amplitudes at each angle sum
every term): a request asking for more than MAX_REQUEST_WORK is answered 422 with the limit,
before anything is computed. Writing the answer costs about ANSWER_WORK_PER_ANGLE terms' worth
for each angle (its 14 numbers as JSON text), so a request's cost is

    angles * (terms + ANSWER_WORK_PER_ANGLE)

A request of at most INLINE_COST is short: it is computed at once on the event loop's own
thread, since handing it to a worker thread and its answer back costs more of the interpreter's
time (about half a millisecond) than computing it (the 1-degree table takes 0.12 ms at x = 100,
0.45 ms at x = 3000). A request of at most
LIGHT_COST is light: it is computed at once on one of the light workers (a thread per core of
this process), so that the event loop goes on meanwhile. A costlier one takes one of COSTLY_AT_ONCE places first and
holds it until its answer is computed and there is room for it among the costly answers being
handed to clients (MAX_SENDING_BYTES; a client that does not read holds its answer there until
its connection is dropped, see _server_guard), so that costly requests never hold more than
that in memory, nor take the light workers' threads; at most COSTLY_WAITING wait for a place,
and a request that waits more than COSTLY_WAIT_SECONDS for a place or for room is answered 503
with Retry-After. A costly answer is computed and written as JSON in one
of COSTLY_AT_ONCE worker processes, so that the interpreter lock of the server (which the JSON
writer holds for the whole of a long answer) is never held long by a costly request. Big blocks
of memory are mapped on their own (MMAP_THRESHOLD_BYTES), and once no costly request is under
way the memory their answers took is given back to the system (malloc_trim), in the server and
in the workers, where the C library has these.
"""

from __future__ import annotations

import asyncio
import concurrent.futures
import ctypes
import ctypes.util
import math
import multiprocessing
import os
import threading
import time
from typing import Any, Callable

from starlette.responses import Response

from ._core import MAX_SERIES_LENGTH64

MAX_REQUEST_WORK = 10**9  # series terms x (angles + SERIES_WORK_PER_TERM): about a second of one core
SERIES_WORK_PER_TERM = 40  # a term of the series itself, in terms at an angle
ANSWER_WORK_PER_ANGLE = 8000  # the JSON text of one angle, in terms of the series
INLINE_COST = 2 * 10**6  # a fraction of a millisecond: less than the hand-off to a thread
LIGHT_COST = 4 * 10**6  # a few milliseconds of one core
COSTLY_AT_ONCE = 2
COSTLY_WAITING = 16
COSTLY_WAIT_SECONDS = 30.0
MAX_SENDING_BYTES = 256 * 2**20  # costly answers being handed to their clients' sockets
ANSWER_PIECE_BYTES = 256 * 1024  # a costly answer is handed to the socket in pieces of this
MMAP_THRESHOLD_BYTES = 1024 * 1024
_M_MMAP_THRESHOLD = -3  # mallopt's parameter number in the GNU C library
ORPHAN_CHECK_SECONDS = 0.5  # how often a costly worker looks whether the server is there


def series_terms(x: float) -> int:
    """The binary64 library's series terms for the size parameter x: ceil(x + 8 x^(1/3) + 3)."""
    if not x < MAX_SERIES_LENGTH64:
        return MAX_SERIES_LENGTH64 + 1
    return math.ceil(x + 8.0 * x ** (1.0 / 3.0) + 3.0)


def request_work(x: float, angles: int) -> tuple[int, int]:
    """(work, cost) of a sphere of size parameter x at `angles` angles."""
    terms = series_terms(x)
    return terms * (angles + SERIES_WORK_PER_TERM), angles * (terms + ANSWER_WORK_PER_ANGLE)


def too_much_work(x: float, angles: int) -> str | None:
    """Why a request of the sphere x at `angles` angles is refused (None: it is not)."""
    work, _ = request_work(x, angles)
    if work <= MAX_REQUEST_WORK or series_terms(x) > MAX_SERIES_LENGTH64:
        return None  # (the library itself refuses a series beyond its limit, with its message)
    return (f"the sphere x = {x:g} needs {series_terms(x)} series terms at {angles} angles, "
            f"{work:.3g} term-angles (a term of the series itself counting as "
            f"{SERIES_WORK_PER_TERM}): at most {MAX_REQUEST_WORK:.0e} are computed in one request; "
            "give fewer angles (nang, theta_step, theta) or a smaller sphere")


class Busy(Exception):
    """Every place of a costly request is taken and the queue is full, or the wait ran out."""


def _c_function(name: str) -> Callable | None:
    library = ctypes.util.find_library("c")
    try:
        return getattr(ctypes.CDLL(library), name) if library else None
    except (OSError, AttributeError):
        return None


def give_back_big_blocks() -> None:
    """Blocks of MMAP_THRESHOLD_BYTES and more mapped on their own, so that they go back to the
    system when freed (without it the C library raises the threshold after such a block)."""
    mallopt = _c_function("mallopt")
    if mallopt is not None:
        mallopt(_M_MMAP_THRESHOLD, MMAP_THRESHOLD_BYTES)


def trim_memory() -> None:
    """The free memory at the top of the C library's heaps given back to the system."""
    trim = _c_function("malloc_trim")
    if trim is not None:
        trim.argtypes = [ctypes.c_size_t]
        trim(0)


def _end_with(server_pid: int) -> None:
    while os.getppid() == server_pid:
        time.sleep(ORPHAN_CHECK_SECONDS)
    os._exit(0)


def _start_worker(server_pid: int) -> None:
    """A costly worker's set-up: big blocks given back, and a watch that ends the worker soon
    after the server has ended, however the server ended."""
    give_back_big_blocks()
    threading.Thread(target=_end_with, args=(server_pid,), daemon=True).start()


def costly_answer(compute: Callable[[Any], bytes], argument: Any) -> bytes:
    """compute(argument) in a worker process, its memory given back after."""
    try:
        return compute(argument)
    finally:
        trim_memory()


class Budget:
    """The light workers, the places of costly requests and their queue (one event loop)."""

    def __init__(self, light_workers: int | None = None, inline_cost: int = INLINE_COST) -> None:
        workers = light_workers or len(os.sched_getaffinity(0))
        self.inline_cost = inline_cost
        self.light = concurrent.futures.ThreadPoolExecutor(workers, "callvorel-light")
        self.costly = concurrent.futures.ProcessPoolExecutor(
            COSTLY_AT_ONCE, multiprocessing.get_context("spawn"),
            initializer=_start_worker, initargs=(os.getpid(),))
        self._places: asyncio.Semaphore | None = None
        self._room: asyncio.Event | None = None
        self._waiting = 0
        self._under_way = 0
        self._sending = 0

    async def run(self, cost: int, compute: Callable[[Any], bytes], argument: Any,
                  headers: dict[str, str]) -> Response:
        """compute(argument) here for a short request, on a light worker, or in a costly worker
        once a place is free (a function of a module and a picklable argument); its answer."""
        if cost <= self.inline_cost:
            return Response(compute(argument), media_type="application/json", headers=headers)
        loop = asyncio.get_running_loop()
        if cost <= LIGHT_COST:
            body = await loop.run_in_executor(self.light, compute, argument)
            return Response(body, media_type="application/json", headers=headers)
        if self._places is None:
            self._places, self._room = asyncio.Semaphore(COSTLY_AT_ONCE), asyncio.Event()
        if self._waiting >= COSTLY_WAITING:
            raise Busy(f"{COSTLY_AT_ONCE} costly requests are being answered and "
                       f"{COSTLY_WAITING} wait")
        self._waiting += 1
        try:
            await asyncio.wait_for(self._places.acquire(), COSTLY_WAIT_SECONDS)
        except asyncio.TimeoutError:
            raise Busy(f"no place for a costly request came free within "
                       f"{COSTLY_WAIT_SECONDS:g} s") from None
        finally:
            self._waiting -= 1
        self._under_way += 1
        try:
            try:
                body = await loop.run_in_executor(self.costly, costly_answer, compute, argument)
                # The answer waits, holding its place, until the answers being handed to
                # clients leave room for it.
                await asyncio.wait_for(self._room_for(len(body)), COSTLY_WAIT_SECONDS)
            finally:
                self._places.release()
        except asyncio.TimeoutError:
            self._finished(0)
            raise Busy(f"clients are slow to read {self._sending / 2**20:.0f} MiB of costly "
                       "answers") from None
        except BaseException:
            self._finished(0)
            raise
        self._sending += len(body)
        return _PiecewiseAnswer(body, headers, lambda: self._finished(len(body)))

    async def _room_for(self, size: int) -> None:
        while self._sending and self._sending + size > MAX_SENDING_BYTES:
            self._room.clear()
            await self._room.wait()

    def _finished(self, size: int) -> None:
        """A costly request's answer handed over (size bytes), or the request ended without."""
        self._sending -= size
        self._under_way -= 1
        self._room.set()
        if self._under_way == 0:
            trim_memory()

    def close(self) -> None:
        """The workers told to stop; nothing waits for a computation under way."""
        self.light.shutdown(wait=False, cancel_futures=True)
        self.costly.shutdown(wait=False, cancel_futures=True)


class _PiecewiseAnswer(Response):
    """A JSON answer handed to the socket ANSWER_PIECE_BYTES at a time (each piece waits until
    the client has read enough), calling release() once it is all handed over or the client is
    gone."""

    media_type = "application/json"

    def __init__(self, body: bytes, headers: dict[str, str], release: Callable[[], None]):
        super().__init__(b"", headers=headers)
        self._body, self._release_place = body, release
        self.headers["content-length"] = str(len(body))

    async def __call__(self, scope: Any, receive: Any, send: Any) -> None:
        body, self._body = self._body, b""
        try:
            await send({"type": "http.response.start", "status": self.status_code,
                        "headers": self.raw_headers})
            for start in range(0, len(body), ANSWER_PIECE_BYTES):
                await send({"type": "http.response.body",
                            "body": body[start:start + ANSWER_PIECE_BYTES], "more_body": True})
            await send({"type": "http.response.body", "body": b"", "more_body": False})
        finally:
            del body
            self._release_place()
