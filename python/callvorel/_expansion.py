"""The whole scattering matrix as six series of expansion coefficients in generalised spherical
functions, for one sphere, a size average and a mixture, and their delta-M truncation.

Conventions (those of every function here):

- The matrix is normalised so that (1/2) int_{-1}^{1} F11 dmu = 1: F11, F12, F33, F34 are s11,
  s12, s33, s34 times 4/(x^2 Qsca), F22 = F11 and F44 = F33 for spheres.
- F11 = sum alpha1_l d^l_00(theta), F44 = sum alpha4_l d^l_00,
  F22 + F33 = sum (alpha2_l + alpha3_l) d^l_22, F22 - F33 = sum (alpha2_l - alpha3_l) d^l_{2,-2},
  F12 = sum beta1_l d^l_02, F34 = sum beta2_l d^l_02.
- d^l_mn are the Wigner d-functions, d^l_00 = P_l(cos theta), d^2_02 = (sqrt 6/4) sin^2 theta,
  d^2_22 = ((1 + cos theta)/2)^2, d^2_{2,-2} = ((1 - cos theta)/2)^2: alpha1_0 = 1, alpha1_1 = 3g.
- A code whose P^l_02 starts at (sqrt 6/4)(mu^2 - 1) = -d^2_02 has beta1 and beta2 of the
  opposite sign; alpha1 .. alpha4 map one to one.
"""

from __future__ import annotations

import dataclasses
from collections.abc import Sequence
from typing import Any

import numpy as np
from numpy.typing import ArrayLike

from . import _checks, _core, _double, _layered

SERIES = ("alpha1", "alpha2", "alpha3", "alpha4", "beta1", "beta2")
# Spheres of a size average expanded in one call of the batch (bounds the storage of its series).
SPHERES_PER_CALL = 256
# Orders of the first series d^l_22, d^l_{2,-2}, d^l_02: alpha2, alpha3, beta1, beta2 are 0 below.
FIRST_POLARISED_ORDER = 2


def _frozen(values):
    array = np.array(values, dtype=np.float64)
    array.flags.writeable = False
    return array


@dataclasses.dataclass(frozen=True, eq=False)
class ExpansionCoefficients:
    """The six series alpha1 .. alpha4, beta1, beta2 of a normalised scattering matrix.

    Each is a read-only float64 array over the orders l = 0 .. L (index l); over a spectrum each
    has a leading wavelength axis. csca is the scattering cross section the series belong to
    (per particle, in squared length units) where it is known: for a size average its mean
    cross section, for a mixture the mean over its particles; None for a sphere given by x
    alone (whose qsca is known). qsca: the scattering efficiency of a single sphere, else None.

    F11 = sum alpha1_l d^l_00, F44 = sum alpha4_l d^l_00, F22 + F33 = sum (alpha2 + alpha3)_l
    d^l_22, F22 - F33 = sum (alpha2 - alpha3)_l d^l_{2,-2}, F12 = sum beta1_l d^l_02,
    F34 = sum beta2_l d^l_02, with (1/2) int F11 dmu = 1 and the Wigner d-functions
    d^2_02 = (sqrt 6/4) sin^2, d^2_22 = ((1 + mu)/2)^2, d^2_{2,-2} = ((1 - mu)/2)^2. A code whose
    P^l_02 starts at -d^2_02 takes -beta1 and -beta2.
    """

    alpha1: np.ndarray
    alpha2: np.ndarray
    alpha3: np.ndarray
    alpha4: np.ndarray
    beta1: np.ndarray
    beta2: np.ndarray
    csca: float | np.ndarray | None = None
    qsca: float | None = None

    @property
    def orders(self) -> int:
        """L + 1, the number of orders of each series."""
        return int(np.shape(self.alpha1)[-1])

    @property
    def g(self) -> float | np.ndarray:
        """The asymmetry parameter alpha1_1/3."""
        return self.alpha1[..., 1] / 3 if self.orders > 1 else np.zeros(np.shape(self.alpha1)[:-1])

    def legendre_moments(self) -> np.ndarray:
        """chi_l = alpha1_l/(2l+1), the Legendre moments of the phase function."""
        return self.alpha1 / (2 * np.arange(self.orders) + 1)

    def matrix(self, theta: ArrayLike) -> dict[str, np.ndarray]:
        """F11, F12, F22, F33, F34, F44 rebuilt from the series at theta (degrees, 1-D).

        Returns a dict of float64 arrays of len(theta) (a spectrum: one row per wavelength).
        """
        angles = np.asarray(_checks.reals(theta, "theta"), dtype=np.float64).ravel()
        if np.ndim(self.alpha1) == 1:
            return _core.matrix_from_expansion64(*(getattr(self, s) for s in SERIES), angles)
        rows = [ExpansionCoefficients(*(getattr(self, s)[k] for s in SERIES)).matrix(angles)
                for k in range(np.shape(self.alpha1)[0])]
        return {name: np.stack([r[name] for r in rows]) for name in rows[0]}

    def __repr__(self) -> str:
        shape = np.shape(self.alpha1)
        return (f"ExpansionCoefficients(orders={shape[-1]}"
                + (f", wavelengths={shape[0]}" if len(shape) > 1 else "")
                + f", g={np.round(self.g, 6)!r})")


