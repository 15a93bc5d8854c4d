#!/usr/bin/env python3
"""The few-angle batch of this tree against the same batch of another commit, one thread.

    /usr/bin/python3 bench/compare_commit.py COMMIT [--build build] [--rounds 15] [--nang 2]
        [--paths avx512,avx2] [--binary64]

Builds COMMIT's library (git archive into a temporary folder, CMake Release, -j4), builds
bench/few_angles/few_angle_batch.cpp (with --binary64 its binary64 batch of ordinary spheres)
against it and against this tree's library in --build (which
must be built), and runs the sides in turn round by round: this tree once per angular path of
--paths (CALLVOREL_ANGULAR), then COMMIT. Each run times 3 calls and keeps their median. Prints,
per side, the median and range of its times and of the round-by-round ratio to COMMIT, and
whether every side wrote the same bits.
"""

import argparse
import os
import pathlib
import statistics
import subprocess
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
PROGRAM = ROOT / "bench" / "few_angles" / "few_angle_batch.cpp"
FLAGS = ["-std=c++20", "-O2", "-ffp-contract=off", "-fno-fast-math"]


def build_program(tree: pathlib.Path, build: pathlib.Path, output: pathlib.Path) -> None:
    """Builds the program at `output`, linked with the library of `tree` built in `build`."""
    library = build / "scattering" / "libcallvorel_scattering.a"
    subprocess.run(["g++", *FLAGS, f"-I{tree / 'include'}", f"-I{build / 'include'}", str(PROGRAM),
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


def run(program: pathlib.Path, nang: int, path: str, binary64: bool) -> tuple[float, set[str]]:
    """The median time of 3 calls in ms, and the set of output hashes (path: CALLVOREL_ANGULAR)."""
    env = dict(os.environ)
    if path:
        env["CALLVOREL_ANGULAR"] = path
    arguments = [str(program), "3", str(nang), *(["64"] if binary64 else [])]
    out = subprocess.run(arguments, check=True, capture_output=True, text=True,
                         env=env).stdout.split("\n")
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
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as scratch:
        folder = pathlib.Path(scratch)
        source, build = build_commit(args.commit, folder)
        theirs, ours = folder / "theirs", folder / "ours"
        build_program(source, build, theirs)
        build_program(ROOT, (ROOT / args.build).resolve(), ours)
        sides = [(f"this tree, {p}", ours, p) for p in args.paths.split(",") if p]
        sides.append((args.commit, theirs, ""))
        times = {name: [] for name, _, _ in sides}
        hashes = set()
        for r in range(args.rounds):
            # Each round starts with another side, so that no side always runs first.
            k = r % len(sides)
            for name, program, path in sides[k:] + sides[:k]:
                t, h = run(program, args.nang, path, args.binary64)
                times[name].append(t)
                hashes |= h
        base = times[args.commit]
        print(f"20000 spheres{' in binary64' if args.binary64 else ''}, nang = {args.nang}, "
              f"one thread, {args.rounds} rounds")
        for name, _, _ in sides:
            t = times[name]
            ratios = [a / b for a, b in zip(t, base)]
            print(f"{name:24s} {statistics.median(t):8.1f} ms ({min(t):.1f} - {max(t):.1f})"
                  f"   ratio {statistics.median(ratios):.3f} ({min(ratios):.3f} - {max(ratios):.3f})")
        print("same bits on every side" if len(hashes) == 1 else f"DIFFERENT bits: {sorted(hashes)}")
        return 0 if len(hashes) == 1 else 1


if __name__ == "__main__":
    raise SystemExit(main())
