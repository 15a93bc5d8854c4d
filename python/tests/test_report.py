"""read_report and read_amplitudes on every reference session's files and on hostile files."""

import math

import numpy as np
import pytest

import callvorel
import report_text as text
from conftest import GOLDEN, SESSIONS

_INDEX_START = " Complex refractive index="


@pytest.mark.parametrize("session", SESSIONS)
def test_report_values_are_the_printed_text(session):
    """Every record written again from the parsed values is the file's record, byte for byte."""
    path = GOLDEN / session / "callvorel.out"
    lines = text.lines_of(path)
    cases = callvorel.read_report(path)

    expected = []
    last_index = None
    case_number = 0
    for line in lines:
        if line.startswith(_INDEX_START):
            last_index = line
        elif line.startswith(" radius="):
            assert text.index_record(cases[case_number].m) == last_index
            case_number += 1
    assert case_number == len(cases)

    for number, case in enumerate(cases):
        # The run can stop inside its last case (a series over its limit): the size record only.
        stopped = number == len(cases) - 1 and lines[-1].startswith(" radius=")
        expected += text.report_case_records(case, with_efficiencies=not stopped)
        if stopped:
            assert all(math.isnan(getattr(case, q)) for q in ("qext", "qsca", "qabs", "g", "qbk"))
    assert [line for line in lines if not line.startswith(_INDEX_START)] == expected


@pytest.mark.parametrize("session", SESSIONS)
def test_amplitude_values_are_the_printed_text(session):
    path = GOLDEN / session / "callvorel.outS_j"
    cases = callvorel.read_amplitudes(path)
    expected = [record for case in cases for record in text.amplitude_case_records(case)]
    assert text.lines_of(path) == expected


def test_arrays_and_types_of_a_case():
    [case] = callvorel.read_report(GOLDEN / "one-case-x5" / "callvorel.out")
    assert case.m == complex(1.5, 0.0) and isinstance(case.m, complex)
    assert (case.radius, case.wavelength, case.x) == (5.0, 6.2832, 5.0)
    assert (case.qext, case.qsca, case.qabs, case.g, case.qbk) == (
        3.9278, 3.9278, -4.7684e-07, 0.70729, 2.2039)
    np.testing.assert_array_equal(case.theta, [0, 45, 90, 135, 180])
    np.testing.assert_array_equal(case.s34, [0, -6.45982, -1.26555, -4.91061, 0])
    np.testing.assert_array_equal(case.pol, [0, 0.01635, -0.13559, 0.33406, 0])
    assert all(getattr(case, a).dtype == np.float64 for a in ("theta", "s11", "pol"))

    [amplitudes] = callvorel.read_amplitudes(GOLDEN / "one-case-x5" / "callvorel.outS_j")
    assert amplitudes.s1.dtype == np.complex128
    assert amplitudes.s1[1] == complex(-4.74723, 2.50595)
    assert amplitudes.s2[4] == complex(3.31209, -1.67461)
    # The file's last column is S12/S11; pol is P, the report's column, with its sign.
    np.testing.assert_array_equal(amplitudes.pol, [0, 0.0163, -0.1356, 0.3341, 0])
    assert not np.signbit(amplitudes.pol[[0, 4]]).any()


def test_several_indexes_and_cases_without_a_table():
    cases = callvorel.read_report(GOLDEN / "menu-and-nang-edges" / "callvorel.out")
    assert [c.m for c in cases] == [2 + 1j, 2 + 1j, 1.2 + 0j, 1.2 + 0j]
    assert [len(c.theta) for c in cases] == [0, 3, 0, 0]
    assert [c.x for c in cases] == [12.566, 12.566, 0.1, 0.5]
    assert cases[0].s11.shape == (0,) and cases[0].qext == 2.3706
    amplitudes = callvorel.read_amplitudes(GOLDEN / "menu-and-nang-edges" / "callvorel.outS_j")
    assert [len(c.theta) for c in amplitudes] == [0, 3, 0, 0]


def test_files_without_cases():
    assert callvorel.read_report(GOLDEN / "end-of-input" / "callvorel.out") == []
    assert callvorel.read_amplitudes(GOLDEN / "end-of-input" / "callvorel.outS_j") == []


@pytest.mark.parametrize("line_end", [b"\n", b"\r\n"])
@pytest.mark.parametrize("name", ["callvorel.out", "callvorel.outS_j"])
def test_lf_and_cr_lf_and_no_last_line_end(tmp_path, line_end, name):
    original = (GOLDEN / "radius-wavelength-absorbing" / name).read_bytes()
    changed = tmp_path / name
    changed.write_bytes(original.replace(b"\r\n", line_end).removesuffix(line_end))
    read = callvorel.read_report if name == "callvorel.out" else callvorel.read_amplitudes
    for got, want in zip(read(changed), read(GOLDEN / "radius-wavelength-absorbing" / name),
                         strict=True):
        for attribute in want.__slots__:
            np.testing.assert_array_equal(getattr(got, attribute), getattr(want, attribute))


