"""The number texts of the calculator's address and API: decimals, complex numbers in the link form
the page writes (1.5+0.01i), and the angles of a step.

Numbers are plain decimal texts (1.5, -0.01, 2.5e-3) of at most MAX_NUMBER_CHARS characters; NaN,
infinities, hexadecimal and digit separators are refused. A "+" in an address's query reads as a
space, so a space inside a number stands for "+": "1.5 0.01i" is 1.5+0.01i and "1e 5" is 1e+5.
Every error is an InputError whose message names the page's field (its label) and whose
`parameter` names the query's parameter.
"""

from __future__ import annotations

import fractions
import math
import re

MAX_NUMBER_CHARS = 100  # one number's text
MAX_ANGLES = 100_000  # table rows per request
HALF_TURN = 180  # degrees: the last scattering angle

_UNSIGNED = r"(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?"
_NUMBER = re.compile(rf"[+-]?{_UNSIGNED}", re.ASCII)
_INTEGER = re.compile(r"[+-]?\d+", re.ASCII)
_EXAMPLE = "write it like 1.5, -0.01 or 2.5e-3"


class InputError(ValueError):
    """An input of the request that cannot be used; `parameter` names it where there is one."""

    def __init__(self, message: str, parameter: str | None = None) -> None:
        super().__init__(message)
        self.parameter = parameter


def shown(text: str) -> str:
    """A text as a message quotes it."""
    return repr(text) if text else "empty"


def query_text(text: str) -> str:
    """A value of the query as typed: outer spaces removed, inner ones read as the "+" they were
    in the address."""
    return " ".join(text.split()).replace(" ", "+")


def checked_text(text: str, label: str, parameter: str) -> str:
    """The text of one number (refused when empty or longer than MAX_NUMBER_CHARS)."""
    text = query_text(text)
    if not text:
        raise InputError(f"{label} is empty: give a number", parameter)
    if len(text) > MAX_NUMBER_CHARS:
        raise InputError(f"{label} is a text of {len(text)} characters: a number here has at "
                         f"most {MAX_NUMBER_CHARS}", parameter)
    return text


def decimal(text: str, label: str, parameter: str) -> float:
    """The finite number of a decimal text."""
    text = checked_text(text, label, parameter)
    word = text.lower().lstrip("+-")
    if word == "nan":
        raise InputError(f"{label} is NaN (not a number): give a finite number", parameter)
    if word in ("inf", "infinity"):
        raise InputError(f"{label} is infinite: give a finite number", parameter)
    if not _NUMBER.fullmatch(text):
        raise InputError(f"{label} = {shown(text)} is not a number: {_EXAMPLE}", parameter)
    value = float(text)
    if not math.isfinite(value):
        raise InputError(f"{label} = {text} is larger than any number the computation holds",
                         parameter)
    return value


def whole(text: str, label: str, parameter: str) -> int:
    """The integer of a text of digits."""
    text = checked_text(text, label, parameter)
    if not _INTEGER.fullmatch(text):
        raise InputError(f"{label}: {parameter} = {shown(text)} is not a whole number", parameter)
    return int(text)


def _split_complex(text: str) -> tuple[str, str] | None:
    """The texts of the real and imaginary parts of 'a+bi', 'a-bi', 'a+i', 'a' or '(a,b)', None
    for a text of no such form. The parts are not checked here."""
    if text.startswith("(") and text.endswith(")") and text.count(",") == 1:
        real, imag = text[1:-1].split(",")
        return real, imag
    if text[-1:] not in ("i", "j"):
        return text, "0"
    body = text[:-1]
    # The sign that starts the imaginary part: the last one that is neither the first character
    # nor the sign of an exponent.
    at = max((k for k, c in enumerate(body) if c in "+-" and k > 0
              and body[k - 1] not in "eE"), default=None)
    if at is None:
        return None
    imag = body[at:]
    return body[:at], imag + "1" if imag in ("+", "-") else imag


def complex_parts(text: str, labels: tuple[str, str], what: str,
                  parameter: str) -> tuple[float, float, str]:
    """(real, imaginary, the imaginary part's text) of a complex number in the link form, each
    part a decimal as typed.

    `labels` are the page's fields of the two parts (which a part that is not a number names),
    `what` the number's name for a text of no complex form.
    """
    text = checked_text(text, what, parameter)
    parts = _split_complex(text)
    if parts is None:
        raise InputError(f"{what} = {shown(text)} is not a complex number: write it like "
                         "1.5+0.01i, 1.5 or (1.5,0.01)", parameter)
    return (decimal(parts[0], labels[0], parameter), decimal(parts[1], labels[1], parameter),
            parts[1])


def two_digits(value: float, up: bool) -> str:
    """A positive value rounded up or down to 2 significant digits, as text: a bound that a
    message can offer and the input then meets."""
    scale = 10.0 ** (math.floor(math.log10(value)) - 1)
    steps = math.ceil(value / scale) if up else math.floor(value / scale)
    return f"{steps * scale:.2g}"


def step_angles(step_text: str, label: str = "Step in degrees",
                parameter: str = "step") -> tuple[float, ...]:
    """The angles k*step, k = 0, 1, ... while below 180 degrees, and 180 itself.

    Each angle is k times the decimal step as typed, rounded once to binary64 (the integer
    quotient k*p/q of the step's exact fraction p/q), so that the angles are the decimals one
    expects: a step of 0.1 gives 0.3 and 179.9. The caller has checked the step is positive.
    """
    step = fractions.Fraction(query_text(step_text))
    p, q = step.numerator, step.denominator
    below = -((-HALF_TURN * q) // p)  # ceil(180/step): the angles k*step < 180
    if below + 1 > MAX_ANGLES:
        raise InputError(f"{label} of {query_text(step_text)} gives {below + 1} angles: at most "
                         f"{MAX_ANGLES} are computed in one request (a step of at least "
                         f"{HALF_TURN / (MAX_ANGLES - 1):.6g} degrees)", parameter)
    return tuple(k * p / q for k in range(below)) + (float(HALF_TURN),)
