"""Cutting a run of spheres into chunks of about equal work, in their order."""

import numpy as np

from . import _checks, _core

# The estimate (ns) for a sphere whose own is not finite: the batch returns NaN for it at once.
FIXED_COST = 1000.0


def sphere_cost(x, m, nang):
    """Estimated time of each sphere in nanoseconds of one core: the batch's own cost model.

    Only its ratios matter for balance; its scale sizes the steps of a local table, of a size
    average and the chunks of a cluster. A sphere whose estimate is not finite is given
    FIXED_COST. LimitError (naming "sphere i") as the batch would raise it.
    """
    return finite_costs(np.asarray(_core.sphere_cost(x, m, nang), dtype=np.float64))


def finite_costs(cost):
    """The estimated work of each sphere, FIXED_COST where the estimate is not finite."""
    return np.where(np.isfinite(cost), cost, FIXED_COST)


def sphere_cost64(x, m, angles64, gain, name_of):
    """The binary64 batch's estimate of each sphere (x[i], m[i]) at the angles angles64, after
    its checks of each: its ValueError or LimitError with sphere i named name_of(i); FIXED_COST
    for an estimate that is not finite."""
    try:
        cost = _core.sphere_cost64(x, m, *angles64, gain)
    except (_core.LimitError, ValueError) as error:
        raise _checks.sphere_named(error, name_of) from None
    return finite_costs(cost)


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
