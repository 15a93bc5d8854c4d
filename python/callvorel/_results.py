"""The results of scatter, scatter_many and coefficients: plain frozen records of numbers.

Each record holds exactly the values the compiled module computes (efficiencies as Python
floats, numpy arrays of their dtypes), so they pickle, copy and compare as ordinary Python
objects. precision="double" (the default) gives float64 and complex128 values; "single" the
program's binary32 values (float32, complex64; the efficiencies Python floats of binary32 values).
"""

from dataclasses import dataclass

import numpy as np

from . import _double
from ._shown import shown

_EFFICIENCIES = ("qext", "qsca", "qabs", "qbk", "g", "qpr")


@dataclass(frozen=True, eq=False)
class Scattering:
    """The results of scatter() for one sphere.

    The per-angle quantities are numpy arrays, element j at the angle theta[j] (cosine mu[j]).
    S11 is not normalised: S11/k**2 (k the wavenumber in the medium) is the differential
    scattering cross-section of unpolarised light.

    Attributes
    ----------
    x : float
        The size parameter 2*pi*a*n_medium/lambda, as computed (binary32 for "single").
    m : complex
        The refractive index relative to the medium, m/medium, as computed.
    nang : int or None
        The angle count from 0 to 90 degrees of the grid computed (a nang below 2 counts as 2);
        None for angles given as theta or mu.
    qext : float
        Extinction efficiency: extinction cross-section / (pi a^2).
    qsca : float
        Scattering efficiency.
    qabs : float
        Absorption efficiency: for "double" from its own series (exactly 0 for a real m), for
        "single" qext - qsca in binary32.
    qbk : float
        Backscattering efficiency, 4 |S_1(180 deg)|^2 / x^2.
    g : float
        Asymmetry parameter: the mean cosine of the scattering angle.
    theta : numpy.ndarray of float64
        Scattering angles in degrees, in the order given (the grid: 0 to 180).
    s1, s2 : numpy.ndarray of complex128 (complex64 for "single")
        Amplitudes S_1 (perpendicular to the scattering plane) and S_2 (parallel to it).
    s11, s12, s33, s34 : numpy.ndarray of float64 (float32 for "single")
        S11 = (|S_1|^2 + |S_2|^2)/2, S12 = (|S_2|^2 - |S_1|^2)/2, S33 = Re(S_2 conj S_1),
        S34 = Im(S_2 conj S_1).
    pol : numpy.ndarray of float64 (float32 for "single")
        Degree of polarisation P = -S12/S11 (the program's column P); NaN where S11 = 0.
    qpr : float
        Radiation-pressure efficiency qext - g*qsca (in binary32 for "single").
    mu : numpy.ndarray of float64
        The cosines of the angles, the values the series is evaluated at.
    precision : str
        "double" or "single".
    """

    x: float
    m: complex
    nang: int | None
    qext: float
    qsca: float
    qabs: float
    qbk: float
    g: float
    theta: np.ndarray
    s1: np.ndarray
    s2: np.ndarray
    s11: np.ndarray
    s12: np.ndarray
    s33: np.ndarray
    s34: np.ndarray
    pol: np.ndarray
    qpr: float
    mu: np.ndarray
    precision: str

    def __repr__(self) -> str:
        values = ", ".join(f"{name}={shown(getattr(self, name))}"
                           for name in ("x", "m", "nang") + _EFFICIENCIES + ("precision",))
        return f"Scattering({values})"


@dataclass(frozen=True, eq=False)
class ScatteringBatch:
    """The results of scatter_many() for n spheres.

    Per-sphere quantities have shape (n,), per-angle quantities (n, A) with the sphere first;
    theta and mu are shared, of shape (A,). len() is the number of spheres.

    Attributes
    ----------
    x : numpy.ndarray of float64 (float32 for "single"), shape (n,)
        The size parameters.
    m : numpy.ndarray of complex128 (complex64 for "single"), shape (n,)
        The relative indices m/medium.
    nang : int or None
        The angle count from 0 to 90 degrees of the grid computed (a nang below 2 counts as 2);
        None for angles given as theta or mu.
    qext, qsca, qabs, qbk, g, qpr : numpy.ndarray of float64 (float32 for "single"), shape (n,)
        The efficiencies and the asymmetry parameter, as in Scattering.
    theta : numpy.ndarray of float64, shape (A,)
        Scattering angles in degrees (the grid: A = 2*nang-1 from 0 to 180).
    s1, s2 : numpy.ndarray of complex128 (complex64 for "single"), shape (n, A)
        The amplitudes.
    s11, s12, s33, s34, pol : numpy.ndarray of float64 (float32 for "single"), shape (n, A)
        The scattering-matrix elements and the degree of polarisation, as in Scattering.
    mu : numpy.ndarray of float64, shape (A,)
        The cosines of the angles.
    precision : str
        "double" or "single".
    """

    x: np.ndarray
    m: np.ndarray
    nang: int | None
    qext: np.ndarray
    qsca: np.ndarray
    qabs: np.ndarray
    qbk: np.ndarray
    g: np.ndarray
    theta: np.ndarray
    s1: np.ndarray
    s2: np.ndarray
    s11: np.ndarray
    s12: np.ndarray
    s33: np.ndarray
    s34: np.ndarray
    pol: np.ndarray
    qpr: np.ndarray
    mu: np.ndarray
    precision: str

    def __len__(self) -> int:
        return int(self.x.shape[0])

    def __repr__(self) -> str:
        return (f"ScatteringBatch(spheres={len(self)}, nang={self.nang}, "
                f"angles={self.theta.shape[0]}, precision={self.precision!r})")


@dataclass(frozen=True, eq=False)
class Coefficients:
    """The expansion coefficients of the field scattered by one sphere, from coefficients().

    Attributes
    ----------
    x : float
        The size parameter.
    m : complex
        The relative index m/medium.
    n : numpy.ndarray of int64
        The orders 1 .. N (N the length of the binary64 series, ceil(x + 8 x^(1/3) + 3)).
    a, b : numpy.ndarray of complex128
        a_n and b_n at n[k], with psi_n(z) = z j_n(z), xi_n(z) = z h_n^(1)(z) and
        D_n = psi_n'(mx)/psi_n(mx): a_n = ((D_n/m + n/x) psi_n(x) - psi_{n-1}(x)) /
        ((D_n/m + n/x) xi_n(x) - xi_{n-1}(x)), b_n the same with m D_n for D_n/m. A lossless
        sphere has Re a_n = |a_n|^2.
    """

    x: float
    m: complex
    n: np.ndarray
    a: np.ndarray
    b: np.ndarray

    def __repr__(self) -> str:
        return f"Coefficients(x={self.x!r}, m={shown(self.m)}, N={self.n.size})"


def from_core(kind, result):
    """A "single" record of `kind` from the compiled module's binary32 result, which gives its
    values at once by the names of the record's fields; qpr in binary32 and the grid's cosines
    beside them."""
    values = dict(result._fields())
    qext, qsca, g = (np.float32(values[q]) for q in ("qext", "qsca", "g"))
    qpr = qext - g * qsca
    values["qpr"] = float(qpr) if kind is Scattering else qpr
    values["mu"] = _double.angles(values["nang"])[2]
    return kind(**values, precision="single")


def from_double(kind, values):
    """A "double" record of `kind` from the dict of the binary64 computation."""
    names = [f for f in kind.__dataclass_fields__ if f != "precision"]
    return kind(**{name: values[name] for name in names}, precision="double")
