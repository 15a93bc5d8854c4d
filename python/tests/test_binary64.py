"""The binary64 results: any angles against the grid, the batch, tables and size averages against
single calls, the index convention, the medium, the coefficients, and the records."""

import pickle

import numpy as np
import pytest

import callvorel

SPHERES = [(0.1, 1.33), (5.0, 1.5 + 0.01j), (120.0, 2.0 + 1.0j), (700.0, 1.33 + 1e-8j)]


def _bits(a):
    a = np.asarray(a)
    return a.view(np.uint64) if a.dtype == np.float64 else a.view(np.float64).view(np.uint64)


def test_default_is_binary64_and_single_is_the_programs():
    r = callvorel.scatter(5.0, 1.5, nang=3)
    s = callvorel.scatter(5.0, 1.5, nang=3, precision="single")
    assert (r.precision, s.precision) == ("double", "single")
    assert r.s11.dtype == np.float64 and r.s1.dtype == np.complex128
    assert s.s11.dtype == np.float32 and s.s1.dtype == np.complex64
    assert r.qabs == 0.0 and s.qabs == -4.76837158203125e-07  # the program's Qabs
    assert r.qpr == r.qext - r.g * r.qsca
    assert s.qpr == float(np.float32(s.qext) - np.float32(s.g) * np.float32(s.qsca))
    np.testing.assert_array_equal(r.mu, s.mu)
    np.testing.assert_array_equal(r.theta, s.theta)
    assert r.s11[0] == pytest.approx(s.s11[0], rel=1e-6)


@pytest.mark.parametrize("x, m", SPHERES)
def test_angles_as_degrees_or_cosines_give_the_grid(x, m):
    grid = callvorel.scatter(x, m, nang=31)
    by_theta = callvorel.scatter(x, m, theta=grid.theta)
    by_mu = callvorel.scatter(x, m, mu=grid.mu)
    assert by_theta.nang is None and by_mu.nang is None
    scale = np.sqrt(grid.s11) + 1e-6 * np.sqrt(grid.s11.max())
    for other in (by_theta, by_mu):
        for name in ("s1", "s2"):
            assert np.all(np.abs(getattr(other, name) - getattr(grid, name)) <= 1e-12 * scale)
        assert other.qext == grid.qext and other.qbk == grid.qbk


def test_any_order_and_number_of_angles():
    theta = np.array([179.9, 0.02, 20.0, 0.05, 90.0])
    r = callvorel.scatter(3000.0, 1.33 + 1e-8j, theta=theta)
    order = np.argsort(theta)
    s = callvorel.scatter(3000.0, 1.33 + 1e-8j, theta=theta[order])
    np.testing.assert_array_equal(_bits(r.s11[order]), _bits(s.s11))
    np.testing.assert_array_equal(r.theta, theta)
    assert callvorel.scatter(3.0, 1.5, theta=[]).s11.shape == (0,)
    assert callvorel.scatter(3.0, 1.5, nang=1501).theta.size == 3001  # no angle cap


@pytest.mark.parametrize("threads", [1, 3, None])
def test_batch_rows_are_single_calls_bit_for_bit(threads):
    x = np.array([s[0] for s in SPHERES])
    m = np.array([s[1] for s in SPHERES])
    for angles in (dict(nang=7), dict(mu=[1.0, 0.3, -0.9])):
        b = callvorel.scatter_many(x, m, threads=threads, **angles)
        assert b.precision == "double" and b.s11.dtype == np.float64 and b.x.dtype == np.float64
        for i, (xi, mi) in enumerate(SPHERES):
            one = callvorel.scatter(xi, mi, **angles)
            for q in ("qext", "qsca", "qabs", "qbk", "g", "qpr", "s1", "s2", "s11", "s34", "pol"):
                np.testing.assert_array_equal(_bits(getattr(b, q)[i]), _bits(getattr(one, q)),
                                              err_msg=q)


