"""What a size average gives a suspension of its spheres: effective radius and variance, and the
coefficients of extinction, scattering and absorption per unit length."""

from __future__ import annotations

from dataclasses import dataclass

import numpy as np

from . import _checks, _units


@dataclass(frozen=True, eq=False)
class OpticalCoefficients:
    """Coefficients per unit length of a suspension, in inverse units of the radius' length.

    Attributes
    ----------
    mu_ext, mu_sca, mu_abs : float or numpy.ndarray
        Extinction, scattering and absorption coefficients: the number density times the mean
        cross sections cext, csca, cabs. Arrays along the wavelength axis of a spectrum.
    mu_sca_reduced : float or numpy.ndarray
        The reduced scattering coefficient mu_sca * (1 - g).
    number_density : float or numpy.ndarray
        The particles per unit volume (cubed units of the radius' length) used.
    unit : str or None
        The CF units of the coefficients ("1/cm"), None where the radius' unit is not known.
    """

    mu_ext: float | np.ndarray
    mu_sca: float | np.ndarray
    mu_abs: float | np.ndarray
    mu_sca_reduced: float | np.ndarray
    number_density: float | np.ndarray
    unit: str | None = None


def radius_moment(radius, weight, power):
    """sum(weight * radius**power) over the last axis; padded nodes (weight 0) add nothing."""
    with np.errstate(invalid="ignore"):
        terms = np.where(weight > 0, weight * radius**power, 0.0)
    total = terms.sum(axis=-1)
    return float(total) if np.ndim(total) == 0 else total


def effective_radius(radius, weight):
    """int r^3 n dr / int r^2 n dr: the mean radius weighted by geometric cross section."""
    return radius_moment(radius, weight, 3) / radius_moment(radius, weight, 2)


def effective_variance(radius, weight):
    """int (r - reff)^2 r^2 n dr / (reff^2 int r^2 n dr), dimensionless."""
    reff = np.asarray(effective_radius(radius, weight))[..., None]
    with np.errstate(invalid="ignore"):
        terms = np.where(weight > 0, weight * radius**2 * (radius - reff) ** 2, 0.0)
    variance = terms.sum(axis=-1) / (reff[..., 0] ** 2 * radius_moment(radius, weight, 2))
    return float(variance) if np.ndim(variance) == 0 else variance


def _inverse_length(unit, length_unit):
    """(factor from 1/length_unit to the unit asked, its CF units) for unit "1/cm" or "cm"."""
    if unit is None:
        return 1.0, None if length_unit is None else _units.power(length_unit, -1)
    if not isinstance(unit, str):
        raise TypeError(f"unit must be an inverse length such as '1/cm', not {unit!r}")
    length = _units.length_unit(unit[2:] if unit.startswith("1/") else unit, "unit")
    if length_unit is None:
        raise ValueError(f"coefficients in {unit} need the average's length unit: give "
                         "length_unit= to the averaging function")
    # A coefficient per length_unit is factor(length, length_unit) per length: 1/um = 1e4/cm.
    return _units.factor(length, length_unit), _units.power(length, -1)


def optical_coefficients(average, number_density=None, volume_fraction=None, unit=None):
    """The OpticalCoefficients of a SizeAverage at a number density or a volume fraction."""
    scale, units = _inverse_length(unit, getattr(average, "length_unit", None))
    if (number_density is None) == (volume_fraction is None):
        raise TypeError("give one of number_density and volume_fraction")
    if number_density is not None:
        density = _checks.positive(number_density, "number_density")
    else:
        fraction = _checks.positive(volume_fraction, "volume_fraction")
        if fraction > 1:
            raise ValueError(f"volume_fraction is a share of the volume, at most 1, got {fraction}")
        mean_volume = 4.0 / 3.0 * np.pi * radius_moment(average.radius, average.weight, 3)
        density = fraction / mean_volume
    mu_sca = density * np.asarray(average.csca)
    values = {"mu_ext": density * np.asarray(average.cext), "mu_sca": mu_sca,
              "mu_abs": density * np.asarray(average.cabs),
              "mu_sca_reduced": mu_sca * (1.0 - np.asarray(average.g))}
    if scale != 1.0:
        values = {name: value * scale for name, value in values.items()}
    return OpticalCoefficients(**{name: _plain(v) for name, v in values.items()},
                               number_density=_plain(density), unit=units)


def _plain(value):
    return float(value) if np.ndim(value) == 0 else np.asarray(value)
