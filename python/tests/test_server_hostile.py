"""The server against hostile and careless clients, on loopback sockets: its limits and
time-outs, light requests kept fast beside costly ones, memory after load, and its end on a
signal whatever the clients do. Every loop here is bounded by a count and a deadline."""

import concurrent.futures
import pathlib
import signal
import socket
import time

import httpx
import pytest

from callvorel import _server_guard, _web_budget

from server_process import ServerProcess, wait_until

LIGHT = {"x": "10", "m_real": "1.33", "m_imag": "0.01", "nang": "91"}
COSTLY = {"x": "1", "m_real": "1.5", "nang": "50000"}  # 99 999 angles, about 17 MB of JSON
COSTLY_TARGET = "/api/scatter?x=1&m_real=1.5&nang=50000"


@pytest.fixture(scope="module")
def server():
    with ServerProcess("--port", "0") as running:
        yield running


def connect(server):
    return socket.create_connection((server.host, server.port), timeout=30)


def exchange(server, request):
    """The whole reply to `request` sent as it stands, read until the server closes."""
    with connect(server) as conn:
        conn.sendall(request)
        reply = b""
        while chunk := conn.recv(65536):
            reply += chunk
    return reply


def processes(server):
    """The server's process id and those of its worker processes."""
    pids = [server.process.pid]
    for task in pathlib.Path(f"/proc/{server.process.pid}/task").iterdir():
        pids += [int(p) for p in (task / "children").read_text().split()]
    return pids


def resident_bytes(server):
    """The resident memory of the server and of its worker processes."""
    total = 0
    for pid in processes(server):
        try:
            status = pathlib.Path(f"/proc/{pid}/status").read_text()
        except FileNotFoundError:
            continue
        total += int(status.split("VmRSS:", 1)[1].split()[0]) * 1024
    return total


def test_the_header_limit_is_the_documented_one_and_no_header_is_echoed(server):
    padding = "a" * 900
    fits = "".join(f"X-Pad-{i}: {padding}\r\n" for i in range(16))  # about 14.6 kB
    too_long = "".join(f"X-Pad-{i}: {padding}\r\n" for i in range(76))  # about 70 kB
    for headers, status in ((fits, b"200"), (too_long, b"431")):
        reply = exchange(server, (f"GET /api/scatter?x=2&m_real=1.5&nang=2 HTTP/1.1\r\n"
                                  f"Host: x\r\n{headers}Connection: close\r\n\r\n").encode())
        assert reply.split(b" ", 2)[1] == status, reply[:200]
    assert b"16384" in reply
    reply = exchange(server, b"GET /api/scatter/?x=2&m_real=1.5 HTTP/1.1\r\n"
                             b"Host: evil.example\r\nConnection: close\r\n\r\n")
    assert reply.split(b" ", 2)[1] == b"404" and b"evil" not in reply


def test_a_request_beyond_the_work_limit_is_refused_with_the_limit(server):
    reply = httpx.get(server.url + "/api/scatter",
                      params={"x": "100000", "m_real": "1.1", "nang": "50000"}, timeout=30)
    assert reply.status_code == 422
    assert f"{_web_budget.MAX_REQUEST_WORK:.0e}" in reply.json()["error"]
    assert reply.json()["parameter"] == "nang"
    # One huge sphere at the fewest angles: its series alone passes the bound.
    reply = httpx.get(server.url + "/api/scatter",
                      params={"x": "1e8", "m_real": "1.5", "nang": "2"}, timeout=30)
    assert reply.status_code == 422 and "a term of the series itself" in reply.json()["error"]


def test_a_request_the_memory_cannot_hold_is_told_to_come_back(monkeypatch):
    from fastapi.testclient import TestClient

    from callvorel import _server

    def no_memory(query):
        raise MemoryError

    monkeypatch.setattr(_server, "answer_json", no_memory)
    reply = TestClient(_server.create_app()).get("/api/scatter", params=LIGHT)
    assert reply.status_code == 503 and reply.headers["retry-after"] == "1"
    assert "lacks the memory" in reply.json()["error"]


@pytest.mark.parametrize("query, on_a_thread", [
    (LIGHT, False),  # short: on the event loop, without the hand-off to a thread
    ({**LIGHT, "x": "3000"}, True),  # 181 angles x (3118 terms + 8000) is past the short bound
])
def test_short_requests_are_answered_on_the_event_loop_and_longer_ones_on_a_thread(
        monkeypatch, query, on_a_thread):
    import threading

    from fastapi.testclient import TestClient

    from callvorel import _server

    threads = []

    def answer(parsed):
        threads.append(threading.current_thread().name)
        return b"{}"

    monkeypatch.setattr(_server, "answer_json", answer)
    reply = TestClient(_server.create_app()).get("/api/scatter", params=query)
    assert reply.status_code == 200 and len(threads) == 1
    assert threads[0].startswith("callvorel-light") == on_a_thread, threads


