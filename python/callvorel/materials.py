"""Complex refractive indices m = n + ik of common materials, from published data.

Each material is a dispersion formula or a table of n and k from one publication, given over
that publication's range of vacuum wavelengths; a wavelength outside it raises ValueError (no
value is extrapolated). k >= 0 is absorption, the convention of callvorel.scatter.

    index(name, wavelength, unit="um")    m at the vacuum wavelengths (complex, numpy-shaped)
    water(wavelength, unit="um"), ice, polystyrene, pmma, fused_silica, gold, silver,
    sulfate, sea_salt, mineral_dust, soot  the same for each material by its own name
    names()                               the materials' names
    describe(name)                        a Material: source, range (um), uncertainty, method

The index is the sphere's own; divide by the medium's (or pass it as medium=) for the
relative index. Every material's source, range and uncertainty is listed in
docs/materials.md.

Example
-------
>>> from callvorel import materials
>>> materials.water(0.5)
(1.335+1e-09j)
>>> materials.index("fused_silica", [400, 633], unit="nm").real.round(4)
array([1.4701, 1.457 ])
"""

from __future__ import annotations

from typing import Any

import numpy as np
from numpy.typing import ArrayLike

from . import _checks, _units
from ._material_data import MATERIALS, Material


def names() -> tuple[str, ...]:
    """The names index() and describe() take, in the order of the documentation."""
    return tuple(MATERIALS)


def describe(name: str) -> Material:
    """Where a material's index comes from: its source, wavelength range and uncertainty.

    Parameters
    ----------
    name : str
        One of names().

    Returns
    -------
    Material
        With name, description, source (the publication), wavelength_range (micrometres),
        uncertainty, method ("formula" or "table") and interpolation (for a table).

    Raises
    ------
    ValueError
        For a name that is not a material, listing those that are.
    """
    if not isinstance(name, str):
        raise TypeError(f"a material is named by a str, not {type(name).__name__}")
    try:
        return MATERIALS[name]
    except KeyError:
        raise ValueError(f"no material {name!r}: the materials are "
                         + ", ".join(MATERIALS)) from None


def index(name: str, wavelength: ArrayLike, unit: str = "um") -> Any:
    """The complex refractive index m = n + ik of a material at vacuum wavelengths.

    Parameters
    ----------
    name : str
        One of names().
    wavelength : float or array_like
        Vacuum wavelengths, positive, of any shape.
    unit : str, optional
        Their length unit: "um" (default), "nm", "mm", "cm" or "m".

    Returns
    -------
    complex or numpy.ndarray
        A Python complex for a scalar wavelength, else a complex128 array of the wavelength's
        shape; k >= 0.

    Raises
    ------
    ValueError
        For an unknown material, a unit that is not a length, or a wavelength (NaN included)
        outside the material's range, naming the range.
    TypeError
        For a wavelength that is not real numbers.
    """
    material = describe(name)
    unit = _units.length_unit(unit, "unit")
    lam = np.asarray(_checks.reals(wavelength, "wavelength"), dtype=np.float64)
    um = lam * _units.factor(unit, "um")
    low, high = material.wavelength_range
    outside = ~((um >= low) & (um <= high))
    if np.any(outside):
        bad = float(lam[outside].flat[0])
        scale = _units.factor("um", unit)
        raise ValueError(f"{name} is given from {low * scale:g} to {high * scale:g} {unit}; "
                         f"wavelength {bad:g} {unit} is outside it")
    m = material.evaluate(np.atleast_1d(um)).reshape(um.shape)
    return complex(m) if m.ndim == 0 else m


def _named(name: str, description: str) -> Any:
    def at(wavelength: ArrayLike, unit: str = "um") -> Any:
        return index(name, wavelength, unit)

    material = MATERIALS[name]
    low, high = material.wavelength_range
    at.__name__ = at.__qualname__ = name
    at.__doc__ = (f"The refractive index n + ik of {description} (see index()).\n\n"
                  f"Source: {material.source}.\nRange: {low:g} to {high:g} um. "
                  f"Uncertainty: {material.uncertainty}.\n")
    return at


water = _named("water", "liquid water at 25 C")
ice = _named("ice", "ice Ih")
polystyrene = _named("polystyrene", "polystyrene")
pmma = _named("pmma", "poly(methyl methacrylate)")
fused_silica = _named("fused_silica", "fused silica")
gold = _named("gold", "gold")
silver = _named("silver", "silver")
sulfate = _named("sulfate", "dry sulfate aerosol")
sea_salt = _named("sea_salt", "dry sea salt aerosol")
mineral_dust = _named("mineral_dust", "mineral dust aerosol")
soot = _named("soot", "soot")

__all__ = ["index", "names", "describe", "Material", *MATERIALS]
Material.__module__ = __name__  # documented, and pickled, as callvorel.materials.Material


def __dir__() -> list[str]:
    return sorted(__all__)
