"""Size averages over layered spheres of fixed radius ratios: the outer radius varies, each
layer's radius is its ratio times the outer one, in binary64."""

from __future__ import annotations

from dataclasses import replace

import numpy as np

from . import _checks, _core, _double, _layered, _units
from ._chunks import finite_costs
from ._expansion import order_argument
from ._precision import precision_of
from ._size_average import _RESULTS, WeightedSums, checked_radii, with_series
from ._spectra import over_spectrum


class LayeredSums(WeightedSums):
    """WeightedSums whose spheres are layered: x of each layer = its ratio times the outer x."""

    def __init__(self, wavelength, m, ratios, nang, medium, threads=0, theta=None, mu=None):
        super().__init__(wavelength, complex(m[-1]), nang, medium, threads, "double", theta, mu)
        self.m = m
        self.ratios = ratios
        self.m_layers = _double.relative_index(np.asarray(m, dtype=np.complex128), medium)

    def _cost(self, x):
        # The work of the homogeneous sphere of the layers' largest |m|, one share per
        # recurrence of D_n (2L - 1 of them); the layers' own checks come with the batch.
        largest = np.array([complex(np.max(np.abs(self.m_layers)))])
        cost = _core.sphere_cost64(x, largest, *self.angles, False)
        cost = cost * (2 * self.ratios.size - 1)
        return finite_costs(cost)

    def _compute(self, x):
        layers = x[:, None] * self.ratios[None, :]  # the outer ratio is 1: x itself
        values = _layered.scatter_many(layers, self.m_layers, *self.angles, False, 1.0,
                                       self.threads)
        return {name: values[name] for name in _RESULTS}


def checked_ratios(radius_ratios):
    """radius_ratios as a float64 array: 1-D, positive, strictly increasing and ending with 1
    (ValueError/TypeError otherwise)."""
    ratios = np.asarray(_checks.reals(radius_ratios, "radius_ratios"), dtype=np.float64)
    if ratios.ndim != 1 or ratios.size == 0 or ratios[-1] != 1.0:
        raise ValueError("radius_ratios must be a 1-D sequence of each layer's outer radius over "
                         "the sphere's, core first, ending with 1")
    if not np.all(ratios > 0) or not np.all(np.diff(ratios) > 0):
        raise ValueError("radius_ratios must be positive and strictly increasing, core first")
    return ratios


def checked_layers(radius_ratios, m, precision):
    """(ratios, m) of an average over layered spheres as float64 and complex128 arrays, or
    ValueError/TypeError."""
    precision_of(precision).require_layered("layered spheres are")
    ratios = checked_ratios(radius_ratios)
    m = np.asarray(_checks.complexes(m, "m"), dtype=np.complex128)
    if m.shape != ratios.shape:
        raise ValueError(f"m must hold one index per layer ({ratios.size}), core first, not of "
                         f"shape {m.shape}")
    return ratios, m


def is_layered_spectrum(wavelength, m, medium):
    """Whether an average over layered spheres is a spectrum: wavelengths or media given as
    arrays, or m as rows of layers (wavelength, layer)."""
    return np.ndim(wavelength) != 0 or np.ndim(medium) != 0 or np.ndim(m) == 2


def over_layered_spectrum(average_at, wavelength, m, medium):
    """The spectrum of average_at(wavelength_k, layers_k, medium_k): m one row of layer indices
    for every wavelength, or one row for all; stacked along wavelength as over_spectrum does."""
    rows = np.asarray(_checks.complexes(m, "m"), dtype=np.complex128)
    rows = rows[None, :] if rows.ndim == 1 else rows
    if rows.ndim != 2:
        raise ValueError(f"m must be one row of layer indices or one per wavelength, not of "
                         f"shape {rows.shape}")
    # The rows go through the spectrum by their number, broadcast against the wavelengths.
    return over_spectrum(lambda lam, row, outside: average_at(lam, rows[int(row.real)], outside),
                         wavelength, np.arange(rows.shape[0]), medium)


def layered_polydisperse(radius, weight, wavelength, m, nang, medium, threads, theta, mu,
                         precision, moments, expansion, length_unit, radius_ratios):
    """polydisperse over layered spheres of fixed radius ratios (the outer radii given)."""
    if is_layered_spectrum(wavelength, m, medium):
        return over_layered_spectrum(lambda lam, row, outside: layered_polydisperse(
            radius, weight, lam, row, nang, outside, threads, theta, mu, precision, moments,
            expansion, length_unit, radius_ratios), wavelength, m, medium)
    ratios, m = checked_layers(radius_ratios, m, precision)
    moments = order_argument(moments, "moments")
    expansion = order_argument(expansion, "expansion")
    radius, weight = checked_radii(radius, weight)
    threads = _checks.threads_argument(threads)
    wavelength = _checks.positive(_checks.real(wavelength, "wavelength"), "wavelength")
    medium = _checks.medium_index(medium)
    length_unit = _units.length_unit(length_unit)
    sums = LayeredSums(wavelength, m, ratios, nang, medium, threads, theta, mu)
    average = with_series(sums.average(sums.add(radius, weight), radius, weight), moments,
                          expansion, threads, ratios)
    return replace(average, length_unit=length_unit, distribution={"kind": "given"})
