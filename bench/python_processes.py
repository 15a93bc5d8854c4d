#!/usr/bin/env python3
"""The Python package's threads against independent single-thread processes doing equal shares.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_processes.py [--work scatter_many]
        [--threads 2,4,8,0] [--runs 5]

For each thread count T (0: every processor the process may run on), on the first T processors
of the affinity mask (taskset): one process doing the whole work with threads=T, and T processes
of threads=1 each doing the T-th share; the two sides alternate run by run (in turn the one and
the other first). Every process imports the package, makes its inputs and does its work once
untimed (which starts the threads and their storage), then starts at an agreed moment; a side's
time runs from that moment to the end of its last process. Prints, per T, the median and range of
the ratio processes' time / batch's time (the share of the processes' speed that the threads
reach; 0.95 is the aim) and each side's median time. The work (--work):

  scatter_many  callvorel.scatter_many of 48000 spheres, x from 0.5 to 260, m from 1.33+1e-4j
                to 1.37+1e-3j, nang = 91, into fresh result arrays; a share is every T-th sphere
  cheap         the same at nang = 2 for 10^5 spheres of x from 0.1 to 10, where the first
                writing of the fresh arrays weighs most
  table         callvorel.table of 10^4 x from 0.1 to 50 and 10 indices at nang = 2 (10^5
                spheres); a share is every T-th x
  average       callvorel.polydisperse over 12800 radii from 0.05 to 8 um (weights r^-3) at
                0.5 um, nang = 91; a share is every T-th radius
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

START_DELAY = 1.0  # seconds from the start of the processes to their agreed start

WORKER = r"""
import sys, time
import numpy as np
import callvorel
work, part, parts, threads, start = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), \
    int(sys.argv[4]), float(sys.argv[5])
if work in ("scatter_many", "cheap"):
    n, nang = (48000, 91) if work == "scatter_many" else (100000, 2)
    t = np.arange(n) / (n - 1)
    x = 0.5 + 259.5 * t if work == "scatter_many" else 0.1 + 9.9 * t
    m = (1.33 + 0.04 * t) + 1j * (1e-4 + 9e-4 * t)
    x, m = x[part::parts], m[part::parts]
    run = lambda: callvorel.scatter_many(x, m, nang, threads)
elif work == "table":
    x = np.linspace(0.1, 50.0, 10000)[part::parts]
    m = 1.33 + 0.01 * np.arange(10) + 1e-3j
    run = lambda: callvorel.table(x, m, nang=2, threads=threads, progress=False)
else:
    r = np.linspace(0.05, 8.0, 12800)[part::parts]
    run = lambda: callvorel.polydisperse(r, r**-3.0, 0.5, 1.5 + 0.01j, nang=91, threads=threads)
run()
wait = start - time.time()
if wait > 0:
    time.sleep(wait)
result = run()
print(f"{time.time():.6f}")
"""


def run_side(work, cpus, threads, parts):
    """Seconds from the agreed start to the end of the last of `parts` processes."""
    start = time.time() + START_DELAY
    cpu_list = ",".join(map(str, cpus))
    processes = [subprocess.Popen(["taskset", "-c", cpu_list, sys.executable, "-c", WORKER, work,
                                   str(k), str(parts), str(threads), f"{start:.6f}"],
                                  stdout=subprocess.PIPE, text=True)
                 for k in range(parts)]
    ends = []
    for p in processes:
        out, _ = p.communicate()
        if p.returncode != 0:
            raise RuntimeError(f"a worker ended with status {p.returncode}")
        ends.append(float(out))
    if min(ends) < start:
        raise RuntimeError("a worker was not ready at the agreed start: raise START_DELAY")
    return max(ends) - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--work", choices=("scatter_many", "cheap", "table", "average"),
                        default="scatter_many")
    parser.add_argument("--threads", default="2,4,8,0")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    mask = sorted(os.sched_getaffinity(0))
    print(f"{args.work}: {args.runs} alternating runs per count; load average "
          f"{os.getloadavg()[0]:.1f} on {os.cpu_count()} processors")
    for t in (int(v) for v in args.threads.split(",")):
        count = t or len(mask)
        if count > len(mask):
            continue
        cpus = mask[:count]
        ratios, batches, processes = [], [], []
        for run in range(args.runs):  # in turn the one and the other side first
            if run % 2:
                processes.append(run_side(args.work, cpus, 1, count))
            batches.append(run_side(args.work, cpus, count, 1))
            if not run % 2:
                processes.append(run_side(args.work, cpus, 1, count))
            ratios.append(processes[-1] / batches[-1])
        label = f"{count} threads" + (" (all)" if t == 0 else "")
        print(f"{label:>16}: processes / threads {statistics.median(ratios):.3f} (range "
              f"{min(ratios):.3f} - {max(ratios):.3f}); threads {statistics.median(batches) * 1e3:.1f}"
              f" ms, processes {statistics.median(processes) * 1e3:.1f} ms", flush=True)
    print(f"load average {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
