"""The query of /api/scatter read into the spheres to compute, with a message in the page's own
words for every input that cannot be used.

The API takes the page's address as it is (/?x=5&m=1.5+0.01i&nang=19 gives /api/scatter?x=5&...)
and the parameters of each part on their own (m_real and m_imag, eps_real and eps_imag,
theta_step). Every parameter but `also` is given at most once, and unknown parameters are refused,
so that a misspelt name never passes silently. Messages name the page's fields ("Step in degrees
must be more than 0") and end with the parameter where that helps a link's writer; the
InputError's `parameter` names it for the page to mark.

The angles are the grid of nang angles from 0 to 90 degrees and their mirrors, or step (or
theta_step): the angles k*step from 0 up to 180 degrees, 180 included, each the binary64 value
nearest to k times the step as typed, or theta: a comma-separated list.

Each `also` adds a sphere to compare, at the first sphere's medium, angles and gain:
also=x:10;m:1.33+0.001i (a size, x or radius and wavelength, and an index, m or eps).

A layered sphere: each `layer`, core first, is a layer inside the sphere of the other parameters
(its outer layer), with its own outer size and index: layer=x:3;m:1.5+0.01i, or
layer=radius:0.3;m:1.5+0.01i when the sphere is given by its radius and wavelength (the
wavelength is the sphere's). The sizes must increase from the core out to the sphere's own. A
sphere without `layer` is the homogeneous sphere, its address as it always was. The messages of
a layer name it ("Layer 2: ..."), counted from 1 for the core, and mark its field, layerK.x
(or layerK.radius) for its size and layerK.m (or layerK.eps) for its index.

A perfectly conducting sphere is m=conductor (callvorel.PERFECT_CONDUCTOR), as a whole sphere, a
compared one (also=x:10;m:conductor) or the core of a layered sphere (layer=x:3;m:conductor);
m = 0, which some tables write for one, is refused with a message that says so.
"""

from __future__ import annotations

import dataclasses
from typing import Callable, Mapping, Sequence

from ._double import PERFECT_CONDUCTOR
from ._web_numbers import (HALF_TURN, MAX_ANGLES, MAX_NUMBER_CHARS, InputError, complex_parts,
                           decimal, query_text, shown, step_angles, two_digits, whole)

__all__ = ["MAX_NUMBER_CHARS", "MAX_QUERY_BYTES", "InputError", "read_query", "step_angles",
           "LayerQuery", "SphereQuery", "ScatterQuery", "layer_parameter", "layer_where",
           "CONDUCTOR", "is_conductor"]

MAX_QUERY_BYTES = 4096  # the whole query string, before decoding
MAX_NANG = (MAX_ANGLES + 1) // 2  # 50000 angles from 0 to 90 degrees: 99999 rows
DEFAULT_NANG = 91  # one-degree steps
MAX_ALSO = 5  # spheres compared with the first in one request
MAX_WEB_LAYERS = 10  # layers of one sphere, its outer layer included
MAX_NAME_SHOWN = 40  # characters of an unknown parameter's name in its message
CONDUCTOR = "conductor"  # the value of m that asks for a perfectly conducting sphere

# What each parameter is, for the message that answers an unknown one.
PARAMETERS = {
    "x": "size parameter 2*pi*radius*medium/wavelength",
    "radius": "sphere radius, in the unit of the wavelength",
    "wavelength": "wavelength in vacuum",
    "medium": "real refractive index of the medium (default 1)",
    "m": "the sphere's refractive index n+ki, such as 1.5+0.01i (or m_real and m_imag), or "
    "conductor for a perfectly conducting sphere",
    "m_real": "real part of the sphere's refractive index",
    "m_imag": "imaginary part of the sphere's refractive index (default 0, positive absorbs)",
    "eps": "the sphere's dielectric constant, such as 2.25+0.03i (instead of m)",
    "eps_real": "real part of the sphere's dielectric constant (instead of m)",
    "eps_imag": "imaginary part of the sphere's dielectric constant (default 0)",
    "nang": f"number of angles from 0 to 90 degrees, 2 to {MAX_NANG} (default {DEFAULT_NANG})",
    "step": "angle step in degrees: the angles from 0 to 180 in that step, 180 included "
    "(instead of nang)",
    "theta_step": "the same as step",
    "theta": "scattering angles in degrees, any finite values (each gives the results at its "
    "cosine), separated by commas (instead of nang)",
    "gain": "true to allow a negative imaginary part (a sphere with gain)",
    "also": f"another sphere to compare, such as x:10;m:1.33+0.001i (at most {MAX_ALSO})",
    "layer": "a layer inside the sphere, core first, such as x:3;m:1.5+0.01i (or "
    f"radius:0.3;m:...; at most {MAX_WEB_LAYERS - 1})",
}

