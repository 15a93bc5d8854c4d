"""scatter() against the values the program prints, its limits, and what help() shows."""

import ast
import inspect
import pydoc
import re
import subprocess
import types

import numpy as np
import pytest

import callvorel
import report_text as text
from conftest import GOLDEN

# (x, m, nang as typed in the dialogue, the same values for scatter)
_SPHERES = [
    ("5.0", "(1.5,0.0)", 3, 5.0, 1.5),
    ("5.0", "(1.5,0.1)", 4, 5.0, 1.5 + 0.1j),
    ("30.0", "(1.5,0.01)", 1000, 30.0, 1.5 + 0.01j),
    ("2000.0", "(1.33,1.0E-8)", 46, 2000.0, 1.33 + 1.0e-8j),
    ("0.1", "(1.2,0.0)", 2, 0.1, 1.2),
    ("100.0", "(2.0,1.0)", 10, 100.0, 2.0 + 1.0j),
    ("7.0", "(1.5,0.0)", 1, 7.0, 1.5),
]


def _run_program(program, directory, x, m, nang):
    session = f"1.0\n0\n{m}\n1\n{x}\n{nang}\n0\n(0,0)\n"
    done = subprocess.run([program], input=session.encode(), cwd=directory,
                          capture_output=True, timeout=120)
    assert done.returncode == 0, done.stderr
    return directory / "callvorel.out", directory / "callvorel.outS_j"


def _as_case(result, size):
    """scatter's result with the radius and wavelength of a size record read from a file."""
    return types.SimpleNamespace(
        radius=size.radius, wavelength=size.wavelength, x=result.x, qext=result.qext,
        qsca=result.qsca, qabs=result.qabs, g=result.g, qbk=result.qbk,
        theta=result.theta, s1=result.s1, s2=result.s2, s11=result.s11, s12=result.s12,
        s33=result.s33, s34=result.s34, pol=result.pol)


@pytest.mark.parametrize("typed_x,typed_m,nang,x,m", _SPHERES, ids=lambda v: str(v))
def test_one_sphere_prints_as_the_program_prints_it(program, tmp_path, typed_x, typed_m, nang, x, m):
    report, amplitudes = _run_program(program, tmp_path, typed_x, typed_m, nang)
    result = callvorel.scatter(x, m, nang=nang, precision="single")
    [case] = callvorel.read_report(report)
    [amplitude_case] = callvorel.read_amplitudes(amplitudes)
    sphere = _as_case(result, case)
    if nang < 2:  # the program prints no table for NANG of 1 or less
        sphere.theta = sphere.s1 = sphere.s2 = sphere.s11 = sphere.pol = []

    lines = text.lines_of(report)
    assert lines[0] == text.index_record(result.m)
    assert lines[1:] == text.report_case_records(sphere)
    assert text.lines_of(amplitudes) == text.amplitude_case_records(sphere)
    assert amplitude_case.x == case.x == float(f"{result.x:.4E}")


def test_one_sphere_against_the_reference_session():
    [case] = callvorel.read_report(GOLDEN / "one-case-x5" / "callvorel.out")
    result = callvorel.scatter(5.0, 1.5 + 0j, nang=3, precision="single")
    assert text.lines_of(GOLDEN / "one-case-x5" / "callvorel.out")[1:] == \
        text.report_case_records(_as_case(result, case))
    # The efficiencies are the binary32 values, as Python floats.
    assert result.qabs == np.float32(result.qext) - np.float32(result.qsca) == -4.76837158203125e-07
    assert all(type(getattr(result, q)) is float for q in ("qext", "qsca", "qabs", "qbk", "g"))


def test_arrays_of_one_sphere():
    result = callvorel.scatter(5.0, 1.5, precision="single")
    assert result.nang == 91 and (result.x, result.m) == (5.0, 1.5 + 0j)
    np.testing.assert_array_equal(result.theta, np.arange(181.0))
    assert result.theta.dtype == np.float64
    assert result.s1.dtype == result.s2.dtype == np.complex64
    for name in ("s11", "s12", "s33", "s34", "pol"):
        assert getattr(result, name).dtype == np.float32 and getattr(result, name).shape == (181,)
    np.testing.assert_array_equal(callvorel.scattering_angles(91), result.theta)
    # A count below 2 is raised to 2: 0, 90 and 180 degrees.
    for nang in (1, 0, -5):
        np.testing.assert_array_equal(
            callvorel.scatter(5.0, 1.5, nang=nang, precision="single").theta, [0, 90, 180])
    # The arrays are views of the result, which stays alive as long as they do.
    s11 = callvorel.scatter(5.0, 1.5, nang=3, precision="single").s11
    assert s11[0] == np.float32(610.0904)