def _x5_with(tmp_path, name, old, new):
    original = (GOLDEN / "one-case-x5" / name).read_bytes().decode("latin-1")
    assert original.count(old) == 1
    path = tmp_path / name
    path.write_bytes(original.replace(old, new).encode("latin-1"))
    return path


def test_values_that_are_not_numbers_read_as_nan_or_infinity(tmp_path):
    path = _x5_with(tmp_path, "callvorel.out",
                    "Qext= 3.9278E+00 Qsca= 3.9278E+00 Qabs=-4.7684E-07 &lt;cos&gt;= 7.0729E-01",
                    "Qext=        INF Qsca=       -INF Qabs=        NaN &lt;cos&gt;=***********")
    [case] = callvorel.read_report(path)
    assert case.qext == math.inf and case.qsca == -math.inf
    assert math.isnan(case.qabs) and math.isnan(case.g)

    path = _x5_with(tmp_path, "callvorel.out",
                    "  45.00   2.83525E+01  -4.63503E-01   2.76029E+01  -6.45982E+00  0.01635",
                    " ******  " + "  ".join(f.rjust(12) for f in ("NaN", "-NaN", "*" * 12, "-INF"))
                    + "-NaN".rjust(9))
    [case] = callvorel.read_report(path)
    assert math.isnan(case.theta[1]) and math.isnan(case.s11[1]) and math.isnan(case.s33[1])
    assert math.isnan(case.s12[1]) and np.signbit(case.s12[1]) and case.s34[1] == -math.inf
    assert math.isnan(case.pol[1]) and np.signbit(case.pol[1])
    assert case.s11[0] == 610.09  # the other rows as printed

    # S11 = 0 makes S12/S11 the default NaN, sign bit set; pol, its negative, has it clear.
    path = _x5_with(tmp_path, "callvorel.outS_j",
                    " 6.10090E+02   0.0000", " 0.00000E+00     -NaN")
    [amplitudes] = callvorel.read_amplitudes(path)
    assert amplitudes.s11[0] == 0 and math.isnan(amplitudes.pol[0])
    assert not np.signbit(amplitudes.pol[0])


_ROW = "  45.00   2.83525E+01  -4.63503E-01   2.76029E+01  -6.45982E+00  0.01635"
_REPORT_FAULTS = [
    # (what is replaced, by what, the line named, words of the message)
    (" Complex refractive index= 1.500E+00", " Complex refractive index= 1.5X0E+00", 1,
     "columns 27-36: ' 1.5X0E+00' is not a number"),
    (" Complex refractive index= 1.500E+00 + 0.000E+00*i\r\n", "", 1,
     "a size record before any index record (an amplitude file"),
    ("Qext= 3.9278E+00", "Qext=3.9278E+00", 4, "73 columns where this record has 74"),
    ("                 Qbk = 2.2039E+00\r\n", "", 5, "not the efficiency records"),
    (_ROW, _ROW.replace("  0.01635", " 0.01635"), 8, "not a table row"),
    (_ROW, _ROW.replace("2.83525E+01", "2.83525E 01"), 8, "columns 10-21"),
    (_ROW, _ROW.replace("   2.83525E+01", "2.83525E+01   "), 8, "columns 8-9 are not '  '"),
    (_ROW, _ROW.replace(" 2.83525E+01", "2.83525E+01 "), 8, "columns 10-21: '2.83525E+01 '"),
    (_ROW, _ROW + "\r\n", 9, "the table stops at 45 degrees, short of 180"),
    (_ROW, _ROW.replace(" 2.76", "\r2.76"), 8, "not a table row"),
    ("  theta       S11", "  theta       S12", 6, "not the table header"),
]


@pytest.mark.parametrize("old,new,line,words", _REPORT_FAULTS,
                         ids=[f"line{line}-{number}" for number, (_, _, line, _) in
                              enumerate(_REPORT_FAULTS)])
def test_a_file_that_is_not_a_report_is_refused_at_its_line(tmp_path, old, new, line, words):
    path = _x5_with(tmp_path, "callvorel.out", old, new)
    with pytest.raises(ValueError, match=f"line {line}: ") as refused:
        callvorel.read_report(path)
    assert str(path) in str(refused.value) and words in str(refused.value)


def test_other_files_are_refused_at_their_first_line(tmp_path):
    for name in ("stdout", "stderr", "input"):
        with pytest.raises(ValueError, match="line 1: neither an index record nor a size record"):
            callvorel.read_report(GOLDEN / "one-case-x5" / name)
    for name in ("callvorel.out", "callvorel.outS_j"):
        with pytest.raises(ValueError, match="line 1: "):
            callvorel.read_report(GOLDEN / "old-files-cut" / "before" / name)
        with pytest.raises(ValueError, match="line 1: "):
            callvorel.read_amplitudes(GOLDEN / "old-files-cut" / "before" / name)
    binary = tmp_path / "binary"
    binary.write_bytes(bytes(range(256)) * 4)
    with pytest.raises(ValueError, match="line 1: "):
        callvorel.read_report(binary)
    with pytest.raises(ValueError, match="line 1: an index record.*read it with read_report"):
        callvorel.read_amplitudes(GOLDEN / "one-case-x5" / "callvorel.out")
    with pytest.raises(FileNotFoundError):
        callvorel.read_report(tmp_path / "missing")


