"""Layered spheres: the high-precision reference, the homogeneous sphere as one layer, merged
layers, exact zero absorption, the batch's bits and the errors that name the layer."""

import json

import numpy as np
import pytest

import callvorel
from callvorel._moments import phase_function
from conftest import TEST_DATA

REFERENCE = json.loads((TEST_DATA / "reference" / "layered_reference.json").read_text())
SPHERES = REFERENCE["spheres"]


def layers_of(entry):
    x = [float(v) for v in entry["x"]]
    m = [complex(float(a), float(b)) for a, b in zip(entry["m_re"], entry["m_im"])]
    return x, m


def pairs(values):
    return np.array([complex(float(a), float(b)) for a, b in values])


def one_ulp_change(x, m, theta, name):
    """The largest relative change of a result when one layer's x moves by one ulp: where that is
    above the target, binary64 cannot hold the value closer than a few times it."""
    gain = any(v.imag < 0 for v in m)
    base = getattr(callvorel.scatter(x, m, theta=theta, gain=gain), name)
    worst = 0.0
    for layer in range(len(x)):
        for direction in (np.inf, -np.inf):
            moved = list(x)
            moved[layer] = float(np.nextafter(x[layer], direction))
            value = getattr(callvorel.scatter(moved, m, theta=theta, gain=gain), name)
            worst = max(worst, float(np.max(np.abs(value - base) / np.abs(base))))
    return worst


@pytest.mark.parametrize("entry", SPHERES, ids=[e["name"] for e in SPHERES])
def test_matches_the_high_precision_reference(entry):
    x, m = layers_of(entry)
    theta = [float(t) for t in entry["theta_deg"]]
    gain = any(v.imag < 0 for v in m)
    r = callvorel.scatter(x, m, theta=theta, gain=gain)
    outer = x[-1]
    targets = {"qext": 1e-12 if outer > 1e3 else 1e-13, "qsca": 1e-12 if outer > 1e3 else 1e-13,
               "g": 1e-12 if outer > 1e3 else 1e-13, "qbk": 1e-11, "qabs": 1e-12}
    for name, target in targets.items():
        ref = float(entry[name])
        if ref == 0.0:
            assert getattr(r, name) == 0.0, name
            continue
        error = abs(getattr(r, name) - ref) / abs(ref)
        if error > target:
            target = max(target, 4 * one_ulp_change(x, m, theta, name))
        assert error <= target, (name, error, target)
    s1, s2 = pairs(entry["s1"]), pairs(entry["s2"])
    s11 = (abs(s1) ** 2 + abs(s2) ** 2) / 2
    expected = {"s11": s11, "s12": (abs(s2) ** 2 - abs(s1) ** 2) / 2,
                "s33": (s2 * s1.conj()).real, "s34": (s2 * s1.conj()).imag}
    target = 1e-11
    errors = {k: float(np.max(np.abs(getattr(r, k) - v) / s11)) for k, v in expected.items()}
    if max(errors.values()) > target:
        target = max(target, 4 * one_ulp_change(x, m, theta, "s11"))
    assert max(errors.values()) <= target, (errors, target)
    c = callvorel.coefficients(x, m, gain=gain)
    for n, a, b in zip(entry["coefficients"]["n"], pairs(entry["coefficients"]["a"]),
                       pairs(entry["coefficients"]["b"])):
        if n <= c.n[-1]:
            scale = abs(c.a[0])
            assert abs(c.a[n - 1] - a) <= 1e-11 * scale + 1e-13 * abs(a), ("a", n)
            assert abs(c.b[n - 1] - b) <= 1e-11 * scale + 1e-13 * abs(b), ("b", n)


@pytest.mark.parametrize("x, m", [(10.0, 1.5 + 0.01j), (0.3, 1.33), (2000.0, 2 + 1j)])
def test_one_layer_is_the_homogeneous_sphere_bit_for_bit(x, m):
    one, homogeneous = callvorel.scatter([x], [m], nang=7), callvorel.scatter(x, m, nang=7)
    for name in ("qext", "qsca", "qabs", "qbk", "g", "qpr", "s1", "s2", "s11", "s34"):
        assert np.array_equal(getattr(one, name), getattr(homogeneous, name)), name
    a = callvorel.coefficients([x], [m])
    b = callvorel.coefficients(x, m)
    assert np.array_equal(a.a, b.a) and np.array_equal(a.b, b.b)