def _coefficients(series, csca=None, qsca=None):
    return ExpansionCoefficients(*(_frozen(series[s]) for s in SERIES), csca=csca, qsca=qsca)


def order_argument(value, name):
    """None, or a non-negative int order."""
    if value is None:
        return None
    value = _checks.integer(value, name)
    if value < 0:
        raise ValueError(f"{name} must be a non-negative integer, got {value}")
    return value


def expansion_coefficients(x: float, m: complex, nmom: int | None = None, *,
                           medium: float = 1.0) -> ExpansionCoefficients:
    """The expansion coefficients alpha1 .. alpha4, beta1, beta2 of a sphere's scattering matrix.

    m = n + ik is the sphere's own refractive index, k >= 0 for an absorbing sphere (an index
    written n - ik is passed as its conjugate), and medium (default 1) the real index of the
    surrounding medium; the sphere is computed with the relative index m/medium, in binary64.

    Parameters
    ----------
    x : float or sequence of float
        The size parameter 2*pi*a*medium/lambda; a sequence gives a layered sphere (the outer
        size parameter of each layer, core first, as for scatter()).
    m : complex or sequence of complex
        The sphere's refractive index (imaginary part positive for an absorbing sphere), one
        per layer for a layered sphere.
    nmom : int, optional
        L, the highest order. Default: 2N, N the length of the sphere's series, the last order
        that is not zero; orders past 2N are returned as 0.
    medium : float, optional
        The real index of the surrounding medium. Default 1.

    Returns
    -------
    ExpansionCoefficients
        alpha1 .. beta2 as float64 arrays of L + 1 values (l = 0 .. L), qsca the sphere's
        scattering efficiency.

    Notes
    -----
    The matrix is normalised so that (1/2) int F11 dmu = 1 (F11 = 4 s11/(x^2 Qsca)), and
    F11 = sum alpha1_l d^l_00, F44 = sum alpha4_l d^l_00, F22 + F33 = sum (alpha2 + alpha3)_l
    d^l_22, F22 - F33 = sum (alpha2 - alpha3)_l d^l_{2,-2}, F12 = sum beta1_l d^l_02,
    F34 = sum beta2_l d^l_02, with the Wigner d-functions d^l_00 = P_l, d^2_02 = (sqrt 6/4)
    sin^2 theta, d^2_22 = ((1 + cos theta)/2)^2, d^2_{2,-2} = ((1 - cos theta)/2)^2; so
    alpha1_0 = 1 and alpha1_1 = 3g. A code whose P^l_02 starts at (sqrt 6/4)(mu^2 - 1) = -d^2_02
    has beta1 and beta2 of the opposite sign; alpha1 .. alpha4 map one to one.

    Each coefficient is the exact Gauss-Legendre quadrature (N + L/2 + 1 nodes, found in theta)
    of the matrix times the d-function, the functions carried in 1 - cos theta so that the
    forward peak keeps its place; the work grows as N^2 (about 0.15 s for all orders at
    x = 1e4 on one core with AVX-512).
    """
    if _layered.is_layered(x):
        return _layered_expansion(x, m, order_argument(nmom, "nmom"), medium)
    x = _checks.positive(x, "x")
    nmom = order_argument(nmom, "nmom")
    m_rel = complex(_double.relative_index(_checks.complex_number(m, "m"), medium))
    series = _core.expansion64(x, m_rel, -1 if nmom is None else nmom, False)
    return _coefficients(series, qsca=float(series["qsca"]))


