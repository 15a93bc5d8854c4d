#!/usr/bin/env python3
"""Two builds of the Python package side by side on the batch workloads, round by round.

    /usr/bin/python3 bench/compare_packages.py BEFORE AFTER [--threads 1,15] [--rounds 3]
        [--work table,cheap,average]

BEFORE and AFTER are python/ folders of two builds (such as build/python of two commits). In
each round every workload runs in a fresh process of each build in turn (which first alternates),
and a process gives the median of 9 calls after one untimed call. Prints each round's medians
and their ratio before / after (above 1: AFTER is faster). The workloads:

  table    callvorel.table of 10^4 x from 0.1 to 50 and 10 indices at nang = 2 (10^5 spheres)
  cheap    callvorel.scatter_many of 10^5 spheres of x from 0.1 to 10 at nang = 2
  average  callvorel.polydisperse over 12800 radii from 0.05 to 8 um (weights r^-3) at 0.5 um,
           nang = 91
"""

import argparse
import os
import subprocess
import sys

CALLS = 9

TIMED = r"""
import sys, time, statistics
import numpy as np
import callvorel
work, threads, calls = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
if work == "table":
    x, m = np.linspace(0.1, 50.0, 10000), 1.33 + 0.01 * np.arange(10) + 1e-3j
    run = lambda: callvorel.table(x, m, nang=2, threads=threads, progress=False)
elif work == "cheap":
    t = np.arange(100000) / 99999
    x, m = 0.1 + 9.9 * t, (1.33 + 0.04 * t) + 1j * (1e-4 + 9e-4 * t)
    run = lambda: callvorel.scatter_many(x, m, 2, threads)
else:
    r = np.linspace(0.05, 8.0, 12800)
    run = lambda: callvorel.polydisperse(r, r**-3.0, 0.5, 1.5 + 0.01j, nang=91, threads=threads)
run()
times = []
for _ in range(calls):
    start = time.perf_counter()
    result = run()
    times.append(time.perf_counter() - start)
    del result
print(statistics.median(times))
"""


def timed(path, work, threads):
    env = {**os.environ, "PYTHONPATH": path}
    out = subprocess.run([sys.executable, "-c", TIMED, work, str(threads), str(CALLS)], env=env,
                         check=True, capture_output=True, text=True).stdout
    return float(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--threads", default="1,15")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--work", default="table,cheap,average")
    args = parser.parse_args()
    print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} processors")
    for work in args.work.split(","):
        for threads in (int(t) for t in args.threads.split(",")):
            for r in range(args.rounds):
                if r % 2 == 0:
                    before = timed(args.before, work, threads)
                    after = timed(args.after, work, threads)
                else:
                    after = timed(args.after, work, threads)
                    before = timed(args.before, work, threads)
                print(f"{work} threads={threads} round {r + 1}: before {before * 1e3:.1f} ms, "
                      f"after {after * 1e3:.1f} ms, before / after {before / after:.2f}",
                      flush=True)
    print(f"load average {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
