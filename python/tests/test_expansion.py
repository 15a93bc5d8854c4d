"""The expansion coefficients of the scattering matrix: one sphere, size averages, mixtures and
delta-M truncation, and the Legendre moments on the same path."""

import dataclasses

import numpy as np
import pytest

import callvorel
from callvorel._moments import phase_function

SERIES = ("alpha1", "alpha2", "alpha3", "alpha4", "beta1", "beta2")


def test_one_sphere_its_conventions_and_the_matrix_rebuilt():
    x, m = 40.0, 1.5 + 0.01j
    c = callvorel.expansion_coefficients(x, m)
    n_terms = callvorel.coefficients(x, m).a.size
    s = callvorel.scatter(x, m, theta=[0.0, 1.0, 30.0, 90.0, 150.0, 180.0])
    assert c.orders == 2 * n_terms + 1
    assert c.alpha1[0] == 1.0
    assert c.alpha1[1] == pytest.approx(3 * s.g, abs=1e-13)
    assert c.g == pytest.approx(s.g, abs=1e-13)
    assert c.qsca == pytest.approx(s.qsca, rel=1e-13)
    for name in ("alpha2", "alpha3", "beta1", "beta2"):
        assert np.all(getattr(c, name)[:2] == 0)
    norm = 4 / (x * x * s.qsca)
    f = c.matrix(s.theta)
    peak = s.s11[0] * norm
    for name, want in (("f11", s.s11), ("f22", s.s11), ("f12", s.s12), ("f33", s.s33),
                       ("f34", s.s34), ("f44", s.s33)):
        np.testing.assert_allclose(f[name], want * norm, rtol=0, atol=1e-12 * peak, err_msg=name)
    with pytest.raises(dataclasses.FrozenInstanceError):
        c.alpha1 = np.zeros(3)
    with pytest.raises(ValueError):
        c.alpha1[0] = 2.0


def test_orders_asked_the_medium_and_refused_arguments():
    x, m = 12.0, 1.33 + 1e-4j
    every = callvorel.expansion_coefficients(x, m)
    few = callvorel.expansion_coefficients(x, m, 6)
    more = callvorel.expansion_coefficients(x, m, every.orders + 3)
    for name in SERIES:
        np.testing.assert_allclose(getattr(few, name), getattr(every, name)[:7], rtol=0,
                                   atol=1e-13 * every.alpha1.max())
        np.testing.assert_array_equal(getattr(more, name)[:every.orders], getattr(every, name))
        assert np.all(getattr(more, name)[every.orders:] == 0)
    np.testing.assert_array_equal(
        callvorel.expansion_coefficients(x, 1.33 * m, medium=1.33).beta1,
        callvorel.expansion_coefficients(x, (1.33 * m) / 1.33).beta1)
    for bad in (-1, 2.5):
        with pytest.raises((ValueError, TypeError)):
            callvorel.expansion_coefficients(x, m, bad)
    with pytest.raises(ValueError):
        callvorel.expansion_coefficients(-1.0, m)
    with pytest.raises(ValueError):
        callvorel.expansion_coefficients(x, 1.5 - 0.1j)


@pytest.mark.parametrize("x, m", [(0.5, 1.5), (300.0, 1.33 + 0.001j), (2000.0, 2 + 1j)])
def test_legendre_moments_are_alpha1_over_2l_plus_1(x, m):
    chi = callvorel.legendre_moments(x, m)
    alpha1 = callvorel.expansion_coefficients(x, m).alpha1
    l = np.arange(alpha1.size)
    np.testing.assert_allclose(chi, alpha1 / (2 * l + 1), rtol=0, atol=1e-15)
    assert chi[0] == 1.0


def dust(**kw):
    """A mineral-dust mode at 550 nm (radii in micrometres)."""
    return callvorel.lognormal(0.5, 2.0, 0.55, 1.53 + 0.008j, rtol=1e-4, **kw)


def test_a_size_average_carries_the_six_series_weighted_by_csca():
    radius = np.array([0.2, 0.7, 1.9])
    weight = np.array([5.0, 2.0, 1.0])
    avg = callvorel.polydisperse(radius, weight, 0.6, 1.45 + 0.002j, expansion=30, moments=12)
    e = avg.expansion
    assert e.orders == 31 and e.csca == pytest.approx(avg.csca, rel=1e-12)
    x = 2 * np.pi * radius / 0.6
    spheres = [callvorel.expansion_coefficients(xi, 1.45 + 0.002j, 30) for xi in x]
    share = weight * np.pi * radius**2 * np.array([s.qsca for s in spheres])
    for name in SERIES:
        want = share @ np.array([getattr(s, name) for s in spheres]) / share.sum()
        np.testing.assert_allclose(getattr(e, name), want, rtol=0, atol=1e-14 * e.alpha1.max())
    np.testing.assert_allclose(avg.moments, e.legendre_moments()[:13], rtol=0, atol=1e-15)
    # The phase function the series give is the average's own.
    np.testing.assert_allclose(
        callvorel.polydisperse(radius, weight, 0.6, 1.45 + 0.002j, expansion=200).expansion
        .matrix(avg.theta)["f11"], avg.phase, rtol=1e-11)


