"""Legendre moments of the phase function, exact by Gauss-Legendre quadrature in mu = cos(theta).

The phase function of a sphere whose series has N terms is p(mu) = 4 S11(mu)/(x^2 Qsca), with
S11 a polynomial of degree 2N in mu; its expansion p = sum (2l+1) chi_l P_l(mu) therefore ends at
l = 2N, and chi_l = (1/2) int p P_l dmu is the integral of a polynomial of degree 2N + l, which
the Gauss-Legendre rule of N + l/2 + 1 nodes gives exactly (up to rounding). The moments are
taken relative to the rule's own integral of S11, so that chi_0 is 1 and chi_1 is g.
"""

from __future__ import annotations

import functools

import numpy as np
from numpy.typing import ArrayLike

from . import _checks, _double

# Newton steps of the Gauss-Legendre nodes from their asymptotic first guesses: the error is
# below 1e-3 at the start and squares at every step.
NEWTON_STEPS = 6
# Rules of different node counts kept for the next sphere (a size average asks few counts).
NODE_SETS_KEPT = 64
# Spheres of a size average computed in one call of the binary64 batch (sorted by size, so that
# the nodes exact for the largest serve the others at little extra cost): bounds its storage.
SPHERES_PER_CALL = 256


def gauss_legendre(n):
    """The nodes mu_k (ascending) and weights w_k of the n-point Gauss-Legendre rule on [-1, 1]."""
    k = np.arange(1, n + 1)
    mu = np.cos(np.pi * (k - 0.25) / (n + 0.5))
    for _ in range(NEWTON_STEPS):
        p, dp = _legendre_and_derivative(n, mu)
        mu = mu - p / dp
    _, dp = _legendre_and_derivative(n, mu)
    weight = 2.0 / ((1.0 - mu * mu) * dp * dp)
    return mu[::-1].copy(), weight[::-1].copy()


def _legendre_and_derivative(n, mu):
    previous, current = np.ones_like(mu), mu.copy()
    for l in range(1, n):
        previous, current = current, ((2 * l + 1) * mu * current - l * previous) / (l + 1)
    return current, n * (mu * current - previous) / (mu * mu - 1.0)


def legendre_sums(values, mu, highest):
    """sum_k values[..., k] P_l(mu_k) for l = 0 .. highest, along a last axis of length highest+1
    (values already times the weights)."""
    out = np.empty(values.shape[:-1] + (highest + 1,))
    previous, current = np.ones_like(mu), mu
    out[..., 0] = values.sum(axis=-1)
    if highest >= 1:
        out[..., 1] = values @ current
    for l in range(1, highest):
        previous, current = current, ((2 * l + 1) * mu * current - l * previous) / (l + 1)
        out[..., l + 1] = values @ current
    return out


@functools.lru_cache(maxsize=NODE_SETS_KEPT)
def _rule(n):
    mu, weight = gauss_legendre(n)
    mu.flags.writeable = weight.flags.writeable = False
    return mu, weight


def _series_length(x, m_rel):
    """N, the length of the binary64 series of the sphere x, m_rel (relative index)."""
    return _double.coefficients(x, m_rel)[0].size


def _s11(x, m_rel, mu, threads=0):
    """S11 of the binary64 computation of the spheres x (1-D) at the cosines mu, of shape
    (len(x), len(mu))."""
    values = _double.scatter_many(x, m_rel, 2, None, mu, False, 1.0, threads)
    return np.asarray(values["s11"], dtype=np.float64)


