#!/usr/bin/env python3
"""The few-angle batch (or one sphere's efficiencies) of this tree against the same work of
another commit, one thread.

    /usr/bin/python3 bench/compare_commit.py COMMIT [--build build] [--rounds 15] [--nang 2]
        [--paths avx512,avx2] [--binary64] [--x X [--sphere-nang NANG]]

Builds COMMIT's library (git archive into a temporary folder, CMake Release, -j4), builds
bench/few_angles/few_angle_batch.cpp (with --binary64 its binary64 batch of ordinary spheres; with
--x: bench/one_sphere/one_sphere_efficiencies.cpp, the efficiencies of x, m = 1.5 + 0.01i with no
angles, with --sphere-nang at the grid's angles of that NANG on one thread) against it and against this tree's library in
--build (which must be built), and runs the sides in turn round by round: this tree once per
angular path of --paths (CALLVOREL_ANGULAR), then COMMIT. Each run times 3 calls (with --x, 7) and
keeps their median. Prints, per side, the median and range of its times and of the round-by-round
ratio to COMMIT, and whether every side wrote the same bits.
"""

import argparse
import os
import pathlib
import statistics
import subprocess
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
BATCH = ROOT / "bench" / "few_angles" / "few_angle_batch.cpp"
ONE_SPHERE = ROOT / "bench" / "one_sphere" / "one_sphere_efficiencies.cpp"
FLAGS = ["-std=c++20", "-O2", "-ffp-contract=off", "-fno-fast-math"]


def build_program(program: pathlib.Path, tree: pathlib.Path, build: pathlib.Path,
                  output: pathlib.Path) -> None:
    """Builds program at `output`, linked with the library of `tree` built in `build`."""
    library = build / "scattering" / "libcallvorel_scattering.a"
    subprocess.run(["g++", *FLAGS, f"-I{tree / 'include'}", f"-I{build / 'include'}", str(program),
                    str(library), "-lpthread", "-o", str(output)], check=True)


def build_commit(commit: str, folder: pathlib.Path) -> tuple[pathlib.Path, pathlib.Path]:
    """COMMIT's source in folder/src and its library built in folder/build; both folders."""
    source = folder / "src"
    source.mkdir()
    archive = subprocess.run(["git", "-C", str(ROOT), "archive", commit], check=True,
                             capture_output=True).stdout
    subprocess.run(["tar", "-x", "-C", str(source)], input=archive, check=True)
    build = folder / "build"
    subprocess.run(["cmake", "-S", str(source), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                    "-DCALLVOREL_TESTS=OFF", "-DCALLVOREL_BENCH=OFF", "-DCALLVOREL_PYTHON=OFF"],
                   check=True, capture_output=True)
    subprocess.run(["cmake", "--build", str(build), "-j4", "--target", "callvorel_scattering"],
                   check=True, capture_output=True)
    return source, build


def run(program: pathlib.Path, arguments: list[str], path: str) -> tuple[float, set[str]]:
    """The median time of the calls in ms, and the set of output hashes (path: CALLVOREL_ANGULAR)."""
    env = dict(os.environ)
    if path:
        env["CALLVOREL_ANGULAR"] = path
    out = subprocess.run([str(program), *arguments], check=True, capture_output=True,
                         text=True, env=env).stdout.split("\n")
    rows = [line.split() for line in out if line]
    return statistics.median(float(t) for t, _ in rows), {h for _, h in rows}


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("commit")
    parser.add_argument("--build", default="build", help="this tree's build folder")
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--nang", type=int, default=2)
    parser.add_argument("--paths", default="avx512,avx2")
    parser.add_argument("--binary64", action="store_true", help="the binary64 batch")
    parser.add_argument("--x", type=float, help="one sphere's efficiencies at this x instead")
    parser.add_argument("--sphere-nang", type=int,
                        help="with --x: the sphere at the grid of this NANG too (S11 compared)")
    args = parser.parse_args()
    program = BATCH if args.x is None else ONE_SPHERE
    arguments = (["3", str(args.nang), *(["64"] if args.binary64 else [])] if args.x is None
                 else ["7", repr(args.x),
                       *([str(args.sphere_nang)] if args.sphere_nang is not None else [])])
    with tempfile.TemporaryDirectory() as scratch:
        folder = pathlib.Path(scratch)
        source, build = build_commit(args.commit, folder)
        theirs, ours = folder / "theirs", folder / "ours"
        build_program(program, source, build, theirs)
        build_program(program, ROOT, (ROOT / args.build).resolve(), ours)
        sides = [(f"this tree, {p}", ours, p) for p in args.paths.split(",") if p]
        sides.append((args.commit, theirs, ""))
        times = {name: [] for name, _, _ in sides}
        hashes = set()
        for r in range(args.rounds):
            # Each round starts with another side, so that no side always runs first.
            k = r % len(sides)
            for name, side, path in sides[k:] + sides[:k]:
                t, h = run(side, arguments, path)
                times[name].append(t)
                hashes |= h
        base = times[args.commit]
        work = (f"20000 spheres{' in binary64' if args.binary64 else ''}, nang = {args.nang}"
                if args.x is None
                else f"one sphere x = {args.x:g}, m = 1.5+0.01i, efficiencies"
                + (f" and S11 at NANG = {args.sphere_nang}" if args.sphere_nang is not None else ""))
        print(f"{work}, one thread, {args.rounds} rounds")
        for name, _, _ in sides:
            t = times[name]
            ratios = [a / b for a, b in zip(t, base)]
            print(f"{name:24s} {statistics.median(t):9.3f} ms ({min(t):.3f} - {max(t):.3f})"
                  f"   ratio {statistics.median(ratios):.3f} ({min(ratios):.3f} - {max(ratios):.3f})")
        print("same bits on every side" if len(hashes) == 1 else f"DIFFERENT bits: {sorted(hashes)}")
        return 0 if len(hashes) == 1 else 1


if __name__ == "__main__":
    raise SystemExit(main())
