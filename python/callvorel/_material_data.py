"""The refractive indices of the materials: each a dispersion formula or a table of n and k.

Wavelengths are vacuum wavelengths in micrometres. Tables are interpolated between their
wavelengths, n linearly and k linearly in ln k (k spans decades between neighbouring entries
in the absorption bands; a k of 0 is interpolated linearly); nothing is extrapolated.
"""

from __future__ import annotations

from dataclasses import dataclass, field
from typing import Callable

import numpy as np

# h c in eV micrometres: a photon of E eV has the vacuum wavelength HC_EV_UM / E micrometres.
HC_EV_UM = 1.239842


@dataclass(frozen=True)
class Material:
    """One material: where its index comes from, over which wavelengths, and how well known.

    Attributes
    ----------
    name : str
        The name index() takes.
    description : str
        What the material is (its state, its composition).
    source : str
        The publication the formula or the table is taken from.
    wavelength_range : tuple of float
        The lowest and highest vacuum wavelength, in micrometres, at which it is given.
    uncertainty : str
        How well the real and imaginary parts are known over the range.
    method : str
        "formula" (a dispersion formula evaluated at the wavelength) or "table" (interpolated
        between tabulated wavelengths, see interpolation).
    interpolation : str
        How values between tabulated wavelengths are formed (empty for a formula).
    evaluate : callable
        m at an array of wavelengths in micrometres, without the range check index() makes.

    A Material pickles as its name, and is the package's own record of that name again when
    unpickled.
    """

    name: str
    description: str
    source: str
    wavelength_range: tuple[float, float]
    uncertainty: str
    method: str
    interpolation: str
    evaluate: Callable[[np.ndarray], np.ndarray] = field(repr=False)

    def __reduce__(self):
        return material_named, (self.name,)


TABLE_INTERPOLATION = ("n linear in the wavelength between tabulated wavelengths; k linear in "
                       "ln k (linear where a neighbour is 0)")


def _sellmeier(terms):
    """n(lambda) from n^2 - 1 = sum B lambda^2 / (lambda^2 - C), C in micrometres squared."""
    def evaluate(lam):
        l2 = lam * lam
        total = np.zeros_like(lam)
        for b, c in terms:
            total = total + b * l2 / (l2 - c)
        return np.sqrt(1.0 + total) + 0j
    return evaluate


def _cauchy(a, b, c):
    """n(lambda) = a + b/lambda^2 + c/lambda^4, lambda in micrometres."""
    def evaluate(lam):
        l2 = lam * lam
        return a + b / l2 + c / (l2 * l2) + 0j
    return evaluate


def _log_polynomial(n_coefficients, k_coefficients):
    """n and k each a polynomial in ln(lambda), lambda in micrometres (lowest power first)."""
    def evaluate(lam):
        t = np.log(lam)
        return (np.polynomial.polynomial.polyval(t, n_coefficients)
                + 1j * np.polynomial.polynomial.polyval(t, k_coefficients))
    return evaluate


def _table(rows, energies=False):
    """Interpolation of rows (wavelength in micrometres, or photon energy in eV, n, k)."""
    data = np.array(rows, dtype=np.float64)
    lam = HC_EV_UM / data[:, 0] if energies else data[:, 0]
    order = np.argsort(lam)
    lam, n, k = lam[order], data[order, 1], data[order, 2]

    def evaluate(at):
        real = np.interp(at, lam, n)
        i = np.clip(np.searchsorted(lam, at, side="right") - 1, 0, lam.size - 2)
        t = (at - lam[i]) / (lam[i + 1] - lam[i])
        k0, k1 = k[i], k[i + 1]
        positive = (k0 > 0) & (k1 > 0)
        with np.errstate(divide="ignore", invalid="ignore"):
            logged = np.exp(np.log(k0) + t * (np.log(k1) - np.log(k0)))
        imag = np.where(positive, logged, k0 + t * (k1 - k0))
        imag = np.where(t == 0, k0, np.where(t == 1, k1, imag))  # a tabulated k as printed
        return real + 1j * imag

    return evaluate, (float(lam[0]), float(lam[-1]))


