"""The server's connections: time-outs, a bound on how many are open, the header limit.

GuardedProtocol is uvicorn's HTTP/1.1 protocol (h11) with these limits, each per connection:

- HEAD_SECONDS for a request's line and headers to arrive, counted from the connection's start
  or from the end of the previous answer: a client that sends nothing, or its headers a byte at
  a time, is answered 408 and closed. Between requests uvicorn's keep-alive time-out closes an
  idle connection after KEEP_ALIVE_SECONDS.
- MAX_HEADER_BYTES for the request line and headers together: more answers 431.
- WRITE_STALL_SECONDS that an answer may wait on a client that does not read it (the socket's
  buffer full): the connection is then dropped, and what was waiting is freed.
- MAX_CONNECTIONS open at once: a new connection beyond it closes the connection that has
  waited longest for a request (one with no request under way); when every connection has one
  under way, the new one is answered 503 and closed.

No request header is ever written back. The log of uvicorn keeps one line per event, without
tracebacks, and at most LOG_RECORDS in each LOG_WINDOW_SECONDS.
"""

from __future__ import annotations

import json
import logging
import time
from typing import Any

from uvicorn.protocols.http.h11_impl import H11Protocol

HEAD_SECONDS = 10.0
KEEP_ALIVE_SECONDS = 5
MAX_HEADER_BYTES = 16 * 1024
WRITE_STALL_SECONDS = 10.0
MAX_CONNECTIONS = 512
LOG_RECORDS = 20
LOG_WINDOW_SECONDS = 60.0
_HEAD_END = b"\r\n\r\n"


def _close_with(transport: Any, status: int, reason: str, message: str) -> None:
    """A whole JSON answer written straight to the socket, and the connection closed."""
    body = json.dumps({"error": message}).encode()
    head = (f"HTTP/1.1 {status} {reason}\r\ncontent-type: application/json\r\n"
            f"content-length: {len(body)}\r\nconnection: close\r\n\r\n").encode()
    transport.write(head + body)
    transport.close()


class GuardedProtocol(H11Protocol):
    """uvicorn's h11 protocol with the limits of this module (see its description)."""

    def connection_made(self, transport: Any) -> None:
        self._head_timer = None
        self._stall_timer = None
        self._head_bytes = 0
        self._head_tail = b""
        if len(self.connections) >= MAX_CONNECTIONS and not self._close_longest_waiting():
            self.transport = transport
            _close_with(transport, 503, "Service Unavailable",
                        f"the server holds {MAX_CONNECTIONS} connections, each with a request "
                        "under way: try again shortly")
            return
        super().connection_made(transport)
        self._await_head()

    def _close_longest_waiting(self) -> bool:
        waiting = [c for c in self.connections if isinstance(c, GuardedProtocol)
                   and c._head_timer is not None and c._head_bytes == 0]
        if not waiting:
            waiting = [c for c in self.connections if isinstance(c, GuardedProtocol)
                       and c._head_timer is not None]
        if not waiting:
            return False
        oldest = min(waiting, key=lambda c: c._head_since)
        oldest._drop()
        return True

    def _drop(self) -> None:
        self._cancel_timers()
        self.connections.discard(self)
        if self.transport is not None and not self.transport.is_closing():
            self.transport.abort()

    def _await_head(self) -> None:
        """The clock for the next request's line and headers started."""
        self._head_since = time.monotonic()
        self._head_bytes = 0
        self._head_tail = b""
        self._head_cycle = self.cycle
        if self._head_timer is not None:
            self._head_timer.cancel()
        self._head_timer = self.loop.call_later(HEAD_SECONDS, self._head_too_slow)

    def _head_too_slow(self) -> None:
        self._head_timer = None
        if self.transport is not None and not self.transport.is_closing():
            self.connections.discard(self)
            _close_with(self.transport, 408, "Request Timeout",
                        f"the request's line and headers did not arrive within {HEAD_SECONDS:g} "
                        "s")

    def _cancel_timers(self) -> None:
        for name in ("_head_timer", "_stall_timer", "timeout_keep_alive_task"):
            timer = getattr(self, name, None)
            if timer is not None:
                timer.cancel()
                setattr(self, name, None)

    def data_received(self, data: bytes) -> None:
        if self._head_timer is not None:
            seen = self._head_tail + data
            end = seen.find(_HEAD_END)
            size = self._head_bytes + (len(data) if end < 0 else end + len(_HEAD_END)
                                       - len(self._head_tail))
            if size > MAX_HEADER_BYTES:
                self._cancel_timers()
                self.connections.discard(self)
                _close_with(self.transport, 431, "Request Header Fields Too Large",
                            f"the request's line and headers are longer than "
                            f"{MAX_HEADER_BYTES} bytes, the most that is read")
                return
            self._head_bytes = size
            self._head_tail = seen[-(len(_HEAD_END) - 1):]
        super().data_received(data)
        if self._head_timer is not None and self.cycle is not self._head_cycle:
            self._head_timer.cancel()  # the request's head is complete
            self._head_timer = None

    def on_response_complete(self) -> None:
        super().on_response_complete()
        if self.transport is not None and not self.transport.is_closing():
            self._await_head()

    def pause_writing(self) -> None:
        super().pause_writing()
        if self._stall_timer is None:
            self._stall_timer = self.loop.call_later(WRITE_STALL_SECONDS, self._drop)

    def resume_writing(self) -> None:
        super().resume_writing()
        if self._stall_timer is not None:
            self._stall_timer.cancel()
            self._stall_timer = None

    def connection_lost(self, exc: Exception | None) -> None:
        self._cancel_timers()
        if self.flow is None:  # refused in connection_made
            return
        super().connection_lost(exc)


class QuietLog(logging.Filter):
    """One line per record, no traceback, at most `records` (LOG_RECORDS) in each
    LOG_WINDOW_SECONDS (then one line that says how many were left out)."""

    def __init__(self, records: int = LOG_RECORDS) -> None:
        super().__init__()
        self._records = records
        self._window_start = time.monotonic()
        self._count = 0
        self._left_out = 0

    def filter(self, record: logging.LogRecord) -> bool:
        now = time.monotonic()
        if now - self._window_start >= LOG_WINDOW_SECONDS:
            if self._left_out:
                record.msg = (f"({self._left_out} log lines left out in the last "
                              f"{LOG_WINDOW_SECONDS:g} s) " + str(record.msg))
            self._window_start, self._count, self._left_out = now, 0, 0
        self._count += 1
        if self._count > self._records:
            self._left_out += 1
            return False
        if record.exc_info:
            record.msg = f"{record.msg} ({record.exc_info[1]!r})"
        record.exc_info = None
        record.exc_text = None
        return True


def quiet_server_log(share: int = 1) -> None:
    """QuietLog on uvicorn's error log (once), with 1/share of LOG_RECORDS (at least one) for
    each of `share` server processes that write to the same log."""
    logger = logging.getLogger("uvicorn.error")
    if not any(isinstance(f, QuietLog) for f in logger.filters):
        logger.addFilter(QuietLog(max(1, LOG_RECORDS // share)))