@pytest.mark.parametrize("x, m", [
    ([3.0, 6.0, 10.0], [1.5 + 0.1j, 1.33, 1.33]),
    ([3.0, 6.0, 10.0], [1.5 + 0.1j, 1.5 + 0.1j, 1.33]),
    ([50.0, 70.0, 100.0], [1.2, 1.6 + 1e-3j, 1.6 + 1e-3j]),
])
def test_adjacent_layers_of_one_index_are_one_layer(x, m):
    keep = [i for i in range(len(x)) if i + 1 == len(x) or m[i] != m[i + 1]]
    merged = callvorel.scatter([x[i] for i in keep], [m[i] for i in keep], nang=19)
    split = callvorel.scatter(x, m, nang=19)
    for name in ("qext", "qsca", "qabs", "g", "qbk"):
        assert getattr(split, name) == pytest.approx(getattr(merged, name), rel=1e-14, abs=0)
    assert np.max(np.abs(split.s11 - merged.s11) / merged.s11) <= 1e-13


def test_lossless_layers_absorb_exactly_nothing():
    for x, m in (([5.0, 10.0], [1.6, 1.2]), ([1.0, 2.0, 30.0], [0.8, 1.5, 1.33])):
        assert callvorel.scatter(x, m).qabs == 0.0
    assert callvorel.scatter([5.0, 10.0], [1.6, 1.2 + 1e-9j]).qabs > 0.0


@pytest.mark.parametrize("threads", [1, 3])
def test_the_batch_gives_each_sphere_as_one_call(threads):
    x = np.array([[1.0, 2.0], [40.0, 60.0], [0.5, 300.0], [9.0, 10.0]])
    m = np.array([[1.5 + 0.1j, 1.33], [2 + 1j, 1.2], [1.1, 1.5 + 1e-3j], [1.33, 0.9]])
    b = callvorel.scatter_many(x, m, nang=5, threads=threads)
    shared = callvorel.scatter_many(x, m[1], nang=5, threads=threads)
    for i in range(x.shape[0]):
        one = callvorel.scatter(list(x[i]), list(m[i]), nang=5)
        assert b.qext[i] == one.qext and b.qbk[i] == one.qbk and b.g[i] == one.g
        assert np.array_equal(b.s11[i], one.s11) and np.array_equal(b.s2[i], one.s2)
        assert shared.qsca[i] == callvorel.scatter(list(x[i]), list(m[1]), nang=5).qsca


@pytest.mark.parametrize("x, m, error, words", [
    ([5.0, 4.0], [1.5, 1.3], ValueError, "layer 1: x = 4 is not greater than the x of layer 0"),
    ([5.0, 5.0], [1.5, 1.3], ValueError, "layer 1: x = 5 is not greater"),
    ([5.0], [1.5, 1.3], ValueError, "one per layer"),
    ([], [], ValueError, "no layers"),
    ([5.0, float("nan")], [1.5, 1.3], ValueError, "layer 1: x = NaN"),
    ([-1.0, 5.0], [1.5, 1.3], ValueError, "layer 0 (the core): x = -1"),
    ([5.0, 6.0], [complex("nan"), 1.3], ValueError, "layer 0 (the core): m = NaN"),
    ([5.0, 6.0], [1.5, 1.3 - 0.1j], ValueError, "layer 1: m = 1.3-0.1i has a negative"),
    ([5.0, "a"], [1.5, 1.3], TypeError, "layer 1: x must be a real number"),
    ([5.0, 6.0], [1.5, None], TypeError, "layer 1: m must be a number"),
])
def test_bad_layers_raise_naming_the_layer(x, m, error, words):
    with pytest.raises(error) as raised:
        callvorel.scatter(x, m)
    assert words in str(raised.value)


