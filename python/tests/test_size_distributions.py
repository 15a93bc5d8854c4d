"""Averages over size distributions: against brute force, the single sphere, the Rayleigh limit,
the program's own report, and the phase function's normalisation."""

import numpy as np
import pytest

import callvorel
from callvorel import _lognormal as lognormal_quadrature
from callvorel import _size_average as size_average
from conftest import GOLDEN

WAVELENGTH = 0.55  # micrometres, as are the radii
M = 1.5 + 0.01j


def simpson_weights(n, step):
    w = np.full(n, 2.0)
    w[1::2] = 4.0
    w[0] = w[-1] = 1.0
    return w * step / 3.0


def simpson(values, step):
    return simpson_weights(values.size, step) @ values


def assert_same_average(a, b, tol):
    """a and b agree: cross sections relatively, g, albedo and pol absolutely, the matrix
    elements relative to s11 at each angle."""
    for q in ("cext", "csca", "cbk", "qext", "qsca", "qbk"):
        assert getattr(a, q) == pytest.approx(getattr(b, q), rel=tol), q
    assert a.cabs == pytest.approx(b.cabs, abs=tol * b.cext)
    assert a.g == pytest.approx(b.g, abs=tol)
    assert a.albedo == pytest.approx(b.albedo, abs=tol)
    np.testing.assert_array_equal(a.theta, b.theta)
    for q in ("s11", "s12", "s33", "s34"):
        assert np.max(np.abs(getattr(a, q) - getattr(b, q)) / b.s11) <= tol, q
    np.testing.assert_allclose(a.phase, b.phase, rtol=tol)
    np.testing.assert_allclose(a.pol, b.pol, atol=tol)


def test_lognormal_agrees_with_brute_force_over_20001_radii():
    median, gsd = 0.4, 1.5
    sigma = np.log(gsd)
    # Equally spaced in r (not in ln r, as the quadrature is), from 7 standard deviations below
    # the median to 8 above it, with Simpson's weights times the number density per unit r.
    r = np.linspace(median * gsd**-7, median * gsd**8, 20001)
    z = np.log(r / median) / sigma
    density = np.exp(-0.5 * z * z) / (np.sqrt(2 * np.pi) * sigma * r)
    brute = callvorel.polydisperse(r, simpson_weights(r.size, r[1] - r[0]) * density,
                                   WAVELENGTH, M)
    fast = callvorel.lognormal(median, gsd, WAVELENGTH, M)
    assert fast.converged and fast.points < 20001
    # The quantities rtol = 1e-5 applies to converge far past it here; the angular means, taken
    # over the same nodes, to within it.
    for q in ("cext", "csca", "qext"):
        assert getattr(fast, q) == pytest.approx(getattr(brute, q), rel=1e-6), q
    assert fast.g == pytest.approx(brute.g, abs=1e-6)
    assert_same_average(fast, brute, 1e-5)


def single_sphere(radius, nang=91, medium=1.0, m=M):
    s = callvorel.scatter(callvorel.size_parameter(radius, WAVELENGTH, medium),
                          complex(callvorel.relative_index(m, medium)), nang=nang,
                          precision="single")
    area = np.pi * radius**2
    k = 2 * np.pi * medium / WAVELENGTH
    return dict(cext=area * s.qext, csca=area * s.qsca, cabs=area * s.qabs, cbk=area * s.qbk,
                g=s.g, qext=s.qext, s11=s.s11.astype(np.float64),
                phase=4 * np.pi * s.s11.astype(np.float64) / (k * k * area * s.qsca))


@pytest.mark.parametrize("gsd, tol", [(1.0, 1e-14), (1.0 + 1e-6, 1e-5)])
def test_narrow_distribution_is_the_single_sphere(gsd, tol):
    one = single_sphere(1.2, medium=1.33)
    avg = callvorel.lognormal(1.2, gsd, WAVELENGTH, M, medium=1.33, precision="single")
    for q in ("cext", "csca", "cabs", "cbk", "g", "qext"):
        assert getattr(avg, q) == pytest.approx(one[q], rel=tol), q
    np.testing.assert_allclose(avg.s11, one["s11"], rtol=tol)
    np.testing.assert_allclose(avg.phase, one["phase"], rtol=tol)


