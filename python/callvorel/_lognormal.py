"""Averages over a log-normal size distribution, with a quadrature that refines itself."""

from __future__ import annotations

import warnings
from dataclasses import replace

import numpy as np
from numpy.typing import ArrayLike

from . import _checks, _core, _units
from ._expansion import order_argument
from ._memory import check_fits
from ._precision import precision_of
from ._size_average import SizeAverage, WeightedSums, check_optics, check_sizes, with_series
from ._spectra import is_spectrum, over_spectrum

# The rule works in the standardised variable z = ln(r / median) / ln(gsd), in which the number
# distribution is the unit normal density phi(z). Nodes are equally spaced, z = k h, on one grid
# through z = 0, each with weight h phi(z): the trapezoidal rule on the whole line, cut off where
# the tails no longer count. For a smooth integrand it converges faster than any power of h; the
# resonance ripple of large spheres is resolved by halving h, which keeps every node already
# computed.
COARSEST_STEP = 0.5
# The first range: CORE_HALF_RANGE standard deviations about the median, the upper side
# lengthened by 2 ln(gsd), the shift of the peak of phi(z) r^2, which weights the cross sections
# of large spheres. From there the range grows by one node of the coarsest step at a time, on
# the side where the end node still weighs more than EDGE_SHARE * rtol of the number or of a
# mean cross section (extinction, scattering, backscattering), so no node is computed whose
# weight cannot count.
CORE_HALF_RANGE = 2.0
EDGE_SHARE = 1e-2
# A node past the library's limits is left out when its cross sections, estimated from the end
# node's as phi(z) r^2 times this bound on the growth of the efficiencies, cannot count either.
EFFICIENCY_GROWTH = 4.0
# No tail may need more than this many standard deviations.
LARGEST_HALF_RANGE = 40.0
# The float64 arrays of one node of the grid that an average holds at once (its position,
# radius, weight, size parameter and those of the sums).
BYTES_PER_POINT = 8 * 8
# The refinement stops here, with a warning, if the averages have not settled to rtol.
MOST_NODES = 2**18


class ConvergenceWarning(RuntimeWarning):
    """The quadrature of a size average stopped at its node limit before reaching rtol."""


def _phi(z):
    return np.exp(-0.5 * z * z) / np.sqrt(2.0 * np.pi)


class _Grid:
    """The spheres of nodes z: radii median * gsd**z, number weights phi(z)."""

    def __init__(self, sums, median, sigma):
        self.sums, self.median, self.sigma = sums, median, sigma

    def radii(self, z):
        return self.median * np.exp(self.sigma * z)

    def add(self, z):
        radii = self.radii(z)
        return self.sums.add(radii, _phi(z), lambda i: f"the node at radius {radii[i]:.6g}")


def _relative(old, new, scale):
    difference = np.abs(np.asarray(new) - old)
    with np.errstate(divide="ignore", invalid="ignore"):
        return np.max(np.where(difference == 0, 0.0, difference / np.abs(scale)))


def _largest_change(sums, old, new):
    """The largest change of the means between two sums vectors, as lognormal() measures it."""
    o, n = sums.unpack(sums.means(old)), sums.unpack(sums.means(new))
    changes = [_relative(o[q], n[q], n[scale]) for q, scale in
               (("cext", "cext"), ("csca", "csca"), ("cabs", "cext"), ("area", "area"))]
    with np.errstate(divide="ignore", invalid="ignore"):
        changes.append(_relative(o["csca_g"] / o["csca"], n["csca_g"] / n["csca"], 1.0))
    return np.max(changes)  # a NaN anywhere is no convergence


def _edge_too_heavy(edge, total, sums, rtol):
    """Whether an end node's contribution still counts against the total (sums vectors)."""
    e, t = sums.unpack(edge), sums.unpack(total)
    limit = EDGE_SHARE * rtol
    return any(e[q] > limit * t[q] for q in ("number", "cext", "csca", "cbk"))


def _outer_node(grid, z_edge, z_next, edge, total, rtol):
    """The sums of the node z_next beyond the end node z_edge, or None when it cannot count.

    A node past the library's limits is left out when its estimated cross sections (the end
    node's, scaled by phi(z) r^2 and EFFICIENCY_GROWTH) stay below EDGE_SHARE * rtol of the
    totals; otherwise its LimitError names its radius.
    """
    try:
        return grid.add(np.array([z_next]))
    except _core.LimitError:
        e, t = grid.sums.unpack(edge), grid.sums.unpack(total)
        growth = (_phi(z_next) / _phi(z_edge) * np.exp(2.0 * grid.sigma * (z_next - z_edge))
                  * EFFICIENCY_GROWTH)
        if all(growth * e[q] <= EDGE_SHARE * rtol * t[q] for q in ("cext", "csca", "cbk")):
            return None
        raise