def test_gain_per_layer_and_the_batch_names_the_sphere():
    r = callvorel.scatter([5.0, 6.0], [1.5, 1.3 - 0.01j], gain=True)
    assert r.qabs < 0.0
    with pytest.raises(ValueError, match="sphere 1: layer 1: x = 1"):
        callvorel.scatter_many(np.array([[1.0, 2.0], [3.0, 1.0]]), [1.5, 1.3])
    with pytest.raises(ValueError, match="double"):
        callvorel.scatter([1.0, 2.0], [1.5, 1.3], precision="single")


@pytest.mark.parametrize("entry", SPHERES, ids=[e["name"] for e in SPHERES])
def test_each_layers_absorption_and_field_match_the_reference(entry):
    x, m = layers_of(entry)
    gain = any(v.imag < 0 for v in m)
    absorbed = callvorel.layer_absorption(x, m, gain=gain)
    reference = np.array([float(v) for v in entry["layer_qabs"]])
    qabs = float(entry["qabs"])
    for layer, value in enumerate(absorbed):
        if m[layer].imag == 0.0:
            assert value == 0.0
        else:
            assert abs(value - reference[layer]) <= 1e-12 * abs(qabs), layer
    fields = callvorel.layered_field_coefficients(x, m, gain=gain)
    N = fields["a"].size
    for key in ("te_regular", "te_outgoing", "tm_regular", "tm_outgoing"):
        regular = key.split("_")[0] + "_regular"
        for row, n in enumerate(entry["fields"]["n"]):
            if n > N:
                continue
            expected = pairs(entry["fields"][key][row])
            scale = np.max(np.abs(pairs(entry["fields"][regular][row])))
            got = fields[key][n - 1]
            # Beyond binary64 (|Im m| x above about 710) the reference's value is infinite too.
            inside = np.isfinite(expected)
            assert not np.any(np.isfinite(got[~inside])), (key, n)
            assert np.all(np.abs(got - expected)[inside]
                          <= (1e-11 * np.abs(expected) + 1e-14 * scale)[inside]), \
                (key, n, got, expected)


def test_the_field_of_one_layer_is_the_homogeneous_spheres():
    one = callvorel.layered_field_coefficients([4.0], [1.5 + 0.02j])
    a = callvorel.coefficients(4.0, 1.5 + 0.02j)
    assert np.allclose(one["a"], a.a, rtol=1e-14, atol=1e-16)
    assert not np.any(one["te_outgoing"]) and not np.any(one["tm_outgoing"])
    absorbed = callvorel.layer_absorption([4.0], [1.5 + 0.02j])
    assert absorbed[0] == pytest.approx(callvorel.scatter(4.0, 1.5 + 0.02j).qabs, rel=1e-14)


def test_the_moments_of_a_layered_sphere():
    x, m = [8.0, 10.0], [1.5 + 0.01j, 1.33]
    chi = callvorel.legendre_moments(x, m)
    r = callvorel.scatter(x, m, theta=[0.0, 30.0, 90.0, 150.0, 180.0])
    assert chi[0] == pytest.approx(1.0, rel=1e-14)
    assert chi[1] == pytest.approx(r.g, rel=1e-13)
    # The phase function from the moments is the amplitudes' S11, normalised.
    p = phase_function(chi, r.mu)
    assert np.allclose(p, 4 * r.s11 / (x[-1] ** 2 * r.qsca), rtol=1e-12, atol=0)
    one = callvorel.legendre_moments([10.0], [1.5 + 0.01j])
    assert np.allclose(one, callvorel.legendre_moments(10.0, 1.5 + 0.01j), rtol=1e-14, atol=1e-16)


def test_a_deep_shell_with_gain():
    # Against the field-matching reference (40 digits, 60 where it needed them) at a gain depth
    # |Im m| (x_l - x_(l-1)) of 30, where z h_n^(1) and psi_n would be one function to 26 digits.
    r = callvorel.scatter([5.0, 10.0], [1.5, 1.3 - 6j], gain=True)
    assert r.qext == pytest.approx(2.365478526355767894042597, rel=1e-14)
    assert r.qbk == pytest.approx(5.399612958907945937611262e-1, rel=1e-13)
    assert callvorel.scatter([5.0, 10.0], [1.5 - 2j, 1.3], gain=True).qabs < 0


