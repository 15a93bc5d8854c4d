"""Averages over a log-normal size distribution, with a quadrature that refines itself."""

import warnings

import numpy as np

from .size_average import WeightedSums, _check_optics

# The rule works in the standardised variable z = ln(r / median) / ln(gsd), in which the number
# distribution is the unit normal density phi(z). Nodes are equally spaced, z = k h, on one grid
# through z = 0, each with weight h phi(z): the trapezoidal rule on the whole line, cut off where
# the tails no longer count. For a smooth integrand it converges faster than any power of h; the
# resonance ripple of large spheres is resolved by halving h, which keeps every node already
# computed.
COARSEST_STEP = 0.5
# The first range: the number tail beyond 6 standard deviations is 1e-9. The upper side is
# lengthened by 2 ln(gsd), the shift of the peak of phi(z) r^2, which weights the cross sections
# of large spheres.
FIRST_HALF_RANGE = 6.0
# The range grows by this much in z, on the side where an end node still weighs more than
# EDGE_SHARE * rtol of a mean cross section or of s11 at some angle (the cross sections of small
# spheres grow as r^6, so their tail reaches further than the number tail).
RANGE_STEP = 2.0
EDGE_SHARE = 1e-2
# No tail may need more than this many standard deviations.
LARGEST_HALF_RANGE = 40.0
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
        return self.sums.add(self.radii(z), _phi(z))


def _relative(old, new, scale):
    difference = np.abs(np.asarray(new) - old)
    with np.errstate(divide="ignore", invalid="ignore"):
        return np.max(np.where(difference == 0, 0.0, difference / np.abs(scale)))


def _largest_change(sums, old, new):
    """The largest change of the means between two sums vectors, as lognormal() measures it."""
    o, n = sums.unpack(sums.means(old)), sums.unpack(sums.means(new))
    changes = [_relative(o[q], n[q], n[scale]) for q, scale in
               (("cext", "cext"), ("csca", "csca"), ("cabs", "cext"), ("cbk", "cbk"),
                ("area", "area"), ("s11", "s11"), ("s12", "s11"), ("s33", "s11"),
                ("s34", "s11"))]
    with np.errstate(divide="ignore", invalid="ignore"):
        changes.append(_relative(o["csca_g"] / o["csca"], n["csca_g"] / n["csca"], 1.0))
    return np.max(changes)  # a NaN anywhere is no convergence


def _edge_too_heavy(edge, total, sums, rtol):
    """Whether an end node's contribution still counts against the total (sums vectors)."""
    e, t = sums.unpack(edge), sums.unpack(total)
    limit = EDGE_SHARE * rtol
    checks = [e[q] > limit * t[q] for q in ("number", "cext", "csca", "cbk")]
    checks.append(np.any(e["s11"] > limit * t["s11"]))
    return any(checks)


def _choose_range(grid, rtol):
    """Integer node range [lo, hi] at the coarsest step, and the sums over it."""
    h = COARSEST_STEP
    lo = -int(np.ceil(FIRST_HALF_RANGE / h))
    hi = int(np.ceil((FIRST_HALF_RANGE + 2.0 * grid.sigma) / h))
    inner = grid.add(np.arange(lo + 1, hi) * h)
    ends = {"lo": grid.add(np.array([lo * h])), "hi": grid.add(np.array([hi * h]))}
    step = int(round(RANGE_STEP / h))
    while True:
        total = inner + ends["lo"] + ends["hi"]
        heavy = [side for side in ("lo", "hi")
                 if _edge_too_heavy(ends[side], total, grid.sums, rtol)]
        if not heavy:
            return lo, hi, total
        if max(-lo, hi) * h + RANGE_STEP > LARGEST_HALF_RANGE:
            raise ValueError("the averages do not settle within "
                             f"{LARGEST_HALF_RANGE:g} geometric standard deviations of the median")
        for side in heavy:
            if side == "lo":
                inner = inner + ends["lo"] + grid.add(np.arange(lo - step + 1, lo) * h)
                lo -= step
                ends["lo"] = grid.add(np.array([lo * h]))
            else:
                inner = inner + ends["hi"] + grid.add(np.arange(hi + 1, hi + step) * h)
                hi += step
                ends["hi"] = grid.add(np.array([hi * h]))