@pytest.mark.parametrize("angles", [dict(nang=150), dict(theta=np.linspace(180.0, 0.0, 257))])
def test_one_sphere_on_any_thread_count_gives_the_bits_of_one_thread(angles):
    one = callvorel.scatter(2000.0, 1.5 + 0.01j, threads=1, **angles)
    for threads in (None, 0, 3, 8):
        split = callvorel.scatter(2000.0, 1.5 + 0.01j, threads=threads, **angles)
        for q in ("qext", "qsca", "qabs", "qbk", "g", "qpr", "s1", "s2", "s11", "s12", "s33",
                  "s34", "pol"):
            np.testing.assert_array_equal(_bits(getattr(split, q)), _bits(getattr(one, q)),
                                          err_msg=f"{q} on {threads} threads")


def test_a_batch_into_the_arrays_of_an_earlier_one():
    x = np.array([s[0] for s in SPHERES])
    m = np.array([s[1] for s in SPHERES])
    first = callvorel.scatter_many(x, m, nang=7)
    again = callvorel.scatter_many(x[::-1].copy(), m[::-1].copy(), nang=7, out=first)
    fresh = callvorel.scatter_many(x[::-1].copy(), m[::-1].copy(), nang=7)
    for q in ("qext", "qsca", "qabs", "qbk", "g", "qpr", "s1", "s2", "s11", "s12", "s33", "s34",
              "pol"):
        assert getattr(again, q) is getattr(first, q)
        np.testing.assert_array_equal(_bits(getattr(again, q)), _bits(getattr(fresh, q)), err_msg=q)
    np.testing.assert_array_equal(again.x, x[::-1])
    for call, words in [
        (lambda: callvorel.scatter_many(x[:2], m[:2], nang=7, out=first), "shape \\(2,\\)"),
        (lambda: callvorel.scatter_many(x, m, nang=8, out=first), "shape \\(4, 15\\)"),
        (lambda: callvorel.scatter_many(x, m, nang=7, out=fresh, precision="single"), "double"),
        (lambda: callvorel.scatter_many(x, m, out=callvorel.scatter_many(x, m, precision="single")),
         "binary64"),
    ]:
        with pytest.raises(ValueError, match=words):
            call()


def test_the_index_convention_and_gain():
    for call in (lambda **k: callvorel.scatter(5.0, 1.5 - 0.01j, **k),
                 lambda **k: callvorel.scatter_many([1.0, 5.0], [1.5, 1.5 - 0.01j], **k),
                 lambda **k: callvorel.coefficients(5.0, 1.5 - 0.01j, **k),
                 lambda **k: callvorel.table([5.0], [1.5 - 0.01j], **k)):
        with pytest.raises(ValueError, match=r"m = n \+ ik with k >= 0 .* n - ik is passed as "
                                             r"its conjugate.*gain=True"):
            call()
        call(gain=True)  # asked for: a sphere with gain
    gain = callvorel.scatter(5.0, 1.5 - 0.01j, gain=True)
    assert gain.qabs < 0 and gain.qabs == pytest.approx(gain.qext - gain.qsca, abs=1e-13)
    # A negative real part is refused the same way: it would give a negative Qext.
    with pytest.raises(ValueError, match="-1.5[+]0.1i has a negative real part.*gain=True"):
        callvorel.scatter(1, -1.5 + 0.1j)
    with pytest.raises(ValueError, match="sphere 1: .*negative real part"):
        callvorel.scatter_many([1.0, 2.0], [1.5, -1.5 + 0.1j])
    assert callvorel.scatter(1, -1.5 + 0.1j, gain=True).qext < 0


def test_the_medium_divides_the_index():
    inside = callvorel.scatter(5.0, 1.33 * 1.2 + 0.012j, nang=5, medium=1.2)
    assert inside.m == complex(1.33 * 1.2 / 1.2, 0.012 / 1.2)
    direct = callvorel.scatter(5.0, inside.m, nang=5)
    np.testing.assert_array_equal(inside.s11, direct.s11)
    single = callvorel.scatter(5.0, 1.55 + 0.002j, nang=5, precision="single", medium=1.33)
    assert single.m == complex(callvorel.relative_index(1.55 + 0.002j, 1.33))
    with pytest.raises(ValueError, match="medium"):
        callvorel.scatter(5.0, 1.5, medium=0.0)


