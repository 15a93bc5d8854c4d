"""Tables over radii and vacuum wavelengths, in a dispersive medium: x and the relative index
of every entry, each entry the sphere the size averages compute, and the Dataset's axes."""

import numpy as np
import pytest

import callvorel
from callvorel import _grid, materials

WAVELENGTHS = np.linspace(0.4, 1.0, 7)  # micrometres, as are the radii
RADII = np.geomspace(0.1, 2.5, 23)
SPHERE = materials.polystyrene(WAVELENGTHS)
WATER = materials.water(WAVELENGTHS).real
QUANTITIES = _grid.PER_SPHERE + _grid.PER_ANGLE


@pytest.mark.parametrize("precision", ["double", "single"])
def test_entries_are_the_spheres_of_the_size_averages(precision):
    t = callvorel.table(radius=RADII, wavelength=WAVELENGTHS, m=SPHERE, medium=WATER, nang=4,
                        precision=precision)
    assert t.x.shape == t.qext.shape == (7, 23) and t.s11.shape == (7, 23, 7)
    assert t.m.shape == (7,)
    np.testing.assert_array_equal(t.radius, RADII)
    np.testing.assert_array_equal(t.medium, WATER)
    for i in range(7):
        expected_x = callvorel.size_parameter(RADII, WAVELENGTHS[i], WATER[i])
        if precision == "double":
            expected_x = ((2 * np.pi * RADII) * WATER[i]) / WAVELENGTHS[i]
        np.testing.assert_array_equal(t.x[i], expected_x)
        row = callvorel.scatter_many(t.x[i], t.m[i], nang=4, precision=precision)
        for q in QUANTITIES:
            np.testing.assert_array_equal(getattr(t, q)[i], getattr(row, q), err_msg=q)
    for i, j in [(0, 0), (3, 11), (6, 22)]:
        one = callvorel.polydisperse(RADII[j:j + 1], [1.0], WAVELENGTHS[i], SPHERE[i], nang=4,
                                     medium=WATER[i], precision=precision)
        area = np.pi * RADII[j] * RADII[j]
        assert one.csca == area * np.float64(t.qsca[i, j]) and one.g == t.g[i, j]


def test_one_index_and_one_medium_for_every_wavelength():
    t = callvorel.table(radius=RADII, wavelength=WAVELENGTHS, m=1.59, medium=1.33, nang=2)
    np.testing.assert_array_equal(t.m, np.full(7, 1.59 / 1.33 + 0j))
    np.testing.assert_array_equal(t.medium, np.full(7, 1.33))
    assert t.x[0, 0] == ((2 * np.pi * RADII[0]) * 1.33) / WAVELENGTHS[0]


def test_the_dataset_of_radius_and_wavelength():
    pytest.importorskip("xarray")
    t = callvorel.table(radius=RADII, wavelength=WAVELENGTHS, m=SPHERE, medium=WATER, nang=3,
                        length_unit="um")
    ds = t.to_xarray()
    assert dict(ds.sizes) == {"wavelength": 7, "radius": 23, "theta": 5}
    assert ds.qsca.dims == ("wavelength", "radius") and ds.x.dims == ("wavelength", "radius")
    assert ds.radius.attrs["units"] == ds.wavelength.attrs["units"] == "um"
    assert ds.medium.attrs["units"] == "1" and ds.qsca.attrs["units"] == "1"
    np.testing.assert_array_equal(ds.m_real + 1j * ds.m_imag, t.m)
    assert ds.sel(wavelength=0.6, radius=RADII[4]).qsca.item() == t.qsca[2, 4]
    bare = callvorel.table(radius=RADII, wavelength=WAVELENGTHS, m=1.5, nang=2).to_xarray()
    assert "units" not in bare.radius.attrs  # the caller's unit, unknown


@pytest.mark.parametrize("arguments, error, message", [
    (dict(radius=RADII, m=1.5), TypeError, "radius and wavelength together"),
    (dict(x=[1.0], radius=RADII, wavelength=WAVELENGTHS, m=1.5), TypeError, "not both"),
    (dict(radius=RADII, wavelength=WAVELENGTHS), TypeError, "index m"),
    (dict(radius=RADII, wavelength=WAVELENGTHS, m=SPHERE[:3]), ValueError, "one per wavelength"),
    (dict(radius=RADII, wavelength=WAVELENGTHS, m=1.5, medium=WATER[:2]), ValueError,
     "one per wavelength"),
    (dict(radius=[0.1, -1.0], wavelength=WAVELENGTHS, m=1.5), ValueError, "every radius"),
    (dict(radius=RADII, wavelength=[0.5, np.nan], m=1.5), ValueError, "every wavelength"),
    (dict(radius=RADII, wavelength=WAVELENGTHS, m=1.5, medium=0.0), ValueError, "medium"),
    (dict(radius=RADII, wavelength=WAVELENGTHS, m=1.5, length_unit="furlong"), ValueError,
     "not a length unit"),
    (dict(x=[1.0], m=1.5, length_unit="um"), TypeError, "has no lengths"),
])
def test_arguments_that_make_no_table(arguments, error, message):
    with pytest.raises(error, match=message):
        callvorel.table(nang=2, **arguments)


def test_limits_name_the_row_of_the_largest_sphere():
    with pytest.raises(callvorel.LimitError, match=r"table entry m\[0\]"):
        callvorel.table(radius=[1.0, 1e4], wavelength=[0.4, 0.9], m=1.5, nang=2,
                        precision="single")
