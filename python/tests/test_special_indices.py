"""m = 1, m = 0 and the perfect conductor through the package, and indices that overflow or
underflow in the division by the medium."""

import math

import numpy as np
import pytest

import callvorel


def test_a_sphere_of_the_medium_scatters_nothing_and_has_no_asymmetry():
    r = callvorel.scatter(3.0, 1.0, nang=3)
    assert (r.qext, r.qsca, r.qabs, r.qbk) == (0.0, 0.0, 0.0, 0.0)
    assert math.isnan(r.g)
    c = callvorel.coefficients(3.0, 1.0)
    assert not np.any(c.a) and not np.any(c.b)


@pytest.mark.parametrize("call", [
    lambda: callvorel.scatter(1.0, 0.0),
    lambda: callvorel.scatter_many([1.0, 2.0], [1.5, 0.0]),
    lambda: callvorel.coefficients(1.0, 0j),
    lambda: callvorel.scatter([1.0, 2.0], [0.0, 1.5]),
])
def test_zero_index_is_refused_with_the_way_to_ask_for_a_conductor(call):
    with pytest.raises(ValueError, match="PERFECT_CONDUCTOR"):
        call()


def test_perfect_conductor_in_scatter_scatter_many_and_coefficients():
    one = callvorel.scatter(2.0, callvorel.PERFECT_CONDUCTOR, nang=3)
    assert one.qabs == 0.0 and one.qsca > 0
    batch = callvorel.scatter_many([2.0, 2.0], [callvorel.PERFECT_CONDUCTOR, 1.5], nang=3)
    assert batch.qext[0] == one.qext and batch.g[0] == one.g
    a = callvorel.coefficients(2.0, callvorel.PERFECT_CONDUCTOR).a[:2]
    near = callvorel.coefficients(2.0, 1e4 + 1e4j).a[:2]
    assert np.all(np.abs(a - near) < 1e-3 * np.abs(a))
    # A conducting core under a shell of the medium's index is the conductor alone (the same
    # cross-section; the efficiency is over the outer surface).
    coated = callvorel.scatter([2.0, 3.0], [callvorel.PERFECT_CONDUCTOR, 1.0], nang=3)
    assert coated.qsca * 3.0**2 == pytest.approx(one.qsca * 2.0**2, rel=1e-13)


def test_the_calculator_refuses_zero_index_with_the_way_to_ask_for_a_conductor():
    from callvorel import _web_inputs

    with pytest.raises(ValueError, match="PERFECT_CONDUCTOR") as refused:
        _web_inputs.read_query([("x", "1"), ("m_real", "0"), ("m_imag", "0")])
    assert refused.value.parameter == "m_real"


@pytest.mark.parametrize("m, medium, message", [
    (1e300, 1e-300, "is not finite"),
    (1e-300, 1e300, "is 0"),
])
def test_an_index_that_leaves_binary64_relative_to_the_medium_is_refused(m, medium, message):
    with pytest.raises(ValueError, match=message):
        callvorel.scatter(1.0, m, medium=medium)