def test_a_size_average_over_layered_spheres_of_fixed_radius_ratios():
    radius, weight = np.linspace(0.5, 2.0, 40), np.linspace(1.0, 2.0, 40)
    m = [1.5 + 0.01j, 1.33]
    average = callvorel.polydisperse(radius, weight, 0.55, m, radius_ratios=[0.8, 1.0], nang=7)
    x = 2 * np.pi * radius / 0.55
    each = [callvorel.scatter([0.8 * v, v], m, nang=7) for v in x]
    area = weight * np.pi * radius ** 2
    assert average.qext == pytest.approx(np.sum(area * [e.qext for e in each]) / area.sum(),
                                         rel=1e-14)
    one = callvorel.polydisperse(radius, weight, 0.55, [1.5 + 0.01j], radius_ratios=[1.0], nang=7)
    homogeneous = callvorel.polydisperse(radius, weight, 0.55, 1.5 + 0.01j, nang=7)
    assert one.qext == homogeneous.qext and np.array_equal(one.s11, homogeneous.s11)
    for ratios, words in (([0.8, 0.9], "ending with 1"), ([0.9, 0.8, 1.0], "strictly")):
        with pytest.raises(ValueError, match=words):
            callvorel.polydisperse(radius, weight, 0.55, [1.5, 1.4, 1.33], radius_ratios=ratios)
    with pytest.raises(ValueError, match="one index per layer"):
        callvorel.polydisperse(radius, weight, 0.55, m, radius_ratios=[0.5, 0.8, 1.0])


def test_a_lognormal_average_over_layered_spheres():
    one = callvorel.lognormal(1.0, 1.5, 0.55, [1.5 + 0.01j], radius_ratios=[1.0], nang=7)
    homogeneous = callvorel.lognormal(1.0, 1.5, 0.55, 1.5 + 0.01j, nang=7)
    assert one.qext == homogeneous.qext and one.g == homogeneous.g
    coated = callvorel.lognormal(1.0, 1.5, 0.55, [1.5 + 0.01j, 1.33], radius_ratios=[0.8, 1.0],
                                 nang=7, points=30)
    assert 0 < coated.qabs < coated.qext
    with pytest.raises(ValueError, match="binary64 only"):
        callvorel.lognormal(1.0, 1.5, 0.55, [1.5, 1.33], radius_ratios=[0.8, 1.0],
                            precision="single")


def test_a_spectrum_of_layered_spheres_has_one_index_per_layer_per_wavelength():
    radius, weight = np.linspace(0.5, 2.0, 20), np.ones(20)
    wavelength = np.array([0.45, 0.55, 0.65])
    m = np.array([[1.5 + 0.02j, 1.34], [1.5 + 0.01j, 1.33], [1.49 + 0.01j, 1.33]])
    spectrum = callvorel.polydisperse(radius, weight, wavelength, m, radius_ratios=[0.8, 1.0],
                                      nang=7)
    for k in range(3):
        one = callvorel.polydisperse(radius, weight, wavelength[k], m[k], radius_ratios=[0.8, 1.0],
                                     nang=7)
        assert spectrum.qext[k] == one.qext and np.array_equal(spectrum.s11[k], one.s11)
    shared = callvorel.lognormal(1.0, 1.5, wavelength, m[1], radius_ratios=[0.8, 1.0], nang=7,
                                 points=20)
    assert shared.qext.shape == (3,)
    assert shared.qext[1] == callvorel.lognormal(1.0, 1.5, 0.55, m[1], radius_ratios=[0.8, 1.0],
                                                 nang=7, points=20).qext


def test_a_layered_average_as_a_dataset_and_netcdf(tmp_path):
    xarray = pytest.importorskip("xarray")
    average = callvorel.polydisperse(np.linspace(0.5, 2.0, 10), np.ones(10),
                                     np.array([0.45, 0.55]), [1.5 + 0.01j, 1.33],
                                     radius_ratios=[0.8, 1.0], nang=7)
    dataset = average.to_xarray()
    assert dataset["m_real"].dims == ("wavelength", "layer")
    np.testing.assert_array_equal(dataset["m_imag"].values, [[0.01, 0.0], [0.01, 0.0]])
    path = tmp_path / "layered.nc"
    dataset.to_netcdf(path)
    with xarray.open_dataset(path) as back:
        np.testing.assert_array_equal(back["qext"].values, average.qext)
        assert back["m_real"].shape == (2, 2)


