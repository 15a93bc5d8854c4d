"""Size averages over a spectrum, their derived quantities and their Dataset."""

import numpy as np
import pytest

import callvorel

WAVELENGTHS = np.array([0.44, 0.55, 0.87])  # micrometres, as are the radii
INDICES = np.array([1.53 + 0.010j, 1.53 + 0.008j, 1.52 + 0.006j])
RADII = np.array([0.05, 0.1, 0.2, 0.4])
WEIGHTS = np.array([4.0, 3.0, 2.0, 1.0])


def assert_entry_equals(spectrum, k, single):
    """Entry k of a spectral average is the single-wavelength average, bit for bit."""
    for name in ("cext", "csca", "cabs", "cbk", "g", "albedo", "qext", "qsca", "qbk", "m",
                 "wavelength", "points", "converged"):
        assert np.asarray(getattr(spectrum, name))[k] == getattr(single, name), name
    for name in ("s11", "s12", "s33", "s34", "pol", "phase"):
        np.testing.assert_array_equal(getattr(spectrum, name)[k], getattr(single, name))
    points = single.points
    np.testing.assert_array_equal(spectrum.radius[k, :points], single.radius)
    np.testing.assert_array_equal(spectrum.weight[k, :points], single.weight)
    assert np.all(np.isnan(spectrum.radius[k, points:])) and not spectrum.weight[k, points:].any()


@pytest.mark.parametrize("wavelength, m", [
    (WAVELENGTHS, INDICES),          # one index per wavelength
    (WAVELENGTHS, 1.5 + 0.01j),      # one index for all
    (0.55, INDICES),                 # one wavelength, a range of indices
])
def test_lognormal_spectrum_entries_are_the_single_calls(wavelength, m):
    spectrum = callvorel.lognormal(0.08, 1.8, wavelength, m, nang=19)
    lam, index = np.broadcast_arrays(wavelength, m)
    assert spectrum.qext.shape == (3,) and spectrum.s11.shape == (3, 37)
    for k in range(3):
        assert_entry_equals(spectrum, k, callvorel.lognormal(0.08, 1.8, lam[k], index[k], nang=19))


def test_polydisperse_spectrum_and_its_derived_quantities():
    spectrum = callvorel.polydisperse(RADII, WEIGHTS, WAVELENGTHS, INDICES, nang=5, medium=1.33)
    for k in range(3):
        single = callvorel.polydisperse(RADII, WEIGHTS, WAVELENGTHS[k], INDICES[k], nang=5,
                                        medium=1.33)
        assert_entry_equals(spectrum, k, single)
        assert spectrum.qpr[k] == single.qpr == pytest.approx(single.qext - single.g * single.qsca)
    w = WEIGHTS / WEIGHTS.sum()
    reff = (w * RADII**3).sum() / (w * RADII**2).sum()
    veff = (w * RADII**2 * (RADII - reff) ** 2).sum() / (reff**2 * (w * RADII**2).sum())
    np.testing.assert_allclose(spectrum.reff, reff, rtol=1e-14)
    np.testing.assert_allclose(spectrum.veff, veff, rtol=1e-13)


def test_effective_radius_and_variance_of_a_lognormal_are_its_closed_forms():
    median, gsd = 0.08, 1.8
    a = callvorel.lognormal(median, gsd, 0.55, 1.53 + 0.008j, nang=2, rtol=1e-7)
    s2 = np.log(gsd) ** 2
    assert a.reff == pytest.approx(median * np.exp(2.5 * s2), rel=1e-7)
    assert a.veff == pytest.approx(np.exp(s2) - 1, rel=1e-6)


MEDIA = np.array([1.339, 1.335, 1.329])  # a dispersive medium, one index per wavelength


@pytest.mark.parametrize("average", [
    lambda lam, m, medium: callvorel.polydisperse(RADII, WEIGHTS, lam, m, nang=5, medium=medium),
    lambda lam, m, medium: callvorel.lognormal(0.08, 1.8, lam, m, nang=5, medium=medium),
])
def test_dispersive_medium_entries_are_the_single_calls(average):
    spectrum = average(WAVELENGTHS, INDICES, MEDIA)
    np.testing.assert_array_equal(spectrum.medium, MEDIA)
    for k in range(3):
        single = average(WAVELENGTHS[k], INDICES[k], MEDIA[k])
        assert_entry_equals(spectrum, k, single)
        assert spectrum.medium[k] == single.medium
    # One wavelength and one index in media of several indices is a spectrum too.
    over_media = average(0.55, 1.53 + 0.008j, MEDIA)
    assert over_media.qext.shape == (3,) and over_media.qext[1] != over_media.qext[0]