# The page's field of each parameter, as its messages name it.
LABELS = {
    "x": "Size parameter x",
    "radius": "Radius",
    "wavelength": "Wavelength in vacuum",
    "medium": "Refractive index of the medium",
    "m_real": "Real part n",
    "m_imag": "Imaginary part k",
    "eps_real": "Real part ε′",
    "eps_imag": "Imaginary part ε″",
    "step": "Step in degrees",
    "theta_step": "Step in degrees",
    "nang": "Step in degrees",
    "theta": "Angles",
    "gain": "Allow gain",
}
_WHAT = {"m": "Refractive index m", "eps": "Dielectric constant ε"}
_ANGLE_PARAMETERS = ("nang", "step", "theta_step", "theta")
_SPHERE_PARAMETERS = ("x", "radius", "wavelength", "m", "eps")  # the names of an `also`
_LAYER_PARAMETERS = ("x", "radius", "m", "eps")  # the names of a `layer`
_TRUE = ("true", "1", "yes", "on")
_FALSE = ("false", "0", "no", "off")


@dataclasses.dataclass(frozen=True)
class LayerQuery:
    """A layer inside a sphere, as typed: its outer size (x, or radius in the unit of the
    sphere's wavelength: the one the sphere is given by) and exactly one of its refractive
    index and its dielectric constant."""

    x: float | None
    radius: float | None
    index: complex | None
    epsilon: complex | None


@dataclasses.dataclass(frozen=True)
class SphereQuery:
    """One sphere as the request gives it, every number a float as typed.

    Exactly one of `x` and the pair (`radius`, `wavelength`) is set, exactly one of `index`
    (the sphere's refractive index) and `epsilon` (its dielectric constant), and exactly one of
    `nang` (the grid) and `theta` (the angles in degrees, from `theta_step` where it is given).
    `layers`: the layers inside it, core first (none for a homogeneous sphere); the sphere's own
    size and index are then those of its outer layer.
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
    layers: tuple[LayerQuery, ...] = ()


@dataclasses.dataclass(frozen=True)
class ScatterQuery:
    """The spheres of one request: the first, and those compared with it at its angles."""

    sphere: SphereQuery
    also: tuple[SphereQuery, ...] = ()


@dataclasses.dataclass(frozen=True)
class _Fields:
    """The texts of one sphere's parameters, and how its messages begin and what they mark."""

    texts: Mapping[str, str]
    where: str = ""  # "Compared sphere 2: " for an `also`
    parameter: Callable[[str], str] = lambda name: name

    def label(self, name: str) -> str:
        return self.where + LABELS.get(name, name)

    def number(self, name: str) -> float | None:
        text = self.texts.get(name)
        return None if text is None else decimal(text, self.label(name), self.parameter(name))

    def positive(self, name: str) -> float | None:
        value = self.number(name)
        if value is not None and not value > 0:
            raise InputError(f"{self.label(name)} must be more than 0 ({name} = "
                             f"{query_text(self.texts[name])})", self.parameter(name))
        return value


def _gain(query: Mapping[str, str]) -> bool:
    text = query.get("gain")
    if text is None:
        return False
    word = text.strip().lower()
    if word in _TRUE:
        return True
    if word in _FALSE:
        return False
    raise InputError(f"Allow gain: gain = {shown(text[:MAX_NUMBER_CHARS])}: give true or false",
                     "gain")


def _size(f: _Fields) -> tuple[float | None, float | None, float | None]:
    has_pair = "radius" in f.texts or "wavelength" in f.texts
    if "x" in f.texts:
        if has_pair:
            raise InputError(f"{f.where}give either the size parameter x or the radius and the "
                             "wavelength, not both", f.parameter("x"))
        return f.positive("x"), None, None
    if not has_pair:
        raise InputError(f"{f.where}the size is missing: give the size parameter x, or the radius "
                         "and the wavelength", f.parameter("x"))
    for name in ("radius", "wavelength"):
        if name not in f.texts:
            raise InputError(f"{f.label(name)} is missing: the radius and the wavelength go "
                             "together", f.parameter(name))
    return None, f.positive("radius"), f.positive("wavelength")


