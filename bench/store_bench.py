#!/usr/bin/env python3
"""A table into a Zarr store, killed part-way and run again: memory, speed and the resumed run.

The table: 60 000 size parameters evenly from 0.1 to 4000 times 4 indices (240 000 spheres),
nang = 91 (181 angles; 1.74 GB of results in binary64, 869 MB in binary32: more than the run
may hold), on all cores. The first run is a child process killed with SIGKILL after --kill
seconds; the second, a new child with the same store, computes the chunks still missing. Each child's peak resident memory is read from
/proc before the kill and from resource.getrusage(RUSAGE_CHILDREN) after the second run; a third
child times an uninterrupted run into a fresh store.

    PYTHONPATH=build/python /usr/bin/python3 bench/store_bench.py [--kill 4] [--folder DIR]
        [--precision double|single]
"""

import argparse
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

RUN = """
import sys, time, numpy as np, zarr, callvorel
x = np.linspace(0.1, 4000.0, 60_000)
m = np.array([1.33, 1.45, 1.59, 1.7]) + 0.001j
done = zarr.open_group(sys.argv[1], mode="r")["chunk_done"][:].sum() if sys.argv[2] else 0
start = time.perf_counter()
callvorel.table(x, m, nang=91, store=sys.argv[1], progress=False, precision=sys.argv[3])
print(time.perf_counter() - start, done)
"""
SPHERES = 60_000 * 4


def peak_of(pid):
    """The process's peak resident memory (VmHWM) in MiB, from /proc."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def chunks_done(store):
    import zarr

    done = zarr.open_group(store, mode="r")["chunk_done"][:]
    return int(done.sum()), int(done.size)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kill", type=float, default=4.0, help="seconds before the kill")
    parser.add_argument("--folder", help="where the stores go (default: a temporary folder)")
    parser.add_argument("--precision", default="double", choices=("double", "single"),
                        help="the table's precision (default double)")
    args = parser.parse_args()
    folder = args.folder or tempfile.mkdtemp(prefix="store-bench-")
    store = os.path.join(folder, "table.zarr")
    shutil.rmtree(store, ignore_errors=True)

    child = subprocess.Popen([sys.executable, "-c", RUN, store, "", args.precision])
    time.sleep(args.kill)
    killed_peak = peak_of(child.pid)
    os.kill(child.pid, signal.SIGKILL)
    child.wait()
    done, total = chunks_done(store)
    print(f"killed after {args.kill:g} s: {done} of {total} chunks done, "
          f"peak {killed_peak:.0f} MiB")

    resumed = subprocess.run([sys.executable, "-c", RUN, store, "resume", args.precision],
                             check=True,
                             capture_output=True, text=True)
    seconds, _ = resumed.stdout.split()
    seconds = float(seconds)
    missing = SPHERES * (total - done) / total
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
    print(f"resumed run: {seconds:.2f} s for about {missing:.0f} spheres "
          f"({missing / seconds:.0f} spheres/s); peak of the children {peak:.0f} MiB")

    fresh = os.path.join(folder, "fresh.zarr")
    shutil.rmtree(fresh, ignore_errors=True)
    whole = subprocess.run([sys.executable, "-c", RUN, fresh, "", args.precision], check=True,
                           capture_output=True, text=True)
    seconds = float(whole.stdout.split()[0])
    print(f"uninterrupted run: {seconds:.2f} s, {SPHERES / seconds:.0f} spheres/s")
    if not args.folder:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
