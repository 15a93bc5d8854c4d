"""The plot of S11 and P: the curves of a figure and the files the command writes."""

import importlib
import os
import subprocess
import sys

import matplotlib.pyplot as plt
import numpy as np
import pytest

import callvorel
from conftest import GOLDEN

_TWO_CASES = GOLDEN / "radius-wavelength-absorbing" / "callvorel.out"


@pytest.fixture(autouse=True)
def _close_figures():
    yield
    plt.close("all")


def test_one_curve_per_case_with_the_parsed_values():
    cases = callvorel.read_report(_TWO_CASES)
    s11_ax, pol_ax = callvorel.plot(cases)
    assert s11_ax.get_yscale() == "log" and pol_ax.get_yscale() == "linear"
    assert s11_ax.get_xlim() == (0, 180)
    assert len(s11_ax.lines) == len(pol_ax.lines) == 2
    for case, s11_line, pol_line in zip(cases, s11_ax.lines, pol_ax.lines):
        np.testing.assert_array_equal(s11_line.get_xdata(), case.theta)
        np.testing.assert_array_equal(s11_line.get_ydata(), case.s11)
        np.testing.assert_array_equal(pol_line.get_xdata(), case.theta)
        np.testing.assert_array_equal(pol_line.get_ydata(), case.pol)
        assert s11_line.get_label() == f"m = 1.165+0.001504i, x = {case.x:.5g}"
    assert [t.get_text() for t in s11_ax.get_legend().get_texts()] == [
        "m = 1.165+0.001504i, x = 6.0776", "m = 1.165+0.001504i, x = 12.155"]


def test_results_files_and_cases_without_a_table():
    result = callvorel.scatter(5.0, 1.5 + 0.01j, nang=19)
    s11_ax, pol_ax = callvorel.plot(result)
    [line] = s11_ax.lines
    np.testing.assert_array_equal(line.get_ydata(), result.s11)
    np.testing.assert_array_equal(pol_ax.lines[0].get_ydata(), result.pol)
    assert line.get_label() == "m = 1.5+0.01i, x = 5"

    batch = callvorel.scatter_many([1.0, 2.0, 3.0], 1.5, nang=10)
    s11_ax, _ = callvorel.plot(batch)
    assert [line.get_label() for line in s11_ax.lines] == [
        "m = 1.5+0i, x = 1", "m = 1.5+0i, x = 2", "m = 1.5+0i, x = 3"]
    np.testing.assert_array_equal(s11_ax.lines[2].get_ydata(), batch.s11[2])

    # A file name; cases without a table are left out; the amplitude file works as well.
    edges = GOLDEN / "menu-and-nang-edges"
    assert len(callvorel.plot(str(edges / "callvorel.out"))[0].lines) == 1
    s11_ax, pol_ax = callvorel.plot(edges / "callvorel.outS_j")
    [amplitudes] = [c for c in callvorel.read_amplitudes(edges / "callvorel.outS_j") if len(c.theta)]
    np.testing.assert_array_equal(pol_ax.lines[0].get_ydata(), amplitudes.pol)
    assert s11_ax.lines[0].get_label() == "x = 12.566"

    with pytest.raises(ValueError, match="nothing to plot"):
        callvorel.plot(callvorel.read_report(edges / "callvorel.out")[0])
    with pytest.raises(TypeError, match="not int"):
        callvorel.plot(3)


def test_into_given_axes():
    figure, (first, second) = plt.subplots(1, 2)
    assert callvorel.plot(_TWO_CASES, ax=(first, second)) == (first, second)
    assert len(first.lines) == len(second.lines) == 2
    _, alone = plt.subplots()
    assert callvorel.plot(_TWO_CASES, ax=alone) is alone and len(alone.lines) == 2


def test_plot_is_the_function_and_has_no_module():
    with pytest.raises(ModuleNotFoundError):
        importlib.import_module("callvorel.plot")
    s11_ax, _ = callvorel.plot(callvorel.scatter(5.0, 1.5, nang=3))
    assert len(s11_ax.lines) == 1


def _command(*arguments, env=None):
    environment = dict(os.environ, **(env or {}))
    return subprocess.run([sys.executable, "-m", "callvorel", "plot", *map(str, arguments)],
                          capture_output=True, text=True, env=environment, timeout=120)


@pytest.mark.parametrize("name,start", [("phase.png", b"\x89PNG\r\n"), ("phase.svg", b"<?xml"),
                                        ("phase.pdf", b"%PDF-")])
def test_the_command_writes_the_format_of_the_extension(tmp_path, name, start):
    done = _command(_TWO_CASES, "-o", tmp_path / name)
    assert (done.returncode, done.stdout, done.stderr) == (0, "", "")
    assert (tmp_path / name).read_bytes().startswith(start)


def test_the_command_picks_cases(tmp_path):
    # The SVG keeps each text it draws as a comment: the legend names the cases drawn.
    done = _command(_TWO_CASES, "--case", 2, "-o", tmp_path / "second.svg")
    assert done.returncode == 0, done.stderr
    drawn = (tmp_path / "second.svg").read_text()
    assert "m = 1.165+0.001504i, x = 12.155" in drawn and "x = 6.0776" not in drawn

    done = _command(_TWO_CASES, "--case", 3, "-o", tmp_path / "none.png")
    assert done.returncode == 2 and "--case 3: " in done.stderr and "has 2 case(s)" in done.stderr
    assert not (tmp_path / "none.png").exists()


def test_the_command_refuses_what_it_cannot_do(tmp_path):
    for name in ("phase.xyz", "phase.pgf", "phase.raw"):  # pgf needs a TeX program
        done = _command(_TWO_CASES, "-o", tmp_path / name)
        assert done.returncode == 2 and ".png" in done.stderr and ".svg" in done.stderr
        assert "Traceback" not in done.stderr and f"-o {tmp_path / name}: " in done.stderr

    done = _command(GOLDEN / "one-case-x5" / "stdout", "-o", tmp_path / "p.png")
    assert done.returncode == 1 and "line 1: " in done.stderr

    done = _command(GOLDEN / "end-of-input" / "callvorel.out", "-o", tmp_path / "p.png")
    assert done.returncode == 1 and "no case to plot has an angle table" in done.stderr

    done = _command(_TWO_CASES, env={"DISPLAY": "", "WAYLAND_DISPLAY": ""})
    assert done.returncode == 1
    assert "no display" in done.stderr and "-o phase.png" in done.stderr
    assert list(tmp_path.iterdir()) == []


def test_the_command_reads_a_pipe(tmp_path):
    # The file is read once, as a pipe of the shell's <(cat FILE) can be.
    done = subprocess.run(["bash", "-c", f'"{sys.executable}" -m callvorel plot '
                           f'<(cat "{_TWO_CASES}") -o "{tmp_path / "p.svg"}"'],
                          capture_output=True, text=True, timeout=120)
    assert (done.returncode, done.stderr) == (0, "")
    assert "x = 12.155" in (tmp_path / "p.svg").read_text()


def test_a_table_or_a_size_average_is_refused_with_what_to_plot():
    table = callvorel.table([1.0, 2.0], [1.5], nang=3)
    with pytest.raises(TypeError, match="plot callvorel.scatter"):
        callvorel.plot(table)
    with pytest.raises(TypeError, match="not SizeAverage"):
        callvorel.plot(callvorel.lognormal(0.2, 1.5, 0.55, 1.5, nang=3, points=5))