def _parts(f: _Fields, prefix: str, gain: bool) -> tuple[float, float]:
    """The parts of the sphere's index (prefix m) or dielectric constant (eps), from PREFIX or
    PREFIX_real and PREFIX_imag (default 0); a negative imaginary part only with gain."""
    real_name, imag_name = f"{prefix}_real", f"{prefix}_imag"
    labels = (f.label(real_name), f.label(imag_name))
    if prefix in f.texts:
        if real_name in f.texts or imag_name in f.texts:
            raise InputError(f"{f.where}give {prefix} or {real_name} and {imag_name}, not both",
                             f.parameter(prefix))
        real, imag, imag_text = complex_parts(f.texts[prefix], labels, f.where + _WHAT[prefix],
                                              f.parameter(prefix))
    else:
        if real_name not in f.texts:
            raise InputError(f"{labels[0]} is missing: give the sphere's refractive index m (such "
                             "as 1.5+0.01i) or its dielectric constant eps",
                             f.parameter(real_name))
        real = f.number(real_name)
        imag = f.number(imag_name)
        imag_text = query_text(f.texts.get(imag_name, "0"))
        imag = 0.0 if imag is None else imag
    if imag < 0 and not gain:
        symbol = "k" if prefix == "m" else "ε″"
        raise InputError(f"{labels[1]} = {imag_text} is negative, which describes a sphere with "
                         f"gain (an absorbing sphere has {symbol} > 0): tick 'allow gain' for a "
                         "negative imaginary part (gain=true)",
                         f.parameter(prefix if prefix in f.texts else imag_name))
    return real, imag


def is_conductor(index: complex | None) -> bool:
    """Whether an index is that of a perfectly conducting sphere (m=conductor)."""
    return index is not None and index == PERFECT_CONDUCTOR


def _material(f: _Fields, gain: bool) -> tuple[complex | None, complex | None]:
    given_m = any(name in f.texts for name in ("m", "m_real", "m_imag"))
    given_eps = any(name in f.texts for name in ("eps", "eps_real", "eps_imag"))
    if given_m and given_eps:
        raise InputError(f"{f.where}give the refractive index m or the dielectric constant eps, "
                         "not both", f.parameter("eps" if "eps" in f.texts else "eps_real"))
    if not given_eps:
        if f.texts.get("m", "").strip().lower() == CONDUCTOR:
            return PERFECT_CONDUCTOR, None
        real, imag = _parts(f, "m", gain)
        if not real > 0:
            # m = 0 is how some tables write a perfect conductor: say where to ask for one.
            conductor = (f" (a perfectly conducting sphere is m={CONDUCTOR}, "
                         "callvorel.PERFECT_CONDUCTOR in the Python package, not m = 0)"
                         if real == 0 and imag == 0 else "")
            raise InputError(f"{f.label('m_real')} must be more than 0 (n = {real!r}){conductor}",
                             f.parameter("m" if "m" in f.texts else "m_real"))
        return complex(real, imag), None
    real, imag = _parts(f, "eps", gain)
    if imag == 0 and real <= 0:
        raise InputError(f"{f.label('eps_real')} = {real!r} with ε″ = 0 gives a refractive "
                         "index whose real part is 0: give ε′ > 0 or an ε″",
                         f.parameter("eps" if "eps" in f.texts else "eps_real"))
    return None, complex(real, imag)


def _angles(query: Mapping[str, str]) -> tuple[int | None, tuple[float, ...] | None,
                                                float | None]:
    """(nang, theta, step): the grid's nang, or the angles of step (theta_step) or theta."""
    given = [name for name in _ANGLE_PARAMETERS if name in query]
    if len(given) > 1:
        raise InputError(f"give one of nang, step and theta, not {' and '.join(given)}",
                         given[1])
    f = _Fields(query)
    label = LABELS["step"]
    for name in ("step", "theta_step"):
        if name in query:
            step = f.positive(name)
            return None, step_angles(query[name], label, name), step
    if "theta" in query:
        return None, _listed_angles(query["theta"]), None
    if "nang" not in query:
        return DEFAULT_NANG, None, None
    nang = whole(query["nang"], label, "nang")
    if nang < 2:
        raise InputError(f"{label}: nang = {nang} gives no step: give at least 2 (the angles 0, "
                         "90 and 180 degrees, a step of 90)", "nang")
    if nang > MAX_NANG:
        raise InputError(f"{label}: nang = {nang} gives {2 * nang - 1} angles: at most "
                         f"{MAX_ANGLES} are computed in one request (nang up to {MAX_NANG})",
                         "nang")
    return nang, None, None