@pytest.mark.parametrize("call, words", [
    (lambda: callvorel.scatter(5.0, 1.5, theta=[10.0], precision="single"), "grid of nang"),
    (lambda: callvorel.scatter(5.0, 1.5, theta=[1.0], mu=[1.0]), "not both"),
    (lambda: callvorel.scatter(5.0, 1.5, mu=[1.5]), r"not a cosine in \[-1, 1\]"),
    (lambda: callvorel.scatter(5.0, 1.5, theta=[np.inf]), "not finite"),
    (lambda: callvorel.scatter(5.0, 1.5, precision="half"), "precision must be"),
    (lambda: callvorel.scatter(0.0, 1.5), "size parameter must be finite and greater than 0"),
    (lambda: callvorel.scatter(1.0, complex(np.nan, 0)), "not finite"),
    (lambda: callvorel.scatter_many([1.0, -2.0], 1.5), "^sphere 1: x = -2"),
    (lambda: callvorel.scatter(5.0, 1.5, threads=-1), "^threads = -1: give None or 0"),
])
def test_refused_inputs(call, words):
    with pytest.raises(ValueError, match=words):
        call()


def test_coefficients_sum_to_the_efficiencies():
    c = callvorel.coefficients(25.0, 1.5 + 0.02j)
    assert c.n[0] == 1 and c.n[-1] == np.ceil(25.0 + 8 * 25.0 ** (1 / 3) + 3) == c.a.size
    w = 2 * c.n + 1
    r = callvorel.scatter(25.0, 1.5 + 0.02j, nang=2)
    assert 2 / 25.0**2 * np.sum(w * (c.a + c.b).real) == pytest.approx(r.qext, rel=1e-14)
    lossless = callvorel.coefficients(3.0, 1.5)
    np.testing.assert_allclose(lossless.a.real, np.abs(lossless.a) ** 2, atol=1e-15)


def test_a_binary64_table_is_scatter_at_every_entry():
    x, m = np.geomspace(0.5, 300, 23), np.array([1.33, 1.5 + 0.01j])
    t = callvorel.table(x, m, theta=[0.0, 45.0, 180.0], threads=2)
    assert t.precision == "double" and t.nang is None and t.s11.shape == (2, 23, 3)
    for i, j in ((0, 0), (1, 22), (1, 7)):
        one = callvorel.scatter(x[j], m[i], theta=[0.0, 45.0, 180.0])
        for q in ("qext", "qbk", "qpr", "s11", "pol"):
            np.testing.assert_array_equal(_bits(getattr(t, q)[i, j]), _bits(getattr(one, q)))
    ds = t.to_xarray()
    np.testing.assert_array_equal(ds["mu"].values, t.mu)
    with pytest.raises(callvorel.LimitError,
                       match=r"table entry m\[0\] .* x = 3e\+09: the series"):
        callvorel.table([1.0, 3e9], m)


def test_size_averages_in_binary64_at_any_angles():
    r = np.linspace(0.2, 2.0, 40)
    a = callvorel.polydisperse(r, np.ones_like(r), 0.55, 1.33 + 1e-9j, theta=[0.0, 180.0])
    s = callvorel.polydisperse(r, np.ones_like(r), 0.55, 1.33 + 1e-9j, precision="single")
    assert a.precision == "double" and a.theta.tolist() == [0.0, 180.0] and a.nang is None
    assert a.cext == pytest.approx(s.cext, rel=1e-5) and a.s11[1] == pytest.approx(s.s11[-1],
                                                                                  rel=1e-4)
    assert 0 < a.cabs < 1e-6 * a.cext  # a weak absorber's absorption, not binary32's noise
    ln = callvorel.lognormal(0.1, 1.8, 0.55, 1.43 + 1e-8j, mu=[1.0, 0.0, -1.0], points=50)
    assert ln.theta.tolist() == [0.0, 90.0, 180.0]


def test_the_records_pickle():
    for result in (callvorel.scatter(5.0, 1.5 + 0.1j, theta=[3.0, 1.0]),
                   callvorel.scatter_many([1.0, 2.0], 1.5, mu=[0.5]),
                   callvorel.coefficients(2.0, 1.5)):
        copy = pickle.loads(pickle.dumps(result))
        assert type(copy) is type(result) and repr(copy) == repr(result)
        for name, value in vars(result).items():
            np.testing.assert_array_equal(getattr(copy, name), value, err_msg=name)