def test_dispersive_medium_in_the_dataset():
    pytest.importorskip("xarray")
    ds = callvorel.polydisperse(RADII, WEIGHTS, WAVELENGTHS, INDICES, nang=2,
                                medium=MEDIA).to_xarray()
    np.testing.assert_array_equal(ds.medium, MEDIA)
    assert ds.medium.dims == ("wavelength",) and "medium" not in ds.attrs
    assert callvorel.polydisperse(RADII, WEIGHTS, WAVELENGTHS, INDICES, nang=2,
                                  medium=1.33).to_xarray().attrs["medium"] == 1.33


def test_spectrum_arguments_that_do_not_make_one():
    with pytest.raises(ValueError, match="broadcast"):
        callvorel.lognormal(0.08, 1.8, WAVELENGTHS, INDICES[:2])
    with pytest.raises(ValueError, match="1-D"):
        callvorel.polydisperse(RADII, WEIGHTS, np.ones((2, 2)), 1.5)
    with pytest.raises(TypeError):
        callvorel.polydisperse(RADII, WEIGHTS, [0.5, None], 1.5)
    with pytest.raises(ValueError, match="medium of shape"):
        callvorel.polydisperse(RADII, WEIGHTS, WAVELENGTHS, 1.5, medium=MEDIA[:2])
    with pytest.raises(ValueError, match="medium must be a positive"):
        callvorel.lognormal(0.08, 1.8, WAVELENGTHS, 1.5, medium=[1.33, 0.0, 1.33])


def test_optical_coefficients_of_microspheres_in_water():
    a = callvorel.polydisperse([0.5], [1.0], 0.633, 1.59, medium=1.33, nang=2)
    by_density = a.optical_coefficients(number_density=0.02)
    assert by_density.mu_sca == pytest.approx(0.02 * a.csca, rel=1e-15)
    assert by_density.mu_ext == pytest.approx(0.02 * a.cext, rel=1e-15)
    assert by_density.mu_abs == pytest.approx(0.02 * a.cabs, rel=1e-15)
    assert by_density.mu_sca_reduced == pytest.approx(by_density.mu_sca * (1 - a.g), rel=1e-15)
    # A volume fraction f of spheres of volume V is a number density f/V.
    by_fraction = a.optical_coefficients(volume_fraction=0.01)
    density = 0.01 / (4 / 3 * np.pi * 0.5**3)
    assert by_fraction.number_density == pytest.approx(density, rel=1e-15)
    assert by_fraction.mu_sca == pytest.approx(density * a.csca, rel=1e-14)
    # The medium counts: the same spheres in air scatter far more in the reduced sense.
    in_air = callvorel.polydisperse([0.5], [1.0], 0.633, 1.59, nang=2)
    assert in_air.optical_coefficients(volume_fraction=0.01).mu_sca_reduced > \
        2 * by_fraction.mu_sca_reduced
    # Over a spectrum, with a node count of its own at each wavelength, entry by entry.
    spectrum = callvorel.lognormal(0.5, 1.3, [0.45, 0.9], 1.59, medium=1.33, nang=2)
    assert spectrum.points[0] != spectrum.points[1]
    coefficients = spectrum.optical_coefficients(volume_fraction=0.01)
    for k, lam in enumerate([0.45, 0.9]):
        single = callvorel.lognormal(0.5, 1.3, lam, 1.59, medium=1.33, nang=2)
        expected = single.optical_coefficients(volume_fraction=0.01)
        for name in ("mu_ext", "mu_sca", "mu_abs", "mu_sca_reduced", "number_density"):
            assert getattr(coefficients, name)[k] == pytest.approx(getattr(expected, name),
                                                                   rel=1e-14), name


@pytest.mark.parametrize("kwargs, error", [
    ({}, TypeError), ({"number_density": 1.0, "volume_fraction": 0.1}, TypeError),
    ({"number_density": 0.0}, ValueError), ({"volume_fraction": 1.5}, ValueError),
    ({"number_density": float("nan")}, ValueError),
])
def test_optical_coefficients_refuse(kwargs, error):
    a = callvorel.polydisperse([0.5], [1.0], 0.633, 1.59, nang=2)
    with pytest.raises(error):
        a.optical_coefficients(**kwargs)


