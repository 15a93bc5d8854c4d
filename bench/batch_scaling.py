#!/usr/bin/env python3
"""The library's batch against independent single-thread processes on the same processors, and
the cost of a small batch with the default thread count.

    /usr/bin/python3 bench/batch_scaling.py build/callvorel_batch_worker [--spheres 96000]
        [--runs 7] [--threads 1,2,4,8,0]

For each thread count T (0: every processor the process may run on), on the first T processors
of its affinity mask (taskset): one process computing the whole batch on T threads, and T
processes of one thread each computing every T-th sphere; the two sides alternate run by run
(in turn the one and the other first), both start at an agreed moment and are timed to the end of the last process. The batch: x from
0.5 to 260, m from (1.33, 1e-4) to (1.37, 1e-3), nang = 91, into fresh arrays of every result
(--api many: scatterMany's results, one per sphere; --api into64: scatterMany64Into's binary64
results into fresh arrays).
Prints, per T, the median and range of the ratio (processes' time / batch's time: the share of the
independent processes' speed that the batch reaches) and the median spheres per second of each
side. Then the worker's small-batch comparison: 8 spheres on one thread and with the default
thread count, alternating call by call.
"""

import argparse
import os
import statistics
import subprocess
import time

START_DELAY = 0.3  # seconds from the start of the processes to their agreed start


def run_side(worker, cpus, spheres, threads, parts, api):
    """Seconds from the agreed start to the end of the last of `parts` processes."""
    start = time.time() + START_DELAY
    cpu_list = ",".join(map(str, cpus))
    processes = [subprocess.Popen(["taskset", "-c", cpu_list, worker, "batch", str(spheres),
                                   str(threads), str(k), str(parts), f"{start:.6f}", api],
                                  stdout=subprocess.PIPE, text=True)
                 for k in range(parts)]
    ends = []
    for p in processes:
        out, _ = p.communicate()
        if p.returncode != 0:
            raise RuntimeError(f"the worker ended with status {p.returncode}")
        ends.append(float(out))
    return max(ends) - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("worker")
    parser.add_argument("--spheres", type=int, default=96000)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--threads", default="1,2,4,8,0")
    parser.add_argument("--small-pairs", type=int, default=2000)
    parser.add_argument("--api", choices=("into", "many", "into64"), default="into",
                        help="scatterManyInto into arrays (default), scatterMany, or "
                        "scatterMany64Into into binary64 arrays")
    args = parser.parse_args()
    mask = sorted(os.sched_getaffinity(0))
    print(f"{args.api}: {args.spheres} spheres, nang = 91, {args.runs} alternating runs per count; "
          f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} processors")
    for t in (int(v) for v in args.threads.split(",")):
        count = t or len(mask)
        if count > len(mask):
            continue
        cpus = mask[:count]
        ratios, batch_rates, process_rates = [], [], []
        for run in range(args.runs):  # in turn the one and the other side first
            if run % 2:
                processes = run_side(args.worker, cpus, args.spheres, 1, count, args.api)
            batch = run_side(args.worker, cpus, args.spheres, count, 1, args.api)
            if not run % 2:
                processes = run_side(args.worker, cpus, args.spheres, 1, count, args.api)
            ratios.append(processes / batch)
            batch_rates.append(args.spheres / batch)
            process_rates.append(args.spheres / processes)
        label = f"{count} threads" + (" (all)" if t == 0 else "")
        print(f"{label:>16}: batch / processes {statistics.median(ratios):.3f} "
              f"(range {min(ratios):.3f} - {max(ratios):.3f}); spheres per second: batch "
              f"{statistics.median(batch_rates):,.0f}, processes "
              f"{statistics.median(process_rates):,.0f}")
    print(f"load average {os.getloadavg()[0]:.1f}")
    subprocess.run([args.worker, "small", str(args.small_pairs)], check=True)


if __name__ == "__main__":
    main()
