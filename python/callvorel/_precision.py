"""The two precisions of the computation as back-end objects: binary64 ("double") and the
program's binary32 ("single"), each with its numpy types, its angle-count rule and its calls of
the compiled module, so that a caller picks one object instead of testing the precision's name."""

from __future__ import annotations

from typing import Any

import numpy as np

from . import _checks, _core, _double
from ._binary32 import relative_index, size_parameter
from ._chunks import FIXED_COST, sphere_cost
from ._results import Scattering, ScatteringBatch, from_core, from_double


class Precision:
    """One precision of the computation.

    Attributes
    ----------
    name : str
        "double" or "single", as the public functions' precision argument names it.
    kind : str
        "binary64" or "binary32", as messages name it.
    real, complex : numpy.dtype
        The types of its real and complex inputs and results.
    any_angles : bool
        Whether it computes at any angles (theta, mu) or at the program's grid only.
    """

    name: str
    kind: str
    real: np.dtype
    complex: np.dtype
    any_angles: bool

    def nang(self, nang: Any) -> Any:
        """The angle count as this precision takes it (checked where it has a limit)."""
        raise NotImplementedError

    def size_parameters(self, radius: Any, wavelength: Any, medium: float) -> Any:
        """The spheres' x from their radii, formed in this precision."""
        raise NotImplementedError

    def scatter(self, x: float, m: complex, nang: int, theta: Any, mu: Any, gain: bool,
                medium: float) -> Scattering:
        """One sphere (x, m checked as numbers), as callvorel.scatter returns it."""
        raise NotImplementedError

    def scatter_many(self, x: np.ndarray, m: np.ndarray, nang: int, theta: Any, mu: Any,
                     gain: bool, medium: float, threads: int) -> ScatteringBatch:
        """Many spheres (inputs checked as numbers), as callvorel.scatter_many returns them."""
        raise NotImplementedError

    def relative(self, m: Any, medium: float) -> Any:
        """The relative index m/medium as this precision forms it."""
        raise NotImplementedError

    def sum_angles(self, nang: Any, theta: Any, mu: Any) -> tuple[Any, Any, Any, Any]:
        """(the angle arguments of the batch calls, nang, theta, mu) of a sum over spheres;
        theta and mu None where the first batch gives them."""
        raise NotImplementedError

    def batch_costs(self, x: np.ndarray, m: complex, nang: Any, angles: Any) -> np.ndarray:
        """The estimated work of each sphere x of index m, after the batch's checks."""
        raise NotImplementedError

    def batch_results(self, x: np.ndarray, m: complex, nang: Any, angles: Any, threads: int,
                      names: tuple[str, ...], with_angles: bool) -> tuple[dict, Any, Any]:
        """The results `names` of the spheres x of index m, and with `with_angles` the
        batch's theta and mu (else None, None)."""
        raise NotImplementedError


class _Double(Precision):
    name, kind, real, complex = "double", "binary64", np.dtype(np.float64), np.dtype(np.complex128)
    any_angles = True

    def nang(self, nang):
        return nang

    def size_parameters(self, radius, wavelength, medium):
        return _double.size_parameter(radius, wavelength, medium)

    def scatter(self, x, m, nang, theta, mu, gain, medium, threads=0):
        values = _double.scatter(x, m, nang, theta, mu, gain, medium, threads)
        return from_double(Scattering, values)

    def scatter_many(self, x, m, nang, theta, mu, gain, medium, threads, out=None):
        values = _double.scatter_many(x, m, nang, theta, mu, gain, medium, threads, out)
        return from_double(ScatteringBatch, values)

    def relative(self, m, medium):
        return complex(_double.relative_index(m, medium))

    def sum_angles(self, nang, theta, mu):
        angles = _double.angle_arguments(nang, theta, mu)
        return (angles, *_double.angles(*angles))

    def batch_costs(self, x, m, nang, angles):
        cost = _core.sphere_cost64(x, np.array([m]), *angles, False)
        return np.where(np.isfinite(cost), cost, FIXED_COST)

    def batch_results(self, x, m, nang, angles, threads, names, with_angles):
        values = _double.scatter_many(x, m, *angles, False, 1.0, threads)
        return {name: values[name] for name in names}, None, None


class _Single(Precision):
    name, kind, real, complex = "single", "binary32", np.dtype(np.float32), np.dtype(np.complex64)
    any_angles = False

    def nang(self, nang):
        return _checks.nang_argument(nang)

    def size_parameters(self, radius, wavelength, medium):
        return size_parameter(radius, wavelength, medium)

    def scatter(self, x, m, nang, theta, mu, gain, medium, threads=0):
        # The program's computation of one sphere runs on the calling thread.
        m = single_index(m, _checks.medium_index(medium))
        return from_core(Scattering, _core.scatter(x, m, self.nang(nang)))

    def scatter_many(self, x, m, nang, theta, mu, gain, medium, threads):
        nang = self.nang(nang)
        m = single_index(m, _checks.medium_index(medium))
        return from_core(ScatteringBatch, _core.scatter_many(x, m, nang, threads))

    def relative(self, m, medium):
        return relative_index(m, medium)

    def sum_angles(self, nang, theta, mu):
        return None, nang, None, None

    def batch_costs(self, x, m, nang, angles):
        return sphere_cost(x, m, nang)

    def batch_results(self, x, m, nang, angles, threads, names, with_angles):
        res = _core.scatter_many(x, m, max(nang, 1), threads)
        values = {name: getattr(res, name) for name in names}
        if not with_angles:
            return values, None, None
        return values, np.asarray(res.theta, dtype=np.float64), _double.angles(max(nang, 1))[2]


def single_index(m, medium):
    """m/medium as the program forms it (binary32), m itself for the medium 1."""
    if medium == 1.0:
        return m
    return complex(relative_index(m, medium)) if np.ndim(m) == 0 else relative_index(m, medium)


DOUBLE = _Double()
SINGLE = _Single()
PRECISIONS = {p.name: p for p in (DOUBLE, SINGLE)}


def precision_of(precision: Any, theta: Any = None, mu: Any = None) -> Precision:
    """The back-end named by `precision`, or ValueError; "single" takes no theta or mu (the
    program's grid)."""
    backend = PRECISIONS.get(precision) if isinstance(precision, str) else None
    if backend is None:
        raise ValueError(f"precision must be 'double' or 'single', not {precision!r}")
    if not backend.any_angles and (theta is not None or mu is not None):
        raise ValueError("precision='single' computes at the program's grid of nang angles "
                         "only; give theta or mu with precision='double'")
    return backend