@pytest.mark.parametrize("median, gsd", [(2e-4, 1.3), (1e-4, 1.8), (5e-5, 2.2)])
def test_rayleigh_absorption_follows_the_mean_of_r_cubed(median, gsd):
    m = 1.5 + 0.1j
    k = 2 * np.pi / WAVELENGTH
    polarisability = (m * m - 1) / (m * m + 2)
    mean_r3 = median**3 * np.exp(4.5 * np.log(gsd) ** 2)
    avg = callvorel.lognormal(median, gsd, WAVELENGTH, m)
    assert avg.cabs == pytest.approx(4 * np.pi * k * polarisability.imag * mean_r3, rel=1e-4)


@pytest.mark.parametrize("median, gsd, nang", [(0.05, 1.5, 91), (0.6, 1.3, 1000)])
def test_phase_function_is_normalised(median, gsd, nang):
    avg = callvorel.lognormal(median, gsd, WAVELENGTH, M, nang=nang, medium=1.2)
    theta = np.deg2rad(avg.theta)
    half_integral = 0.5 * simpson(avg.phase * np.sin(theta), theta[1] - theta[0])
    assert half_integral == pytest.approx(1, abs=1e-5)


def printed(value, digits):
    """The value as the report prints it in an E field of `digits` decimals, read back."""
    return float(f"{value:.{digits}E}")


@pytest.mark.parametrize("case", [0, 1])
def test_one_radius_is_the_programs_case(case):
    # The reference session: medium 1.33, sphere (1.55, 0.002), radii 0.4 and 0.8, wavelength 0.55.
    c = callvorel.read_report(GOLDEN / "radius-wavelength-absorbing" / "callvorel.out")[case]
    nang = (c.theta.size + 1) // 2
    avg = callvorel.polydisperse([c.radius], [1.0], c.wavelength, 1.55 + 0.002j, nang=nang,
                                 medium=1.33, precision="single")
    m = complex(callvorel.relative_index(1.55 + 0.002j, 1.33))
    assert complex(printed(m.real, 3), printed(m.imag, 3)) == c.m
    assert printed(callvorel.size_parameter(c.radius, c.wavelength, 1.33), 4) == c.x
    for q in ("qext", "qsca", "qabs", "g", "qbk"):
        assert printed(getattr(avg, q), 4) == getattr(c, q), q
    for q in ("s11", "s12", "s33", "s34"):
        assert [printed(v, 5) for v in getattr(avg, q)] == list(getattr(c, q)), q


@pytest.mark.parametrize("args, message", [
    (([0.1, -0.2], [1, 1]), "radius"),
    (([0.1, 0.2], [1, -1]), "weights"),
    (([0.1, 0.2], [0, 0]), "weights"),
    (([0.1, 0.2], [1]), "same"),
    (([0.1], [1], 0.0), "wavelength"),
    (([0.1], [1], 0.55, M, 91, -1.0), "medium"),
    (([0.1], [1], 0.55, [[M, M], [M, M]]), "a spectrum is 1-D"),
])
def test_polydisperse_rejects_bad_input(args, message):
    full = args + (0.55, M)[len(args) - 2:]
    with pytest.raises(ValueError, match=message):
        callvorel.polydisperse(*full)


@pytest.mark.parametrize("kwargs, message", [
    (dict(gsd=0.9), "gsd"), (dict(median_radius=0), "median_radius"),
    (dict(rtol=0), "rtol"), (dict(points=1), "points"),
])
def test_lognormal_rejects_bad_input(kwargs, message):
    args = dict(median_radius=0.3, gsd=1.5, wavelength=WAVELENGTH, m=M) | kwargs
    with pytest.raises(ValueError, match=message):
        callvorel.lognormal(**args)


def test_fixed_points_and_the_node_limit():
    adaptive = callvorel.lognormal(0.3, 1.6, WAVELENGTH, M)
    fixed = callvorel.lognormal(0.3, 1.6, WAVELENGTH, M, points=2 * adaptive.points)
    assert fixed.points == 2 * adaptive.points == fixed.radius.size
    assert_same_average(fixed, adaptive, 1e-5)
    assert fixed.weight.sum() == pytest.approx(1)


def test_refinement_stops_at_the_node_limit_with_a_warning(monkeypatch):
    monkeypatch.setattr(lognormal_quadrature, "MOST_NODES", 200)
    with pytest.warns(lognormal_quadrature.ConvergenceWarning, match="did not settle"):
        avg = callvorel.lognormal(3.0, 1.4, WAVELENGTH, M, rtol=1e-9)
    assert not avg.converged and avg.points <= 200


