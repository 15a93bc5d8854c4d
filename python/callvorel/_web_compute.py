"""One sphere of /api/scatter computed by the library, and its answer as JSON.

The sphere's inputs are formed in the precision the library computes in, every operation rounded
to it in a fixed order: the size parameter x = ((2*pi * radius) * medium) / wavelength, the
principal square root of a dielectric constant, and the relative index m/medium (each part divided
by the medium's index). In binary32 these are the program's own operations, so a sphere typed into
the page is the same sphere, to the bit, as in the program's dialogue.
"""

from __future__ import annotations

import dataclasses
import functools
import inspect
import json
import math
import re
from typing import Any, Callable, Mapping

import numpy as np

from . import scatter
from ._web_inputs import MAX_X, InputError, SphereQuery

# The keywords of a binary64 library; the binary32 one takes (x, m, nang) only.
_BINARY64_KEYWORDS = frozenset({"precision", "gain"})


def _parameter_names(signature_line: str) -> list[str]:
    """The parameter names of a line "name(x: float, m: complex, nang: int = 91) -> T"."""
    inside = signature_line[signature_line.find("(") + 1: signature_line.rfind(")")]
    names, depth, item = [], 0, ""
    for c in inside + ",":
        depth += (c in "([{") - (c in ")]}")
        if c == "," and depth == 0:
            name = re.match(r"\s*\**\s*(\w+)", item)
            names += [name.group(1)] if name else []
            item = ""
        else:
            item += c
    return names


def library_keywords(function: Callable[..., Any]) -> frozenset[str]:
    """The parameter names of `function`, from its signature or else from the signature lines
    of its docstring (an extension function's signature is only written there, one line per
    overload: "name(x: float, m: complex, ...)" or "1. name(...)")."""
    try:
        return frozenset(inspect.signature(function).parameters)
    except (TypeError, ValueError):
        lines = (function.__doc__ or "").splitlines()
        signatures = [line for line in lines if re.match(r"\s*(?:\d+\.\s*)?\w+\(", line)]
        return frozenset(name for line in signatures for name in _parameter_names(line))


BINARY64 = _BINARY64_KEYWORDS <= library_keywords(scatter)


@dataclasses.dataclass(frozen=True)
class Precision:
    """The library's floating-point type, its name, and 2*pi rounded to it."""

    name: str
    real: type

    @property
    def two_pi(self) -> Any:
        return self.real(math.tau)  # 6.2831855 (0x40C90FDB) in binary32


PRECISION = Precision("binary64", np.float64) if BINARY64 else Precision("binary32", np.float32)


@dataclasses.dataclass(frozen=True)
class Sphere:
    """The library's inputs: x, the relative index m, and the sphere's own index."""

    x: float
    m: complex
    index: complex
    nang: int
    gain: bool


def sqrt_epsilon(a: float, b: float, real: type) -> tuple[Any, Any]:
    """The principal square root of the dielectric constant a + ib, in the type `real`.

    r = |L| sqrt(1 + (S/L)^2) is the modulus (L the part of larger magnitude, b when they are
    equal), w = sqrt((r + |a|) * 0.5); the root is (w, (b/w) * 0.5) for a > 0, else
    ((b/v) * 0.5, v) with v = -w for b < 0 and v = w otherwise.
    """
    a, b = real(a), real(b)
    if a == 0 and b == 0:
        return real(0), real(0)
    large, small = (a, b) if abs(a) > abs(b) else (b, a)
    t = small / large
    r = np.sqrt(real(1) + t * t) * abs(large)
    w = np.sqrt((r + abs(a)) * real(0.5))
    if a > 0:
        return w, (b / w) * real(0.5)
    v = -w if b < 0 else w
    return (b / v) * real(0.5), v


