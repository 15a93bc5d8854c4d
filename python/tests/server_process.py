"""The server as a user starts it: python3 -m callvorel serve, in its own process."""

import os
import selectors
import signal
import subprocess
import sys
import time


class ServerProcess:
    """`python3 -m callvorel serve ARGS` running; `url` is where it says it listens."""

    def __init__(self, *args, start_timeout=30.0):
        self.process = subprocess.Popen(
            [sys.executable, "-m", "callvorel", "serve", *args],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=os.environ.copy())
        self.first_line = self._first_line(start_timeout)
        if " at http://" not in self.first_line:
            self.process.kill()
            _, err = self.process.communicate(timeout=start_timeout)
            raise RuntimeError(f"the server did not start: {self.first_line!r} {err!r}")
        self.url = self.first_line.split(" at ", 1)[1].split()[0].rstrip("/")
        self.host, port = self.url.removeprefix("http://").rsplit(":", 1)
        self.port = int(port)

    def _first_line(self, timeout):
        """The server's first line of standard output, or "" if none comes within `timeout`
        seconds (a server that hangs before it listens fails the test, not the whole run)."""
        with selectors.DefaultSelector() as selector:
            selector.register(self.process.stdout, selectors.EVENT_READ)
            if not selector.select(timeout):
                return ""
        return self.process.stdout.readline()

    def alive(self):
        return self.process.poll() is None

    def stop(self, sig=signal.SIGTERM, timeout=10.0):
        """Sends `sig` and waits for the end; returns (status, stdout, stderr)."""
        if self.alive():
            self.process.send_signal(sig)
        out, err = self.process.communicate(timeout=timeout)
        return self.process.returncode, out, err

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.alive():
            self.process.kill()
        self.process.communicate(timeout=10)


def wait_until(predicate, timeout=10.0, step=0.05):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(step)
    return False
