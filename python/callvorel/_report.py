"""Reading callvorel.out (the report file) and callvorel.outS_j (the amplitude file) back."""

from __future__ import annotations

import math
import os
from dataclasses import dataclass
from typing import ClassVar

import numpy as np

from . import _core
from . import _records as rec
from ._shown import shown
from ._core import LimitError

# The relative error of a size parameter printed with five significant digits, and more.
X_PRINTED_SLACK = 1e-4


def _case_repr(case) -> str:
    """A case shown by its scalar values and the size of its table."""
    values = ", ".join(f"{name}={shown(getattr(case, name))}" for name in case._SCALARS)
    return f"{type(case).__name__}({values}, angles={len(case.theta)})"


@dataclass(frozen=True, eq=False, slots=True, repr=False)
class ReportCase:
    """One case of the report file callvorel.out.

    Attributes
    ----------
    m : complex
        The sphere's refractive index relative to the medium, from the index record before the case.
    radius, wavelength : float
        The sphere's radius and the vacuum wavelength, in the unit they were typed in (for a
        size parameter typed directly, radius = x and wavelength = 2*pi in binary32).
    x : float
        The size parameter 2*pi*radius*n_medium/wavelength, n_medium the medium's index.
    qext, qsca, qabs, g, qbk : float
        The efficiencies for extinction, scattering, absorption and backscattering and the
        asymmetry parameter <cos>. NaN for a case the program stopped in before it printed them
        (a series longer than its limit): the last case of such a file.
    theta : numpy.ndarray of float64
        The scattering angles of the table in degrees, 0 to 180.
    s11, s12, s33, s34, pol : numpy.ndarray of float64
        The scattering-matrix elements and the degree of polarisation P = -S12/S11 at each angle.
        All table arrays are empty for a case without a table (NANG of 1 or less).

    Each value is the number printed, read as float64; a field of asterisks and NaN read as NaN,
    INF as infinity.
    """

    m: complex
    radius: float
    wavelength: float
    x: float
    qext: float
    qsca: float
    qabs: float
    g: float
    qbk: float
    theta: np.ndarray
    s11: np.ndarray
    s12: np.ndarray
    s33: np.ndarray
    s34: np.ndarray
    pol: np.ndarray

    _SCALARS: ClassVar[tuple] = ("m", "x", "radius", "wavelength", "qext", "qsca", "qabs", "g",
                                 "qbk")
    __repr__ = _case_repr


@dataclass(frozen=True, eq=False, slots=True, repr=False)
class AmplitudeCase:
    """One case of the amplitude file callvorel.outS_j.

    Attributes
    ----------
    radius, wavelength, x : float
        The size record of the case: the radius, the vacuum wavelength and the size parameter
        x = 2*pi*radius*n_medium/wavelength, as in ReportCase (the file has no index record:
        no m).
    theta : numpy.ndarray of float64
        The scattering angles in degrees, 0 to 180.
    s1, s2 : numpy.ndarray of complex128
        The scattering amplitudes S_1 and S_2 at each angle.
    s11 : numpy.ndarray of float64
        The scattering-matrix element S11.
    pol : numpy.ndarray of float64
        The degree of polarisation P = -S12/S11, the same quantity as ReportCase.pol: the file's
        last column, headed "-pol.", holds S12/S11, its negative, and is negated on reading.

    The arrays are empty for a case without a table (NANG of 1 or less).
    """

    radius: float
    wavelength: float
    x: float
    theta: np.ndarray
    s1: np.ndarray
    s2: np.ndarray
    s11: np.ndarray
    pol: np.ndarray

    _SCALARS: ClassVar[tuple] = ("x", "radius", "wavelength")
    __repr__ = _case_repr


