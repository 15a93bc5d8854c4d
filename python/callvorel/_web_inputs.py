"""The query of /api/scatter read into one sphere's inputs, with a message a person can act on for
every input that cannot be used.

Numbers are plain decimal texts (1.5, -0.01, 2.5e-3) of at most MAX_NUMBER_CHARS characters; NaN,
infinities, hexadecimal and digit separators are refused. Every parameter is given at most once and
unknown parameters are refused, so that a misspelt name never passes silently.

The angles are the grid of nang angles from 0 to 90 degrees and their mirrors, or theta_step: the
angles k*step from 0 up to 180 degrees, 180 included, each the binary64 value nearest to k times
the step as typed (so a step of 0.1 gives 0.3, not 3*0.1), or theta: a comma-separated list.
"""

from __future__ import annotations

import dataclasses
import fractions
import math
import re
from typing import Mapping, Sequence

MAX_QUERY_BYTES = 4096  # the whole query string, before decoding
MAX_NUMBER_CHARS = 100  # one number's text
MAX_ANGLES = 100_000  # table rows per request, 2*nang - 1
MAX_NANG = (MAX_ANGLES + 1) // 2  # 50000 angles from 0 to 90 degrees: 99999 rows
DEFAULT_NANG = 91  # one-degree steps
HALF_TURN = 180  # degrees: the last scattering angle

# What each parameter is, for the message that answers an unknown one.
PARAMETERS = {
    "x": "size parameter 2*pi*radius*medium/wavelength",
    "radius": "sphere radius, in the unit of the wavelength",
    "wavelength": "wavelength in vacuum",
    "medium": "real refractive index of the medium (default 1)",
    "m_real": "real part of the sphere's refractive index",
    "m_imag": "imaginary part of the sphere's refractive index (default 0, positive absorbs)",
    "eps_real": "real part of the sphere's dielectric constant (instead of m)",
    "eps_imag": "imaginary part of the sphere's dielectric constant (default 0)",
    "nang": f"number of angles from 0 to 90 degrees, 2 to {MAX_NANG} (default {DEFAULT_NANG})",
    "theta_step": "angle step in degrees: the angles from 0 to 180 in that step, 180 included "
    "(instead of nang)",
    "theta": "scattering angles in degrees, any finite values (each gives the results at its "
    "cosine), separated by commas (instead of nang)",
    "gain": "true to allow a negative imaginary part (a medium with gain)",
}

_NUMBER = re.compile(r"[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?", re.ASCII)
_INTEGER = re.compile(r"[+-]?\d+", re.ASCII)
_TRUE = ("true", "1", "yes", "on")
_FALSE = ("false", "0", "no", "off")


class InputError(ValueError):
    """An input of the request that cannot be used; `parameter` names it where there is one."""

    def __init__(self, message: str, parameter: str | None = None) -> None:
        super().__init__(message)
        self.parameter = parameter


@dataclasses.dataclass(frozen=True)
class SphereQuery:
    """One sphere as the request gives it, every number a float as typed.

    Exactly one of `x` and the pair (`radius`, `wavelength`) is set, exactly one of `index`
    (the sphere's refractive index) and `epsilon` (its dielectric constant), and exactly one of
    `nang` (the grid) and `theta` (the angles in degrees, from `theta_step` where it is given).
    """

    x: float | None
    radius: float | None
    wavelength: float | None
    medium: float
    index: complex | None
    epsilon: complex | None
    nang: int | None
    theta: tuple[float, ...] | None
    theta_step: float | None
    gain: bool


def _shown(text: str) -> str:
    return repr(text) if text else "empty"


def _text(query: Mapping[str, str], name: str) -> str | None:
    text = query.get(name)
    if text is None:
        return None
    text = text.strip()
    if not text:
        raise InputError(f"{name} is empty: give a number", name)
    if len(text) > MAX_NUMBER_CHARS:
        raise InputError(f"{name} is a text of {len(text)} characters: a number here has at most "
                         f"{MAX_NUMBER_CHARS}", name)
    return text