def test_idle_and_slow_connections_are_timed_out(server):
    idle, slow = connect(server), connect(server)
    slow.sendall(b"GET /api/scatter?x=2&m_real=1.5 HTTP/1.1\r\nHost: x\r\n")  # never ends
    deadline = time.monotonic() + _server_guard.HEAD_SECONDS + 20
    for conn in (idle, slow):
        conn.settimeout(max(0.1, deadline - time.monotonic()))
        reply = b""
        while chunk := conn.recv(65536):
            reply += chunk
        assert reply.split(b" ", 2)[1] == b"408", reply
        conn.close()


def light_latencies(server, count, clients):
    def ask(_):
        seconds = []
        with httpx.Client(base_url=server.url, timeout=30) as client:
            for _ in range(count):
                start = time.monotonic()
                reply = client.get("/api/scatter", params=LIGHT)
                seconds.append(time.monotonic() - start)
                assert reply.status_code == 200, reply.text
        return seconds

    with concurrent.futures.ThreadPoolExecutor(clients) as pool:
        return sorted(s for part in pool.map(ask, range(clients)) for s in part)


def test_light_requests_stay_fast_beside_hostile_and_costly_clients(server):
    baseline_reply = httpx.get(server.url + "/api/scatter", params=COSTLY, timeout=60)
    assert baseline_reply.status_code == 200 and baseline_reply.json()["angles"] == 99999
    del baseline_reply
    baseline = resident_bytes(server)
    held = []
    try:
        # 1000 connections: idle ones, and slow ones that send half a request line.
        for i in range(1000):
            conn = connect(server)
            if i % 2:
                conn.sendall(b"GET /api/scatter?x=1")
            held.append(conn)
        # Clients that ask for costly answers and never read them.
        for _ in range(8):
            conn = connect(server)
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            conn.sendall(f"GET {COSTLY_TARGET} HTTP/1.1\r\nHost: x\r\n\r\n".encode())
            held.append(conn)
        # A burst of costly requests that are read, beside the light ones.
        costly_statuses = []

        def costly(_):
            with httpx.Client(base_url=server.url, timeout=120) as client:
                costly_statuses.append(client.get("/api/scatter", params=COSTLY).status_code)

        burst = concurrent.futures.ThreadPoolExecutor(24)
        futures = [burst.submit(costly, i) for i in range(24)]
        latencies = light_latencies(server, count=50, clients=4)
        concurrent.futures.wait(futures, timeout=240)
        burst.shutdown(wait=False, cancel_futures=True)
    finally:
        for conn in held:
            conn.close()
    p99 = latencies[int(0.99 * (len(latencies) - 1))]
    print(f"light p99 {p99:.3f} s, median {latencies[len(latencies) // 2]:.4f} s, max "
          f"{latencies[-1]:.3f} s; costly {sorted(costly_statuses)}; resident before "
          f"{baseline / 2**20:.0f} MiB")
    median = latencies[len(latencies) // 2]
    assert p99 < 0.5, f"light requests: p99 {p99:.3f} s, median {median:.3f} s"
    assert costly_statuses and set(costly_statuses) <= {200, 503}, costly_statuses
    assert 200 in costly_statuses
    # Once the load is over the memory of the costly answers is given back.
    assert wait_until(lambda: resident_bytes(server) < baseline + 150 * 2**20, timeout=30), (
        f"resident {resident_bytes(server) / 2**20:.0f} MiB after the load, "
        f"{baseline / 2**20:.0f} MiB before")
    print(f"resident after {resident_bytes(server) / 2**20:.0f} MiB")
    assert httpx.get(server.url + "/api/scatter", params=LIGHT, timeout=30).status_code == 200
    assert server.alive()


@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGINT])
def test_a_signal_ends_it_within_seconds_while_clients_do_not_read(sig):
    with ServerProcess("--port", "0") as running:
        stuck = []
        for _ in range(4):
            conn = socket.create_connection((running.host, running.port), timeout=30)
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            conn.sendall(f"GET {COSTLY_TARGET} HTTP/1.1\r\nHost: x\r\n\r\n".encode())
            stuck.append(conn)
        stuck.append(socket.create_connection((running.host, running.port), timeout=30))
        # The answer has begun: the server now waits on a client that does not read.
        assert stuck[0].recv(16, socket.MSG_PEEK).startswith(b"HTTP/1.1 200")
        workers = processes(running)[1:]
        assert workers
        start = time.monotonic()
        status, _, err = running.stop(sig, timeout=30)
        elapsed = time.monotonic() - start
        for conn in stuck:
            conn.close()
    assert status == 0, err
    assert elapsed < 15, f"{elapsed:.1f} s from the signal to the end"
    assert wait_until(lambda: not any(pathlib.Path(f"/proc/{p}").exists() for p in workers),
                      timeout=15), "worker processes outlived the server"
    assert len(err) < 4096, err


def test_many_bad_requests_leave_a_short_log():
    with ServerProcess("--port", "0") as running:
        for _ in range(200):
            with socket.create_connection((running.host, running.port), timeout=30) as conn:
                conn.sendall(b"\x16\x03\x01 NOT HTTP\r\n\r\n")
                conn.recv(4096)
        assert httpx.get(running.url + "/api/scatter", params=LIGHT, timeout=30).status_code == 200
        status, _, err = running.stop()
    assert status == 0
    assert err.count("\n") <= _server_guard.LOG_RECORDS + 1 and "Traceback" not in err, err