def test_a_spectrum_of_averages_and_its_dataset(tmp_path):
    xarray = pytest.importorskip("xarray")
    avg = callvorel.lognormal(0.3, 1.6, [0.4, 0.8], 1.5 + 0.01j, nang=7, expansion=16)
    e = avg.expansion
    assert e.alpha1.shape == (2, 17) and np.shape(e.csca) == (2,)
    one = callvorel.lognormal(0.3, 1.6, 0.8, 1.5 + 0.01j, nang=7, expansion=16).expansion
    np.testing.assert_array_equal(e.beta1[1], one.beta1)
    ds = avg.to_xarray("um")
    assert isinstance(ds, xarray.Dataset)
    for name in SERIES:
        assert ds[name].dims == ("wavelength", "order")
        assert ds[name].attrs["units"] == "1" and "long_name" in ds[name].attrs
        np.testing.assert_array_equal(ds[name].values, getattr(e, name))
    assert "d^2_02 = (sqrt 6/4) sin^2" in ds["beta1"].attrs["comment"]
    assert list(ds["order"].values) == list(range(17))
    path = tmp_path / "average.nc"
    try:
        ds.to_netcdf(path)
    except ValueError as error:  # no netCDF engine
        pytest.skip(str(error))
    with xarray.open_dataset(path) as back:
        np.testing.assert_array_equal(back["alpha2"].values, e.alpha2)
        assert back["beta2"].attrs["comment"] == ds["beta2"].attrs["comment"]


def test_mixing_two_modes_is_the_average_over_both():
    lam, m = 0.55, 1.5 + 0.005j
    r1, w1 = np.array([0.1, 0.15, 0.3]), np.array([1.0, 2.0, 1.0])
    r2, w2 = np.array([1.0, 2.5]), np.array([3.0, 1.0])
    fine = callvorel.polydisperse(r1, w1, lam, m, expansion=40)
    coarse = callvorel.polydisperse(r2, w2, lam, m, expansion=60)
    n = np.array([1000.0, 2.0])  # particles per unit volume
    mixed = callvorel.mix([fine, coarse], n)
    both = callvorel.polydisperse(np.concatenate([r1, r2]),
                                  np.concatenate([n[0] * w1 / w1.sum(), n[1] * w2 / w2.sum()]),
                                  lam, m, expansion=60).expansion
    assert mixed.orders == 61
    for name in SERIES:
        np.testing.assert_allclose(getattr(mixed, name), getattr(both, name), rtol=0,
                                   atol=1e-13 * both.alpha1.max(), err_msg=name)
    assert mixed.csca == pytest.approx(both.csca, rel=1e-12)
    # Single spheres need their cross sections.
    a = callvorel.expansion_coefficients(3.0, m)
    b = callvorel.expansion_coefficients(9.0, m)
    with pytest.raises(ValueError, match="csca"):
        callvorel.mix([a, b], [1, 1])
    half = callvorel.mix([a, b], [1, 1], csca=[1.0, 1.0])
    np.testing.assert_allclose(half.alpha1[:5], (a.alpha1[:5] + b.alpha1[:5]) / 2, rtol=1e-15)
    for bad in ([1.0], [-1.0, 1.0], [0.0, 0.0]):
        with pytest.raises(ValueError):
            callvorel.mix([fine, coarse], bad)
    with pytest.raises(TypeError):
        callvorel.mix([fine, 3.0], [1, 1])


def test_delta_m_keeps_a_32_stream_phase_function_positive():
    avg = dust(expansion=400)
    e = avg.expansion
    mu = np.cos(np.radians(np.linspace(0, 180, 3601)))
    chi = e.legendre_moments()
    assert phase_function(chi, mu).min() > 0
    assert phase_function(chi[:32], mu).min() < -1  # 32 plain moments go negative
    truncated, f = callvorel.delta_m(e, 32)
    assert truncated.orders == 32 and truncated.alpha1[0] == pytest.approx(1.0, abs=1e-15)
    assert f == pytest.approx(e.alpha1[32] / 65, rel=1e-15) and 0 < f < 1
    assert phase_function(truncated.legendre_moments(), mu).min() > 0
    l = np.arange(32)
    np.testing.assert_allclose(truncated.alpha4, (e.alpha4[:32] - (2 * l + 1) * f) / (1 - f))
    np.testing.assert_allclose(truncated.alpha2[2:],
                               (e.alpha2[2:32] - (2 * l[2:] + 1) * f) / (1 - f))
    assert np.all(truncated.alpha2[:2] == 0) and np.all(truncated.alpha3[:2] == 0)
    np.testing.assert_allclose(truncated.beta1, e.beta1[:32] / (1 - f))
    # Over a spectrum, f per wavelength.
    spectral = callvorel.lognormal(0.3, 1.6, [0.4, 0.8], 1.5 + 0.01j, nang=3, expansion=10)
    _, fs = callvorel.delta_m(spectral.expansion, 8)
    assert np.shape(fs) == (2,)
    with pytest.raises(ValueError):
        callvorel.delta_m(e, e.orders)
    with pytest.raises(ValueError):
        callvorel.delta_m(e, 0)