def lognormal(median_radius, gsd, wavelength, m, nang=91, medium=1.0, rtol=1e-5, points=None):
    """Number-weighted means over a log-normal size distribution.

    The number of particles per unit ln r is a normal density in ln r with mean ln(median_radius)
    and standard deviation ln(gsd): median_radius in the length unit of wavelength (the vacuum
    wavelength), gsd the geometric standard deviation (1 or more; exactly 1 is the single sphere).
    m, medium, nang as for polydisperse; the spheres are computed as it says.

    Quadrature: in z = ln(r/median_radius)/ln(gsd), equally spaced nodes z = k h with weights
    h phi(z), phi the unit normal density (the trapezoidal rule cut off where the tails no longer
    count). The range starts at -6 <= z <= 6 + 2 ln(gsd) and is lengthened by 2 on a side as long
    as its end node still weighs more than 1e-2 * rtol of a mean cross section (extinction,
    scattering, backscattering), of the number, or of s11 at some angle; this is done at
    h = 1/2. Then h is halved, which keeps every node already computed, until no mean changes by
    more than rtol from one step to the next: cext, csca, cbk, qext and s11 at every angle
    relative to themselves, cabs relative to cext, s12, s33, s34 relative to s11 at the same
    angle, and g absolutely. If that needs more than 2**18 nodes, the last averages are returned
    with converged False and a ConvergenceWarning. Averages of binary32 results do not settle
    much below rtol = 1e-6.

    points: when given, the range is chosen as above and then `points` (at least 2) equally
    spaced nodes over it are used as they are, without refinement.

    Returns a SizeAverage (see polydisperse) whose radius and weight are the nodes used.
    """
    wavelength, m, medium = _check_optics(wavelength, m, medium)
    median_radius, gsd, rtol = float(median_radius), float(gsd), float(rtol)
    if not (np.isfinite(median_radius) and median_radius > 0):
        raise ValueError(f"median_radius must be positive and finite, got {median_radius}")
    if not (np.isfinite(gsd) and gsd >= 1.0):
        raise ValueError(f"gsd must be a finite value of at least 1, got {gsd}")
    if not (np.isfinite(rtol) and rtol > 0):
        raise ValueError(f"rtol must be positive, got {rtol}")
    if points is not None and (int(points) != points or points < 2):
        raise ValueError(f"points must be an integer of at least 2, got {points}")
    sums = WeightedSums(wavelength, m, nang, medium)
    if gsd == 1.0:
        radius, weight = np.array([median_radius]), np.array([1.0])
        return sums.average(sums.add(radius, weight), radius, weight)

    grid = _Grid(sums, median_radius, np.log(gsd))
    lo, hi, total = _choose_range(grid, rtol)
    if points is not None:
        z = np.linspace(lo * COARSEST_STEP, hi * COARSEST_STEP, int(points))
        return sums.average(grid.add(z), grid.radii(z), _phi(z))

    h, nodes, converged = COARSEST_STEP, hi - lo + 1, False
    while not converged:
        if 2 * nodes - 1 > MOST_NODES:
            warnings.warn(f"the log-normal average did not settle to rtol = {rtol:g} within "
                          f"{nodes} nodes", ConvergenceWarning, stacklevel=2)
            break
        h, lo, hi = h / 2, 2 * lo, 2 * hi
        refined = total + grid.add(np.arange(lo + 1, hi, 2) * h)
        converged = _largest_change(sums, total, refined) <= rtol
        total, nodes = refined, hi - lo + 1
    z = np.arange(lo, hi + 1) * h
    return sums.average(total, grid.radii(z), _phi(z), converged=converged)
