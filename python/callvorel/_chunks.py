"""Cutting a run of spheres into chunks of about equal work, in their order."""

import numpy as np

from . import _core

# The fixed part of a sphere's estimated time (ns): what a sphere without series terms costs,
# and the estimate for a sphere whose inputs are not finite (the batch returns NaN at once).
FIXED_COST = 1000.0


def sphere_cost(x, m, nang):
    """Estimated time of each sphere in nanoseconds of one core (x86-64 server, one thread).

    A sphere's series has about x + 4 x^(1/3) + 2 terms and its downward recurrence
    max(terms, |m|x) + 15 steps; the estimate adds a fixed part, a part per term, one per forward
    angle and one per term and forward angle, fitted to the batch's times from x = 0.1 to 10^4
    and nang = 2 to 1000 (within a factor of 2). Only its ratios matter for balance; its scale
    sizes the chunks of a cluster.
    """
    if hasattr(_core, "sphere_cost"):
        cost = np.asarray(_core.sphere_cost(x, m, nang), dtype=np.float64)
    else:
        x = np.abs(np.asarray(x, dtype=np.float64))
        terms = x + 4.05 * np.cbrt(x) + 2.0
        with np.errstate(invalid="ignore", over="ignore"):
            recurrence = np.maximum(terms, np.abs(np.asarray(m, dtype=np.complex128)) * x) + 15.0
        forward = max(int(nang), 2)
        cost = FIXED_COST + 60.0 * terms + 40.0 * recurrence + (80.0 + 2.2 * terms) * forward
    return np.where(np.isfinite(cost), cost, FIXED_COST)


def equal_work_chunks(cost, count, most_spheres):
    """Cut spheres 0..n-1 into contiguous [start, stop) ranges of about equal total cost.

    count: the number of chunks wished for (at most n); most_spheres: no chunk is longer, so a
    chunk's working storage stays bounded. The ranges cover 0..n-1 in order, none empty.
    """
    n = cost.size
    if n == 0:
        return []
    count = int(min(max(count, 1), n))
    cumulative = np.cumsum(cost, dtype=np.float64)
    targets = cumulative[-1] * np.arange(1, count) / count
    cuts = np.unique(np.concatenate([[0], np.searchsorted(cumulative, targets) + 1, [n]]))
    ranges = []
    for start, stop in zip(cuts[:-1], cuts[1:]):
        for piece in range(start, stop, most_spheres):
            ranges.append((int(piece), int(min(piece + most_spheres, stop))))
    return ranges