def _listed_angles(text: str) -> tuple[float, ...]:
    """The angles of a comma-separated list: any finite degrees, as every surface takes them
    (the results at an angle are those at its cosine: -30 gives those of 30 to rounding)."""
    label = LABELS["theta"]
    if not text.strip():
        raise InputError(f"{label}: theta is empty: give angles in degrees separated by commas, "
                         "such as 0,0.5,1,2", "theta")
    items = text.split(",")
    if len(items) > MAX_ANGLES:
        raise InputError(f"{label}: theta lists {len(items)} angles: at most {MAX_ANGLES} are "
                         "computed in one request", "theta")
    angles = []
    for place, item in enumerate(items, start=1):
        if not item.strip():
            raise InputError(f"{label}: angle {place} of the list is empty: give numbers "
                             "separated by commas, such as 0,0.5,1,2", "theta")
        angles.append(decimal(item, f"{label}: theta", "theta"))
    return tuple(angles)


def _pair_texts(text: str, where: str, names: tuple[str, ...], example: str,
                parameter: str) -> dict[str, str]:
    """The name:value pairs, separated by ';', of an `also` or a `layer`."""
    texts: dict[str, str] = {}
    for item in text.split(";"):
        name, colon, value = item.strip().partition(":")
        if not colon or name not in names:
            raise InputError(f"{where}{shown(item.strip()[:MAX_NAME_SHOWN])} is not one of "
                             f"{', '.join(n + ':' for n in names)} (such as {example})",
                             parameter)
        if name in texts:
            raise InputError(f"{where}{name} is given twice", parameter)
        texts[name] = value
    return texts


def _also_texts(text: str, place: int) -> dict[str, str]:
    """The parameters of one `also`: name:value pairs separated by ';'."""
    return _pair_texts(text, f"Compared sphere {place + 1}: ", _SPHERE_PARAMETERS,
                       "also=x:10;m:1.33+0.001i", "also")


def layer_where(place: int) -> str:
    """How the messages of layer `place` (1: the core) begin."""
    return f"Layer {place}{' (the core)' if place == 1 else ''}: "


def layer_parameter(place: int, name: str) -> str:
    """The parameter that marks a field of layer `place` (1: the core)."""
    return f"layer{place}.{name}"


def _layer(text: str, place: int, by_radius: bool, gain: bool) -> LayerQuery:
    """Layer `place` (1: the core) of a `layer` value: its size (radius when the sphere is given
    by radius and wavelength, else x) and its index."""
    where = layer_where(place)
    texts = _pair_texts(text, where, _LAYER_PARAMETERS, "layer=x:3;m:1.5+0.01i",
                        layer_parameter(place, "x"))
    f = _Fields(texts, where, lambda name: layer_parameter(place, name.partition("_")[0]))
    size, other = ("radius", "x") if by_radius else ("x", "radius")
    if other in texts:
        sphere = "radius and wavelength" if by_radius else "size parameter x"
        raise InputError(f"{where}give its outer {size}, as the sphere is given by its {sphere} "
                         f"({other} is not taken here)", layer_parameter(place, other))
    if size not in texts:
        raise InputError(f"{where}its outer {'radius' if by_radius else 'size parameter x'} is "
                         "missing: each layer has a size and an index",
                         layer_parameter(place, size))
    if not any(name in texts for name in ("m", "eps")):
        raise InputError(f"{where}its index is missing: each layer has a size and an index "
                         "(m, or eps)", layer_parameter(place, "m"))
    value = f.positive(size)
    index, epsilon = _material(f, gain)
    return LayerQuery(x=None if by_radius else value, radius=value if by_radius else None,
                      index=index, epsilon=epsilon)