# Liquid water at 25 C: Hale and Querry (1973), wavelength (um), n, k.
_WATER = (
    (0.200, 1.396, 1.10e-7), (0.225, 1.373, 4.90e-8), (0.250, 1.362, 3.35e-8),
    (0.275, 1.354, 2.35e-8), (0.300, 1.349, 1.60e-8), (0.325, 1.346, 1.08e-8),
    (0.350, 1.343, 6.50e-9), (0.375, 1.341, 3.50e-9), (0.400, 1.339, 1.86e-9),
    (0.425, 1.338, 1.30e-9), (0.450, 1.337, 1.02e-9), (0.475, 1.336, 9.35e-10),
    (0.500, 1.335, 1.00e-9), (0.525, 1.334, 1.32e-9), (0.550, 1.333, 1.96e-9),
    (0.575, 1.333, 3.60e-9), (0.600, 1.332, 1.09e-8), (0.625, 1.332, 1.39e-8),
    (0.650, 1.331, 1.64e-8), (0.675, 1.331, 2.23e-8), (0.700, 1.331, 3.35e-8),
    (0.725, 1.330, 9.15e-8), (0.750, 1.330, 1.56e-7), (0.775, 1.330, 1.48e-7),
    (0.800, 1.329, 1.25e-7), (0.825, 1.329, 1.82e-7), (0.850, 1.329, 2.93e-7),
    (0.875, 1.328, 3.91e-7), (0.900, 1.328, 4.86e-7), (0.925, 1.328, 1.06e-6),
    (0.950, 1.327, 2.93e-6), (0.975, 1.327, 3.48e-6), (1.000, 1.327, 2.89e-6),
)

# Ice Ih near 266 K: Warren and Brandt (2008), wavelength (um), n, k.
_ICE = (
    (0.400, 1.3194, 2.37e-11), (0.450, 1.3157, 1.08e-11), (0.500, 1.3130, 1.37e-10),
    (0.550, 1.3110, 3.09e-10), (0.600, 1.3094, 1.08e-9), (0.650, 1.3080, 2.35e-9),
    (0.700, 1.3069, 6.28e-9), (0.750, 1.3059, 1.92e-8), (0.800, 1.3051, 1.14e-7),
    (0.850, 1.3044, 2.07e-7), (0.900, 1.3038, 4.07e-7), (0.950, 1.3032, 1.36e-6),
    (1.000, 1.3026, 1.81e-6),
)

