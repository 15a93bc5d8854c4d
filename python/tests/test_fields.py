"""callvorel.fields: the fields at points, their derived quantities, the radius/wavelength form
and the refused inputs."""

import numpy as np
import pytest

import callvorel
from callvorel import _fields


def test_far_from_a_small_sphere_the_field_is_the_incident_wave():
    z = np.linspace(-3e4, 3e4, 7)
    points = np.column_stack([np.full_like(z, 2e4), np.zeros_like(z), z])
    f = callvorel.fields(0.05, 1.5, points)
    wave = np.exp(1j * z)
    assert f.E.dtype == np.complex128 and f.E.shape == (7, 3) and f.H.shape == (7, 3)
    np.testing.assert_allclose(f.E[:, 0], wave, atol=1e-8)
    np.testing.assert_allclose(f.H[:, 1], wave, atol=1e-8)
    np.testing.assert_allclose(f.E2, 1.0, atol=1e-8)
    np.testing.assert_allclose(f.H2, 1.0, atol=1e-8)
    np.testing.assert_allclose(f.poynting, [[0.0, 0.0, 0.5]] * 7, atol=1e-8)


def test_small_sphere_inside_is_the_static_field():
    # E inside a sphere much smaller than the wavelength: 3 / (m^2 + 2) of the incident field
    m = 1.5 + 0.01j
    f = callvorel.fields(1e-3, m, [[0.0, 0.0, 0.0], [2e-4, -3e-4, 1e-4]])
    static = 3 / (m * m + 2)
    assert f.E[0, 0] == pytest.approx(static, rel=1e-6)
    # off the centre the phase of the wave inside, about m k z, enters
    assert f.E[1, 0] == pytest.approx(static, rel=1e-3)
    assert np.all(np.isfinite(f.E)) and np.all(np.isfinite(f.H))


def test_radius_and_wavelength_form_scales_the_points():
    radius, wavelength, medium, m = 0.4, 0.55, 1.33, 1.59 + 0.002j
    points = np.array([[0.1, 0.2, -0.3], [0.5, 0.0, 0.0], [0.0, 0.0, 2.0]])
    k = (2 * np.pi * medium) / wavelength
    by_length = callvorel.fields(m=m, points=points, radius=radius, wavelength=wavelength,
                                 medium=medium)
    by_x = callvorel.fields(radius * k, m, points * k, medium=medium)
    assert by_length.x == by_x.x
    np.testing.assert_array_equal(by_length.E, by_x.E)
    np.testing.assert_array_equal(by_length.H, by_x.H)
    assert by_length.m == pytest.approx(m / medium)


@pytest.mark.parametrize("points, message", [
    ([[0.0, np.nan, 0.0]], "not finite"),
    ([[np.inf, 0.0, 0.0]], "not finite"),
    ([[0.0, 0.0]], "shape"),
    ([0.0, 0.0, 0.0], "shape"),
    ([[1e200, 0.0, 0.0]], "beyond"),
    ([[9e149, 9e149, 9e149]], "beyond"),
])
def test_bad_points_are_refused(points, message):
    with pytest.raises(ValueError, match=message):
        callvorel.fields(1.0, 1.5, points)


LAYER_POINTS = [[0, 0, 0], [0.3, 0.2, 0.1], [0.5, 0.5, 0.5], [0, 0, 1.0], [1.2, -0.4, 0.7],
                [5.0, 0, -3.0]]


def test_layered_spheres():
    # one layer: the homogeneous sphere's bits
    one = callvorel.fields(1.0, 1.5 + 0.1j, LAYER_POINTS)
    seq = callvorel.fields([1.0], [1.5 + 0.1j], LAYER_POINTS)
    assert one.E.tobytes() == seq.E.tobytes() and one.H.tobytes() == seq.H.tobytes()
    # two equal layers: the homogeneous sphere's fields
    two = callvorel.fields([0.6, 1.0], [1.5 + 0.1j, 1.5 + 0.1j], LAYER_POINTS)
    np.testing.assert_allclose(two.E, one.E, rtol=0, atol=1e-13)
    np.testing.assert_allclose(two.H, one.H, rtol=0, atol=1e-13)
    assert two.x.tolist() == [0.6, 1.0]
    # the radius/wavelength form with the layers' radii and the medium
    shell = callvorel.fields([0.5, 1.0], [1.5, 0.2 + 3j], LAYER_POINTS)
    k = 2 * np.pi * 1.33 / 0.5
    by_radius = callvorel.fields(None, [1.5 * 1.33, (0.2 + 3j) * 1.33], np.array(LAYER_POINTS) / k,
                                 radius=[0.5 / k, 1.0 / k], wavelength=0.5, medium=1.33)
    np.testing.assert_allclose(by_radius.E, shell.E, rtol=1e-12, atol=1e-14)
    with pytest.raises(ValueError, match="layer 1"):
        callvorel.fields([1.0, 0.5], [1.5, 2.0], [[0, 0, 0]])
    with pytest.raises(ValueError):
        callvorel.fields([0.5, 1.0], [1.5], [[0, 0, 0]])