def _layered_expansion(x, m, nmom, medium):
    """The expansion of a layered sphere, from its a_n and b_n."""
    xs, ms, a, b = _layered.coefficients(x, m, False, medium)
    series = _core.expansion_from_coefficients64(a, b, -1 if nmom is None else nmom)
    qsca = float(_core.scatter_layered64(xs, ms, 2, None, None, False)["qsca"])
    return _coefficients(series, qsca=qsca)


def average_expansion(average, highest, threads=0, radius_ratios=None):
    """The series 0 .. highest of a size average's mean matrix, and its mean csca.

    Each sphere of the average is expanded in binary64 at x = ((2 pi r) medium)/wavelength and
    m/medium; its series count with its number weight times its scattering cross section
    pi r^2 Qsca. With radius_ratios (float64, core first, ending with 1) the spheres are layered:
    average.m holds one index per layer, and each layer's x is its ratio times the outer x.
    """
    m_rel = np.atleast_1d(_double.relative_index(np.asarray(average.m), average.medium))
    radius, weight = np.asarray(average.radius), np.asarray(average.weight)
    keep = weight > 0
    radius, weight = radius[keep], weight[keep]
    x = _double.size_parameter(radius, average.wavelength, average.medium)
    total = {s: np.zeros(highest + 1) for s in SERIES}
    norm = 0.0
    for block in range(0, x.size, SPHERES_PER_CALL):
        part = slice(block, block + SPHERES_PER_CALL)
        if radius_ratios is None:
            series = _core.expansion_many64(x[part], m_rel, highest, threads, False)
        else:
            layers = x[part, None] * radius_ratios[None, :]  # the outer ratio is 1: x itself
            series = _core.expansion_many_layered64(layers, m_rel, highest, threads, False)
        share = weight[part] * (np.pi * radius[part] ** 2 * series["qsca"])
        for s in SERIES:
            total[s] += share @ series[s]
        norm += share.sum()
    csca = norm / weight.sum()
    return _coefficients({s: total[s] / norm for s in SERIES}, csca=csca)


