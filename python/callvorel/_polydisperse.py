"""Number-weighted means of the scattering results over given sphere radii: polydisperse."""

from __future__ import annotations

from dataclasses import replace

from numpy.typing import ArrayLike

from . import _checks, _units
from ._expansion import order_argument
from ._layered_average import layered_polydisperse
from ._precision import precision_of
from ._size_average import (SizeAverage, WeightedSums, check_optics, check_sizes, checked_radii,
                            with_series)
from ._spectra import is_spectrum, over_spectrum


def polydisperse(radius: ArrayLike, weight: ArrayLike, wavelength: ArrayLike, m: ArrayLike,
                 nang: int = 91, medium: float = 1.0, *, threads: int | None = None,
                 theta: ArrayLike | None = None, mu: ArrayLike | None = None,
                 precision: str = "double", moments: int | None = None,
                 expansion: int | None = None, length_unit: str | None = None,
                 radius_ratios: ArrayLike | None = None) -> SizeAverage:
    """Number-weighted means of the scattering results over a set of sphere radii.

    m = n + ik is the sphere's own refractive index, k >= 0 for an absorbing sphere (an index
    written n - ik is passed as its conjugate), and medium (default 1) the real index of the
    surrounding medium; the spheres are computed with the relative index m/medium.

    Parameters
    ----------
    radius : array_like, 1-D
        The radii, in the same length unit as wavelength, positive and finite.
    weight : array_like, 1-D
        Each radius's share of the particles (number weights, any normalisation; a quadrature
        weight included), non-negative with a positive sum.
    wavelength : float or array_like
        The vacuum wavelength; an array of them (broadcast against m) gives a spectrum.
    m : complex or array_like
        The sphere's complex refractive index (one for all radii), or one per wavelength.
    nang : int, optional
        The angles between 0 and 90 degrees, as for scatter. Default 91.
    medium : float or array_like, optional
        The real index of the surrounding medium (default 1), or one per wavelength for a
        dispersive medium (broadcast against wavelength and m), as materials.water(lam).real.
    threads : int or None, optional
        Threads of the batch (None or 0: every hardware thread), as for scatter_many.
    theta, mu : array_like, optional
        Any scattering angles in degrees, or their cosines, instead of the grid of nang
        (precision "double" only).
    precision : {"double", "single"}, optional
        "double" (default): each sphere in binary64, x = ((2 pi radius) medium)/wavelength and
        m/medium in binary64. "single": each sphere as the program computes it (see Notes).
    moments : int, optional
        L: also the Legendre moments chi_0 .. chi_L of the mean phase function (binary64, the
        spheres' moments weighted by their scattering cross sections), as .moments.
    expansion : int, optional
        L: also the expansion coefficients alpha1 .. alpha4, beta1, beta2 (l = 0 .. L) of the
        mean scattering matrix (binary64, each sphere's series weighted by its scattering cross
        section; conventions of expansion_coefficients), as .expansion (ExpansionCoefficients,
        its csca the mean cross section).
    length_unit : str, optional
        The unit of radius and wavelength: "um", "nm", "mm", "cm" or "m". Kept as
        SizeAverage.length_unit, it gives the Dataset's CF units (um, um2, 1/um), the plots'
        axes and legends, and optical_coefficients(unit=) its conversion. Default None: the
        caller's unit, not recorded.
    radius_ratios : array_like, optional
        Layered spheres: each layer's outer radius over the sphere's, core first, strictly
        increasing and ending with 1, with m one index per layer (core first), or one row of
        layer indices per wavelength (binary64 only). radius is then the outer radius, and every
        layer's size parameter is its ratio times the sphere's; moments and expansion average
        the layered spheres' series as they do the homogeneous ones'.

    Returns
    -------
    SizeAverage
        Over a spectrum, each field with a leading wavelength axis, entry k equal to the call
        with wavelength[k], m[k] and medium[k].

    Raises
    ------
    ValueError
        For radii or weights outside their ranges, a radius whose size parameter is 0 in the
        precision computed (naming it), or the arguments scatter refuses.
    LimitError
        For a sphere whose series is too long, naming radius[i]; with "single" also for nang
        above 1000.
    TypeError
        For None or anything but numbers, or a nang or threads that is not an integer.

    Notes
    -----
    With precision "single" each sphere is computed as the program computes it:
    x = ((2pi_f*radius)*medium)/wavelength in binary32 and m/medium by Smith's quotient in
    binary32 (see size_parameter and relative_index), then the batch of the C++ library. The
    averages are accumulated in float64 from the binary32 results, cross sections as
    pi*radius^2*Q with radius in float64. Ctrl-C stops it within a call of the batch (well under
    a second).
    """
    if radius_ratios is not None:
        return layered_polydisperse(radius, weight, wavelength, m, nang, medium, threads, theta,
                                    mu, precision, moments, expansion, length_unit,
                                    radius_ratios)
    if is_spectrum(wavelength, m, medium):
        return over_spectrum(lambda lam, index, outside: polydisperse(
            radius, weight, lam, index, nang, outside, threads=threads, theta=theta, mu=mu,
            precision=precision, moments=moments, expansion=expansion,
            length_unit=length_unit), wavelength, m, medium)
    radius, weight = checked_radii(radius, weight)
    backend = precision_of(precision, theta, mu)
    nang, precision = backend.nang(nang), backend.name
    threads = _checks.threads_argument(threads)
    wavelength, m, medium = check_optics(wavelength, m, medium)
    check_sizes(radius, wavelength, medium, lambda i: f"radius[{i}] = {radius[i]!r}", precision)
    moments = order_argument(moments, "moments")
    expansion = order_argument(expansion, "expansion")
    length_unit = _units.length_unit(length_unit)
    sums = WeightedSums(wavelength, m, nang, medium, threads, precision, theta, mu)
    average = with_series(sums.average(sums.add(radius, weight), radius, weight), moments,
                          expansion, threads)
    return replace(average, length_unit=length_unit, distribution={"kind": "given"})
