"""Legendre moments of the phase function: exact against the phase function itself."""

import numpy as np
import pytest

import callvorel
from callvorel._moments import phase_function


SPHERES = [(0.1, 1.5 + 0.1j), (5.0, 1.5 + 0.01j), (20.0, 1.33 + 0.0j), (50.0, 1.59 + 0.001j),
           (3.0, 0.2 + 3.0j)]
ANY_MU = np.concatenate([[-1.0, 1.0], np.cos(np.radians([0.3, 17.0, 89.9, 123.4, 179.7])),
                         np.linspace(-0.99, 0.99, 23)])


@pytest.mark.parametrize("x, m", SPHERES)
def test_phase_function_rebuilt_from_all_its_moments(x, m):
    chi = callvorel.legendre_moments(x, m)
    n_terms = callvorel.coefficients(x, m).a.size
    assert chi.shape == (2 * n_terms + 1,) and chi[-1] != 0
    r = callvorel.scatter(x, m, mu=ANY_MU)
    assert chi[0] == pytest.approx(1.0, abs=1e-15)
    assert chi[1] == pytest.approx(r.g, abs=1e-12)
    expected = 4.0 * r.s11 / (x * x * r.qsca)
    np.testing.assert_allclose(phase_function(chi, ANY_MU), expected, rtol=1e-9)


def test_fewer_or_more_moments_and_the_medium():
    x, m = 5.0, 1.5 + 0.01j
    every = callvorel.legendre_moments(x, m)
    np.testing.assert_allclose(callvorel.legendre_moments(x, m, 4), every[:5], rtol=1e-13)
    more = callvorel.legendre_moments(x, m, every.size + 9)
    np.testing.assert_allclose(more[:every.size], every, rtol=1e-13)
    assert not more[every.size:].any()
    np.testing.assert_array_equal(callvorel.legendre_moments(x, 1.33 * m, medium=1.33),
                                  callvorel.legendre_moments(x, (1.33 * m) / 1.33))
    for bad, error in ((-1, ValueError), (2.5, TypeError)):
        with pytest.raises(error):
            callvorel.legendre_moments(x, m, bad)


def test_moments_of_a_size_average_are_weighted_by_the_scattering_cross_section():
    radius, weight, wavelength, m = np.array([0.1, 0.3]), np.array([3.0, 1.0]), 0.55, 1.5 + 0.01j
    a = callvorel.polydisperse(radius, weight, wavelength, m, nang=2, moments=30)
    x = 2 * np.pi * radius / wavelength
    csca = np.pi * radius**2 * np.array([callvorel.scatter(xi, m, nang=2).qsca for xi in x])
    chi = np.array([callvorel.legendre_moments(xi, m, 30) for xi in x])
    expected = (weight * csca) @ chi / (weight * csca).sum()
    np.testing.assert_allclose(a.moments, expected, rtol=1e-12, atol=1e-15)
    assert a.moments[1] == pytest.approx(a.g, abs=1e-12)
    spectrum = callvorel.lognormal(0.1, 1.5, [0.45, 0.65], m, nang=2, moments=8)
    assert spectrum.moments.shape == (2, 9)
    np.testing.assert_allclose(spectrum.moments[:, 1], spectrum.g, atol=1e-12)
    np.testing.assert_array_equal(spectrum.to_xarray().moments, spectrum.moments)
