"""The server in its own process on a loopback port, used by many clients at once."""

import concurrent.futures
import signal
import socket
import subprocess
import sys
import threading
import time

import httpx
import pytest

import callvorel

from server_process import ServerProcess


@pytest.fixture(scope="module")
def server():
    with ServerProcess("--port", "0") as running:
        yield running


def raw_get(server, target):
    """The status line of GET `target` sent as it stands (no client rewrites its dots)."""
    with socket.create_connection((server.host, server.port), timeout=10) as conn:
        conn.sendall(f"GET {target} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n".encode())
        reply = b""
        while chunk := conn.recv(65536):
            reply += chunk
    head, _, body = reply.partition(b"\r\n\r\n")
    return head.split(b"\r\n", 1)[0].decode(), body


def test_it_says_where_it_listens_on_loopback(server):
    assert server.first_line.startswith("callvorel: the calculator is at http://127.0.0.1:")
    assert server.port > 0


def test_200_requests_from_32_clients_are_all_answered(server):
    spheres = [(1.0 + 0.75 * i, 1.33 + 0.01 * (i % 7)) for i in range(200)]
    expected = {}
    for x, n in spheres:
        r = callvorel.scatter(x, complex(n, 0.001), 91)
        expected[(x, n)] = (float(r.qext), float(r.s11[90]))

    local = threading.local()

    def ask(sphere):
        if not hasattr(local, "client"):
            local.client = httpx.Client(base_url=server.url, timeout=60)
        x, n = sphere
        reply = local.client.get("/api/scatter", params={"x": repr(x), "m_real": repr(n),
                                                         "m_imag": "0.001", "nang": "91"})
        return sphere, reply.status_code, reply.json()

    with concurrent.futures.ThreadPoolExecutor(32) as pool:
        answers = list(pool.map(ask, spheres))
    assert len(answers) == 200
    for sphere, status, body in answers:
        assert status == 200, body
        assert (body["qext"], body["s11"][90]) == expected[sphere], sphere
    assert server.alive()
    assert httpx.get(server.url + "/", timeout=10).status_code == 200


def test_a_long_sphere_does_not_hold_up_a_short_one(server):
    ends = {}

    def ask(name, params):
        reply = httpx.get(server.url + "/api/scatter", params=params, timeout=120)
        ends[name] = (reply.status_code, time.monotonic())

    # The largest sphere one request may ask for (6999 angles of a series of about 140 000
    # terms: just within the bound of term-angles), against quick ones asked one after the
    # other until it is answered: whatever the machine's speed, quick ones are answered first.
    slow = threading.Thread(target=ask, args=("slow", {"x": "140000", "m_real": "1.05",
                                                       "nang": "3500"}))
    slow.start()
    quick = 0
    while slow.is_alive():
        ask(f"quick {quick}", {"x": "2", "m_real": "1.5", "nang": "2"})
        quick += 1
    slow.join()
    assert ends["slow"][0] == 200
    assert all(ends[f"quick {k}"][0] == 200 for k in range(quick))
    assert quick >= 1 and ends["quick 0"][1] < ends["slow"][1]


@pytest.mark.parametrize("target", [
    "/static/../_server.py", "/static/../../../../etc/passwd", "/static/%2e%2e/_server.py",
    "/static/%2e%2e%2f_server.py", "/static/..%2f__init__.py", "/static//etc/passwd",
    "/static/%2fetc%2fpasswd", "/../callvorel/_server.py", "/static/.%2e/_web_inputs.py",
])
def test_traversal_is_refused(server, target):
    status, body = raw_get(server, target)
    assert status.split()[1] in ("400", "404"), (target, status)
    assert b"import" not in body and b"root:" not in body


def test_malformed_and_oversized_requests_leave_it_alive(server):
    with socket.create_connection((server.host, server.port), timeout=10) as conn:
        conn.sendall(b"NOT HTTP AT ALL\r\n\r\n")
        assert conn.recv(4096).split(b"\r\n", 1)[0].split()[1] == b"400"
    status, body = raw_get(server, "/api/scatter?x=" + "9" * 5000)
    assert status.split()[1] == "414"
    status, body = raw_get(server, "/api/scatter?x=" + "9" * 20000)  # beyond the 16 kB head
    assert status.split()[1] == "431" and b"16384 bytes" in body
    assert httpx.get(server.url + "/api/scatter?x=5&m_real=1.5", timeout=10).status_code == 200


@pytest.mark.parametrize("sig", [signal.SIGINT, signal.SIGTERM])
def test_a_signal_right_after_the_start_stops_it_quietly(sig):
    with ServerProcess("--port", "0") as running:
        assert running.stop(sig) == (0, "", "")


def test_a_taken_port_and_a_bad_one_are_said(server):
    def serve(*args):
        return subprocess.run([sys.executable, "-m", "callvorel", "serve", *args],
                              capture_output=True, text=True, timeout=60)

    taken = serve("--port", str(server.port))
    assert (taken.returncode, taken.stdout) == (1, "")
    assert f"cannot listen on 127.0.0.1 port {server.port}: Address already in use" in taken.stderr
    bad = serve("--port", "99999")
    assert (bad.returncode, bad.stdout) == (2, "")
    assert "'99999' is not a port: give 0 to 65535" in bad.stderr
    assert server.alive()
