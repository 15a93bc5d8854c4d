#!/usr/bin/env python3
"""What the Python layer adds to the library's calls.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_overhead.py [build/callvorel_bench]
        [--runs 9]

Times callvorel.scatter for x = 5, m = 1.5, nang = 3 and callvorel.scatter_many for the 3000
spheres of bench/binding_reference_bench.cpp (x from 0.5 to 260, 1-degree steps), on one thread
and on all; with the path of callvorel_bench it runs the same C++ calls, the two sides
alternating run by run (in turn the one and the other first), and prints the median and range of
the difference and of the ratio of neighbouring runs.
"""

import argparse
import json
import statistics
import subprocess
import timeit

import numpy as np

import callvorel

SPHERES = 3000
CPP_MIN_SECONDS = 0.2  # the C++ side of one run: as many calls as fill this time

# name: (Python call, calls per run, the C++ benchmark of the same work)
def cases(x, m):
    return {
        "scatter(5.0, 1.5, nang=3)": (
            lambda: callvorel.scatter(5.0, 1.5, nang=3, precision="single"), 2000,
            "BM_ScatterSmallSphere"),
        f"scatter_many, {SPHERES} spheres, threads=1": (
            lambda: callvorel.scatter_many(x, m, nang=91, threads=1, precision="single"), 1,
            "BM_ScatterManyIntoEveryArray/threads:1/real_time"),
        f"scatter_many, {SPHERES} spheres, threads=all": (
            lambda: callvorel.scatter_many(x, m, nang=91, precision="single"), 3,
            "BM_ScatterManyIntoEveryArray/threads:0/real_time"),
        "scatter_many, 1 sphere, nang=3": (
            lambda: callvorel.scatter_many(x[:1], m[:1], nang=3, threads=1, precision="single"),
            2000, None),
        "scatter_many, no sphere (the arrays)": (
            lambda: callvorel.scatter_many(x[:0], m[:0], nang=3, threads=1, precision="single"),
            2000, None),
    }


def distribution():
    t = np.arange(SPHERES, dtype=np.float32) / np.float32(SPHERES - 1)
    x = np.float32(0.5) + np.float32(259.5) * t
    m = np.empty(SPHERES, dtype=np.complex64)
    m.real = np.float32(1.33) + np.float32(0.04) * t
    m.imag = np.float32(1e-4) + np.float32(9e-4) * t
    return x, m


def python_seconds(call, number):
    return timeit.timeit(call, number=number) / number


def cpp_seconds(bench, name):
    """One run of the C++ benchmark `name`: its mean time per call."""
    done = subprocess.run(
        [bench, f"--benchmark_filter=^{name.split('/')[0]}(/|$)", "--benchmark_format=json",
         f"--benchmark_min_time={CPP_MIN_SECONDS}"],
        check=True, capture_output=True, text=True)
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    for run in json.loads(done.stdout)["benchmarks"]:
        if run["name"] == name:
            return run["real_time"] * scale[run["time_unit"]]
    raise KeyError(name)


def spread(values, scale, unit, digits=2):
    return (f"{statistics.median(values) * scale:.{digits}f} {unit} "
            f"(range {min(values) * scale:.{digits}f} - {max(values) * scale:.{digits}f})")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("bench", nargs="?")
    parser.add_argument("--runs", type=int, default=9)
    args = parser.parse_args()
    x, m = distribution()
    for name, (call, number, cpp_name) in cases(x, m).items():
        call()  # the first call starts the batch's threads
        python, cpp = [], []
        for run in range(args.runs):
            sides = [lambda: python.append(python_seconds(call, number))]
            if args.bench and cpp_name:
                sides.append(lambda: cpp.append(cpp_seconds(args.bench, cpp_name)))
            for side in sides if run % 2 == 0 else reversed(sides):
                side()
        scale, unit = (1e6, "us") if statistics.median(python) < 1e-3 else (1e3, "ms")
        print(f"{name}")
        print(f"    Python        {spread(python, scale, unit)}")
        if cpp:
            print(f"    C++           {spread(cpp, scale, unit)}")
            added = [p - c for p, c in zip(python, cpp)]
            print(f"    Python adds   {spread(added, scale, unit, 3)}")
            print(f"    Python / C++  {spread([p / c for p, c in zip(python, cpp)], 1, '', 3)}")


if __name__ == "__main__":
    main()