# Aerosols, cloud and rain at 0.55 um, with the means of a brute-force integration: 12001
# equally spaced nodes over -6 <= z <= 6 (trapezoidal weights), computed once by polydisperse.
_REALISTIC = {
    "dust": (2.0, 2.5, 1.53 + 0.008j, 141.25188314303844, 0.9224647341497048),
    "cloud": (10.0, 1.5, 1.33 + 1e-8j, 903.7076242033288, 0.8702508840705278),
    "rain": (500.0, 1.3, 1.33 + 1e-8j, 1807838.8767978, 0.8849709665470841),
}


@pytest.mark.parametrize("name", _REALISTIC)
def test_realistic_distributions_converge_without_a_warning(name, recwarn):
    median, gsd, m, cext, g = _REALISTIC[name]
    avg = callvorel.lognormal(median, gsd, WAVELENGTH, m)
    assert avg.converged and not [w for w in recwarn if w.category is callvorel.ConvergenceWarning]
    assert avg.cext == pytest.approx(cext, rel=1e-4) and avg.g == pytest.approx(g, abs=1e-4)


def test_a_wide_tail_is_cut_by_weight_and_only_a_node_that_counts_passes_the_limit():
    # Sea salt: the nodes past the series limit weigh nothing at rtol; none is computed.
    avg = callvorel.lognormal(0.3, 3.0, WAVELENGTH, 1.5 + 1e-8j, points=400)
    assert callvorel.size_parameter(avg.radius.max(), WAVELENGTH) * 1.5 < 150000
    # Spheres of 300 m: those that count pass the limit, and the error names the radius.
    with pytest.raises(callvorel.LimitError, match="^the node at radius [0-9.e+]+: the series"):
        callvorel.lognormal(3e8, 2.0, WAVELENGTH, 1.33, points=400)


def test_a_batch_error_names_the_callers_radius():
    r = np.full(6000, 0.5)
    r[4999] = 2e8
    with pytest.raises(callvorel.LimitError, match=r"^radius\[4999\] = 200000000.0: the series"):
        callvorel.polydisperse(r, np.ones_like(r), WAVELENGTH, M)


def test_a_radius_that_is_zero_in_binary32_is_refused():
    with pytest.raises(ValueError, match=r"radius\[1\] = 1e-50 is too small"):
        callvorel.polydisperse([0.1, 1e-50], [1, 1], WAVELENGTH, M, precision="single")
    with pytest.raises(ValueError, match="median_radius = 1e-50 is too small"):
        callvorel.lognormal(1e-50, 1.5, WAVELENGTH, M, precision="single")


@pytest.mark.parametrize("m, finite", [(complex(float("nan"), 0), False), (1.0, True),
                                       (1.33, True)])
def test_nan_and_no_contrast_return_at_once(m, finite):
    # medium 1.33: an index of 1.33 has no contrast, as 1 has in vacuum.
    avg = callvorel.lognormal(5.0, 2.0, WAVELENGTH, m, medium=1.33 if m == 1.33 else 1.0,
                              precision="single")
    assert avg.converged and avg.points < 100
    if finite:
        assert 0 <= avg.qext < 1e-20 and 0 <= avg.qsca < 1e-20  # rounding alone
    else:
        assert np.isnan(avg.cext) and np.all(np.isnan(avg.s11))


def test_steps_and_threads_do_not_change_a_bit(monkeypatch):
    r = np.linspace(0.05, 8.0, 2500)  # two blocks of the sums
    whole = callvorel.polydisperse(r, r**-2, WAVELENGTH, M, threads=1)
    monkeypatch.setattr(size_average, "MAX_STEP_SECONDS", 1e-4)  # steps of a few spheres
    cut = callvorel.polydisperse(r, r**-2, WAVELENGTH, M, threads=3)
    # The blocks' sums taken on the calling thread, not beside the next block's batch.
    summing = size_average._Summing
    monkeypatch.setattr(size_average, "_Summing", lambda overlap: summing(False))
    here = callvorel.polydisperse(r, r**-2, WAVELENGTH, M, threads=3)
    for q in ("cext", "csca", "cbk", "g", "s11", "s34", "phase"):
        np.testing.assert_array_equal(getattr(cut, q), getattr(whole, q), err_msg=q)
        np.testing.assert_array_equal(getattr(here, q), getattr(whole, q), err_msg=q)
