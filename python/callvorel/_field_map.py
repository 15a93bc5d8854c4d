"""|E|^2 on a plane through the sphere's centre, and its picture."""

from __future__ import annotations

import dataclasses

import numpy as np

from . import _checks
from ._fields import fields

# The planes through the centre: the two coordinates along the map's axes, the one held at 0.
PLANES = {"xz": (0, 2, 1), "yz": (1, 2, 0), "xy": (0, 1, 2)}
# The least |E|^2 shown on the logarithmic scale, against its largest value.
SHOWN_RANGE = 1e-6


@dataclasses.dataclass(frozen=True, repr=False)
class FieldMap:
    """|E|^2 on a square grid of a plane through the sphere's centre, from field_map().

    Attributes
    ----------
    x : float or numpy.ndarray
        The size parameter; the sphere's surface is the circle of radius x (in units of 1/k).
        For a layered sphere the layers' outer size parameters, core first (each interface a
        circle).
    m : complex or numpy.ndarray
        The relative index, or the layers' relative indices.
    plane : str
        "xz" (E_inc in the plane), "yz" or "xy".
    u, v : numpy.ndarray of float64
        The grid's coordinates along the plane's two axes (units of 1/k).
    E2 : numpy.ndarray of float64, (v.size, u.size)
        |E|^2 at (u[j], v[i]) in E2[i, j], in units of |E_inc|^2.
    """

    x: float | np.ndarray
    m: complex | np.ndarray
    plane: str
    u: np.ndarray
    v: np.ndarray
    E2: np.ndarray

    def __repr__(self) -> str:
        return (f"FieldMap(x={_listed(self.x)}, m={_listed(self.m)}, plane={self.plane!r}, "
                f"{self.v.size}x{self.u.size})")


def field_map(x, m, *, plane: str = "xz", extent: float = 2.0, points: int = 201,
              medium: float = 1.0, threads: int | None = None, gain: bool = False) -> FieldMap:
    """|E|^2 on a plane through the centre of the sphere (x, m), homogeneous or layered, for
    plot().

    m = n + ik is the sphere's own refractive index, k >= 0 for an absorbing sphere (an index
    written n - ik is passed as its conjugate), and medium (default 1) the real index of the
    surrounding medium; the sphere is computed with the relative index m/medium.

    Parameters
    ----------
    x : float or sequence of float
        The size parameter, or the layers' outer size parameters, core first (as in fields()).
    m : complex or sequence of complex
        The sphere's own refractive index, or one per layer.
    plane : {"xz", "yz", "xy"}
        The plane: "xz" holds the incident E and the direction of travel, "yz" the incident H.
    extent : float
        The half-width of the square, in units of the (outer) radius.
    points : int
        The grid points along each side.
    medium : float
        The medium's real index.
    threads : int or None
        As in fields().
    gain : bool
        As in fields().

    Returns
    -------
    FieldMap
    """
    if plane not in PLANES:
        raise ValueError(f"plane must be one of {sorted(PLANES)}, not {plane!r}")
    points = _checks.integer(points, "points")
    if points < 2:
        raise ValueError(f"points must be at least 2, got {points}")
    extent = _checks.positive(extent, "extent")
    axis = np.linspace(-extent * _outer_size(x), extent * _outer_size(x), points)
    U, V = np.meshgrid(axis, axis)
    first, second, _ = PLANES[plane]
    grid = np.zeros((U.size, 3))
    grid[:, first] = U.ravel()
    grid[:, second] = V.ravel()
    f = fields(x, m, grid, medium=medium, threads=threads, gain=gain)
    return FieldMap(x=f.x, m=f.m, plane=plane, u=axis, v=axis, E2=f.E2.reshape(U.shape))


def _outer_size(x):
    """The sphere's (outer) size parameter, x of one number or of the layers, core first."""
    if np.ndim(x) == 0:
        return _checks.positive(x, "x")
    layers = np.asarray(_checks.reals(x, "x"), dtype=np.float64)
    if layers.ndim != 1 or layers.size == 0:
        raise ValueError("x must be one number or a sequence of the layers' size parameters, "
                         "core first")
    return _checks.positive(float(layers[-1]), "x of the outer layer")


def _listed(value):
    """A number as %g, or the layers' numbers as (a, b, ...)."""
    if np.ndim(value) == 0:
        return f"{value:g}"
    return "(" + ", ".join(f"{v:g}" for v in np.asarray(value)) + ")"


def draw(field: FieldMap, ax=None):
    """The map on a logarithmic colour scale, the sphere's surface and every interface drawn;
    returns the Axes."""
    import matplotlib.colors as colors
    import matplotlib.pyplot as plt

    if ax is None:
        _, ax = plt.subplots(figsize=(5.5, 4.5), layout="constrained")
    top = float(np.max(field.E2))
    image = ax.pcolormesh(field.u, field.v, field.E2, shading="nearest",
                          norm=colors.LogNorm(vmin=max(top * SHOWN_RANGE, np.min(field.E2)),
                                              vmax=top))
    ax.figure.colorbar(image, ax=ax, label="|E|² / |E_inc|²")
    angle = np.linspace(0, 2 * np.pi, 361)
    for radius in np.atleast_1d(field.x):  # the interfaces, core first, and the surface
        ax.plot(radius * np.cos(angle), radius * np.sin(angle), color="white", linewidth=0.8)
    ax.set_aspect("equal")
    names = {"xz": ("x", "z"), "yz": ("y", "z"), "xy": ("x", "y")}[field.plane]
    ax.set_xlabel(f"k{names[0]}")
    ax.set_ylabel(f"k{names[1]}")
    ax.set_title(f"|E|² in the {field.plane} plane, x = {_listed(field.x)}, "
                 f"m = {_listed(field.m)}")
    return ax
