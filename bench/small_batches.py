#!/usr/bin/env python3
"""Small binary64 batches on one thread and on the default thread count.

    /usr/bin/python3 bench/small_batches.py [--rounds 21] [--x 1000]

Run with PYTHONPATH naming the built package (build/python). For each batch (8, 32 and 100
spheres of x from --x to --x + 10, m = 1.5+0.01j, nang = 2, 91 and 181) callvorel.scatter_many
is called with threads=1 and with the default (None: the processors the process may run on, no
more than the batch's lane groups and its work are worth), the two alternating call by call, the
one and the other first in turn. Prints the median and range of each side's time and the median
and range of the call-by-call ratio default / one thread (below 1: the default is faster), with
the load average.
"""

import argparse
import os
import statistics
import time

import numpy as np

import callvorel


def timed(x, m, nang, threads):
    start = time.perf_counter()
    callvorel.scatter_many(x, m, nang, threads=threads)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=21)
    parser.add_argument("--x", type=float, default=1000.0)
    args = parser.parse_args()
    print(f"{args.rounds} rounds, load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} "
          f"processors")
    m = 1.5 + 0.01j
    for nang in (2, 91, 181):
        for n in (8, 32, 100):
            x = np.linspace(args.x, args.x + 10.0, n)
            timed(x, m, nang, 1), timed(x, m, nang, None)  # the pool and the storage made
            one, default = [], []
            for k in range(args.rounds):
                if k % 2:
                    default.append(timed(x, m, nang, None))
                one.append(timed(x, m, nang, 1))
                if not k % 2:
                    default.append(timed(x, m, nang, None))
            ratios = [d / o for d, o in zip(default, one)]
            print(f"nang {nang:>3}, {n:>3} spheres: one thread {statistics.median(one) * 1e3:7.3f} "
                  f"ms [{min(one) * 1e3:.3f} .. {max(one) * 1e3:.3f}], default "
                  f"{statistics.median(default) * 1e3:7.3f} ms [{min(default) * 1e3:.3f} .. "
                  f"{max(default) * 1e3:.3f}], default / one {statistics.median(ratios):.2f} "
                  f"[{min(ratios):.2f} .. {max(ratios):.2f}]")
    print(f"load average {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
