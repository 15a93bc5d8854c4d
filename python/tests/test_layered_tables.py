"""Tables of layered spheres at fixed radius ratios: each entry the layered sphere itself, one
layer the homogeneous table's bits, the layer dimension in datasets, netCDF files and Zarr
stores, and the errors that name the row and the layer."""

import numpy as np
import pytest

import callvorel
from callvorel import _grid

RESULTS = _grid.PER_SPHERE64 + _grid.PER_ANGLE
X = np.geomspace(0.3, 60.0, 23)
RATIOS = [0.4, 0.75, 1.0]
M = np.array([[1.6 + 0.05j, 1.45 + 1e-4j, 1.33], [2.0 + 1.0j, 1.2, 1.5 + 0.01j]])
PHYSICAL = dict(radius=np.geomspace(0.1, 2.0, 11), wavelength=np.array([0.45, 0.55, 0.65]),
                m=[[1.59 + 0.002j, 1.34], [1.58 + 0.001j, 1.33], [1.57 + 0.001j, 1.33]],
                medium=np.array([1.34, 1.335, 1.33]), radius_ratios=[0.8, 1.0])


def test_each_entry_is_the_layered_sphere_bit_for_bit():
    t = callvorel.table(X, M, nang=4, radius_ratios=RATIOS, progress=False)
    assert t.m.shape == (2, 3) and t.qext.shape == (2, X.size) and t.s11.shape == (2, X.size, 7)
    np.testing.assert_array_equal(t.radius_ratios, RATIOS)
    assert repr(t) == "Table(len(m)=2, len(x)=23, layers=3, nang=4, precision='double')"
    for i in range(2):
        for j in (0, 11, X.size - 1):
            s = callvorel.scatter(np.multiply(RATIOS, X[j]), M[i], nang=4)
            for name in RESULTS:
                np.testing.assert_array_equal(getattr(t, name)[i, j], getattr(s, name), name)
    # Over radii and wavelengths: the outer x of each entry, each row's indices over its medium.
    p = callvorel.table(**PHYSICAL, theta=[0.0, 33.0, 180.0], progress=False)
    for i in range(3):
        for j in (0, 10):
            s = callvorel.scatter(np.multiply([0.8, 1.0], p.x[i, j]), PHYSICAL["m"][i],
                                  theta=[0.0, 33.0, 180.0], medium=PHYSICAL["medium"][i])
            assert p.qsca[i, j] == s.qsca and np.array_equal(p.s12[i, j], s.s12)
    shared = callvorel.table(**{**PHYSICAL, "m": PHYSICAL["m"][1]}, nang=3, progress=False)
    assert shared.m.shape == (3, 2) and shared.m[2, 1] == 1.0  # one row for every wavelength


@pytest.mark.parametrize("form", [
    dict(x=X, medium=1.2),
    dict(radius=PHYSICAL["radius"], wavelength=PHYSICAL["wavelength"],
         medium=PHYSICAL["medium"]),
], ids=["x", "radius-wavelength"])
def test_one_layer_gives_the_homogeneous_tables_bits(form):
    index = np.array([1.5 + 0.01j, 1.7 + 0.2j, 1.33])
    homogeneous = callvorel.table(m=index, nang=5, progress=False, **form)
    one = callvorel.table(m=index[:, np.newaxis], radius_ratios=[1.0], nang=5, progress=False,
                          **form)
    for name in RESULTS + ("x",):
        np.testing.assert_array_equal(getattr(one, name), getattr(homogeneous, name), name)
    np.testing.assert_array_equal(one.m[:, 0], homogeneous.m)


def test_the_layer_dimension_in_netcdf_and_zarr_stores(tmp_path):
    xarray = pytest.importorskip("xarray")
    pytest.importorskip("zarr")
    memory = callvorel.table(X, M, nang=4, radius_ratios=RATIOS, progress=False)
    ds = memory.to_xarray()
    assert ds.m_real.dims == ("m", "layer") and ds.radius_ratio.dims == ("layer",)
    np.testing.assert_array_equal(ds.m_imag.values, M.imag)
    memory.to_netcdf(tmp_path / "layered.nc")
    with xarray.open_dataset(tmp_path / "layered.nc") as back:
        assert back.load().identical(ds)
    path = tmp_path / "layered.zarr"
    stored = callvorel.table(X, M, nang=4, radius_ratios=RATIOS, store=path, store_chunk=5,
                             progress=False)
    for name in RESULTS:
        np.testing.assert_array_equal(getattr(stored, name)[...], getattr(memory, name))
    opened = xarray.open_zarr(path)
    assert opened.m_real.dims == ("m", "layer")
    np.testing.assert_array_equal(opened.radius_ratio.values, RATIOS)
    np.testing.assert_array_equal(opened.g.values, memory.g)
    again = callvorel.table(X, M, nang=4, radius_ratios=RATIOS, store=path)  # resumed: all done
    np.testing.assert_array_equal(again.qbk[...], memory.qbk)
    for other in (dict(radius_ratios=[0.5, 0.75, 1.0]), dict(m=M[:, ::-1])):
        with pytest.raises(ValueError, match="another table"):
            callvorel.table(**{"x": X, "m": M, "nang": 4, "radius_ratios": RATIOS, **other},
                            store=path)
    physical = callvorel.table(**PHYSICAL, nang=3, length_unit="um", progress=False)
    into = callvorel.table(**PHYSICAL, nang=3, length_unit="um", store=tmp_path / "p.zarr",
                           progress=False)
    np.testing.assert_array_equal(into.s34[...], physical.s34)
    assert xarray.open_zarr(tmp_path / "p.zarr").m_real.dims == ("wavelength", "layer")


@pytest.mark.parametrize("arguments, error, words", [
    (dict(m=M, radius_ratios=[0.4, 0.75, 0.9]), ValueError, "ending with 1"),
    (dict(m=M, radius_ratios=[0.75, 0.4, 1.0]), ValueError, "strictly increasing"),
    (dict(m=M[:, :2]), ValueError, "one index per layer"),
    (dict(m=[[1.5, 1.4 - 0.1j, 1.33]]), ValueError, r"m\[0\], layer 1: m = .* negative"),
    (dict(m=[[np.nan, 1.4, 1.33]]), ValueError, r"m\[0\], layer 0 \(the core\).*not finite"),
    (dict(m=M, precision="single"), ValueError, "binary64 only"),
    (dict(m=None), TypeError, "indices"),
    (dict(m=M, radius=[1.0]), TypeError, "together"),
    (dict(m=[[1.5, "a", 1.33]]), TypeError, "m"),
], ids=["last-ratio", "order", "count", "gain", "nan", "single", "no-m", "radius-alone",
        "text"])
def test_bad_layers_are_refused_before_any_work(arguments, error, words):
    with pytest.raises(error, match=words):
        callvorel.table(X, **{"radius_ratios": RATIOS, **arguments}, progress=False)


def test_gain_per_layer_and_the_physical_form_names_the_wavelength():
    t = callvorel.table(X[:3], [[1.5, 1.4 - 0.1j, 1.33]], nang=2, radius_ratios=RATIOS,
                        gain=True, progress=False)
    assert np.all(t.qabs < 0)
    with pytest.raises(ValueError, match=r"wavelength\[2\] = 0.65, layer 0"):
        callvorel.table(**{**PHYSICAL, "m": [[1.5, 1.3], [1.5, 1.3], [1.5 - 1j, 1.3]]})