class _Records:
    """The records of a file, read one line at a time, with their line numbers for error reports.

    `lines` yields the file's lines as bytes with their line ends (an open binary file); only
    the line under the cursor and, while a table is read, that table's rows are held.
    """

    def __init__(self, lines, path):
        self.path = path
        self._lines = iter(lines)
        self.number = 0  # the 1-based number of the line under the cursor; 0 before the first
        self._line = None
        self._advance()

    def _advance(self):
        raw = next(self._lines, None)
        self.number += 1
        if raw is None:
            self._line = None
            return
        # Records are 8-bit characters; lines end in CR LF as written, or in LF alone.
        line = raw.decode("latin-1")
        if line.endswith("\n"):
            line = line[:-1]
            if line.endswith("\r"):
                line = line[:-1]
        self._line = line

    def at_end(self):
        return self._line is None

    def peek(self):
        return self._line

    def error(self, reason, line=None, number=None):
        shown = self._line if line is None else line
        number = self.number if number is None else number
        shown = "" if shown is None else shown
        if len(shown) > 90:
            shown = shown[:87] + "..."
        return ValueError(f"{self.path}, line {number}: {reason}: {shown!r}")

    def take(self, layout, what):
        """The field values of the next record, which must be `what` of this layout."""
        if self.at_end():
            raise ValueError(f"{self.path}, line {self.number}: the file ends where {what} belongs")
        try:
            values = rec.match_record(self.peek(), layout)
        except rec.RecordError as error:
            raise self.error(f"not {what} ({error.reason})") from None
        self._advance()
        return values

    def skip_blank_lines(self):
        """The blank lines at the cursor passed over; how many there were."""
        count = 0
        while not self.at_end() and self.peek() == "":
            self._advance()
            count += 1
        return count

    def skip_trailing_blank_lines(self):
        """Whether the rest of the file is blank lines (which are then passed over)."""
        self.skip_blank_lines()
        return self.at_end()

    def take_table(self, layout, what, stop_prefixes):
        """The columns of a table (float64 arrays by field name) up to the next record that is
        blank or begins with one of `stop_prefixes`.

        The table must run from 0 to 180 degrees in increasing angles, as the program writes
        it whole; a table cut short or out of order is refused at its line.
        """
        first = self.number
        rows = []
        while not self.at_end() and self.peek() and not self.peek().startswith(stop_prefixes):
            rows.append(self.peek())
            self._advance()
        columns = rec.match_rows(rows, layout)
        if columns is None:  # the exact check of each row names the one that differs
            matched = []
            for offset, row in enumerate(rows):
                try:
                    matched.append(rec.match_record(row, layout))
                except rec.RecordError as error:
                    raise self.error(f"not {what} ({error.reason})", row, first + offset) \
                        from None
            columns = {name: np.array([values[name] for values in matched], dtype=np.float64)
                       for name in rec.field_names(layout)}
        if not rows:
            raise self.error(f"the table ends before its first row; {what} belongs here")
        self._check_angles(columns["theta"], rows, first, what)
        return columns

    def _check_angles(self, theta, rows, first, what):
        shown = np.flatnonzero(~np.isnan(theta))  # an angle of asterisks is no angle
        steps = np.diff(theta[shown])
        if steps.size and not np.all(steps > 0):
            k = int(shown[np.flatnonzero(~(steps > 0))[0] + 1])
            raise self.error(f"{what} out of order (an angle not above the one before it)",
                             rows[k], first + k)
        if theta.size and theta[0] != 0:
            raise self.error(f"{what} at {theta[0]:g} degrees where the table begins at 0",
                             rows[0], first)
        if theta.size and (theta[-1] != 180 or theta.size % 2 == 0
                           or theta[theta.size // 2] != 90):
            raise self.error(f"the table stops at {theta[-1]:g} degrees, short of 180 "
                             f"(a file cut short?); {what} belongs here")


def _complex_column(columns, name):
    values = np.empty(columns[name + "_re"].size, dtype=np.complex128)
    values.real = columns[name + "_re"]
    values.imag = columns[name + "_im"]
    return values


def _negated(values):
    """-values, with the zeros the program prints (never signed) kept as +0."""
    negated = -values
    negated[negated == 0] = 0.0
    return negated


def _empty_table(layout):
    return {name: np.empty(0, dtype=np.float64) for name in rec.field_names(layout)}


def _records_of(path):
    """An open binary file of `path` and its name for messages."""
    return open(path, "rb"), os.fspath(path)


_INDEX_START = rec.INDEX[0]
_SIZE_START = rec.SIZE[0]
_REPORT_CASE_STARTS = (_INDEX_START, _SIZE_START)


def read_report(path: str | os.PathLike) -> list[ReportCase]:
    """Read the report file callvorel.out: a list of ReportCase, one per case, in file order.

    Parameters
    ----------
    path : str or os.PathLike
        The report file.

    Returns
    -------
    list of ReportCase

    Raises
    ------
    ValueError
        Naming the line, for a file that is not such a report: a record that differs, or a
        table cut short or out of order. A case the program ended at its series limit (its
        size record last in the file, blank lines after it passed over) reads with NaN
        efficiencies; a file that ends after the size record of a case within the limit is
        truncated, and refused as such.
    OSError
        When it cannot be read.

    Notes
    -----
    The file holds, for each sphere index typed, an index record, and for each case the size
    record, the efficiency records and (for NANG of 2 or more) the angle table. Lines may end in
    CR LF, as the program writes them, or in LF. Raises ValueError naming the line for a file that
    is not such a report, OSError when it cannot be read.

    >>> cases = read_report("callvorel.out")
    >>> cases[0].m, cases[0].x, cases[0].qext
    ((1.5+0j), 5.0, 3.9278)
    """
    stream, name = _records_of(path)
    with stream:
        return read_report_lines(stream, name)


def read_report_lines(lines, name):
    """The cases of a report file from its lines (bytes with their line ends)."""
    records = _Records(lines, name)
    cases = []
    m = None
    while not records.skip_trailing_blank_lines():
        line = records.peek()
        if line.startswith(_INDEX_START):
            index = records.take(rec.INDEX, "an index record")
            m = complex(index["re"], index["im"])
        elif line.startswith(_SIZE_START):
            if m is None:
                hint = " (an amplitude file callvorel.outS_j? read it with read_amplitudes)"
                raise records.error("a size record before any index record" + hint)
            cases.append(_read_report_case(records, m))
        else:
            raise records.error("neither an index record nor a size record")
    return cases


def _beyond_series_limit(x, m):
    """Whether the program stops a case of x and m as printed at its series limit: the x printed
    (five significant digits) raised by X_PRINTED_SLACK, so that a case the program stopped is
    never taken for one it would have computed."""
    x = np.asarray([x * (1.0 + X_PRINTED_SLACK)], dtype=np.float32)
    try:
        _core.check_limits(x, np.asarray([m], dtype=np.complex64), 2)
    except LimitError:
        return True
    return False


def _read_report_case(records, m):
    size = records.take(rec.SIZE, "a size record")
    blanks = records.skip_blank_lines()
    if records.at_end():
        # The program stops inside a case at a series longer than its limit, after its size
        # record; a file that ends there for another case was cut short.
        if not _beyond_series_limit(size["x"], m):
            modulus = abs(m) * size["x"]
            raise ValueError(
                f"{records.path}, line {records.number}: the file is truncated: it ends after the "
                f"size record of a case whose |m|x = {modulus:.5g} is within the program's "
                "series limit, so the program would have written its efficiencies (a run "
                "stopped between two cases?)")
        efficiencies = dict.fromkeys(("qext", "qsca", "qabs", "g", "qbk"), math.nan)
    else:
        efficiencies = {}
        # The efficiency records begin with an empty one, which the blank lines passed over
        # above have taken.
        if blanks > 1:
            raise records.error("not the efficiency records (a blank line too many before "
                                "them)")
        for layout in rec.EFFICIENCIES[blanks:]:
            efficiencies.update(records.take(layout, "the efficiency records"))
    table = _empty_table(rec.TABLE_ROW)
    if not records.at_end() and records.peek().startswith(rec.TABLE_HEADER[0][:7]):
        records.take(rec.TABLE_HEADER, "the table header")
        table = records.take_table(rec.TABLE_ROW, "a table row", _REPORT_CASE_STARTS)
    return ReportCase(m=m, **size, **efficiencies, **table)


def read_amplitudes(path: str | os.PathLike) -> list[AmplitudeCase]:
    """Read the amplitude file callvorel.outS_j: a list of AmplitudeCase, one per case.

    Parameters
    ----------
    path : str or os.PathLike
        The amplitude file.

    Returns
    -------
    list of AmplitudeCase

    Raises
    ------
    ValueError
        Naming the line, as read_report.
    OSError
        When it cannot be read.

    Notes
    -----
    The file holds for each case its size record and (for NANG of 2 or more) the table of the
    amplitudes S_1 and S_2, S11 and S12/S11. Lines may end in CR LF or in LF. Raises ValueError
    naming the line for a file that is not such a file, OSError when it cannot be read.
    """
    stream, name = _records_of(path)
    with stream:
        return read_amplitude_lines(stream, name)


def read_amplitude_lines(lines, name):
    """The cases of an amplitude file from its lines (bytes with their line ends)."""
    records = _Records(lines, name)
    cases = []
    while not records.skip_trailing_blank_lines():
        if records.peek().startswith(_INDEX_START):
            hint = " (the report file callvorel.out? read it with read_report)"
            raise records.error("an index record, which the amplitude file never holds" + hint)
        size = records.take(rec.SIZE, "a size record")
        table = _empty_table(rec.AMPLITUDE_ROW)
        if not records.at_end() and records.peek().startswith(rec.AMPLITUDE_HEADER[0][:7]):
            records.take(rec.AMPLITUDE_HEADER, "the amplitude header")
            table = records.take_table(rec.AMPLITUDE_ROW, "an amplitude row", (_SIZE_START,))
        cases.append(
            AmplitudeCase(
                **size,
                theta=table["theta"],
                s1=_complex_column(table, "s1"),
                s2=_complex_column(table, "s2"),
                s11=table["s11"],
                pol=_negated(table["minus_pol"]),
            )
        )
    return cases
