"""Sizes that would not fit in the machine's memory are refused before any work."""

import numpy as np
import pytest

import callvorel


@pytest.mark.parametrize("call, what", [
    (lambda: callvorel.lognormal(0.5, 1.5, 0.55, 1.5, 3, points=10**12), "points = 1000000000000"),
    (lambda: callvorel.scatter_many(np.ones(10**6), 1.5, nang=50000),
     "scatter_many of 1000000 spheres at 99999 angles"),
    (lambda: callvorel.table(np.ones(10**4), np.full(10**4, 1.5), nang=1000, progress=False),
     "a table of 10000 x 10000 spheres at 1999 angles"),
])
def test_what_cannot_fit_in_memory_is_refused_at_once(call, what):
    with pytest.raises(MemoryError, match=f"{what}.* needs about [0-9.e+]+ GiB of memory, and "
                                          "[0-9.e+]+ GiB are available"):
        call()