def test_layers_and_arguments():
    with pytest.raises(TypeError):
        callvorel.fields(1.0, 1.5, [[0, 0, 0]], radius=1.0, wavelength=1.0)
    with pytest.raises(ValueError, match="gain"):
        callvorel.fields(1.0, 1.5 - 0.1j, [[0, 0, 0]])


def test_memory_is_checked_before_the_work(monkeypatch):
    pages = {"SC_AVPHYS_PAGES": 10, "SC_PAGE_SIZE": 4096}
    monkeypatch.setattr(_fields.os, "sysconf", lambda name: pages[name])
    with pytest.raises(MemoryError, match="points need"):
        callvorel.fields(1.0, 1.5, np.zeros((1000, 3)))


def test_field_map_and_its_picture():
    import matplotlib

    matplotlib.use("Agg")
    fm = callvorel.field_map(3.0, 1.5 + 0.01j, plane="yz", extent=1.5, points=41)
    assert fm.E2.shape == (41, 41) and fm.u[0] == -4.5 and fm.v[-1] == 4.5
    # the map is |E|^2 of fields() at the plane's points
    U, V = np.meshgrid(fm.u, fm.v)
    grid = np.column_stack([np.zeros(U.size), U.ravel(), V.ravel()])
    np.testing.assert_array_equal(fm.E2, callvorel.fields(3.0, 1.5 + 0.01j, grid).E2.reshape(U.shape))
    ax = callvorel.plot(fm)
    assert ax.collections[0].norm.__class__.__name__ == "LogNorm"
    surface = ax.lines[0].get_xydata()
    np.testing.assert_allclose(np.hypot(surface[:, 0], surface[:, 1]), 3.0)
    with pytest.raises(ValueError, match="plane"):
        callvorel.field_map(3.0, 1.5, plane="zz")


def test_field_map_of_a_layered_sphere_draws_every_interface():
    import matplotlib

    matplotlib.use("Agg")
    x, m = [2.0, 3.0], [1.5 + 0.01j, 2.0 + 0.5j]
    fm = callvorel.field_map(x, m, extent=1.5, points=31)
    assert fm.u[0] == -4.5 and list(fm.x) == x
    U, V = np.meshgrid(fm.u, fm.v)
    grid = np.column_stack([U.ravel(), np.zeros(U.size), V.ravel()])
    np.testing.assert_array_equal(fm.E2, callvorel.fields(x, m, grid).E2.reshape(U.shape))
    ax = callvorel.plot(fm)
    radii = [np.hypot(*line.get_xydata().T).mean() for line in ax.lines]
    np.testing.assert_allclose(radii, x)
    assert "x = (2, 3)" in ax.get_title() and "FieldMap(x=(2, 3)" in repr(fm)


def test_layered_fields_against_the_high_precision_reference():
    # tests/data/reference/make_layered_near_field_reference.py: 40 digits, checked at 60
    import json
    import os

    path = os.path.join(os.environ.get("CALLVOREL_TEST_DATA", "../../tests/data"), "reference",
                        "layered_near_field_reference.json")
    with open(path) as f:
        spheres = json.load(f)["spheres"]
    for sphere in spheres:
        x = [float(v) for v in sphere["x"]]
        m = [complex(float(a), float(b)) for a, b in sphere["m"]]
        points = np.array([[float(c) for c in p["p"]] for p in sphere["points"]])
        got = callvorel.fields(x, m, points)
        for k, p in enumerate(sphere["points"]):
            for name, values in (("E", got.E[k]), ("H", got.H[k])):
                want = np.array([complex(float(a), float(b)) for a, b in p[name]])
                scale = max(1.0, float(np.max(np.abs(want))))
                err = float(np.max(np.abs(values - want))) / scale
                assert err <= 1e-12, (x, p["p"], name, err)
