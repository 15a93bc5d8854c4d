"""A size average as an xarray.Dataset along the dimensions wavelength and theta."""

from __future__ import annotations

import numpy as np

from . import _units as _units_of
from ._suspension import effective_radius, effective_variance

# name -> (long name, units of the length unit's power: None dimensionless, 1 length, 2 area).
_PER_WAVELENGTH = {
    "cext": ("mean extinction cross section per particle", 2),
    "csca": ("mean scattering cross section per particle", 2),
    "cabs": ("mean absorption cross section per particle", 2),
    "cbk": ("mean backscattering cross section per particle", 2),
    "qext": ("extinction efficiency of the mean geometric cross section", None),
    "qsca": ("scattering efficiency of the mean geometric cross section", None),
    "qabs": ("absorption efficiency of the mean geometric cross section", None),
    "qbk": ("backscattering efficiency of the mean geometric cross section", None),
    "qpr": ("radiation-pressure efficiency qext - g qsca", None),
    "albedo": ("single-scattering albedo csca/cext", None),
    "g": ("asymmetry parameter", None),
    "reff": ("effective radius", 1),
    "veff": ("effective variance", None),
}
_PER_ANGLE = {
    "s11": "mean scattering-matrix element S11",
    "s12": "mean scattering-matrix element S12",
    "s33": "mean scattering-matrix element S33",
    "s34": "mean scattering-matrix element S34",
    "pol": "degree of polarisation -S12/S11",
    "phase": "phase function, (1/2) integral over cos(theta) from -1 to 1 equal to 1",
}

# The six series of the expansion of the mean matrix, F = S_ij 4 pi/(k^2 csca).
_EXPANSION = {
    "alpha1": "expansion coefficients alpha1 of F11 in d^l_00",
    "alpha2": "expansion coefficients alpha2 of the scattering matrix (F22)",
    "alpha3": "expansion coefficients alpha3 of the scattering matrix (F33)",
    "alpha4": "expansion coefficients alpha4 of F44 in d^l_00",
    "beta1": "expansion coefficients beta1 of F12 in d^l_02",
    "beta2": "expansion coefficients beta2 of F34 in d^l_02",
}
_EXPANSION_COMMENT = (
    "(1/2) int F11 dmu = 1; F11 = sum alpha1_l d^l_00, F44 = sum alpha4_l d^l_00, "
    "F22 + F33 = sum (alpha2 + alpha3)_l d^l_22, F22 - F33 = sum (alpha2 - alpha3)_l d^l_2-2, "
    "F12 = sum beta1_l d^l_02, F34 = sum beta2_l d^l_02; Wigner d-functions with "
    "d^2_02 = (sqrt 6/4) sin^2 theta (a convention with P^l_02 = -d^l_02 takes -beta1, -beta2)")


def _units(power, length_unit):
    if power is None:
        return {"units": "1"}
    if length_unit is None:
        return {}
    return {"units": _units_of.power(length_unit, power)}


def average_dataset(average, length_unit=None):
    """See SizeAverage.to_xarray."""
    import xarray

    spectral = np.ndim(average.wavelength) != 0

    def along(value):  # a single average as a spectrum of one wavelength
        value = np.asarray(value)
        return value if spectral else value[np.newaxis, ...]

    values = {name: getattr(average, name) for name in _PER_WAVELENGTH
              if name not in ("reff", "veff")}
    values["reff"] = effective_radius(average.radius, average.weight)
    values["veff"] = effective_variance(average.radius, average.weight)
    data = {}
    for name, (long_name, power) in _PER_WAVELENGTH.items():
        data[name] = ("wavelength", along(values[name]),
                      {"long_name": long_name, **_units(power, length_unit)})
    for name, long_name in _PER_ANGLE.items():
        data[name] = (("wavelength", "theta"), along(getattr(average, name)),
                      {"long_name": long_name, "units": "1"})
    data["phase_per_sr"] = (("wavelength", "theta"), along(average.phase_per_sr),
                            {"long_name": "phase function per steradian, integral over the "
                             "sphere of directions equal to 1", "units": "sr-1"})
    data["radius"] = (("wavelength", "node"), np.atleast_2d(average.radius),
                      {"long_name": "radii averaged over (NaN: no node)",
                       **_units(1, length_unit)})
    data["weight"] = (("wavelength", "node"), np.atleast_2d(average.weight),
                      {"long_name": "normalised number weight of each radius", "units": "1"})
    index = along(average.m)
    # A layered sphere's indices: one per layer, core first, along "layer".
    index_dims, whose = (("wavelength", "layer"), "each layer's") if index.ndim == 2 else (
        "wavelength", "the sphere's")
    data["m_real"] = (index_dims, index.real, {"long_name": f"real part of {whose} "
                                               "refractive index", "units": "1"})
    data["m_imag"] = (index_dims, index.imag, {"long_name": f"imaginary part of {whose} "
                                               "refractive index (positive: absorbing)",
                                               "units": "1"})
    if getattr(average, "moments", None) is not None:
        data["moments"] = (("wavelength", "moment"), along(average.moments),
                           {"long_name": "Legendre moments chi_l of the phase function",
                            "units": "1"})
    expansion = getattr(average, "expansion", None)
    if expansion is not None:
        for name, long_name in _EXPANSION.items():
            data[name] = (("wavelength", "order"), along(getattr(expansion, name)),
                          {"long_name": long_name, "units": "1", "comment": _EXPANSION_COMMENT})
    coords = {
        "wavelength": ("wavelength", along(average.wavelength),
                       {"long_name": "vacuum wavelength", **_units(1, length_unit)}),
        "theta": ("theta", np.asarray(average.theta),
                  {"long_name": "scattering angle", "units": "degree"}),
    }
    attrs = {"Conventions": "CF-1.8", "title": "callvorel size average"}
    if np.ndim(average.medium) == 0:
        attrs["medium"] = float(average.medium)
    else:
        data["medium"] = ("wavelength", np.asarray(average.medium),
                          {"long_name": "real refractive index of the medium", "units": "1"})
    if average.nang is not None:
        attrs["nang"] = int(average.nang)
    if length_unit is not None:
        attrs["length_unit"] = length_unit
    for key, value in (getattr(average, "distribution", None) or {}).items():
        attrs["distribution" if key == "kind" else key] = value
    if getattr(average, "precision", None) is not None:
        attrs["precision"] = average.precision
    if expansion is not None:
        coords["order"] = ("order", np.arange(expansion.orders),
                           {"long_name": "order l of the generalised spherical functions",
                            "units": "1"})
    if getattr(average, "mu", None) is not None:
        coords["mu"] = ("theta", np.asarray(average.mu),
                        {"long_name": "cosine of the scattering angle", "units": "1"})
    return xarray.Dataset(data, coords=coords, attrs=attrs)
