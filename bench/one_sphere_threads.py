#!/usr/bin/env python3
"""One large binary64 sphere on one thread and on more: the angles of a single call split across
the batch threads.

    /usr/bin/python3 bench/one_sphere_threads.py [--x 9e4] [--nang 1000] [--rounds 15]
        [--threads 1,2,4,8,0]

Run with PYTHONPATH naming the built package (build/python). Each round calls
callvorel.scatter(x, 1.5+0.01j, nang, threads=T) once for every T of --threads, in turn, the
first T of each round the next one of the last round's, so that a load that comes and goes falls
on every count alike. Checks that every count gives the bits of threads=1. Prints per T the
median and range of its times, and the median and range of the round-by-round speed-up over
threads=1 (0: the default count, the processors the process may run on), with the load average.
"""

import argparse
import os
import statistics
import time

import numpy as np

import callvorel

QUANTITIES = ("qext", "qsca", "qabs", "qbk", "g", "qpr", "s1", "s2", "s11", "s12", "s33", "s34",
              "pol")


def bits(value):
    return np.asarray(value).tobytes()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--x", type=float, default=9e4)
    parser.add_argument("--nang", type=int, default=1000)
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--threads", default="1,2,4,8,0")
    args = parser.parse_args()
    counts = [int(t) for t in args.threads.split(",")]
    if 1 not in counts:
        counts.insert(0, 1)
    m = 1.5 + 0.01j

    def call(threads):
        start = time.perf_counter()
        r = callvorel.scatter(args.x, m, args.nang, threads=threads)
        return time.perf_counter() - start, r

    one = call(1)[1]
    for t in counts:
        r = call(t)[1]
        if any(bits(getattr(r, q)) != bits(getattr(one, q)) for q in QUANTITIES):
            raise SystemExit(f"threads={t} does not give the bits of threads=1")

    times = {t: [] for t in counts}
    for k in range(args.rounds):
        turn = counts[k % len(counts):] + counts[:k % len(counts)]
        for t in turn:
            times[t].append(call(t)[0])
    print(f"x = {args.x:g}, nang = {args.nang} ({2 * args.nang - 1} angles), {args.rounds} rounds, "
          f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} processors")
    for t in counts:
        ms = [v * 1e3 for v in times[t]]
        gains = [a / b for a, b in zip(times[1], times[t])]
        print(f"threads={t:>2}: median {statistics.median(ms):7.2f} ms "
              f"[{min(ms):.2f} .. {max(ms):.2f}], speed-up median {statistics.median(gains):.2f} "
              f"[{min(gains):.2f} .. {max(gains):.2f}]")


if __name__ == "__main__":
    main()