def test_an_amplitude_file_that_is_cut_or_garbled_is_refused_at_its_line(tmp_path):
    row = "  90.00  1.77776E+00  4.06462E-01  2.07672E+00 -2.37066E-01 3.84730E+00   0.1356"
    path = _x5_with(tmp_path, "callvorel.outS_j", row, row[:-1])
    with pytest.raises(ValueError, match="line 5: not an amplitude row \\(79 columns"):
        callvorel.read_amplitudes(path)
    path = _x5_with(tmp_path, "callvorel.outS_j", " --  S_11 --", " --  S_12 --")
    with pytest.raises(ValueError, match="line 2: not the amplitude header"):
        callvorel.read_amplitudes(path)


@pytest.mark.parametrize("name", ["callvorel.out", "callvorel.outS_j"])
def test_a_file_cut_at_any_line_is_refused_or_read_as_whole_cases(tmp_path, name):
    read = callvorel.read_report if name == "callvorel.out" else callvorel.read_amplitudes
    source = GOLDEN / "radius-wavelength-absorbing" / name
    whole = read(source)
    lines = source.read_bytes().splitlines(keepends=True)
    refused = 0
    for kept in range(len(lines)):
        cut = tmp_path / name
        cut.write_bytes(b"".join(lines[:kept]))
        try:
            cases = read(cut)
        except ValueError as error:
            assert f"line {kept + 1}: " in str(error)
            refused += 1
            continue
        # Whole cases only; the last may have stopped before its table, as a case of NANG 1 or
        # one the program ended at its series limit.
        for got, want in zip(cases, whole):
            if got is cases[-1] and got.theta.size == 0:
                break
            np.testing.assert_array_equal(got.s11, want.s11)
    assert refused >= 19 + 7  # every cut inside a table, and more


def test_rows_out_of_order_are_refused_at_their_line(tmp_path):
    original = (GOLDEN / "one-case-x5" / "callvorel.out").read_bytes().splitlines(keepends=True)
    original[7], original[8] = original[8], original[7]  # 45 and 90 degrees swapped
    path = tmp_path / "callvorel.out"
    path.write_bytes(b"".join(original))
    with pytest.raises(ValueError, match="line 9: a table row out of order.*'  45.00"):
        callvorel.read_report(path)


@pytest.mark.parametrize("name", ["callvorel.out", "callvorel.outS_j"])
def test_trailing_blank_lines_are_passed_over(tmp_path, name):
    read = callvorel.read_report if name == "callvorel.out" else callvorel.read_amplitudes
    source = GOLDEN / "radius-wavelength-absorbing" / name
    path = tmp_path / name
    path.write_bytes(source.read_bytes() + b"\r\n\r\n\n")
    got, want = read(path), read(source)
    assert len(got) == len(want) == 2
    np.testing.assert_array_equal(got[1].s11, want[1].s11)
    path.write_bytes(source.read_bytes() + b"\r\n\r\nx\r\n")
    with pytest.raises(ValueError, match="line "):
        read(path)


def test_reading_holds_little_more_than_the_values(tmp_path):
    # Many cases of a report: the reader streams, so what it holds at its peak is about the
    # float64 values (48 bytes per row of 74), not the text.
    one = (GOLDEN / "large-water-drop" / "callvorel.out").read_bytes()
    path = tmp_path / "callvorel.out"
    path.write_bytes(one * 300)
    import tracemalloc

    tracemalloc.start()
    try:
        cases = callvorel.read_report(path)
        peak = tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()
    assert len(cases) == 300
    assert peak < 1.5 * path.stat().st_size, peak / path.stat().st_size


def test_a_case_ending_at_its_size_record_is_a_limit_stop_only_beyond_the_limit(tmp_path):
    stopped = (GOLDEN / "nmx-limit-stop" / "callvorel.out").read_bytes()
    path = tmp_path / "callvorel.out"
    for tail in (b"", b"\r\n", b"\r\n\r\n\n"):  # blank lines after a limit case read too
        path.write_bytes(stopped + tail)
        last = callvorel.read_report(path)[-1]
        assert last.x == 3.0e9 and math.isnan(last.qext) and last.theta.size == 0
    # A run stopped between two cases: the next case's size record, x = 85.5, far within it.
    whole = (GOLDEN / "one-case-x5" / "callvorel.out").read_bytes()
    next_size = b" radius= 8.5500E+01 lambda= 6.2832E+00 x= 8.5500E+01\r\n"
    lines = whole.count(b"\n")
    for blanks in (0, 1):
        path.write_bytes(whole + next_size + b"\r\n" * blanks)
        with pytest.raises(ValueError, match=f"line {lines + 2 + blanks}: the file is "
                                             r"truncated.*\|m\|x = 128\.25 is within"):
            callvorel.read_report(path)
