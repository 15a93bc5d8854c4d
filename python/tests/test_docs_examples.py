"""The examples of README.md and of every page of docs/, run from their own text: each Python
example in a folder of its own that holds the files of a run of the program, each C++ example built
with its page's CMakeLists.txt against the installed package and run. The examples of the
package's jobs are checked for what they say they give; every other example for running at all.
Blocks fenced `python` and `cpp` are whole examples; fragments of declarations are fenced `c++`
and are not built."""

import doctest
import io
import os
import pathlib
import re
import shlex
import shutil
import subprocess

import numpy as np
import pytest

import callvorel

from conftest import GOLDEN

SOURCE = pathlib.Path(__file__).resolve().parents[2]
PAGES = [SOURCE / "README.md", *sorted((SOURCE / "docs").glob("*.md"))]
# The run of the program whose files the Python examples read (callvorel.out, callvorel.outS_j).
PROGRAM_RUN = GOLDEN / "one-case-x5"


def blocks(page, language):
    return re.findall(rf"```{language}\n(.*?)```", page.read_text(encoding="utf-8"), re.S)


def python_examples():
    return [(page, code) for page in PAGES for code in blocks(page, "python")]


def named(page):
    return page.relative_to(SOURCE).as_posix()


def run(code, page, folder, monkeypatch, capsys):
    return run_blocks([code], page, folder, monkeypatch, capsys)


def run_blocks(codes, page, folder, monkeypatch, capsys):
    """The blocks in turn in one namespace, in a folder that holds a run of the program. A block
    written as an interpreter session (>>> lines and their output) runs as a doctest, its output
    compared with what it shows (... stands for the rest of a number)."""
    for name in ("callvorel.out", "callvorel.outS_j"):
        shutil.copyfile(PROGRAM_RUN / name, folder / name)
    monkeypatch.chdir(folder)
    namespace = {}
    for code in codes:
        if code.lstrip().startswith(">>>"):
            run_session(code, page, namespace)
        else:
            exec(compile(code, str(page), "exec"), namespace)
    return namespace, capsys.readouterr().out


def run_session(code, page, namespace):
    test = doctest.DocTestParser().get_doctest(code, namespace, named(page), str(page), 0)
    report = io.StringIO()
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE)
    runner.run(test, out=report.write, clear_globs=False)
    namespace.update(test.globs)  # (the test ran in a copy of the namespace)
    assert runner.failures == 0, report.getvalue()


def example(words):
    [(page, code)] = [(page, code) for page, code in python_examples() if words in code]
    return page, code


def run_page(page, folder, monkeypatch, capsys):
    """Every Python example of a page in turn, in one namespace, as a reader runs them one after
    the other (a later example may use what an earlier one made)."""
    return run_blocks(blocks(page, "python"), page, folder, monkeypatch, capsys)


@pytest.mark.parametrize("page", [page for page in PAGES if blocks(page, "python")], ids=named)
def test_every_python_example_runs(page, tmp_path, monkeypatch, capsys):
    run_page(page, tmp_path, monkeypatch, capsys)


def test_the_readme_example_prints_the_binary64_results(tmp_path, monkeypatch, capsys):
    [code] = blocks(SOURCE / "README.md", "python")
    found, out = run(code, SOURCE / "README.md", tmp_path, monkeypatch, capsys)
    r = found["r"]
    assert r.qext.hex() == callvorel.scatter(5.0, 1.5 + 0.01j, nang=3).qext.hex()
    assert out.splitlines()[0] == f"{r.qext} {r.qsca} {r.qabs} {r.g}"


def test_spectral_aerosol_optics_to_netcdf(tmp_path, monkeypatch, capsys):
    xarray = pytest.importorskip("xarray")
    found, out = run(*reversed(example("aerosol.nc")), tmp_path, monkeypatch, capsys)
    assert out.startswith("[2.235 1.794 1.342 0.884]") and "reff = 0.1898 um" in out
    with xarray.open_dataset(tmp_path / "aerosol.nc") as ds:
        np.testing.assert_array_equal(ds.g, found["aerosol"].g)
        assert ds.cext.attrs["units"] == "um2"


def test_reduced_scattering_of_microspheres_in_water(tmp_path, monkeypatch, capsys):
    found, out = run(*reversed(example("mu_s'")), tmp_path, monkeypatch, capsys)
    assert out == "mu_s = 390 /cm, mu_s' = 32.0 /cm, g = 0.918\n"


def test_moments_for_a_discrete_ordinate_code(tmp_path, monkeypatch, capsys):
    found, out = run(*reversed(example("legendre_moments")), tmp_path, monkeypatch, capsys)
    chi = found["chi"]
    assert chi[0] == pytest.approx(1.0, abs=1e-15) and out.startswith(f"{chi.size} [1. ")
    moments = np.loadtxt(tmp_path / "cloud_moments.txt")
    assert moments.shape == (41,) and moments[1] == pytest.approx(found["cloud"].g, abs=1e-9)


