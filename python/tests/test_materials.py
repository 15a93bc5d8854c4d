"""The materials' indices against values their publications print, and their range errors."""

import json
import pickle

import numpy as np
import pytest

from callvorel import materials
from conftest import TEST_DATA

# (material, vacuum wavelength in um, the index printed or given by the publication's formula
# at it, tolerance). Sellmeier and Cauchy values are those the papers list for their formulas;
# the tables' values are entries of the tables, returned as printed.
PRINTED = [
    ("fused_silica", 0.5893, 1.45840, 1e-5),
    ("fused_silica", 1.0140, 1.45024, 1e-5),
    ("fused_silica", 0.2139, 1.53430, 1e-4),
    ("pmma", 0.5893, 1.4905, 2e-4),
    ("polystyrene", 0.5893, 1.5843, 1e-4),
    ("water", 0.500, 1.335 + 1.00e-9j, 0),
    ("water", 0.550, 1.333 + 1.96e-9j, 0),
    ("water", 1.000, 1.327 + 2.89e-6j, 0),
    ("ice", 0.600, 1.3094 + 1.08e-9j, 0),
    ("sulfate", 0.55, 1.430 + 1.0e-8j, 0),
    ("sea_salt", 0.55, 1.500 + 1.0e-8j, 0),
    ("mineral_dust", 0.55, 1.530 + 5.5e-3j, 0),
]


@pytest.mark.parametrize("name, wavelength, printed, tolerance", PRINTED)
def test_printed_values(name, wavelength, printed, tolerance):
    m = materials.index(name, wavelength)
    assert isinstance(m, complex)
    assert abs(m.real - printed.real) <= tolerance
    assert m.imag == pytest.approx(printed.imag, rel=1e-12, abs=0)


@pytest.mark.parametrize("name, energy, printed", [
    ("gold", 2.01, 0.21 + 3.272j), ("gold", 3.00, 1.46 + 1.958j), ("silver", 3.50, 0.10 + 1.419j),
    ("silver", 1.51, 0.04 + 5.727j)])
def test_metal_tables_at_their_photon_energies(name, energy, printed):
    m = materials.index(name, 1.239842 / energy)
    assert m.real == pytest.approx(printed.real, rel=1e-12)
    assert m.imag == pytest.approx(printed.imag, rel=1e-12)


def test_soot_formula_at_550_nm():
    # The polynomials in ln(lambda) at 0.55 um give 1.736 + 0.594i.
    m = materials.soot(0.55)
    assert abs(m - (1.7362 + 0.5942j)) < 1e-4


def test_between_entries_n_linear_and_k_logarithmic():
    m = materials.water(0.5125)
    assert m.real == pytest.approx((1.335 + 1.334) / 2, rel=1e-15)
    assert m.imag == pytest.approx(np.sqrt(1.00e-9 * 1.32e-9), rel=1e-12)


def test_units_shapes_and_the_functions_by_name():
    nm = materials.index("gold", [[500.0, 600.0], [700.0, 800.0]], unit="nm")
    assert nm.shape == (2, 2) and nm.dtype == np.complex128
    assert nm[0, 1] == materials.gold(0.6)
    assert materials.index("water", 5e-5, unit="cm") == materials.water(0.5)
    for name in materials.names():
        low, high = materials.describe(name).wavelength_range
        m = getattr(materials, name)(np.linspace(low, high, 7))
        assert np.all(m.imag >= 0) and np.all(m.real > 0)


@pytest.mark.parametrize("name", materials.names())
def test_outside_the_range_an_error(name):
    low, high = materials.describe(name).wavelength_range
    for wavelength in (low * (1 - 1e-9), high * (1 + 1e-9), np.nan):
        with pytest.raises(ValueError, match=f"{name} is given from"):
            materials.index(name, [low, wavelength])
    assert materials.index(name, low) is not None and materials.index(name, high) is not None


def test_every_material_says_its_source_range_and_uncertainty():
    for name in materials.names():
        info = materials.describe(name)
        assert pickle.loads(pickle.dumps(info)) is info
        assert info.name == name and info.source and info.uncertainty
        assert info.method in ("formula", "table")
        assert bool(info.interpolation) == (info.method == "table")
        assert name in materials.__all__


def test_wrong_names_and_units():
    with pytest.raises(ValueError, match="no material 'glass'.*water"):
        materials.index("glass", 0.5)
    with pytest.raises(ValueError, match="not a length unit"):
        materials.water(0.5, unit="Hz")
    with pytest.raises(TypeError):
        materials.water(None)


def test_formulas_against_their_high_precision_values():
    # tests/data/reference/make_materials_reference.py: each formula at 40 digits from its
    # printed coefficients. The binary64 evaluation is within a few units of the last place.
    reference = json.loads((TEST_DATA / "reference" / "materials_reference.json").read_text())
    worst = {}
    for name, rows in reference.items():
        for wavelength, n, k in rows:
            m = materials.index(name, wavelength)
            for got, expected in ((m.real, float(n)), (m.imag, float(k))):
                error = abs(got - expected) / max(abs(expected), 1e-300)
                worst[name] = max(worst.get(name, 0.0), error)
    assert set(worst) == {"fused_silica", "pmma", "polystyrene", "soot"}
    assert max(worst.values()) < 4 * 2.0**-52, worst