def _number(query: Mapping[str, str], name: str) -> float | None:
    """The number named `name`, None when it is not given."""
    text = _text(query, name)
    if text is None:
        return None
    word = text.lower().lstrip("+-")
    if word == "nan":
        raise InputError(f"{name} is NaN (not a number): give a finite number", name)
    if word in ("inf", "infinity"):
        raise InputError(f"{name} is infinite: give a finite number", name)
    if not _NUMBER.fullmatch(text):
        raise InputError(f"{name} = {_shown(text)} is not a number: write it like 1.5, -0.01 or "
                         "2.5e-3", name)
    value = float(text)
    if not math.isfinite(value):
        raise InputError(f"{name} = {text} is larger than any number the computation holds", name)
    return value


def _positive(query: Mapping[str, str], name: str) -> float | None:
    value = _number(query, name)
    if value is not None and not value > 0:
        raise InputError(f"{name} = {query[name].strip()} must be greater than 0", name)
    return value


def step_angles(step_text: str) -> tuple[float, ...]:
    """The angles k*step, k = 0, 1, ... while below 180 degrees, and 180 itself.

    Each angle is k times the decimal step as typed, rounded once to binary64 (the integer
    quotient k*p/q of the step's exact fraction p/q), so that the angles are the decimals one
    expects: a step of 0.1 gives 0.3 and 179.9. The caller has checked the step is positive.
    """
    step = fractions.Fraction(step_text)
    p, q = step.numerator, step.denominator
    below = -((-HALF_TURN * q) // p)  # ceil(180/step): the angles k*step < 180
    if below + 1 > MAX_ANGLES:
        raise InputError(f"theta_step = {step_text} gives {below + 1} angles: at most "
                         f"{MAX_ANGLES} are computed in one request (a step of at least "
                         f"{HALF_TURN / (MAX_ANGLES - 1):.6g} degrees)", "theta_step")
    return tuple(k * p / q for k in range(below)) + (float(HALF_TURN),)


def _listed_angles(text: str) -> tuple[float, ...]:
    """The angles of a comma-separated list: any finite degrees, as every surface takes them
    (the results at an angle are those at its cosine: -30 gives those of 30 to rounding)."""
    items = text.split(",")
    if len(items) > MAX_ANGLES:
        raise InputError(f"theta lists {len(items)} angles: at most {MAX_ANGLES} are computed "
                         "in one request", "theta")
    angles = []
    for place, item in enumerate(items, start=1):
        if not item.strip():
            raise InputError(f"theta: angle {place} of the list is empty: give numbers "
                             "separated by commas, such as 0,0.5,1,2", "theta")
        angles.append(_number({"theta": item}, "theta"))
    return tuple(angles)


def _angles(query: Mapping[str, str]) -> tuple[int | None, tuple[float, ...] | None,
                                                float | None]:
    """(nang, theta, theta_step): the grid's nang, or the angles of theta_step or theta."""
    given = [name for name in ("nang", "theta_step", "theta") if name in query]
    if len(given) > 1:
        raise InputError(f"give one of nang, theta_step and theta, not {' and '.join(given)}",
                         given[1])
    if "theta_step" in query:
        step = _positive(query, "theta_step")
        return None, step_angles(query["theta_step"].strip()), step
    if "theta" in query:
        if not query["theta"].strip():
            raise InputError("theta is empty: give angles in degrees separated by commas, such "
                             "as 0,0.5,1,2", "theta")
        return None, _listed_angles(query["theta"]), None
    text = _text(query, "nang")
    if text is None:
        return DEFAULT_NANG, None, None
    if not _INTEGER.fullmatch(text):
        raise InputError(f"nang = {_shown(text)} is not a whole number", "nang")
    nang = int(text)
    if nang < 2:
        raise InputError(f"nang = {nang}: give at least 2 (the angles 0, 90 and 180 degrees)",
                         "nang")
    if nang > MAX_NANG:
        raise InputError(f"nang = {nang} gives {2 * nang - 1} angles: at most {MAX_ANGLES} are "
                         f"computed in one request (nang up to {MAX_NANG})", "nang")
    return nang, None, None


def _gain(query: Mapping[str, str]) -> bool:
    text = query.get("gain")
    if text is None:
        return False
    word = text.strip().lower()
    if word in _TRUE:
        return True
    if word in _FALSE:
        return False
    raise InputError(f"gain = {_shown(text[:MAX_NUMBER_CHARS])}: give true or false", "gain")


def _size(query: Mapping[str, str]) -> tuple[float | None, float | None, float | None]:
    has_pair = "radius" in query or "wavelength" in query
    if "x" in query:
        if has_pair:
            raise InputError("give either x or radius and wavelength, not both", "x")
        return _positive(query, "x"), None, None
    if not has_pair:
        raise InputError("the size is missing: give x, or radius and wavelength", "x")
    for name in ("radius", "wavelength"):
        if name not in query:
            raise InputError(f"{name} is missing: radius and wavelength go together", name)
    return None, _positive(query, "radius"), _positive(query, "wavelength")


def _parts(query: Mapping[str, str], prefix: str, gain: bool) -> tuple[float, float]:
    """The parts PREFIX_real and PREFIX_imag (default 0) of the sphere's index or dielectric
    constant; a negative imaginary part only with gain."""
    real_name, imag_name = f"{prefix}_real", f"{prefix}_imag"
    if real_name not in query:
        raise InputError(f"{real_name} is missing: give the sphere's refractive index m_real (and "
                         "m_imag), or its dielectric constant eps_real (and eps_imag)", real_name)
    real = _number(query, real_name)
    imag = _number(query, imag_name)
    imag = 0.0 if imag is None else imag
    if imag < 0 and not gain:
        raise InputError(f"{imag_name} = {query[imag_name].strip()} is negative, which describes "
                         f"a sphere with gain: an absorbing sphere has {imag_name} > 0; add "
                         "gain=true to compute it anyway", imag_name)
    return real, imag


def _material(query: Mapping[str, str], gain: bool) -> tuple[complex | None, complex | None]:
    given_m = "m_real" in query or "m_imag" in query
    given_eps = "eps_real" in query or "eps_imag" in query
    if given_m and given_eps:
        raise InputError("give the refractive index (m_real, m_imag) or the dielectric constant "
                         "(eps_real, eps_imag), not both", "eps_real")
    if not given_eps:
        real, imag = _parts(query, "m", gain)
        if not real > 0:
            raise InputError(f"m_real = {query['m_real'].strip()} must be greater than 0",
                             "m_real")
        return complex(real, imag), None
    real, imag = _parts(query, "eps", gain)
    if imag == 0 and real <= 0:
        raise InputError(f"eps_real = {query['eps_real'].strip()} with eps_imag 0 gives a "
                         "refractive index whose real part is 0: give eps_real > 0 or an "
                         "eps_imag", "eps_real")
    return None, complex(real, imag)


def read_query(items: Sequence[tuple[str, str]]) -> SphereQuery:
    """The sphere of a request's query, given as its (name, value) pairs in order.

    Raises InputError for a parameter given twice, an unknown one, a missing or conflicting one,
    and every value that is not a usable number.
    """
    query: dict[str, str] = {}
    for name, value in items:
        if name not in PARAMETERS:
            shown = name if len(name) <= 40 else name[:40] + "..."
            raise InputError(f"unknown parameter {shown!r}: the parameters are "
                             + ", ".join(PARAMETERS))
        if name in query:
            raise InputError(f"{name} is given twice", name)
        query[name] = value
    gain = _gain(query)
    x, radius, wavelength = _size(query)
    medium = _positive(query, "medium")
    index, epsilon = _material(query, gain)
    nang, theta, theta_step = _angles(query)
    return SphereQuery(x=x, radius=radius, wavelength=wavelength,
                       medium=1.0 if medium is None else medium, index=index, epsilon=epsilon,
                       nang=nang, theta=theta, theta_step=theta_step, gain=gain)