def moments_at(x, m_rel, highest, terms, threads=0):
    """(chi_0 .. chi_highest of each sphere x, the integral of its S11 over mu).

    terms: a series length at least that of every sphere (the largest x's), so that the rule of
    terms + highest/2 + 1 nodes is exact for each. The moments past 2*terms are 0; those of a
    sphere past its own 2N come out as the rounding of its quadrature.
    """
    used = min(highest, 2 * terms)
    mu, weight = _rule(terms + used // 2 + 1)
    sums = legendre_sums(_s11(x, m_rel, mu, threads) * weight, mu, used)
    chi = np.zeros((x.size, highest + 1))
    chi[:, :used + 1] = sums / sums[:, :1]
    return chi, sums[:, 0]


def sphere_moments(x, m_rel, nmom=None):
    """(chi_0 .. chi_L, integral of S11 over mu) of one sphere; L = nmom, or 2N by default."""
    terms = _series_length(x, m_rel)
    highest = 2 * terms if nmom is None else nmom
    chi, integral = moments_at(np.array([x]), m_rel, highest, terms)
    return chi[0], integral[0]


def legendre_moments(x: float, m: complex, nmom: int | None = None, *,
                     medium: float = 1.0) -> np.ndarray:
    """Legendre moments chi_0 .. chi_L of a sphere's phase function, in binary64.

    m = n + ik is the sphere's own refractive index, k >= 0 for an absorbing sphere (an index
    written n - ik is passed as its conjugate), and medium (default 1) the real index of the
    surrounding medium; the sphere is computed with the relative index m/medium.

    Parameters
    ----------
    x : float
        The size parameter 2*pi*a*medium/lambda.
    m : complex
        The sphere's refractive index (imaginary part positive for an absorbing sphere).
    nmom : int, optional
        L, the highest moment. Default: 2N, N the length of the sphere's series, the last moment
        that is not zero; moments past 2N are returned as 0.
    medium : float, optional
        The real index of the surrounding medium. Default 1.

    Returns
    -------
    numpy.ndarray of float64, shape (L + 1,)
        chi_l with p(mu) = sum_l (2l+1) chi_l P_l(mu), p normalised so that
        (1/2) int_{-1}^{1} p dmu = 1: chi_0 = 1, chi_1 = g. p(mu) = 4 S11(mu)/(x^2 Qsca).

    Notes
    -----
    Each moment is the Gauss-Legendre quadrature of N + L/2 + 1 nodes in mu, exact for the
    polynomial S11 P_l, with S11 from the binary64 computation at those nodes. The work grows as
    N^2: all 2N + 1 moments take about 0.02 s at x = 100, 0.2 s at x = 1000 and 1.3 s at
    x = 5000.
    """
    x = _checks.positive(x, "x")
    if nmom is not None:
        nmom = _checks.integer(nmom, "nmom")
        if nmom < 0:
            raise ValueError(f"nmom must be a non-negative integer, got {nmom}")
    m_rel = complex(_double.relative_index(_checks.complex_number(m, "m"), medium))
    return sphere_moments(x, m_rel, nmom)[0]


def average_moments(average, highest, threads=0):
    """chi_0 .. chi_highest of a size average's mean phase function.

    Each sphere of the average is computed in binary64 at x = ((2 pi r) medium)/wavelength and
    m/medium, SPHERES_PER_CALL at a time at the nodes that are exact for the largest of them;
    its moments count with its number weight times its scattering cross section,
    pi r^2 Qsca = 2 pi r^2 (int S11 dmu) / x^2.
    """
    m_rel = complex(_double.relative_index(average.m, average.medium))
    radius, weight = np.asarray(average.radius), np.asarray(average.weight)
    keep = weight > 0
    radius, weight = radius[keep], weight[keep]
    x = _double.size_parameter(radius, average.wavelength, average.medium)
    order = np.argsort(x)
    total = np.zeros(highest + 1)
    norm = 0.0
    for block in range(0, x.size, SPHERES_PER_CALL):
        part = order[block:block + SPHERES_PER_CALL]
        xs = x[part]
        terms = _series_length(float(xs[-1]), m_rel)
        chi, integral = moments_at(xs, m_rel, highest, terms, threads)
        for k, xk in enumerate(xs):  # past a sphere's own 2N its moments are 0
            chi[k, 2 * _series_length(float(xk), m_rel) + 1:] = 0.0
        csca = 2.0 * np.pi * radius[part] ** 2 * integral / (xs * xs)
        total += (weight[part] * csca) @ chi
        norm += (weight[part] * csca).sum()
    return total / norm


def phase_function(moments: ArrayLike, mu: ArrayLike) -> np.ndarray:
    """p(mu) = sum_l (2l+1) chi_l P_l(mu) rebuilt from moments chi_0 .. chi_L (float64)."""
    chi = np.asarray(moments, dtype=np.float64)
    mu = np.asarray(mu, dtype=np.float64)
    previous, current = np.ones_like(mu), mu
    out = chi[0] * previous
    if chi.size > 1:
        out = out + 3.0 * chi[1] * current
    for l in range(1, chi.size - 1):
        previous, current = current, ((2 * l + 1) * mu * current - l * previous) / (l + 1)
        out = out + (2 * l + 3) * chi[l + 1] * current
    return out
