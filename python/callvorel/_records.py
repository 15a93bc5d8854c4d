"""Record layouts of the report files and the matching of one record against its layout.

Every record the program writes into callvorel.out and callvorel.outS_j is a fixed sequence of
literal texts and right-aligned numeric fields of fixed width. A layout lists those pieces; a
record matches a layout when each literal stands in its columns and each field holds a number.
"""

import math
import re

import numpy as np

# A numeric field as the program edits it: blanks, an optional minus sign, digits with a point,
# and for E fields the exponent letter, its sign and two digits.
_NUMBER_TEXT = r"-?(?:\d+\.\d*|\.\d+)(?:E[+-]\d\d)?"
_NUMBER = re.compile(_NUMBER_TEXT)

# Values that are not finite are printed as three letters after an optional minus sign.
_NOT_FINITE = {
    "NaN": math.nan,
    "-NaN": -math.nan,
    "INF": math.inf,
    "-INF": -math.inf,
}


class Field:
    """A right-aligned numeric field of `width` columns; its value is stored under `name`."""

    __slots__ = ("name", "width")

    def __init__(self, name, width):
        self.name = name
        self.width = width


class RecordError(ValueError):
    """A record does not match the layout it was read with; `reason` says where it differs."""

    def __init__(self, reason):
        super().__init__(reason)
        self.reason = reason


def field_value(text):
    """The value of one numeric field's characters.

    A field of asterisks (a value too wide for its field) and NaN, -NaN read as NaN; INF and -INF
    as the infinities. Raises RecordError for anything else that is not a number.
    """
    digits = text.lstrip(" ")
    if not digits:
        raise RecordError("an empty field")
    if digits == "*" * len(text):
        return math.nan
    if digits in _NOT_FINITE:
        return _NOT_FINITE[digits]
    if not _NUMBER.fullmatch(digits):
        raise RecordError(f"{text!r} is not a number")
    return float(digits)


def layout_width(layout):
    """The number of columns of a record of this layout."""
    return sum(len(piece) if isinstance(piece, str) else piece.width for piece in layout)


def match_record(record, layout):
    """The field values of `record` (a dict by field name), or RecordError where it differs.

    Trailing blanks are ignored: the program's records never end in a blank.
    """
    record = record.rstrip(" ")
    width = layout_width(layout)
    if len(record) != width:
        raise RecordError(f"{len(record)} columns where this record has {width}")
    values = {}
    column = 0
    for piece in layout:
        if isinstance(piece, str):
            if record[column : column + len(piece)] != piece:
                raise RecordError(f"columns {column + 1}-{column + len(piece)} are not {piece!r}")
            column += len(piece)
        else:
            text = record[column : column + piece.width]
            try:
                values[piece.name] = field_value(text)
            except RecordError as error:
                raise RecordError(
                    f"columns {column + 1}-{column + piece.width}: {error.reason}"
                ) from None
            column += piece.width
    return values


def field_names(layout):
    """The names of the fields of a layout, in order."""
    return [piece.name for piece in layout if not isinstance(piece, str)]


def _rows_pattern(layout):
    parts = []
    for piece in layout:
        parts.append(re.escape(piece) if isinstance(piece, str) else f" *{_NUMBER_TEXT}")
    return re.compile("(?:" + "".join(parts) + "\n)*")


_ROWS_PATTERNS = {}


def match_rows(rows, layout):
    """The columns of many records of one layout at once (float64 arrays by field name), or None
    when some record is not plainly such a record (then match_record tells which and why).

    Each record must hold only finite numbers in its fields (the values that are not numbers are
    left to match_record), and each field its number right-aligned in its own columns.
    """
    names = field_names(layout)
    if not rows:
        return {name: np.empty(0, dtype=np.float64) for name in names}
    width = layout_width(layout)
    if any(len(row) != width for row in rows):
        return None
    text = "\n".join(rows) + "\n"
    if "*" in text or "N" in text or "I" in text:
        return None
    pattern = _ROWS_PATTERNS.get(id(layout))
    if pattern is None:
        pattern = _ROWS_PATTERNS[id(layout)] = _rows_pattern(layout)
    if pattern.fullmatch(text) is None:
        return None
    chars = np.frombuffer(text.encode("latin-1"), dtype=np.uint8).reshape(len(rows), width + 1)
    columns = {}
    column = 0
    for piece in layout:
        if isinstance(piece, str):
            column += len(piece)
            continue
        field = chars[:, column:column + piece.width]
        blank = field == ord(" ")
        # Right-aligned: blanks only before the number, and the number ends at the field's end.
        if np.any(blank[:, 1:] & ~blank[:, :-1]) or np.any(blank[:, -1]):
            return None
        texts = np.ascontiguousarray(field).view(f"S{piece.width}").ravel()
        columns[piece.name] = texts.astype(np.float64)
        column += piece.width
    return columns


# The index record: " Complex refractive index= 1.500E+00 + 0.000E+00*i".
INDEX = (" Complex refractive index=", Field("re", 10), " +", Field("im", 10), "*i")

# The size record, the first record of every case in both files.
SIZE = (" radius=", Field("radius", 11), " lambda=", Field("wavelength", 11), " x=", Field("x", 11))

# The efficiency records: an empty one, then Qext, Qsca, Qabs and <cos>, then Qbk under Qsca.
EFFICIENCIES = (
    (),
    (
        "Qext=", Field("qext", 11),
        " Qsca=", Field("qsca", 11),
        " Qabs=", Field("qabs", 11),
        " &lt;cos&gt;=", Field("g", 11),
    ),
    (" " * 17 + "Qbk =", Field("qbk", 11)),
)

TABLE_HEADER = (
    "  theta       S11         S12=S21       S33=S44      S34=-S43       P",
)

TABLE_ROW = (
    " ", Field("theta", 6),
    "  ", Field("s11", 12),
    "  ", Field("s12", 12),
    "  ", Field("s33", 12),
    "  ", Field("s34", 12),
    Field("pol", 9),
)

AMPLITUDE_HEADER = (
    "  theta  --------- S_1 ----------  --------- S_2 ---------- --  S_11 --    -pol.",
)

AMPLITUDE_ROW = (
    " ", Field("theta", 6),
    Field("s1_re", 13), Field("s1_im", 13),
    Field("s2_re", 13), Field("s2_im", 13),
    Field("s11", 12),
    Field("minus_pol", 9),
)
