"""The README's examples of the package's jobs, run as they stand there, each in an empty folder."""

import pathlib
import re

import numpy as np
import pytest

README = pathlib.Path(__file__).resolve().parents[2] / "README.md"


def examples():
    return re.findall(r"```python\n(.*?)```", README.read_text(encoding="utf-8"), re.S)


def run(code, folder, monkeypatch, capsys):
    monkeypatch.chdir(folder)
    namespace = {}
    exec(compile(code, str(README), "exec"), namespace)
    return namespace, capsys.readouterr().out


def example(words):
    [code] = [code for code in examples() if words in code]
    return code


def test_every_example_is_one_of_these():
    assert len(examples()) == 4


def test_spectral_aerosol_optics_to_netcdf(tmp_path, monkeypatch, capsys):
    xarray = pytest.importorskip("xarray")
    found, out = run(example("aerosol.nc"), tmp_path, monkeypatch, capsys)
    assert out.startswith("[2.235 1.794 1.342 0.884]") and "reff = 0.1898 um" in out
    with xarray.open_dataset(tmp_path / "aerosol.nc") as ds:
        np.testing.assert_array_equal(ds.g, found["aerosol"].g)
        assert ds.cext.attrs["units"] == "um2"


def test_reduced_scattering_of_microspheres_in_water(tmp_path, monkeypatch, capsys):
    found, out = run(example("mu_s'"), tmp_path, monkeypatch, capsys)
    assert out == "mu_s = 390 /cm, mu_s' = 32.0 /cm, g = 0.918\n"


def test_moments_for_a_discrete_ordinate_code(tmp_path, monkeypatch, capsys):
    found, out = run(example("legendre_moments"), tmp_path, monkeypatch, capsys)
    chi = found["chi"]
    assert chi[0] == pytest.approx(1.0, abs=1e-15) and out.startswith(f"{chi.size} [1. ")
    moments = np.loadtxt(tmp_path / "cloud_moments.txt")
    assert moments.shape == (41,) and moments[1] == pytest.approx(found["cloud"].g, abs=1e-9)


def test_a_table_into_a_store(tmp_path, monkeypatch, capsys):
    xarray = pytest.importorskip("xarray")
    import callvorel

    found, out = run(example("table.zarr"), tmp_path, monkeypatch, capsys)
    assert "(4, 5000, 181)" in out
    memory = callvorel.table(found["x"], found["m"], nang=91, progress=False)
    np.testing.assert_array_equal(found["t"].s11[...], memory.s11)
    with xarray.open_dataset(tmp_path / "table.nc") as ds:
        np.testing.assert_array_equal(ds.qext, memory.qext)
