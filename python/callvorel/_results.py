"""The results of scatter and scatter_many: plain frozen records of the compiled module's values.

Each record holds exactly the values the compiled module returns (binary32 efficiencies as
Python floats, numpy arrays of their dtypes), so they pickle, copy and compare as ordinary
Python objects.
"""

from dataclasses import dataclass

import numpy as np

_ANGULAR = ("theta", "s1", "s2", "s11", "s12", "s33", "s34", "pol")
_EFFICIENCIES = ("qext", "qsca", "qabs", "qbk", "g")


@dataclass(frozen=True, eq=False)
class Scattering:
    """The results of scatter() for one sphere.

    The efficiencies are Python floats holding binary32 values; the per-angle quantities are
    numpy arrays of 2*nang-1 values, element j at the angle theta[j]. S11 is not normalised:
    S11/k**2 (k the wavenumber in the medium) is the differential scattering cross-section of
    unpolarised light.

    Attributes
    ----------
    x : float
        The size parameter 2*pi*a*n_medium/lambda (binary32).
    m : complex
        The relative refractive index m (binary32 parts).
    nang : int
        The angle count from 0 to 90 degrees, as given.
    qext : float
        Extinction efficiency: extinction cross-section / (pi a^2).
    qsca : float
        Scattering efficiency.
    qabs : float
        Absorption efficiency, qext - qsca in binary32.
    qbk : float
        Backscattering efficiency, 4 |S_1(180 deg)|^2 / x^2.
    g : float
        Asymmetry parameter: the mean cosine of the scattering angle.
    theta : numpy.ndarray of float64
        Scattering angles in degrees, 0 to 180.
    s1, s2 : numpy.ndarray of complex64
        Amplitudes S_1 (perpendicular to the scattering plane) and S_2 (parallel to it).
    s11, s12, s33, s34 : numpy.ndarray of float32
        S11 = (|S_1|^2 + |S_2|^2)/2, S12 = (|S_2|^2 - |S_1|^2)/2, S33 = Re(S_2 conj S_1),
        S34 = Im(S_2 conj S_1), as the program's table.
    pol : numpy.ndarray of float32
        Degree of polarisation P = -S12/S11, the program's column P; NaN where S11 = 0.
    """

    x: float
    m: complex
    nang: int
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

    def __repr__(self) -> str:
        shown = ", ".join(f"{name}={getattr(self, name)!r}"
                          for name in ("x", "m", "nang") + _EFFICIENCIES)
        return f"Scattering({shown})"


@dataclass(frozen=True, eq=False)
class ScatteringBatch:
    """The results of scatter_many() for n spheres.

    Per-sphere quantities have shape (n,), per-angle quantities (n, 2*nang-1) with the sphere
    first; theta is shared, of shape (2*nang-1,). len() is the number of spheres.

    Attributes
    ----------
    x : numpy.ndarray of float32, shape (n,)
        The size parameters.
    m : numpy.ndarray of complex64, shape (n,)
        The relative indices.
    nang : int
        The angle count from 0 to 90 degrees, as given.
    qext, qsca, qabs, qbk, g : numpy.ndarray of float32, shape (n,)
        Extinction, scattering, absorption (qext - qsca) and backscattering efficiencies and
        the asymmetry parameter, as in Scattering.
    theta : numpy.ndarray of float64, shape (A,)
        Scattering angles in degrees, A = 2*nang-1.
    s1, s2 : numpy.ndarray of complex64, shape (n, A)
        The amplitudes.
    s11, s12, s33, s34, pol : numpy.ndarray of float32, shape (n, A)
        The scattering-matrix elements and the degree of polarisation, as in Scattering.
    """

    x: np.ndarray
    m: np.ndarray
    nang: int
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

    def __len__(self) -> int:
        return int(self.x.shape[0])

    def __repr__(self) -> str:
        return (f"ScatteringBatch(spheres={len(self)}, nang={self.nang}, "
                f"angles={self.theta.shape[0]})")


def from_core(kind, result):
    """A record of `kind` with the values of the compiled module's result, which gives them all
    at once in the order of the record's fields."""
    return kind(*result._fields())