# Gold and silver films: Johnson and Christy (1972), photon energy (eV), n, k.
_GOLD = (
    (0.64, 0.92, 13.78), (0.77, 0.56, 11.21), (0.89, 0.43, 9.519), (1.02, 0.35, 8.145),
    (1.14, 0.27, 7.150), (1.26, 0.22, 6.350), (1.39, 0.17, 5.663), (1.51, 0.16, 5.083),
    (1.64, 0.14, 4.542), (1.76, 0.13, 4.103), (1.88, 0.14, 3.697), (2.01, 0.21, 3.272),
    (2.13, 0.29, 2.863), (2.26, 0.43, 2.455), (2.38, 0.62, 2.081), (2.50, 1.04, 1.833),
    (2.63, 1.31, 1.849), (2.75, 1.38, 1.914), (2.88, 1.45, 1.948), (3.00, 1.46, 1.958),
    (3.12, 1.47, 1.952), (3.25, 1.46, 1.933), (3.37, 1.48, 1.895), (3.50, 1.50, 1.866),
    (3.62, 1.48, 1.871), (3.74, 1.48, 1.883), (3.87, 1.54, 1.898), (3.99, 1.53, 1.893),
    (4.12, 1.53, 1.889), (4.24, 1.49, 1.878), (4.36, 1.47, 1.869), (4.49, 1.43, 1.847),
    (4.61, 1.38, 1.803), (4.74, 1.35, 1.749), (4.86, 1.33, 1.688), (4.98, 1.33, 1.631),
    (5.11, 1.32, 1.577), (5.23, 1.32, 1.536), (5.36, 1.30, 1.497), (5.48, 1.31, 1.460),
    (5.60, 1.30, 1.427), (5.73, 1.30, 1.387), (5.85, 1.30, 1.350), (5.98, 1.30, 1.304),
    (6.10, 1.33, 1.277), (6.23, 1.33, 1.251), (6.35, 1.34, 1.226), (6.48, 1.32, 1.203),
    (6.60, 1.28, 1.188),
)
_SILVER = (
    (0.64, 0.24, 14.08), (0.77, 0.15, 11.85), (0.89, 0.13, 10.10), (1.02, 0.09, 8.828),
    (1.14, 0.04, 7.795), (1.26, 0.04, 6.992), (1.39, 0.04, 6.312), (1.51, 0.04, 5.727),
    (1.64, 0.03, 5.242), (1.76, 0.04, 4.838), (1.88, 0.05, 4.483), (2.01, 0.06, 4.152),
    (2.13, 0.05, 3.858), (2.26, 0.06, 3.586), (2.38, 0.05, 3.324), (2.50, 0.05, 3.093),
    (2.63, 0.05, 2.869), (2.75, 0.04, 2.657), (2.88, 0.04, 2.462), (3.00, 0.05, 2.275),
    (3.12, 0.05, 2.070), (3.25, 0.05, 1.864), (3.37, 0.07, 1.657), (3.50, 0.10, 1.419),
    (3.62, 0.14, 1.142), (3.74, 0.17, 0.829), (3.87, 0.81, 0.392), (3.99, 1.13, 0.616),
    (4.12, 1.34, 0.964), (4.24, 1.39, 1.161), (4.36, 1.41, 1.264), (4.49, 1.41, 1.331),
    (4.61, 1.38, 1.372), (4.74, 1.35, 1.387), (4.86, 1.33, 1.393), (4.98, 1.31, 1.389),
    (5.11, 1.30, 1.378), (5.23, 1.28, 1.367), (5.36, 1.28, 1.357), (5.48, 1.26, 1.344),
    (5.60, 1.25, 1.342), (5.73, 1.22, 1.336), (5.85, 1.20, 1.325), (5.98, 1.18, 1.312),
    (6.10, 1.15, 1.296), (6.23, 1.14, 1.277), (6.35, 1.12, 1.255), (6.48, 1.10, 1.232),
    (6.60, 1.07, 1.212),
)

# The dry aerosol components of Hess, Koepke and Schult (1998): wavelength (um), n, k.
_SULFATE = (
    (0.30, 1.452, 1.0e-8), (0.40, 1.440, 1.0e-8), (0.50, 1.432, 1.0e-8),
    (0.55, 1.430, 1.0e-8), (0.70, 1.427, 1.5e-8), (0.80, 1.425, 1.0e-7),
    (1.00, 1.420, 1.5e-6),
)
_SEA_SALT = (
    (0.30, 1.510, 2.0e-7), (0.40, 1.500, 3.0e-8), (0.50, 1.500, 1.0e-8),
    (0.55, 1.500, 1.0e-8), (0.70, 1.490, 2.0e-8), (0.80, 1.480, 1.0e-7),
    (1.00, 1.470, 2.0e-4),
)
_MINERAL_DUST = (
    (0.30, 1.530, 1.7e-2), (0.40, 1.530, 8.5e-3), (0.50, 1.530, 6.3e-3),
    (0.55, 1.530, 5.5e-3), (0.70, 1.530, 4.6e-3), (0.80, 1.530, 4.2e-3),
    (1.00, 1.520, 4.4e-3),
)

_AEROSOL_SOURCE = "Hess, M., Koepke, P. and Schult, I. (1998), Bull. Am. Meteorol. Soc. 79, 831-844"
_AEROSOL_UNCERTAINTY = ("the component of a climatology: real aerosols of the kind differ by "
                        "about 0.05 in n and by a factor of 2 or more in k")