def _layers(texts: Sequence[str], sphere: SphereQuery) -> tuple[LayerQuery, ...]:
    """The layers inside the sphere, core first, their sizes checked to increase strictly from
    the core out to the sphere's own."""
    if len(texts) >= MAX_WEB_LAYERS:
        raise InputError(f"a sphere has at most {MAX_WEB_LAYERS} layers here, its outer one "
                         f"included ({len(texts) + 1} given)", "layer")
    by_radius = sphere.x is None
    layers = tuple(_layer(text, place, by_radius, sphere.gain)
                   for place, text in enumerate(texts, start=1))
    for place, layer in enumerate(layers[1:], start=2):
        if is_conductor(layer.index):
            raise InputError(f"{layer_where(place)}a perfect conductor (m:{CONDUCTOR}) is the core "
                             "or the whole sphere, not a layer around another",
                             layer_parameter(place, "m"))
    if is_conductor(sphere.index):
        raise InputError(f"the sphere's outer layer cannot be a perfect conductor (m={CONDUCTOR}): "
                         "it is the core (layer=x:3;m:conductor) or the whole sphere", "m")
    name = "radius" if by_radius else "x"
    sizes = [layer.radius if by_radius else layer.x for layer in layers]
    sizes.append(sphere.radius if by_radius else sphere.x)
    for place in range(2, len(sizes) + 1):
        inner, outer = sizes[place - 2], sizes[place - 1]
        if outer > inner:
            continue
        if place == len(sizes):  # the sphere's own size: the inner layer is marked
            raise InputError(f"{layer_where(place - 1)}{name} = {inner:g} is not less than the "
                             f"sphere's {name} = {outer:g}: the layers' outer sizes increase "
                             "from the core out to the sphere's", layer_parameter(place - 1,
                                                                                  name))
        raise InputError(f"{layer_where(place)}{name} = {outer:g} is not more than the {name} of "
                         f"layer {place - 1}, {inner:g}: the layers' outer sizes increase "
                         "from the core out to the sphere's", layer_parameter(place, name))
    return layers


def _sphere(f: _Fields, medium: float, gain: bool, angles: tuple) -> SphereQuery:
    """The sphere of `f` at the request's medium, gain and angles (nang, theta, step)."""
    x, radius, wavelength = _size(f)
    index, epsilon = _material(f, gain)
    nang, theta, theta_step = angles
    return SphereQuery(x=x, radius=radius, wavelength=wavelength, medium=medium, index=index,
                       epsilon=epsilon, nang=nang, theta=theta, theta_step=theta_step, gain=gain)


def read_query(items: Sequence[tuple[str, str]]) -> ScatterQuery:
    """The spheres of a request's query, given as its (name, value) pairs in order.

    Raises InputError for a parameter given twice (but `also`), an unknown one, a missing or
    conflicting one, and every value that is not a usable number.
    """
    query: dict[str, str] = {}
    also: list[str] = []
    layers: list[str] = []
    for name, value in items:
        if name not in PARAMETERS:
            cut = name if len(name) <= MAX_NAME_SHOWN else name[:MAX_NAME_SHOWN] + "..."
            raise InputError(f"unknown parameter {cut!r}: the parameters are "
                             + ", ".join(PARAMETERS))
        if name == "also":
            if len(also) == MAX_ALSO:
                raise InputError(f"at most {MAX_ALSO} spheres are compared with the first in "
                                 "one request", "also")
            also.append(value)
            continue
        if name == "layer":
            layers.append(value)
            continue
        if name in query:
            raise InputError(f"{LABELS.get(name, name)} is given twice ({name})", name)
        query[name] = value
    gain = _gain(query)
    first = _Fields(query)
    medium = first.positive("medium")
    medium = 1.0 if medium is None else medium
    angles = _angles(query)
    sphere = _sphere(first, medium, gain, angles)
    if layers:
        sphere = dataclasses.replace(sphere, layers=_layers(layers, sphere))
    compared = tuple(
        _sphere(_Fields(_also_texts(text, place), f"Compared sphere {place + 1}: ",
                        lambda name: "also"), medium, gain, angles)
        for place, text in enumerate(also, start=1))
    _check_rows(1 + len(compared), angles)
    return ScatterQuery(sphere=sphere, also=compared)


def _check_rows(spheres: int, angles: tuple) -> None:
    """At most MAX_ANGLES table rows in one request, the compared spheres' counted with the
    first's."""
    nang, theta, _ = angles
    count = 2 * nang - 1 if theta is None else len(theta)
    if spheres > 1 and spheres * count > MAX_ANGLES:
        raise InputError(f"{LABELS['step']}: {spheres} spheres at {count} angles are "
                         f"{spheres * count} table rows: at most {MAX_ANGLES} are computed in one "
                         "request (a step of at least "
                         f"{two_digits(HALF_TURN / (MAX_ANGLES // spheres - 2), up=True)} "
                         "degrees)", "also")