SERIES = ("alpha1", "alpha2", "alpha3", "alpha4", "beta1", "beta2")


def test_the_moments_and_expansion_of_a_layered_average_are_its_spheres_series_averaged():
    # A few nodes in a medium, each sphere's series weighted by w pi r^2 Qsca, summed directly.
    radius, weight = np.array([0.3, 0.9, 1.6]), np.array([1.0, 2.0, 0.5])
    m, ratios, medium = [1.6 + 0.05j, 1.45 + 1e-4j, 1.4], [0.5, 0.8, 1.0], 1.33
    average = callvorel.polydisperse(radius, weight, 0.55, m, radius_ratios=ratios, medium=medium,
                                     nang=7, moments=12, expansion=9)
    x = 2 * np.pi * radius * medium / 0.55
    each = [callvorel.expansion_coefficients(np.multiply(ratios, v), m, 12, medium=medium)
            for v in x]
    share = weight * np.pi * radius ** 2 * [e.qsca for e in each]
    for name in SERIES:
        direct = share @ [getattr(e, name) for e in each] / share.sum()
        np.testing.assert_allclose(getattr(average.expansion, name), direct[:10], rtol=0,
                                   atol=1e-14)
    chi = share @ [e.legendre_moments() for e in each] / share.sum()
    np.testing.assert_allclose(average.moments, chi, rtol=0, atol=1e-14)
    assert average.moments[1] == pytest.approx(average.g, rel=1e-13)
    assert average.expansion.csca == pytest.approx(average.csca, rel=1e-13)
    # A lognormal average's series are those of its own nodes and weights, bit for bit.
    lognormal = callvorel.lognormal(1.0, 1.4, 0.55, m, radius_ratios=ratios, points=9, moments=6)
    nodes = callvorel.polydisperse(lognormal.radius, lognormal.weight, 0.55, m,
                                   radius_ratios=ratios, moments=6)
    np.testing.assert_array_equal(lognormal.moments, nodes.moments)


@pytest.mark.parametrize("average", [
    lambda m, **layers: callvorel.polydisperse(np.linspace(0.5, 2.0, 12), np.ones(12), 0.55, m,
                                               medium=1.33, moments=10, expansion=10, **layers),
    lambda m, **layers: callvorel.lognormal(1.0, 1.5, 0.55, m, medium=1.33, points=15,
                                            moments=10, expansion=10, **layers),
], ids=["polydisperse", "lognormal"])
def test_one_layer_averages_the_homogeneous_series_bit_for_bit(average):
    one = average([1.5 + 0.01j], radius_ratios=[1.0])
    homogeneous = average(1.5 + 0.01j)
    np.testing.assert_array_equal(one.moments, homogeneous.moments)
    for name in SERIES:
        np.testing.assert_array_equal(getattr(one.expansion, name),
                                      getattr(homogeneous.expansion, name))
    assert one.expansion.csca == homogeneous.expansion.csca


def test_a_layered_spectrum_has_the_series_of_each_wavelength():
    radius, weight = np.linspace(0.5, 2.0, 10), np.ones(10)
    wavelength = np.array([0.45, 0.65])
    m = np.array([[1.5 + 0.02j, 1.34], [1.49 + 0.01j, 1.33]])
    spectrum = callvorel.polydisperse(radius, weight, wavelength, m, radius_ratios=[0.8, 1.0],
                                      moments=5, expansion=5)
    assert spectrum.moments.shape == (2, 6) and spectrum.expansion.alpha1.shape == (2, 6)
    for k in range(2):
        one = callvorel.polydisperse(radius, weight, wavelength[k], m[k], radius_ratios=[0.8, 1.0],
                                     moments=5, expansion=5)
        np.testing.assert_array_equal(spectrum.moments[k], one.moments)
        np.testing.assert_array_equal(spectrum.expansion.beta1[k], one.expansion.beta1)