def test_dataset_of_a_spectrum_writes_to_netcdf_and_reads_back(tmp_path):
    xarray = pytest.importorskip("xarray")
    spectrum = callvorel.lognormal(0.08, 1.8, WAVELENGTHS, INDICES, nang=10)
    ds = spectrum.to_xarray(length_unit="um")
    assert dict(ds.sizes) == {"wavelength": 3, "theta": 19, "node": spectrum.radius.shape[1]}
    np.testing.assert_array_equal(ds.qext, spectrum.qext)
    np.testing.assert_array_equal(ds.m_imag, INDICES.imag)
    np.testing.assert_array_equal(ds.phase, spectrum.phase)
    assert ds.cext.attrs["units"] == "um2" and ds.wavelength.attrs["units"] == "um"
    assert ds.reff.attrs["units"] == "um" and ds.g.attrs["units"] == "1"
    assert all("long_name" in ds[name].attrs for name in ds.variables)
    ds.to_netcdf(tmp_path / "spectrum.nc")
    with xarray.open_dataset(tmp_path / "spectrum.nc") as back:
        assert back.load().identical(ds)
    single = callvorel.lognormal(0.08, 1.8, 0.55, 1.5, nang=2).to_xarray()
    assert dict(single.sizes) == {"wavelength": 1, "theta": 3, "node": single.node.size}
    assert "units" not in single.cext.attrs and "length_unit" not in single.attrs


def test_units_and_the_distribution_recorded():
    pytest.importorskip("xarray")
    spectrum = callvorel.lognormal(0.08, 1.8, WAVELENGTHS, INDICES, nang=4, length_unit="um")
    assert spectrum.length_unit == "um"
    ds = spectrum.to_xarray()
    assert ds.attrs["length_unit"] == "um" and ds.attrs["distribution"] == "lognormal"
    assert (ds.attrs["median_radius"], ds.attrs["gsd"], ds.attrs["rtol"]) == (0.08, 1.8, 1e-5)
    units = {name: ds[name].attrs.get("units") for name in ds.variables}
    assert units["cext"] == units["cbk"] == "um2" and units["reff"] == units["radius"] == "um"
    assert units["phase_per_sr"] == "sr-1" and units["weight"] == "1"
    # The phase function per steradian integrates to 1 over the sphere of directions.
    fine = callvorel.polydisperse(RADII, WEIGHTS, 0.55, 1.5, nang=901, length_unit="nm")
    mu = np.cos(np.radians(fine.theta))
    assert 2 * np.pi * -np.trapz(fine.phase_per_sr, mu) == pytest.approx(1.0, rel=1e-5)
    given = fine.to_xarray()
    assert given.attrs["distribution"] == "given" and given.cext.attrs["units"] == "nm2"
    np.testing.assert_array_equal(given.weight[0], WEIGHTS / WEIGHTS.sum())
    with pytest.raises(ValueError, match="lengths are in nm, not um"):
        fine.to_xarray(length_unit="um")
    with pytest.raises(ValueError, match="not a length unit"):
        callvorel.polydisperse(RADII, WEIGHTS, 0.55, 1.5, nang=2, length_unit="inch")


def test_coefficients_in_any_inverse_length():
    average = callvorel.polydisperse(RADII, WEIGHTS, WAVELENGTHS, INDICES, nang=2,
                                     length_unit="um")
    per_um = average.optical_coefficients(volume_fraction=0.01)
    per_cm = average.optical_coefficients(volume_fraction=0.01, unit="1/cm")
    per_m = average.optical_coefficients(volume_fraction=0.01, unit="m")
    assert (per_um.unit, per_cm.unit, per_m.unit) == ("1/um", "1/cm", "1/m")
    np.testing.assert_array_equal(per_cm.mu_sca_reduced, per_um.mu_sca_reduced * 1e4)
    np.testing.assert_array_equal(per_m.mu_ext, per_um.mu_ext * 1e6)
    np.testing.assert_array_equal(per_cm.number_density, per_um.number_density)
    bare = callvorel.polydisperse(RADII, WEIGHTS, 0.55, 1.5, nang=2)
    assert bare.optical_coefficients(number_density=1.0).unit is None
    with pytest.raises(ValueError, match="need the average's length unit"):
        bare.optical_coefficients(number_density=1.0, unit="1/cm")
    with pytest.raises(ValueError, match="not a length unit"):
        average.optical_coefficients(number_density=1.0, unit="1/s")
