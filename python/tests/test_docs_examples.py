"""The examples of docs/materials.md and docs/units.md, run as they stand there."""

import pathlib
import re

import numpy as np
import pytest

DOCS = pathlib.Path(__file__).resolve().parents[2] / "docs"


def examples(name):
    text = (DOCS / name).read_text(encoding="utf-8")
    return re.findall(r"```python\n(.*?)```", text, re.S)


def run(name, monkeypatch, folder):
    monkeypatch.chdir(folder)
    namespace = {}
    for code in examples(name):
        exec(compile(code, str(DOCS / name), "exec"), namespace)
    return namespace


def test_materials_examples(tmp_path, monkeypatch):
    found = run("materials.md", monkeypatch, tmp_path)
    assert found["avg"].qext.shape == (61,)
    np.testing.assert_array_equal(found["avg"].medium, found["materials"].water(found["lam"]).real)


def test_units_examples(tmp_path, monkeypatch):
    pytest.importorskip("xarray")
    found = run("units.md", monkeypatch, tmp_path)
    aerosol = found["aerosol"].to_xarray()
    assert (aerosol.cext.attrs["units"], aerosol.reff.attrs["units"]) == ("um2", "um")
    assert aerosol.attrs["gsd"] == 1.8
    ds = found["ds"]  # the table's, last
    assert ds.radius.attrs["units"] == "um" and ds.x.dims == ("wavelength", "radius")
    assert found["mu"].unit == "1/cm"
    assert found["beads"].medium.shape == (61,)
    assert found["t"].qsca.shape == (61, 100) and dict(ds.sizes)["radius"] == 100
    assert found["b"].s11.shape == (5000, 37) and (tmp_path / "batch.zarr").is_dir()
