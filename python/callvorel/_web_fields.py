"""The web API's field maps: |E|^2 of the page's sphere on the xz and yz planes."""

from __future__ import annotations

import json
import math
from typing import Any, Sequence

import numpy as np

from ._field_map import field_map
from ._web_compute import _index, _size, layer_geometry
from ._web_inputs import InputError, read_query

# The grid of a map (points along each side) and its half-width in radii.
MAP_POINTS = 101
MAP_EXTENT = 2.0
# The largest size parameter of a map: its cost grows as x per point, and 10^4 points at x = 300
# take well under a second on one core.
MAX_MAP_X = 300.0
# The decimals of log10 |E|^2 in the answer (the colours need no more).
LOG_DECIMALS = 3


def map_work(x: float | Sequence[float]) -> int:
    """The cost of one map in the units of the web budget's: the points times the orders (of
    the outer x), times the layers for a layered sphere (x its layers' list, core first)."""
    layers = 1 if np.ndim(x) == 0 else len(x)
    outer = float(np.max(x))
    return int(layers * MAP_POINTS * MAP_POINTS * (outer + 16.0 * math.cbrt(outer) + 16.0))


def field_map_request(items: Sequence[tuple[str, str]]) -> tuple[Any, Any, float, bool, str]:
    """(x, index, medium, gain, plane) of a map request: the page's parameters and plane=; x and
    index the layers' lists, core first, for a layered sphere."""
    plane = "xz"
    rest = []
    for name, value in items:
        if name == "plane":
            plane = value
        else:
            rest.append((name, value))
    if plane not in ("xz", "yz"):
        raise InputError(f"plane must be xz or yz, not {plane[:8]!r}", "plane")
    query = read_query(rest).sphere
    x = _size(query)
    if x > MAX_MAP_X:
        raise InputError(f"the field map is drawn up to x = {MAX_MAP_X:g}; this sphere has "
                         f"x = {x:g}", "x")
    if query.layers:
        xs, indices = layer_geometry(query)
        return xs, indices, query.medium, query.gain, plane
    return x, _index(query), query.medium, query.gain, plane


def field_map_json(request: tuple[Any, Any, float, bool, str]) -> bytes:
    """The map of field_map_request's (x, index, medium, gain, plane) as compact JSON: the plane,
    x (the outer one), the layers' x (core first, x last), the extent in k r, the grid size and
    the rows of log10 |E|^2 (v from -extent to extent, each row u from -extent to extent)."""
    x, index, medium, gain, plane = request
    try:
        fm = field_map(x, index, plane=plane, extent=MAP_EXTENT, points=MAP_POINTS,
                       medium=medium, threads=1, gain=gain)
    except ValueError as error:
        raise InputError(f"field map: {error}", "x") from error
    values = np.round(np.log10(np.maximum(fm.E2, np.finfo(float).tiny)), LOG_DECIMALS)
    layers = np.atleast_1d(fm.x).tolist()
    outer = layers[-1]
    answer = {"plane": plane, "x": outer, "layers_x": layers, "extent": MAP_EXTENT * outer,
              "points": MAP_POINTS, "log10_e2": values.tolist()}
    return json.dumps(answer, allow_nan=False, separators=(",", ":")).encode()
