"""Requests per second of the calculator's API, and the time to the first result in the browser.

    PYTHONPATH=build/python /usr/bin/python3 bench/web_requests.py [--seconds 10] [--clients 32]
        [--workers N] [--browser] [--compare PATH [--compare-workers N] [--rounds 5]]

Starts `python3 -m callvorel serve` on a free loopback port, then keeps `--clients` clients
(threads spread over a few processes, so that the clients' own interpreter is not the limit)
asking for one sphere's one-degree table (x = 100, m = 1.33 + 1e-8i, nang = 91) for `--seconds`,
and prints the answers per second and the latency (median, 95th and 99th percentiles). With --browser it also opens the page with
that sphere in headless chromium five times and prints the time from the start of navigation to
the first result shown (the page's performance mark "first-result").

With --compare PATH, the package found at PATH (another build's python/ folder, such as that of
an earlier commit) serves in turn with this one, --rounds times each, alternating which goes
first, with --workers and --compare-workers (default: the same) server processes; then the median and range of each side's requests per
second and 99th percentile, and of the round-by-round ratio of the requests per second.
"""

import argparse
import concurrent.futures
import os
import statistics
import subprocess
import sys
import threading
import time

QUERY = {"x": "100", "m_real": "1.33", "m_imag": "1e-8", "nang": "91"}
PROCESSES = 4


def start_server(workers=None, path=None):
    """The server (of the package at `path`, else the one this script finds) and its URL."""
    options = [] if workers is None else ["--workers", str(workers)]
    env = None if path is None else {**os.environ, "PYTHONPATH": path}
    process = subprocess.Popen([sys.executable, "-m", "callvorel", "serve", "--port", "0", *options],
                               stdout=subprocess.PIPE, text=True, env=env)
    line = process.stdout.readline()
    return process, line.split(" at ", 1)[1].split()[0].rstrip("/")


def client_process(url, threads, seconds):
    """Latencies (s) of every answer of `threads` clients asking for `seconds`."""
    import httpx

    latencies, lock = [], threading.Lock()
    end = time.monotonic() + seconds

    def run():
        with httpx.Client(base_url=url, timeout=60) as client:
            mine = []
            while time.monotonic() < end:
                start = time.perf_counter()
                reply = client.get("/api/scatter", params=QUERY)
                reply.raise_for_status()
                mine.append(time.perf_counter() - start)
            with lock:
                latencies.extend(mine)

    workers = [threading.Thread(target=run) for _ in range(threads)]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    return latencies


def requests_per_second(url, clients, seconds):
    shares = [clients // PROCESSES + (i < clients % PROCESSES) for i in range(PROCESSES)]
    with concurrent.futures.ProcessPoolExecutor(PROCESSES) as pool:
        start = time.monotonic()
        parts = list(pool.map(client_process, [url] * PROCESSES, shares, [seconds] * PROCESSES))
        elapsed = time.monotonic() - start
    latencies = sorted(v for part in parts for v in part)
    rate, p99 = len(latencies) / elapsed, latencies[int(0.99 * len(latencies))]
    print(f"{len(latencies)} answers from {clients} clients in {elapsed:.1f} s: "
          f"{rate:.0f} requests/s; latency median "
          f"{1e3 * statistics.median(latencies):.1f} ms, 95th percentile "
          f"{1e3 * latencies[int(0.95 * len(latencies))]:.1f} ms, 99th "
          f"{1e3 * p99:.1f} ms")
    return rate, p99


def served(workers, path, clients, seconds):
    """(requests/s, 99th percentile) of one round of the server of the package at `path`."""
    server, url = start_server(workers, path)
    try:
        return requests_per_second(url, clients, seconds)
    finally:
        server.terminate()
        server.wait()


def spread(values, scale=1.0, digits=0):
    values = sorted(v * scale for v in values)
    return (f"{statistics.median(values):.{digits}f} ({values[0]:.{digits}f} - "
            f"{values[-1]:.{digits}f})")


def compare(path, workers, compared_workers, clients, seconds, rounds):
    """This package against the one at `path`, round by round in turn."""
    sides = {"this": [], "compared": []}
    print(f"load average {os.getloadavg()[0]:.1f}")
    for r in range(rounds):
        order = ("this", "compared") if r % 2 == 0 else ("compared", "this")
        for side in order:
            print(f"round {r + 1}, {side}: ", end="", flush=True)
            sides[side].append(served(workers, None, clients, seconds) if side == "this"
                               else served(compared_workers, path, clients, seconds))
    for side, results in sides.items():
        print(f"{side}: requests/s {spread([r for r, _ in results])}, 99th percentile "
              f"{spread([p for _, p in results], 1e3, 1)} ms")
    ratios = [a[0] / b[0] for a, b in zip(sides["this"], sides["compared"])]
    print(f"requests/s this / compared: {spread(ratios, digits=2)}; load average "
          f"{os.getloadavg()[0]:.1f}")


def first_result(url, loads=5):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage"):
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    times = []
    try:
        for _ in range(loads):
            driver.get(url + "/?x=100&m=1.33+1e-8i&nang=91")
            for _ in range(400):
                marks = driver.execute_script(
                    "return performance.getEntriesByName('first-result').map(e => e.startTime)")
                if marks:
                    times.append(marks[0])
                    break
                time.sleep(0.025)
    finally:
        driver.quit()
    print(f"time to the first result in the browser: median {statistics.median(times):.0f} ms "
          f"of {len(times)} loads (from {min(times):.0f} to {max(times):.0f} ms)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--clients", type=int, default=32)
    parser.add_argument("--browser", action="store_true")
    parser.add_argument("--workers", type=int, default=None,
                        help="the server's --workers (default: the server's own default)")
    parser.add_argument("--compare", metavar="PATH",
                        help="a python/ folder of another build to serve in turn with this one")
    parser.add_argument("--compare-workers", type=int, default=None,
                        help="the compared server's --workers (default: those of --workers)")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    if args.compare is not None:
        compared = args.workers if args.compare_workers is None else args.compare_workers
        compare(args.compare, args.workers, compared, args.clients, args.seconds, args.rounds)
        return
    server, url = start_server(args.workers)
    try:
        requests_per_second(url, args.clients, args.seconds)
        if args.browser:
            first_result(url)
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