@pytest.mark.parametrize("call", [
    lambda: callvorel.scatter(5.0, 1.5, nang=1001, precision="single"),
    lambda: callvorel.scatter_many([5.0], 1.5, nang=1001, precision="single"),
    lambda: callvorel.scattering_angles(1001),
], ids=["scatter", "scatter_many", "scattering_angles"])
def test_more_angles_than_the_limit(call):
    with pytest.raises(callvorel.LimitError,
                       match="^nang = 1001 exceeds the largest angle count 1000$"):
        call()
    callvorel.scatter(5.0, 1.5, nang=1000, precision="single")  # the limit itself is allowed


def test_limit_errors():
    assert issubclass(callvorel.LimitError, ValueError)
    assert callvorel.LimitError.__module__ == "callvorel" and callvorel.LimitError.__doc__
    with pytest.raises(callvorel.LimitError, match="^nang = 10000000000000 exceeds the largest"):
        callvorel.scatter(5.0, 1.5, nang=10**13, precision="single")
    with pytest.raises(callvorel.LimitError, match="longer than the largest series length 150000"):
        callvorel.scatter(2.0e5, 1.5, precision="single")
    with pytest.raises(callvorel.LimitError, match="^sphere 2: the series for .m.x = 3e\\+05 is "):
        callvorel.scatter_many([1.0, 2.0, 2.0e5, 3.0e5], 1.5, precision="single")
    with pytest.raises(callvorel.LimitError):
        callvorel.scatter(float("inf"), 1.5, precision="single")
    assert (callvorel.MAX_ANGLE_COUNT, callvorel.MAX_SERIES_LENGTH) == (1000, 150000)


def test_help_describes_the_package():
    shown = pydoc.render_doc(callvorel, renderer=pydoc.plaintext)
    for words in ("scatter(x: 'float', m: 'complex', nang: 'int' = 91, *, "
                  "theta: 'ArrayLike | None' = None, mu: 'ArrayLike | None' = None, "
                  "precision: 'str' = 'double', gain: 'bool' = False, medium: 'float' = 1.0, "
                  "threads: 'int | None' = None) -> 'Scattering'",
                  "scatter_many(x: 'ArrayLike', m: 'ArrayLike', nang: 'int' = 91, "
                  "threads: 'int | None' = None, *, theta: 'ArrayLike | None' = None, ",
                  "coefficients(x: 'float', m: 'complex', *, gain: 'bool' = False, "
                  "medium: 'float' = 1.0) -> 'Coefficients'",
                  "class LimitError", "read_report(path)", "read_amplitudes(path)",
                  "plot(result_or_cases: 'Any', ax: 'Any' = None, *, "
                  "quantity: 'str' = 's11') -> 'Any'", "Extinction efficiency",
                  "python3 -m callvorel plot callvorel.out -o phase.png"):
        assert words in shown


def test_the_calls_listed_by_help_are_the_functions_as_they_are():
    listing = callvorel.__doc__.split("\nExample\n")[0]
    listed = re.findall(r"\b(\w+)\(([^()]*)\)", listing)
    names = {name for name, _ in listed if name in callvorel.__all__}
    assert names >= {"scatter", "scatter_many", "coefficients", "polydisperse", "lognormal",
                     "table", "legendre_moments", "size_parameter", "relative_index", "plot"}
    for name, arguments in listed:
        if name not in names or arguments.startswith("..."):  # a call, not the signature
            continue
        parameters = inspect.signature(getattr(callvorel, name)).parameters
        order = list(parameters)
        shown = [a.strip() for a in arguments.split(",") if a.strip() not in ("*", "...")]
        places = [order.index(a.split("=")[0]) for a in shown]
        assert places == sorted(places), (name, arguments)
        for argument in shown:
            key, _, default = argument.partition("=")
            if default and default != "...":
                assert parameters[key].default == ast.literal_eval(default), (name, argument)


def test_the_examples_in_the_docstrings():
    import doctest

    runner = doctest.DocTestRunner(optionflags=doctest.NORMALIZE_WHITESPACE)
    for documented in (callvorel, callvorel.scatter, callvorel.scatter_many):
        for test in doctest.DocTestFinder(recurse=False).find(
                documented, globs={"callvorel": callvorel, "numpy": np}):
            runner.run(test)
    assert runner.failures == 0 and runner.tries >= 6
