#!/usr/bin/env python3
"""Times callvorel.table and measures its memory: spheres per second and peak resident memory.

The table: 10^4 size parameters log-spaced from 0.1 to 1000 times 10 indices (10^5 spheres),
nang = 91, on one thread, on all cores, and on a local Dask cluster of two worker processes of
one thread each. Each case runs in a process of its own, so that its peak resident memory is its
own; a cluster case also reports the largest peak of its workers. The cluster's start is not
timed.

    PYTHONPATH=build/python /usr/bin/python3 bench/table_bench.py [--repeat N] [--case CASE]
"""

import argparse
import os
import resource
import subprocess
import sys
import time

import numpy as np

CASES = ("one-thread", "all-cores", "cluster")
X = np.geomspace(0.1, 1000.0, 10_000)
M = np.linspace(1.33, 1.7, 10) + 0.01j
NANG = 91


def peak_rss_bytes():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024


def best_time(run, repeat):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        table = run()
        best = min(best, time.perf_counter() - start)
        del table
    return best


def run_case(case, repeat):
    import callvorel

    workers_rss = 0
    if case == "cluster":
        from distributed import Client, LocalCluster

        with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                          dashboard_address=None) as cluster, Client(cluster) as client:
            seconds = best_time(lambda: callvorel.table(X, M, NANG, client=client,
                                                        progress=False, precision="single"),
                                repeat)
            workers_rss = max(client.run(peak_rss_bytes).values())
    else:
        threads = 1 if case == "one-thread" else None
        seconds = best_time(lambda: callvorel.table(X, M, NANG, progress=False,
                                                    threads=threads, precision="single"), repeat)
    spheres = X.size * M.size
    results = spheres * 4 * 5 * (1 + 2 * NANG - 1)
    print(f"{case:10s}  {spheres / seconds:10.0f} spheres/s  {seconds:7.3f} s  "
          f"results {results / 2**20:6.1f} MiB  peak RSS {peak_rss_bytes() / 2**20:6.1f} MiB"
          + (f"  worker peak RSS {workers_rss / 2**20:6.1f} MiB" if workers_rss else ""))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeat", type=int, default=3, help="runs per case; the best counts")
    parser.add_argument("--case", choices=CASES, help="run only this case, in this process")
    args = parser.parse_args()
    if args.case:
        run_case(args.case, args.repeat)
        return
    print(f"{os.cpu_count()} hardware threads; {X.size * M.size} spheres, nang = {NANG}")
    for case in CASES:
        subprocess.run([sys.executable, __file__, "--case", case, "--repeat", str(args.repeat)],
                       check=True)


if __name__ == "__main__":
    main()
