#!/usr/bin/env python3
"""A binary64 batch of cheap spheres into fresh result arrays and into the arrays of an earlier
batch (scatter_many(..., out=)), on one thread and on the default count.

    /usr/bin/python3 bench/given_results.py [--spheres 100000] [--nang 2] [--rounds 11]

Run with PYTHONPATH naming the built package (build/python). x from 0.1 to 10, m = 1.5+0.01j:
spheres whose series are short, so that the first writing of fresh result arrays (the pages the
system hands out on first touch) weighs most. The two sides alternate call by call, the one and
the other first in turn. Prints the median and range of each side and of the ratio fresh / given.
"""

import argparse
import os
import statistics
import time

import numpy as np

import callvorel


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--spheres", type=int, default=100000)
    parser.add_argument("--nang", type=int, default=2)
    parser.add_argument("--rounds", type=int, default=11)
    args = parser.parse_args()
    x = np.linspace(0.1, 10.0, args.spheres)
    m = 1.5 + 0.01j
    given = callvorel.scatter_many(x, m, args.nang)
    print(f"{args.spheres} spheres at nang = {args.nang}, {args.rounds} rounds, load average "
          f"{os.getloadavg()[0]:.1f} on {os.cpu_count()} processors")

    def timed(threads, out):
        start = time.perf_counter()
        callvorel.scatter_many(x, m, args.nang, threads, out=out)
        return time.perf_counter() - start

    for threads in (1, None):
        fresh, into = [], []
        for k in range(args.rounds):
            if k % 2:
                into.append(timed(threads, given))
            fresh.append(timed(threads, None))
            if not k % 2:
                into.append(timed(threads, given))
        ratios = [f / g for f, g in zip(fresh, into)]
        print(f"threads={threads}: fresh {statistics.median(fresh) * 1e3:.1f} ms "
              f"[{min(fresh) * 1e3:.1f} .. {max(fresh) * 1e3:.1f}], into out= "
              f"{statistics.median(into) * 1e3:.1f} ms [{min(into) * 1e3:.1f} .. "
              f"{max(into) * 1e3:.1f}], fresh / given {statistics.median(ratios):.2f} "
              f"[{min(ratios):.2f} .. {max(ratios):.2f}]")


if __name__ == "__main__":
    main()