def test_a_table_into_a_store(tmp_path, monkeypatch, capsys):
    xarray = pytest.importorskip("xarray")
    found, out = run(*reversed(example("table.zarr")), tmp_path, monkeypatch, capsys)
    assert "(4, 5000, 181)" in out
    memory = callvorel.table(found["x"], found["m"], nang=91, progress=False)
    np.testing.assert_array_equal(found["t"].s11[...], memory.s11)
    with xarray.open_dataset(tmp_path / "table.nc") as ds:
        np.testing.assert_array_equal(ds.qext, memory.qext)


def cpp_examples():
    """Each C++ example with the CMakeLists.txt it is built with: its page's, else the README's."""
    [readme_cmake] = blocks(SOURCE / "README.md", "cmake")
    return [(page, code, (blocks(page, "cmake") or [readme_cmake])[0])
            for page in PAGES for code in blocks(page, "cpp")]


@pytest.fixture(scope="module")
def installed(tmp_path_factory):
    """The build folder installed into a prefix of its own, as a user installs it."""
    build = os.environ.get("CALLVOREL_BUILD_DIR")
    if build is None:
        pytest.skip("CALLVOREL_BUILD_DIR names no build folder (CTest names it)")
    prefix = tmp_path_factory.mktemp("prefix")
    cmake = os.environ.get("CALLVOREL_CMAKE", "cmake")
    subprocess.run([cmake, "--install", build, "--prefix", prefix], check=True,
                   capture_output=True, timeout=300)
    return cmake, prefix


@pytest.mark.parametrize("page,code,cmake_lists", cpp_examples(),
                         ids=[f"{named(page)}:{n}" for n, (page, _, _) in
                              enumerate(cpp_examples())])
def test_every_cpp_example_builds_and_runs(page, code, cmake_lists, installed, tmp_path):
    cmake, prefix = installed
    (tmp_path / "main.cpp").write_text(code, encoding="utf-8")
    (tmp_path / "CMakeLists.txt").write_text(cmake_lists, encoding="utf-8")
    for command in ([cmake, "-S", tmp_path, "-B", tmp_path / "build",
                     f"-DCMAKE_PREFIX_PATH={prefix}", "-DCMAKE_BUILD_TYPE=Release"],
                    [cmake, "--build", tmp_path / "build"]):
        done = subprocess.run(command, capture_output=True, text=True, timeout=300)
        assert done.returncode == 0, shlex.join(map(str, command)) + "\n" + done.stdout + done.stderr
    done = subprocess.run([tmp_path / "build" / "app"], capture_output=True, text=True, timeout=60)
    assert done.returncode == 0 and done.stdout, done.stderr
    if page.name == "README.md":
        # The same sphere as the Python example, the same binary64 bits.
        r = callvorel.scatter(5.0, 1.5 + 0.01j, nang=3)
        assert done.stdout.splitlines()[0] == f"Qext={r.qext:.15g} Qsca={r.qsca:.15g} g={r.g:.15g}"


def test_the_readme_test_command_is_the_one_of_the_continuous_integration():
    readme = (SOURCE / "README.md").read_text(encoding="utf-8")
    [command] = [line.strip() for line in readme.splitlines()
                 if line.strip().startswith("bash tools/install-test-packages.sh")]
    ci = (SOURCE / ".ci" / "run").read_text(encoding="utf-8").replace('-j"$jobs"', "-j")
    assert command in ci.splitlines()


def test_materials_examples(tmp_path, monkeypatch, capsys):
    found, _ = run_page(SOURCE / "docs" / "materials.md", tmp_path, monkeypatch, capsys)
    assert found["avg"].qext.shape == (61,)
    np.testing.assert_array_equal(found["avg"].medium, found["materials"].water(found["lam"]).real)


def test_units_examples(tmp_path, monkeypatch, capsys):
    pytest.importorskip("xarray")
    found, _ = run_page(SOURCE / "docs" / "units.md", tmp_path, monkeypatch, capsys)
    aerosol = found["aerosol"].to_xarray()
    assert (aerosol.cext.attrs["units"], aerosol.reff.attrs["units"]) == ("um2", "um")
    assert aerosol.attrs["gsd"] == 1.8
    ds = found["ds"]  # the table's, last
    assert ds.radius.attrs["units"] == "um" and ds.x.dims == ("wavelength", "radius")
    assert found["mu"].unit == "1/cm"
    assert found["beads"].medium.shape == (61,)
    assert found["t"].qsca.shape == (61, 100) and dict(ds.sizes)["radius"] == 100
    assert found["b"].s11.shape == (5000, 37) and (tmp_path / "batch.zarr").is_dir()
