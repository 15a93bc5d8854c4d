"""The web API's answer of one sphere held against the library's results."""

import numpy as np

RESULTS = ("qext", "qsca", "qabs", "qbk", "g", "qpr", "s11", "s12", "s33", "s34", "pol")


def assert_results_are(got, r):
    """Every result of the answer `got` (parsed JSON) is the bits of the library's `r`."""
    for name in RESULTS:
        assert np.array_equal(np.asarray(got[name], dtype=float), getattr(r, name)), name
    for name in ("s1", "s2"):
        assert got[name] == [[v.real, v.imag] for v in getattr(r, name).tolist()], name