def _choose_range(grid, rtol):
    """Integer node range [lo, hi] at the coarsest step, and the sums over it."""
    h = COARSEST_STEP
    lo = -int(np.ceil(CORE_HALF_RANGE / h))
    hi = int(np.ceil((CORE_HALF_RANGE + 2.0 * grid.sigma) / h))
    inner = grid.add(np.arange(lo + 1, hi) * h)
    ends = {"lo": grid.add(np.array([lo * h])), "hi": grid.add(np.array([hi * h]))}
    open_sides = {"lo", "hi"}
    while True:
        total = inner + ends["lo"] + ends["hi"]
        heavy = [side for side in ("lo", "hi") if side in open_sides
                 and _edge_too_heavy(ends[side], total, grid.sums, rtol)]
        if not heavy:
            return lo, hi, total
        if max(-lo, hi) * h + h > LARGEST_HALF_RANGE:
            raise ValueError("the averages do not settle within "
                             f"{LARGEST_HALF_RANGE:g} geometric standard deviations of the median")
        for side in heavy:
            edge = lo if side == "lo" else hi
            following = edge - 1 if side == "lo" else edge + 1
            node = _outer_node(grid, edge * h, following * h, ends[side], total, rtol)
            if node is None:
                open_sides.discard(side)
                continue
            inner = inner + ends[side]
            ends[side] = node
            if side == "lo":
                lo = following
            else:
                hi = following


def _uniform(grid):
    """Whether every sphere of the distribution gives the same results (NaN, or no contrast)."""
    m = complex(grid.sums.m_rel)
    return not (np.isfinite(m.real) and np.isfinite(m.imag)) or m == 1


def lognormal(median_radius: float, gsd: float, wavelength: ArrayLike, m: ArrayLike,
              nang: int = 91, medium: float = 1.0, rtol: float = 1e-5,
              points: int | None = None, *, threads: int | None = None,
              theta: ArrayLike | None = None, mu: ArrayLike | None = None,
              precision: str = "double", moments: int | None = None,
              expansion: int | None = None, length_unit: str | None = None,
              radius_ratios: ArrayLike | None = None) -> SizeAverage:
    """Number-weighted means over a log-normal size distribution.

    m = n + ik is the sphere's own refractive index, k >= 0 for an absorbing sphere (an index
    written n - ik is passed as its conjugate), and medium (default 1) the real index of the
    surrounding medium; the spheres are computed with the relative index m/medium.

    The number of particles per unit ln r is a normal density in ln r with mean ln(median_radius)
    and standard deviation ln(gsd).

    Parameters
    ----------
    median_radius : float
        In the length unit of wavelength.
    gsd : float
        The geometric standard deviation (1 or more; exactly 1 is the single sphere).
    wavelength : float or array_like
        The vacuum wavelength; an array of them (broadcast against m) gives a spectrum, each
        wavelength with its own quadrature.
    m : complex or array_like
        The sphere's refractive index, or one per wavelength.
    nang, medium, threads, theta, mu, precision, moments, expansion, length_unit, radius_ratios
        As for polydisperse (medium one index, or one per wavelength; radius_ratios for layered
        spheres of those ratios, median_radius the outer radius); the spheres are
        computed as it says.
    rtol : float, optional
        The relative tolerance of the mean cross sections cext, csca (cabs relative to cext)
        and of the mean geometric cross section, so of qext, qsca, qabs and albedo, and the
        absolute tolerance of g. Default 1e-5. cbk, qbk, the angular elements and the phase
        function are the means over the same nodes; the quadrature is not refined for them
        (the narrow resonances of large lossless spheres would keep them from settling).
    points : int, optional
        When given, the range is chosen as below and then `points` (at least 2) equally spaced
        nodes over it are used as they are, without refinement.

    Returns
    -------
    SizeAverage
        As polydisperse's, whose radius and weight are the nodes used; over a spectrum with a
        leading wavelength axis.

    Raises
    ------
    LimitError
        When a node whose weight counts at rtol passes the library's limits (naming its
        radius); with "single" also for nang above 1000.
    ConvergenceWarning
        (A warning) when the refinement stops at 2**18 nodes; converged is then False.

    Notes
    -----
    Quadrature: in z = ln(r/median_radius)/ln(gsd), equally spaced nodes z = k h with weights
    h phi(z), phi the unit normal density (the trapezoidal rule cut off where the tails no
    longer count). At h = 1/2 the range starts at -2 <= z <= 2 + 2 ln(gsd) and grows a node at a
    time on a side whose end node still weighs more than 1e-2 * rtol of the number or of a mean
    cross section (extinction, scattering, backscattering); the nodes beyond are never computed,
    and a node past the library's limits is left out when its estimated weight cannot count.
    Then h is halved, which keeps every node already computed, until no mean named under rtol
    changes by more than rtol from one step to the next. An index with a NaN part, or of no
    contrast (m equal to medium), returns at once. Averages of binary32 results do not settle
    much below rtol = 1e-6 (precision "single"). Ctrl-C stops it within a call of the batch
    (well under a second).
    """
    layers = None
    if radius_ratios is not None:
        from ._layered_average import checked_layers, is_layered_spectrum, over_layered_spectrum
        if is_layered_spectrum(wavelength, m, medium):
            return over_layered_spectrum(lambda lam, row, outside: lognormal(
                median_radius, gsd, lam, row, nang, outside, rtol, points, threads=threads,
                theta=theta, mu=mu, precision=precision, moments=moments, expansion=expansion,
                length_unit=length_unit, radius_ratios=radius_ratios), wavelength, m, medium)
        layers = checked_layers(radius_ratios, m, precision)
    elif is_spectrum(wavelength, m, medium):
        return over_spectrum(lambda lam, index, outside: lognormal(
            median_radius, gsd, lam, index, nang, outside, rtol, points, threads=threads,
            theta=theta, mu=mu, precision=precision, moments=moments, expansion=expansion,
            length_unit=length_unit), wavelength, m, medium)
    moments = order_argument(moments, "moments")
    expansion = order_argument(expansion, "expansion")
    length_unit = _units.length_unit(length_unit)
    average = with_series(_lognormal(median_radius, gsd, wavelength, m, nang, medium, rtol,
                                     points, threads, theta, mu, precision, layers), moments,
                          expansion, _checks.threads_argument(threads),
                          None if layers is None else layers[0])
    parameters = {"kind": "lognormal", "median_radius": float(median_radius), "gsd": float(gsd)}
    parameters.update({"rtol": float(rtol)} if points is None else {"points": int(points)})
    return replace(average, length_unit=length_unit, distribution=parameters)


