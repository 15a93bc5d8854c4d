"""Stores of a table over radius and wavelength and of a batch of spheres: bit for bit the
results in memory, resumed with only the missing chunks computed, and refused for another grid."""

import numpy as np
import pytest

import callvorel
from callvorel import _grid, materials
from conftest import count_spheres

xarray = pytest.importorskip("xarray")
pytest.importorskip("zarr")

QUANTITIES = _grid.PER_SPHERE + _grid.PER_ANGLE + ("qpr",)
WAVELENGTHS = np.linspace(0.4, 1.0, 5)
RADII = np.geomspace(0.1, 2.0, 37)
X = np.geomspace(0.1, 80.0, 301)


def assert_same(stored, memory, names):
    for name in names:
        values = np.asarray(getattr(stored, name)[...])
        assert values.dtype == getattr(memory, name).dtype, name
        np.testing.assert_array_equal(values, getattr(memory, name), err_msg=name)


@pytest.mark.parametrize("precision", ["double", "single"])
def test_radius_wavelength_table_in_a_store(tmp_path, monkeypatch, precision):
    options = dict(radius=RADII, wavelength=WAVELENGTHS, m=materials.polystyrene(WAVELENGTHS),
                   medium=materials.water(WAVELENGTHS).real, nang=4, precision=precision,
                   length_unit="um", progress=False)
    memory = callvorel.table(**options)
    path = tmp_path / "t.zarr"
    stored = callvorel.table(**options, store=path, store_chunk=10)
    assert_same(stored, memory, QUANTITIES + ("x", "m", "radius", "wavelength", "medium"))
    ds = xarray.open_zarr(path)
    assert ds.qsca.dims == ("wavelength", "radius") and ds.attrs["length_unit"] == "um"
    assert ds.radius.attrs["units"] == ds.wavelength.attrs["units"] == "um"
    np.testing.assert_array_equal(ds.medium, memory.medium)
    assert stored.to_xarray().radius.attrs["units"] == "um"
    computed = count_spheres(monkeypatch)
    callvorel.table(**options, store=path)
    assert computed == []
    for other in ({"medium": 1.33}, {"radius": RADII[:-1]}, {"length_unit": "nm"}):
        with pytest.raises(ValueError, match="another table"):
            callvorel.table(**{**options, **other}, store=path)


@pytest.mark.parametrize("precision, m", [
    ("double", 1.5 + 0.01j),
    ("double", 1.33 + np.linspace(0, 0.1, X.size) * 1j),  # one index per sphere
    ("single", 1.59 + np.linspace(0, 0.01, X.size) * 1j),
])
def test_batch_in_a_store_is_the_batch_in_memory(tmp_path, monkeypatch, precision, m):
    options = dict(nang=5, precision=precision, medium=1.33)
    memory = callvorel.scatter_many(X, m, **options)
    path = tmp_path / "b.zarr"
    stored = callvorel.scatter_many(X, m, **options, store=path, store_chunk=32,
                                    progress=False)
    assert len(stored) == X.size and stored.s11.shape == memory.s11.shape
    assert stored.s1 is None and stored.s2 is None
    assert_same(stored, memory, QUANTITIES + ("x", "m", "theta", "mu"))
    ds = xarray.open_zarr(path)
    assert ds.s11.dims == ("batch", "sphere", "theta") and ds.chunk_done.values.all()
    computed = count_spheres(monkeypatch)
    again = callvorel.scatter_many(X, m, **options, store=path)
    assert computed == []
    assert_same(again, memory, ("qext", "s11"))
    with pytest.raises(ValueError, match="another table"):
        callvorel.scatter_many(X[:-1], m if np.ndim(m) == 0 else m[:-1], **options, store=path)


def test_batch_store_checks_before_any_work(tmp_path, monkeypatch):
    computed = count_spheres(monkeypatch)
    with pytest.raises(callvorel.LimitError, match="sphere 1"):
        callvorel.scatter_many([1.0, 3e9], 1.5, store=tmp_path / "b.zarr")
    with pytest.raises(ValueError, match="one index per sphere"):
        callvorel.scatter_many([1.0, 2.0, 3.0], [1.5, 1.6], store=tmp_path / "b.zarr")
    assert computed == [] and not (tmp_path / "b.zarr").exists()
