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


def test_a_table_is_refused_with_what_to_plot():
    table = callvorel.table([1.0, 2.0], [1.5], nang=3)
    with pytest.raises(TypeError, match="plot callvorel.scatter"):
        callvorel.plot(table)


def test_size_averages_one_curve_per_wavelength_and_the_phase_function():
    spectrum = callvorel.lognormal(0.2, 1.5, [0.45, 0.65], [1.5 + 0.01j, 1.48 + 0.0j], nang=10,
                                   points=9)
    s11_ax, pol_ax = callvorel.plot(spectrum, quantity="phase")
    assert [line.get_label() for line in s11_ax.lines] == [
        "m = 1.5+0.01i, wavelength = 0.45", "m = 1.48+0i, wavelength = 0.65"]
    np.testing.assert_array_equal(s11_ax.lines[1].get_ydata(), spectrum.phase[1])
    np.testing.assert_array_equal(pol_ax.lines[0].get_ydata(), spectrum.pol[0])
    assert s11_ax.figure._suptitle.get_text() == (
        "size average at 2 wavelengths: wavelength = 0.45 to 0.65")
    single = callvorel.lognormal(0.2, 1.5, 0.45, 1.5, nang=10, points=9)
    [line] = callvorel.plot(single)[0].lines
    np.testing.assert_array_equal(line.get_ydata(), single.s11)
    assert line.get_label() == "size average, m = 1.5+0i, wavelength = 0.45"


def test_units_in_the_legend_title_and_axis_and_the_phase_per_steradian():
    spectrum = callvorel.lognormal(0.2, 1.5, [0.45, 0.65], 1.5, nang=10, points=9,
                                   length_unit="um")
    s11_ax, _ = callvorel.plot(spectrum, quantity="phase_sr")
    assert [line.get_label() for line in s11_ax.lines] == [
        "m = 1.5+0i, wavelength = 0.45 um", "m = 1.5+0i, wavelength = 0.65 um"]
    assert s11_ax.figure._suptitle.get_text() == (
        "size average at 2 wavelengths: m = 1.5+0i, wavelength = 0.45 to 0.65 um")
    assert s11_ax.get_ylabel().endswith("(1/sr)")
    np.testing.assert_array_equal(s11_ax.lines[0].get_ydata(), spectrum.phase_per_sr[0])
    sphere = callvorel.scatter(3.0, 1.5, nang=10)
    [line] = callvorel.plot(sphere, quantity="phase_sr")[0].lines
    np.testing.assert_allclose(line.get_ydata(), 4 * sphere.s11 / (9 * sphere.qsca) / (4 * np.pi),
                               rtol=1e-15)
    batch = callvorel.scatter_many([1.0, 2.0, 3.0], 1.5, nang=4)
    assert callvorel.plot(batch)[0].figure._suptitle.get_text() == (
        "3 spheres: m = 1.5+0i, x = 1 to 3")


def test_no_negative_zero_in_labels_and_reprs():
    # The index's imaginary part -0.0 (a conjugate of 1.5) is shown as 0, its bits kept.
    sphere = callvorel.scatter(2.0, complex(1.5, -0.0), nang=3)
    assert np.signbit(sphere.m.imag)  # the value keeps its bits
    [line] = callvorel.plot(sphere)[0].lines
    assert "-0" not in line.get_label() and "-0" not in repr(sphere)
    average = callvorel.polydisperse([0.1], [1.0], 0.5, complex(1.5, -0.0), nang=2)
    assert "-0" not in repr(average)


@pytest.mark.parametrize("sphere", [
    callvorel.scatter(3.0, 1.5 + 0.01j, nang=400),
    callvorel.read_report(_TWO_CASES)[0],
])
def test_the_phase_function_of_a_sphere_integrates_to_one(sphere):
    [line] = callvorel.plot(sphere, quantity="phase")[0].lines
    p = line.get_ydata()
    np.testing.assert_allclose(p, 4 * np.asarray(sphere.s11, float) / (sphere.x**2 * sphere.qsca))
    if sphere.theta.size > 100:  # a grid fine enough for the trapezoidal rule
        mu = np.cos(np.radians(sphere.theta))
        assert 0.5 * np.trapz(p[::-1], mu[::-1]) == pytest.approx(1.0, rel=1e-4)
    with pytest.raises(ValueError, match="quantity"):
        callvorel.plot(sphere, quantity="S11")


def _same_size_two_indices(program, folder):
    """A run of the program: two spheres of x = 10, m = 1.5 and m = 1.33 + 0.01i."""
    answers = "1.0\n0\n(1.5,0.0)\n1\n10\n10\n0\n(1.33,0.01)\n1\n10\n10\n0\n(0,0)\n"
    subprocess.run([program], input=answers.encode(), cwd=folder, check=True,
                   capture_output=True, timeout=60)
    return folder / "callvorel.out", folder / "callvorel.outS_j"


def test_titles_and_legends_name_the_cases(program, tmp_path):
    report, amplitudes = _same_size_two_indices(program, tmp_path)
    done = _command(report, "-o", tmp_path / "report.svg")
    assert done.returncode == 0, done.stderr
    drawn = (tmp_path / "report.svg").read_text()
    assert "m = 1.5+0i, x = 10" in drawn and "m = 1.33+0.01i, x = 10" in drawn
    assert "2 cases: x = 10" in drawn and "callvorel.out" not in drawn
    # The amplitude file has no index: its two spheres are told apart by their case.
    done = _command(amplitudes, "-o", tmp_path / "amplitudes.svg")
    drawn = (tmp_path / "amplitudes.svg").read_text()
    assert "case 1: x = 10" in drawn and "case 2: x = 10" in drawn
    done = _command(report, "--case", 2, "-o", tmp_path / "one.svg")
    assert "m = 1.33+0.01i, x = 10" in (tmp_path / "one.svg").read_text()
    done = _command(amplitudes, "--phase", "-o", tmp_path / "phase.svg")
    assert done.returncode == 1 and "Qsca" in done.stderr
    assert not (tmp_path / "phase.svg").exists()


@pytest.mark.parametrize("dpi, size", [("50", (375, 350)), ("200", (1500, 1400))])
def test_the_command_writes_at_the_resolution_asked(tmp_path, dpi, size):
    from PIL import Image

    done = _command(_TWO_CASES, "--phase", "--dpi", dpi, "-o", tmp_path / "p.png")
    assert (done.returncode, done.stderr) == (0, "")
    with Image.open(tmp_path / "p.png") as image:
        assert image.size == size


@pytest.mark.parametrize("dpi", ["0", "-5", "lots", "1e9"])
def test_the_command_refuses_a_resolution(tmp_path, dpi):
    done = _command(_TWO_CASES, "--dpi", dpi, "-o", tmp_path / "p.png")
    assert done.returncode == 2 and "--dpi" in done.stderr and "Traceback" not in done.stderr
    assert not (tmp_path / "p.png").exists()
