"""The package as pip installs it from a clone into a virtual environment that sees the system's
packages, offline, with the system's setuptools: importable from any folder, the same bits as
the build tree's package, its licence in the metadata, and nothing left in the clone that git
would see."""

import os
import pathlib
import shutil
import subprocess
import sys

import numpy as np

import callvorel
from conftest import GOLDEN

SOURCE = pathlib.Path(__file__).resolve().parents[2]
PACKAGE = pathlib.Path("python") / "callvorel"

# Files of kinds the package may hold besides its modules; the clone gets each one it lacks, so
# that the test shows they are installed without being named anywhere in the build.
DATA_PROBES = ("py.typed", "_core.pyi", "_static/probe/probe.js")

# One batch of spheres, absorbing and not, small and large, compared array by array.
SIZES = [0.1, 1.0, 5.0, 37.5, 260.0]
INDICES = [1.33 + 1e-4j, 1.5 + 0.0j, 2.0 + 1.0j, 1.05 + 0.0j, 1.7 + 0.2j]
ARRAYS = ("qext", "qsca", "qabs", "qbk", "g", "theta", "s1", "s2", "s11", "s12", "s33", "s34",
          "pol")
NANG = 46

CHECK = f"""
import importlib.metadata, sys
import numpy as np
import callvorel, callvorel._core as core
b = callvorel.scatter_many(np.array({SIZES!r}), np.array({INDICES!r}), nang={NANG}, threads=1)
np.savez(sys.argv[1], **{{name: getattr(b, name) for name in {ARRAYS!r}}})
print(callvorel.__file__, core.__file__, callvorel.__version__,
      importlib.metadata.version("callvorel"))
"""


def _ignore_build_output(folder, names):
    """The copy of the working tree is a fresh clone: no build folders, no compiled files."""
    skipped = {"__pycache__"}
    if pathlib.Path(folder) == SOURCE:
        skipped |= {n for n in names if n.startswith("build") or n in (".git", ".venv", "out")}
    return [n for n in names if n in skipped]


def _run(command, **kwargs):
    done = subprocess.run(command, capture_output=True, text=True, **kwargs)
    assert done.returncode == 0, f"{command}\n{done.stdout}\n{done.stderr}"
    return done.stdout


def _untracked(clone):
    return _run(["git", "ls-files", "--others", "--exclude-standard"], cwd=clone).splitlines()


def _package_files(folder):
    return {str(p.relative_to(folder)) for p in folder.rglob("*")
            if p.is_file() and "__pycache__" not in p.parts}


def test_pip_installs_the_package_from_a_clone(tmp_path):
    clone = tmp_path / "clone"
    shutil.copytree(SOURCE, clone, ignore=_ignore_build_output)
    for probe in DATA_PROBES:
        path = clone / PACKAGE / probe
        if not path.exists():
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text("")
    _run(["git", "init", "-q"], cwd=clone)
    untracked_before = _untracked(clone)

    # The child processes see the venv only, not the build tree's package.
    environment = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    environment["PYTHONNOUSERSITE"] = "1"
    venv = tmp_path / "venv"
    _run([sys.executable, "-m", "venv", "--system-site-packages", venv], env=environment,
         timeout=120)
    python = venv / "bin" / "python"
    _run([python, "-m", "pip", "install", "--no-build-isolation", "--no-index",
          "--no-cache-dir", "."], cwd=clone, env=environment, timeout=540)
    assert _untracked(clone) == untracked_before

    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    results = elsewhere / "results.npz"
    package, core, version, metadata_version = _run(
        [python, "-c", CHECK, results], cwd=elsewhere, env=environment, timeout=120).split()
    installed = pathlib.Path(package).parent
    assert installed.is_relative_to(venv) and pathlib.Path(core).parent == installed
    assert version == metadata_version == callvorel.__version__
    shown = _run([python, "-m", "pip", "show", "callvorel"], env=environment, timeout=120)
    assert "\nLicense: MIT\n" in shown, shown

    assert _package_files(clone / PACKAGE) <= _package_files(installed)

    expected = callvorel.scatter_many(np.array(SIZES), np.array(INDICES), nang=NANG, threads=1)
    with np.load(results) as arrays:
        for name in ARRAYS:
            want = getattr(expected, name)
            got = arrays[name]
            assert got.dtype == want.dtype and got.tobytes() == want.tobytes(), name

    # The command line, from the installed package.
    command = [python, "-m", "callvorel", "plot"]
    figure = elsewhere / "phase.svg"
    _run(command + [GOLDEN / "one-case-x5" / "callvorel.out", "-o", figure], cwd=elsewhere,
         env=environment, timeout=120)
    assert figure.stat().st_size > 0