def _lognormal(median_radius, gsd, wavelength, m, nang, medium, rtol, points, threads, theta,
               mu, precision, layers=None):
    """lognormal at one wavelength, without the moments; layers (ratios, m) for layered
    spheres of those radius ratios."""
    if layers is None:
        wavelength, m, medium = check_optics(wavelength, m, medium)
    else:
        wavelength = _checks.positive(_checks.real(wavelength, "wavelength"), "wavelength")
        medium = _checks.medium_index(medium)
    median_radius = _checks.real(median_radius, "median_radius")
    gsd, rtol = _checks.real(gsd, "gsd"), _checks.real(rtol, "rtol")
    _checks.positive(median_radius, "median_radius")
    if not (np.isfinite(gsd) and gsd >= 1.0):
        raise ValueError(f"gsd must be a finite value of at least 1, got {gsd}")
    if not (np.isfinite(rtol) and rtol > 0):
        raise ValueError(f"rtol must be positive, got {rtol}")
    if points is not None and (_checks.integer(points, "points") < 2):
        raise ValueError(f"points must be an integer of at least 2, got {points}")
    if points is not None:
        check_fits(int(points) * BYTES_PER_POINT, f"points = {points} of lognormal")
    backend = precision_of(precision, theta, mu)
    nang, precision = backend.nang(nang), backend.name
    threads = _checks.threads_argument(threads)
    if layers is None:
        sums = WeightedSums(wavelength, m, nang, medium, threads, precision, theta, mu)
    else:
        from ._layered_average import LayeredSums
        sums = LayeredSums(wavelength, layers[1], layers[0], nang, medium, threads, theta, mu)
    if gsd == 1.0:
        radius, weight = np.array([median_radius]), np.array([1.0])
        return sums.average(sums.add(radius, weight), radius, weight)

    grid = _Grid(sums, median_radius, np.log(gsd))
    check_sizes(np.array([median_radius]), wavelength, medium,
                lambda i: f"median_radius = {median_radius!r}", precision)
    lo, hi, total = _choose_range(grid, rtol)
    if _uniform(grid) and points is None:
        z = np.arange(lo, hi + 1) * COARSEST_STEP
        return sums.average(total, grid.radii(z), _phi(z))
    if points is not None:
        z = np.linspace(lo * COARSEST_STEP, hi * COARSEST_STEP, int(points))
        return sums.average(grid.add(z), grid.radii(z), _phi(z))

    h, nodes, converged = COARSEST_STEP, hi - lo + 1, False
    while not converged:
        if 2 * nodes - 1 > MOST_NODES:
            warnings.warn(f"the log-normal average did not settle to rtol = {rtol:g} within "
                          f"{nodes} nodes", ConvergenceWarning, stacklevel=3)
            break
        h, lo, hi = h / 2, 2 * lo, 2 * hi
        refined = total + grid.add(np.arange(lo + 1, hi, 2) * h)
        converged = _largest_change(sums, total, refined) <= rtol
        total, nodes = refined, hi - lo + 1
    z = np.arange(lo, hi + 1) * h
    return sums.average(total, grid.radii(z), _phi(z), converged=converged)
