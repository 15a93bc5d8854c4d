"""Legendre moments of the phase function: chi_l = alpha1_l/(2l+1) of the matrix expansion.

The phase function of a sphere whose series has N terms is p(mu) = 4 S11(mu)/(x^2 Qsca), with
S11 a polynomial of degree 2N in mu; its expansion p = sum (2l+1) chi_l P_l(mu) therefore ends at
l = 2N. The moments are those of the expansion (see _expansion.py): alpha1_l/(2l+1), computed by
the same exact quadrature, so that chi_0 is 1 and chi_1 is g.
"""

from __future__ import annotations

import numpy as np
from numpy.typing import ArrayLike

from ._expansion import average_expansion, expansion_coefficients


def legendre_moments(x: float, m: complex, nmom: int | None = None, *,
                     medium: float = 1.0) -> np.ndarray:
    """Legendre moments chi_0 .. chi_L of a sphere's phase function, in binary64.

    m = n + ik is the sphere's own refractive index, k >= 0 for an absorbing sphere (an index
    written n - ik is passed as its conjugate), and medium (default 1) the real index of the
    surrounding medium; the sphere is computed with the relative index m/medium.

    Parameters
    ----------
    x, m, nmom, medium
        As for expansion_coefficients: the size parameter, the sphere's refractive index
        (imaginary part positive for an absorbing sphere), L the highest moment (default 2N,
        moments past 2N are 0) and the real index of the surrounding medium (default 1). x and
        m as sequences give a layered sphere, core first, as for scatter().

    Returns
    -------
    numpy.ndarray of float64, shape (L + 1,)
        chi_l with p(mu) = sum_l (2l+1) chi_l P_l(mu), p normalised so that
        (1/2) int_{-1}^{1} p dmu = 1: chi_0 = 1, chi_1 = g. p(mu) = 4 S11(mu)/(x^2 Qsca).

    Notes
    -----
    chi_l = alpha1_l/(2l+1) of expansion_coefficients, the same computation: the Gauss-Legendre
    quadrature of N + L/2 + 1 nodes found in theta, exact for S11 P_l. The work grows as N^2.
    """
    return expansion_coefficients(x, m, nmom, medium=medium).legendre_moments()


def average_moments(average, highest, threads=0):
    """chi_0 .. chi_highest of a size average's mean phase function: alpha1_l/(2l+1) of its
    expansion, each sphere weighted by its number weight times its scattering cross section."""
    return average_expansion(average, highest, threads).legendre_moments()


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