def sphere_of(query: SphereQuery, precision: Precision = PRECISION) -> Sphere:
    """x and the relative index of `query`, each operation rounded to `precision`.

    Raises InputError where a derived x or index leaves the range the library computes.
    """
    real = precision.real
    with np.errstate(all="ignore"):
        medium = real(query.medium)
        if query.x is not None:
            x = real(query.x)
        else:
            x = ((precision.two_pi * real(query.radius)) * medium) / real(query.wavelength)
        if query.index is not None:
            n, k = real(query.index.real), real(query.index.imag)
        else:
            n, k = sqrt_epsilon(query.epsilon.real, query.epsilon.imag, real)
        m_real, m_imag = n / medium, k / medium
    if not (x > 0 and x <= MAX_X):
        name = "x" if query.x is not None else "radius"
        raise InputError(f"the size parameter x = {float(x):g} is out of range: it must be "
                         f"greater than 0 and at most {MAX_X:.0f} in {precision.name}", name)
    if not (m_real > 0 and math.isfinite(m_real) and math.isfinite(m_imag)):
        name = "m_real" if query.index is not None else "eps_real"
        raise InputError(f"the relative index m = {complex(m_real, m_imag)} is out of range: its "
                         f"real part must be greater than 0 and finite in {precision.name}", name)
    return Sphere(x=float(x), m=complex(float(m_real), float(m_imag)),
                  index=complex(float(n), float(k)), nang=query.nang, gain=query.gain)


def _compute(sphere: Sphere) -> dict[str, Any]:
    """Every call of the library: one sphere's results, floats and float64/complex128 arrays.

    Raises the library's LimitError (a ValueError) past its limits.
    """
    if BINARY64:
        r = scatter(sphere.x, sphere.m, sphere.nang, precision="double", gain=sphere.gain)
        qpr = None  # among the results
    else:
        r = scatter(sphere.x, sphere.m, sphere.nang)
        # Qpr = Qext - g*Qsca, in the results' binary32.
        qpr = float(np.float32(r.qext) - np.float32(r.g) * np.float32(r.qsca))
    get = r.__getitem__ if isinstance(r, Mapping) else functools.partial(getattr, r)
    values: dict[str, Any] = {
        name: float(get(name)) for name in ("qext", "qsca", "qabs", "qbk", "g")}
    values["qpr"] = float(get("qpr")) if qpr is None else qpr
    for name in ("theta", "s11", "s12", "s33", "s34", "pol"):
        values[name] = np.asarray(get(name), dtype=np.float64)
    for name in ("s1", "s2"):
        values[name] = np.asarray(get(name), dtype=np.complex128)
    return values


def _finite_list(values: np.ndarray) -> list:
    """The values as Python floats, None (JSON null) in place of NaN and infinities."""
    listed = values.tolist()
    if np.isfinite(values).all():
        return listed
    return [v if math.isfinite(v) else None for v in listed]


def _pairs(values: np.ndarray) -> list:
    """Complex values as [real, imaginary] pairs."""
    flat = _finite_list(np.stack([values.real, values.imag], axis=-1).reshape(-1))
    return [flat[i:i + 2] for i in range(0, len(flat), 2)]


def _number(value: float) -> float | None:
    return value if math.isfinite(value) else None


def answer(query: SphereQuery) -> dict[str, Any]:
    """The API's answer for one sphere: the inputs as used and the library's results.

    Raises InputError for inputs the library cannot compute (LimitError and its other ValueErrors
    carry its message).
    """
    sphere = sphere_of(query)
    try:
        values = _compute(sphere)
    except ValueError as error:  # LimitError among them
        raise InputError(str(error)) from error
    used: dict[str, Any] = {
        "precision": PRECISION.name,
        "x": sphere.x,
        "m": [sphere.m.real, sphere.m.imag],
        "index": [sphere.index.real, sphere.index.imag],
        "medium": float(PRECISION.real(query.medium)),
        "nang": sphere.nang,
        "angles": len(values["theta"]),
        "gain": sphere.gain,
    }
    if query.radius is not None:
        used["radius"] = query.radius
        used["wavelength"] = query.wavelength
    if query.epsilon is not None:
        used["eps"] = [query.epsilon.real, query.epsilon.imag]
    for name in ("qext", "qsca", "qabs", "qbk", "g", "qpr"):
        used[name] = _number(values[name])
    for name in ("theta", "s11", "s12", "s33", "s34", "pol"):
        used[name] = _finite_list(values[name])
    for name in ("s1", "s2"):
        used[name] = _pairs(values[name])
    return used


def answer_json(query: SphereQuery) -> bytes:
    """answer(query) as compact JSON text (NaN never appears: it is null)."""
    return json.dumps(answer(query), allow_nan=False, separators=(",", ":")).encode()
