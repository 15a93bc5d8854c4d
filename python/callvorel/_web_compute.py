"""The spheres of /api/scatter computed by the library in binary64, and their answer as JSON.

The server forms two inputs itself, in binary64 and in a fixed order: the size parameter
x = ((2*pi * radius) * medium) / wavelength from a radius and a vacuum wavelength, and the principal
square root of a dielectric constant. The library divides the sphere's index by the medium's, and
the answer shows the relative index it used.

The answer is the first sphere's inputs as used and its results, the spheres compared with it
under "also" (each an answer of the same form), for a layered sphere its layers under "layers"
(core first, the outer one last; x, m and index there are the outer layer's; m and index are
[real, imaginary], or "conductor" for a perfectly conducting sphere or core), and under
"warnings" what a person should know before reading the numbers: an angle step coarser than a
sphere's lobes (about 180 degrees / x wide), which the table and the plots would then miss.
"""

from __future__ import annotations

import json
import math
import re
from typing import Any, Callable

import numpy as np

from . import LimitError, Scattering, _core, scatter
from ._double import size_parameter
from ._web_numbers import two_digits
from ._web_inputs import (CONDUCTOR, LABELS, HALF_TURN, InputError, LayerQuery, ScatterQuery,
                          SphereQuery, is_conductor, layer_parameter, layer_where)

PRECISION = "binary64"  # every value the library takes and gives

# Per-angle results and the complex ones among them, as the answer lists them.
_EFFICIENCIES = ("qext", "qsca", "qabs", "qbk", "g", "qpr")
_PER_ANGLE = ("theta", "s11", "s12", "s33", "s34", "pol")
_AMPLITUDES = ("s1", "s2")


def sqrt_epsilon(a: float, b: float) -> tuple[float, float]:
    """The principal square root (n, k) of the dielectric constant a + ib, in binary64.

    r = |a + ib| is the core's modulus (callvorel._core.modulus64), w = sqrt((r + |a|) * 0.5);
    the root is (w, (b/w) * 0.5) for a > 0, else ((b/v) * 0.5, v) with v = -w for b < 0 and
    v = w otherwise.
    """
    if a == 0 and b == 0:
        return 0.0, 0.0
    r = _core.modulus64(complex(a, b))
    w = math.sqrt((r + abs(a)) * 0.5)
    if a > 0:
        return w, (b / w) * 0.5
    v = -w if b < 0 else w
    return (b / v) * 0.5, v


def _size(query: SphereQuery) -> float:
    """The size parameter typed, or formed from the radius and the wavelength."""
    if query.x is not None:
        return query.x
    x = size_parameter(query.radius, query.wavelength, query.medium)
    if not (x > 0 and math.isfinite(x)):
        raise InputError(f"{LABELS['radius']} {query.radius:g} and "
                         f"{LABELS['wavelength'].lower()} {query.wavelength:g} give the size "
                         f"parameter x = {x:g}: it must be more than 0 and finite", "radius")
    return x


def _index(query: SphereQuery | LayerQuery, where: str = "",
           parameter: str = "eps_real") -> complex:
    """The sphere's (or a layer's) own refractive index, typed or the root of its dielectric
    constant."""
    if query.index is not None:
        return query.index
    n, k = sqrt_epsilon(query.epsilon.real, query.epsilon.imag)
    if not n > 0:
        raise InputError(f"{where}Dielectric constant ε = {query.epsilon} gives the refractive "
                         f"index {complex(n, k)}, whose real part is not more than 0", parameter)
    return complex(n, k)


def layer_geometry(query: SphereQuery) -> tuple[list[float], list[complex]]:
    """The layers' outer size parameters and own indices, core first, the sphere's outer layer
    last (one layer for a homogeneous sphere)."""
    xs, indices = [], []
    for place, layer in enumerate(query.layers, start=1):
        if layer.x is not None:
            xs.append(layer.x)
        else:
            x = size_parameter(layer.radius, query.wavelength, query.medium)
            if not (x > 0 and math.isfinite(x)):
                raise InputError(f"{layer_where(place)}{LABELS['radius']} {layer.radius:g} "
                                 f"gives the size parameter x = {x:g}: it must be more than 0 "
                                 "and finite", layer_parameter(place, "radius"))
            xs.append(x)
        indices.append(_index(layer, layer_where(place), layer_parameter(place, "eps")))
    xs.append(_size(query))
    indices.append(_index(query))
    return xs, indices


def _compute(query: SphereQuery, x: float | list[float],
             index: complex | list[complex]) -> Scattering:
    """The library's results for the sphere, at the grid of nang or at the angles theta; x and
    index the layers' (core first) for a layered sphere.

    Raises InputError with the library's message where it refuses the sphere.
    """
    size_name = "x" if query.x is not None else "radius"
    angles = {"nang": query.nang} if query.theta is None else {"theta": query.theta}
    try:
        # An index that overflows or underflows when divided by the medium is refused (by the
        # library, or below), not warned about.
        with np.errstate(all="ignore"):
            r = scatter(x, index, **angles, gain=query.gain, medium=query.medium)
    except LimitError as error:
        raise InputError(f"{LABELS[size_name]}: {error}: give a smaller size or index",
                         size_name) from error
    except ValueError as error:
        raise InputError(str(error)) from error
    if not np.all(np.real(r.m) > 0):
        raise InputError(f"{LABELS['medium']}: the index relative to the medium, m = {r.m}, has "
                         "a real part that is not more than 0", "medium")
    return r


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


