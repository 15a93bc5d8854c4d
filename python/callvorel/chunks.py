"""Cutting a run of spheres into chunks of about equal work, in their order."""

import numpy as np


def sphere_cost(x, m, nang):
    """Estimated work of each sphere, in terms times angles (arbitrary units).

    A sphere's series has about x + 4 x^(1/3) + 2 terms, its downward recurrence max(terms, |m|x)
    steps; each term costs about the same as a few angles of the amplitude sums.
    """
    x = np.nan_to_num(np.abs(np.asarray(x, dtype=np.float64)), nan=0.0, posinf=0.0)
    terms = x + 4.05 * np.cbrt(x) + 2.0
    recurrence = np.maximum(terms, np.abs(np.asarray(m, dtype=np.complex128)) * x) + 15.0
    return terms * (max(int(nang), 2) + 8.0) + 4.0 * recurrence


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
    cuts = cuts[(cuts >= 0) & (cuts <= n)]
    ranges = []
    for start, stop in zip(cuts[:-1], cuts[1:]):
        for piece in range(start, stop, most_spheres):
            ranges.append((int(piece), int(min(piece + most_spheres, stop))))
    return ranges