def mix(components: Sequence[Any], number_density: ArrayLike, *,
        csca: ArrayLike | None = None) -> ExpansionCoefficients:
    """The expansion coefficients of a mixture of particle populations.

    Each population's series count with its number density times its scattering cross section
    per particle: alpha_mix = sum n_i Csca_i alpha_i / sum n_i Csca_i (and so for all six).

    Parameters
    ----------
    components : sequence of ExpansionCoefficients or SizeAverage
        The populations: a size average taken with expansion=L (its .expansion), or
        ExpansionCoefficients (with csca known, or csca given here). Series of different
        lengths are padded with zeros to the longest.
    number_density : array_like
        Particles per unit volume of each population (any common unit), non-negative, with a
        positive sum.
    csca : array_like, optional
        The scattering cross section per particle of each population, overriding theirs (any
        common unit): needed for the expansion of a single sphere, which knows only its qsca.

    Returns
    -------
    ExpansionCoefficients
        The mixture's series, its csca the mean scattering cross section per particle
        sum n_i Csca_i / sum n_i.
    """
    parts = [c.expansion if hasattr(c, "expansion") and not isinstance(
        c, ExpansionCoefficients) else c for c in components]
    if not parts or any(not isinstance(p, ExpansionCoefficients) for p in parts):
        raise TypeError("mix takes ExpansionCoefficients, or size averages with expansion=L")
    if any(np.ndim(p.alpha1) != 1 for p in parts):
        raise ValueError("mix takes populations at one wavelength (index a spectrum first)")
    density = np.asarray(_checks.reals(number_density, "number_density"), dtype=np.float64)
    if density.shape != (len(parts),):
        raise ValueError(f"number_density needs one value per population ({len(parts)}), "
                         f"got shape {density.shape}")
    if csca is None:
        if any(p.csca is None for p in parts):
            raise ValueError("a population without its cross section (a single sphere) needs "
                             "csca=")
        cross = np.array([float(p.csca) for p in parts])
    else:
        cross = np.asarray(_checks.reals(csca, "csca"), dtype=np.float64)
        if cross.shape != (len(parts),):
            raise ValueError(f"csca needs one value per population ({len(parts)})")
    if not (np.all(np.isfinite(density) & (density >= 0)) and np.all(np.isfinite(cross)
                                                                      & (cross >= 0))):
        raise ValueError("number densities and cross sections must be finite and non-negative")
    share = density * cross
    if not share.sum() > 0:
        raise ValueError("the mixture scatters nothing: sum of number_density * csca is 0")
    orders = max(p.orders for p in parts)
    series = {}
    for s in SERIES:
        padded = np.zeros((len(parts), orders))
        for i, p in enumerate(parts):
            padded[i, :p.orders] = getattr(p, s)
        series[s] = share @ padded / share.sum()
    return _coefficients(series, csca=share.sum() / density.sum())


def delta_m(coefficients: ExpansionCoefficients, L: int) -> tuple[ExpansionCoefficients, float]:
    """Delta-M truncation of all six series to the orders 0 .. L-1 (L moments: 32 for 32 streams).

    The forward peak beyond what L moments can hold is taken as a delta function of weight f,
    f = alpha1_L/(2L+1) (the first moment left out), whose matrix is f times the identity:
    alpha_i,l -> (alpha_i,l - (2l+1) f)/(1 - f) for alpha1 and alpha4 (every l) and alpha2,
    alpha3 (l >= 2), beta_i,l -> beta_i,l/(1 - f). A solver then scales the optical depth by
    1 - f omega and the albedo to (1 - f) omega/(1 - f omega).

    Parameters
    ----------
    coefficients : ExpansionCoefficients
        At least L + 1 orders (a spectrum: f per wavelength).
    L : int
        The number of orders kept, >= 1.

    Returns
    -------
    (ExpansionCoefficients, f)
        The truncated series (L orders, alpha1_0 = 1 still) and the truncation fraction f
        (a float, or an array over a spectrum).
    """
    L = _checks.integer(L, "L")
    if L < 1:
        raise ValueError(f"L must be at least 1, got {L}")
    if coefficients.orders <= L:
        raise ValueError(f"delta_m to {L} orders needs order {L}: the series has only "
                         f"{coefficients.orders} orders")
    l = np.arange(L)
    f = coefficients.alpha1[..., L] / (2 * L + 1)
    fraction = np.asarray(f)[..., np.newaxis]
    peak = (2 * l + 1) * fraction
    polarised = np.where(l >= FIRST_POLARISED_ORDER, peak, 0.0)
    series = {}
    for s in SERIES:
        kept = getattr(coefficients, s)[..., :L]
        if s in ("alpha1", "alpha4"):
            kept = kept - peak
        elif s in ("alpha2", "alpha3"):
            kept = kept - polarised
        series[s] = kept / (1 - fraction)
    truncated = _coefficients(series, csca=coefficients.csca)
    return truncated, (float(f) if np.ndim(f) == 0 else np.asarray(f))