def _index_answer(index: complex) -> list[float] | str:
    """An index as the answer gives it: [real, imaginary], or "conductor" for a perfect
    conductor (whose m is infinite, which JSON cannot write)."""
    return CONDUCTOR if is_conductor(index) else [index.real, index.imag]


def _number(value: float) -> float | None:
    return value if math.isfinite(value) else None


def _sphere_answer(query: SphereQuery, reals: Callable[[np.ndarray], Any] = _finite_list,
                   pairs: Callable[[np.ndarray], Any] = _pairs) -> dict[str, Any]:
    """The answer for one sphere: the inputs as used and the library's results, the per-angle
    results as reals(values) and the amplitudes as pairs(values).

    Raises InputError for inputs the library cannot compute (LimitError and its other ValueErrors
    carry its message).
    """
    if query.layers:
        xs, indices = layer_geometry(query)
        r = _compute(query, xs, indices)
        x, m, index = float(r.x[-1]), complex(r.m[-1]), indices[-1]
    else:
        index = _index(query)
        r = _compute(query, _size(query), index)
        x, m = r.x, r.m
    used: dict[str, Any] = {
        "precision": PRECISION,
        "x": x,
        "m": _index_answer(m),
        "index": _index_answer(index),
        "medium": query.medium,
        "nang": r.nang,
        "angles": len(r.theta),
        "gain": query.gain,
    }
    if query.theta_step is not None:
        used["theta_step"] = query.theta_step
    if query.radius is not None:
        used["radius"] = query.radius
        used["wavelength"] = query.wavelength
    if query.epsilon is not None:
        used["eps"] = [query.epsilon.real, query.epsilon.imag]
    for name in _EFFICIENCIES:
        used[name] = _number(getattr(r, name))
    for name in _PER_ANGLE:
        used[name] = reals(getattr(r, name))
    for name in _AMPLITUDES:
        used[name] = pairs(getattr(r, name))
    if query.layers:
        used["layers"] = _layers_used(query, r, indices)
    return used


def _layers_used(query: SphereQuery, r: Scattering, indices: list[complex]) -> list[dict]:
    """Each layer as used, core first: its x, relative index m and own index, and its radius
    or dielectric constant where it was given so."""
    given = [*query.layers, query]
    layers = []
    for k, layer in enumerate(given):
        entry: dict[str, Any] = {"x": float(r.x[k]), "m": _index_answer(complex(r.m[k])),
                                 "index": _index_answer(indices[k])}
        if layer.radius is not None:
            entry["radius"] = layer.radius
        if layer.epsilon is not None:
            entry["eps"] = [layer.epsilon.real, layer.epsilon.imag]
        layers.append(entry)
    return layers


def angle_step(query: SphereQuery) -> float | None:
    """The step between neighbouring angles in degrees, None for a list of angles."""
    if query.nang is not None:
        return (HALF_TURN / 2) / (query.nang - 1)
    return query.theta_step


def lobe_warnings(step: float | None, spheres: list[dict[str, Any]]) -> list[str]:
    """A warning for an angle step coarser than the lobes of the largest sphere, whose angular
    width is about 180/x degrees."""
    if step is None:
        return []
    largest = max(range(len(spheres)), key=lambda k: spheres[k]["x"])
    x = spheres[largest]["x"]
    lobe = HALF_TURN / x
    if step <= lobe:
        return []
    which = "" if len(spheres) == 1 else f" (sphere {largest + 1})"
    return [f"{LABELS['step']} of {step:.6g} is coarser than the lobes of the sphere of x = "
            f"{x:.6g}{which}, about 180°/x = {lobe:.3g}° wide: the table and the plots miss "
            f"its peaks and dips; a step of {two_digits(lobe, up=False)} or less shows them"]


def answer(query: ScatterQuery, reals: Callable[[np.ndarray], Any] = _finite_list,
           pairs: Callable[[np.ndarray], Any] = _pairs) -> dict[str, Any]:
    """The API's answer: the first sphere's, with the compared spheres' under "also" and the
    warnings about the angles; the per-angle results as reals(values), the amplitudes as
    pairs(values) (by default lists of floats and of [real, imaginary] pairs, None for NaN).

    Raises InputError for inputs the library cannot compute (LimitError and its other ValueErrors
    carry its message), naming the compared sphere where it is one of those.
    """
    first = _sphere_answer(query.sphere, reals, pairs)
    compared = []
    for place, sphere in enumerate(query.also, start=2):
        try:
            compared.append(_sphere_answer(sphere, reals, pairs))
        except InputError as error:
            raise InputError(f"Compared sphere {place}: {error}", "also") from error
    first["also"] = compared
    first["warnings"] = lobe_warnings(angle_step(query.sphere), [first, *compared])
    return first


# A list made by the compiled module stands in the answer as this mark and its number, a string
# that json.dumps writes as "\u0000<number>": no other string of the answer begins with U+0000.
_MADE = "\x00"
_MADE_TEXT = re.compile(r'"\\u0000(\d+)"')


def answer_json(query: ScatterQuery) -> bytes:
    """answer(query) as compact JSON text (NaN never appears: it is null), its number lists
    written by the compiled module: the same text as json.dumps gives them, in a fifth of the time.
    """
    made: list[str] = []

    def place(text: str) -> str:
        made.append(text)
        return f"{_MADE}{len(made) - 1}"

    listed = answer(query, lambda v: place(_core.json_reals(v)),
                    lambda v: place(_core.json_pairs(v)))
    text = json.dumps(listed, allow_nan=False, separators=(",", ":"))
    return _MADE_TEXT.sub(lambda match: made[int(match.group(1))], text).encode()