def _material(name, description, source, uncertainty, evaluate, wavelength_range=None,
              rows=None, energies=False):
    if rows is not None:
        evaluate, wavelength_range = _table(rows, energies)
        return Material(name, description, source, wavelength_range, uncertainty, "table",
                        TABLE_INTERPOLATION, evaluate)
    return Material(name, description, source, wavelength_range, uncertainty, "formula", "",
                    evaluate)


MATERIALS = {m.name: m for m in (
    _material("water", "liquid water at 25 C",
              "Hale, G. M. and Querry, M. R. (1973), Appl. Opt. 12, 555-563",
              "n within about 0.002; k within about 10 % where k > 1e-7, and known only to "
              "its order of magnitude in the blue-green window where k < 1e-8", None,
              rows=_WATER),
    _material("ice", "ice Ih near 266 K",
              "Warren, S. G. and Brandt, R. E. (2008), J. Geophys. Res. 113, D14220",
              "n within about 0.001; k within a factor of 2 below 0.6 um (the authors' own "
              "estimate), about 20 % above", None, rows=_ICE),
    _material("polystyrene", "polystyrene (microspheres)",
              "Ma, X., Lu, J. Q., Brock, R. S., Jacobs, K. M., Yang, P. and Hu, X.-H. (2003), "
              "Phys. Med. Biol. 48, 4165-4172 (Cauchy formula)",
              "n within about 0.002; k below 1e-3 and taken as 0",
              _cauchy(1.5725, 0.0031080, 0.00034779), (0.370, 1.610)),
    _material("pmma", "poly(methyl methacrylate)",
              "Sultanova, N., Kasarova, S. and Nikolov, I. (2009), Acta Phys. Pol. A 116, "
              "585-587 (one-term Sellmeier formula)",
              "n within about 0.001 between samples; k taken as 0",
              _sellmeier(((1.1819, 0.011313),)), (0.4368, 1.052)),
    _material("fused_silica", "fused silica (amorphous SiO2) at 20 C",
              "Malitson, I. H. (1965), J. Opt. Soc. Am. 55, 1205-1209 (three-term Sellmeier "
              "formula)", "n within about 1e-5 (the fit to the measured values); k taken as 0",
              _sellmeier(((0.6961663, 0.0684043**2), (0.4079426, 0.1162414**2),
                          (0.8974794, 9.896161**2))), (0.21, 3.71)),
    _material("gold", "evaporated gold films at room temperature",
              "Johnson, P. B. and Christy, R. W. (1972), Phys. Rev. B 6, 4370-4379",
              "n and k within about 0.02 or 3 %, whichever is larger; n below 0.2 (red and "
              "infrared) is least certain", None, rows=_GOLD, energies=True),
    _material("silver", "evaporated silver films at room temperature",
              "Johnson, P. B. and Christy, R. W. (1972), Phys. Rev. B 6, 4370-4379",
              "n and k within about 0.02 or 3 %, whichever is larger; n below 0.1 (visible and "
              "infrared) is least certain", None, rows=_SILVER, energies=True),
    _material("sulfate", "dry sulfate droplets (75 % sulfuric acid)", _AEROSOL_SOURCE,
              _AEROSOL_UNCERTAINTY, None, rows=_SULFATE),
    _material("sea_salt", "dry sea salt", _AEROSOL_SOURCE, _AEROSOL_UNCERTAINTY, None, rows=_SEA_SALT),
    _material("mineral_dust", "mineral dust", _AEROSOL_SOURCE, _AEROSOL_UNCERTAINTY, None,
              rows=_MINERAL_DUST),
    _material("soot", "soot from flames (black carbon)",
              "Chang, H. and Charalampopoulos, T. T. (1990), Proc. R. Soc. Lond. A 430, "
              "577-591 (polynomials in ln lambda)",
              "n and k within about 10 %; soots of other origins differ by more",
              _log_polynomial((1.811, 0.1263, 0.0270, 0.0417), (0.5821, 0.1213, 0.2309, -0.0100)),
              (0.4, 30.0)),
)}


def material_named(name: str) -> Material:
    """The package's record of the material `name` (what an unpickled Material becomes)."""
    return MATERIALS[name]
