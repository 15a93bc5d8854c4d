#!/usr/bin/env python3
"""The cost of a two-layer sphere over a homogeneous sphere of the same outer x, on every path.

    /usr/bin/python3 bench/layered_ratios.py [--bench build/callvorel_bench] [--repetitions 7]
        [--paths scalar,sse2,avx2,avx512] [--filter REGEX]

Runs the benchmarks of bench/layered64_bench.cpp (BM_Layered64: one call; BM_LayeredBatch64: a
batch on one thread, the homogeneous batch with its sphere lanes) once per path, with the path
forced by CALLVOREL_ANGULAR (which also chooses the sphere lanes), every repetition of every
benchmark interleaved at random with the others (--benchmark_enable_random_interleaving), so
that a load that comes and goes falls on one layer and two alike. Prints for each path, kind,
x and grid (nang: 2 nang - 1 angles) the median times of one layer and two and their ratio, with the load average.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
from collections import defaultdict


def medians(bench, path, repetitions, pattern):
    """The median real time (ms) of each benchmark run on `path`, by name."""
    env = dict(os.environ, CALLVOREL_ANGULAR=path)
    out = subprocess.run(
        [bench, f"--benchmark_filter={pattern}", f"--benchmark_repetitions={repetitions}",
         "--benchmark_enable_random_interleaving=true", "--benchmark_format=json"],
        env=env, check=True, capture_output=True, text=True).stdout
    times = defaultdict(list)
    for run in json.loads(out)["benchmarks"]:
        if run.get("run_type") == "iteration":
            times[run["run_name"]].append(run["real_time"])
    return {name: statistics.median(values) for name, values in times.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", default="build/callvorel_bench")
    parser.add_argument("--repetitions", type=int, default=7)
    parser.add_argument("--paths", default="scalar,sse2,avx2,avx512")
    parser.add_argument("--filter", default="BM_Layered")
    args = parser.parse_args()
    print(f"load average before: {os.getloadavg()}")
    print(f"{'path':8} {'kind':6} {'x':>6} {'nang':>6} {'1 layer ms':>11} {'2 layers ms':>12} "
          f"{'ratio':>6}")
    for path in args.paths.split(","):
        found = medians(args.bench, path, args.repetitions, args.filter)
        # BM_Layered64/x/layers/angles and BM_LayeredBatch64/x/layers/angles.
        for name in sorted(found, key=lambda n: [int(p) if p.isdigit() else p
                                                 for p in n.split("/")]):
            kind, x, layers, angles = name.split("/")
            if layers != "1":
                continue
            two = found.get(f"{kind}/{x}/2/{angles}")
            if two is None:
                continue
            one = found[name]
            label = "batch" if "Batch" in kind else "single"
            print(f"{path:8} {label:6} {x:>6} {angles:>6} {one:11.4f} {two:12.4f} "
                  f"{two / one:6.2f}")
        sys.stdout.flush()
    print(f"load average after: {os.getloadavg()}")


if __name__ == "__main__":
    main()
