#!/usr/bin/env python3
"""What the Python layer adds to the library's calls.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_overhead.py [build/callvorel_bench]

Times callvorel.scatter for x = 5, m = 1.5, nang = 3 and callvorel.scatter_many for the 3000
spheres of bench/binding_reference_bench.cpp (x from 0.5 to 260, 1-degree steps), on one thread
and on all; with the path of callvorel_bench it runs the same C++ calls and prints the difference.
"""

import json
import subprocess
import sys
import timeit

import numpy as np

import callvorel

SPHERES = 3000


def best_seconds(call, number, repeat=9):
    """The shortest time of one call over `repeat` runs: the least disturbed by other work on
    the machine, as for the C++ calls below."""
    return min(timeit.repeat(call, number=number, repeat=repeat)) / number


def distribution():
    t = np.arange(SPHERES, dtype=np.float32) / np.float32(SPHERES - 1)
    x = np.float32(0.5) + np.float32(259.5) * t
    m = np.empty(SPHERES, dtype=np.complex64)
    m.real = np.float32(1.33) + np.float32(0.04) * t
    m.imag = np.float32(1e-4) + np.float32(9e-4) * t
    return x, m


def cpp_seconds(bench):
    done = subprocess.run(
        [bench, "--benchmark_filter=BM_ScatterSmallSphere|BM_ScatterManyIntoEveryArray",
         "--benchmark_format=json", "--benchmark_repetitions=9"],
        check=True, capture_output=True, text=True)
    seconds = {}
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    for run in json.loads(done.stdout)["benchmarks"]:
        if run.get("run_type") == "iteration":  # the shortest of the repetitions
            time = run["real_time"] * scale[run["time_unit"]]
            seconds[run["run_name"]] = min(time, seconds.get(run["run_name"], time))
    return seconds


def main():
    x, m = distribution()
    python = {
        "scatter": best_seconds(lambda: callvorel.scatter(5.0, 1.5, nang=3), 20000),
        "scatter_many threads=1": best_seconds(
            lambda: callvorel.scatter_many(x, m, nang=91, threads=1), 1, repeat=9),
        "scatter_many threads=all": best_seconds(
            lambda: callvorel.scatter_many(x, m, nang=91), 1, repeat=9),
        "scatter_many, one sphere": best_seconds(
            lambda: callvorel.scatter_many(x[:1], m[:1], nang=3, threads=1), 20000),
        "scatter_many, no sphere": best_seconds(
            lambda: callvorel.scatter_many(x[:0], m[:0], nang=3, threads=1), 20000),
    }
    print(f"Python scatter(5.0, 1.5, nang=3):         {python['scatter'] * 1e6:9.2f} us")
    print(f"Python scatter_many, 1 sphere, nang=3:    "
          f"{python['scatter_many, one sphere'] * 1e6:9.2f} us")
    print(f"Python scatter_many, no sphere (the arrays): "
          f"{python['scatter_many, no sphere'] * 1e6:6.2f} us")
    for threads in ("1", "all"):
        seconds = python[f"scatter_many threads={threads}"]
        print(f"Python scatter_many, {SPHERES} spheres, threads={threads:3}: {seconds * 1e3:8.2f} ms"
              f" ({seconds / SPHERES * 1e6:.2f} us per sphere)")
    if len(sys.argv) > 1:
        cpp = cpp_seconds(sys.argv[1])
        small = cpp["BM_ScatterSmallSphere"]
        print(f"C++ scatter(5, 1.5, 3):                   {small * 1e6:9.2f} us"
              f"  -> Python adds {(python['scatter'] - small) * 1e6:.2f} us")
        for threads, name in (("1", "threads:1"), ("all", "threads:0")):
            seconds = cpp[f"BM_ScatterManyIntoEveryArray/{name}/real_time"]
            added = python[f"scatter_many threads={threads}"] - seconds
            print(f"C++ scatterManyInto, {SPHERES} spheres, threads={threads:3}:  "
                  f"{seconds * 1e3:8.2f} ms  -> Python adds {added * 1e3:.3f} ms "
                  f"({added / SPHERES * 1e6:.3f} us per sphere)")


if __name__ == "__main__":
    main()
