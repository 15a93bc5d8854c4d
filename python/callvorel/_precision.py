"""The two precisions of the computation as back-end objects: binary64 ("double") and the
program's binary32 ("single"), each with its numpy types, its angle-count rule, its forms of the
size parameters and relative indices, the angles and checks of a table and its calls of the
compiled module, so that a caller picks one object instead of testing the precision's name."""

from __future__ import annotations

from typing import Any, Callable

import numpy as np

from . import _checks, _core, _double
from ._binary32 import relative_index, size_parameter
from ._chunks import finite_costs, sphere_cost
from ._grid import PER_SPHERE, PER_SPHERE64, grid_spheres
from ._results import Scattering, ScatteringBatch, from_core, from_double


def _binary32_qpr(results):
    """The radiation-pressure efficiency qext - g*qsca of binary32 results, in binary32."""
    return results["qext"] - results["g"] * results["qsca"]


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
    derived : dict of str to callable
        The per-sphere results of a table that its batch does not give, each formed from the
        dict of the others after the batch (binary32: qpr).
    layered : bool
        Whether it computes layered spheres (binary64 only).
    batch_per_sphere : tuple of str
        The per-sphere results its batch writes (binary32: without qpr).
    fills_out : bool
        Whether its scatter_many writes into the caller's arrays (out=), binary64 only.
    """

    name: str
    kind: str
    real: np.dtype
    complex: np.dtype
    any_angles: bool
    derived: dict[str, Callable[[dict], np.ndarray]]
    layered: bool
    batch_per_sphere: tuple[str, ...]
    fills_out: bool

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

    def table_inputs(self, x: Any, m: Any) -> tuple[np.ndarray, np.ndarray]:
        """A table's size parameters and indices as arrays of this precision's types (at least
        1-D), TypeError for anything but numbers."""
        raise NotImplementedError

    def batch_indices(self, m: Any, medium: float) -> Any:
        """The relative indices m/medium of a batch (one index or an array, medium checked), as
        scatter_many forms them."""
        raise NotImplementedError

    def relative_indices(self, m: np.ndarray, medium: Any) -> np.ndarray:
        """The relative indices m/medium of arrays m and medium (or a scalar medium other than 1),
        as this precision forms them."""
        raise NotImplementedError

    def grid_angles(self, nang: Any, theta: Any, mu: Any) -> tuple[Any, int, np.ndarray,
                                                                  np.ndarray]:
        """(the binary64 batch's angle arguments or None, nang, theta in degrees, mu) of a table
        or a stored batch; LimitError for too many angles."""
        raise NotImplementedError

    def grid_costs(self, x: np.ndarray, m: np.ndarray, nang: int, angles64: Any,
                   gain: bool) -> np.ndarray:
        """The estimated work of every sphere of a table's grid (m-major), after the checks of
        its spheres (an error names the table entry), computing none."""
        raise NotImplementedError

    def check_spheres(self, x: np.ndarray, m: np.ndarray, nang: int, angles64: Any,
                      gain: bool) -> None:
        """The batch's checks of the spheres (x[i], m[i]), computing none."""
        raise NotImplementedError

    def fill_batch(self, x: np.ndarray, m: np.ndarray, nang: int, views: dict, threads: int,
                   angles64: Any, gain: bool) -> None:
        """The batch for spheres (x[i], m[i]) written into `views` (a name -> array of each
        result, batch_per_sphere and the per-angle results), at the angles of grid_angles
        (angles64, or the grid of nang where it is None). x and m of shape (spheres, layers)
        are layered spheres, core first."""
        raise NotImplementedError

    def require_layered(self, what: str) -> None:
        """ValueError unless this precision computes layered spheres (what: the call's
        subject with its verb, "a layered sphere is", for the message)."""
        if not self.layered:
            raise ValueError(f"{what} computed in binary64 only: precision must be "
                             f"\"double\", not {self.name!r}")


class _Double(Precision):
    name, kind, real, complex = "double", "binary64", np.dtype(np.float64), np.dtype(np.complex128)
    any_angles = True
    derived = {}
    layered = True
    batch_per_sphere = PER_SPHERE64
    fills_out = True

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
        return finite_costs(_core.sphere_cost64(x, np.array([m]), *angles, False))

    def batch_results(self, x, m, nang, angles, threads, names, with_angles):
        values = _double.scatter_many(x, m, *angles, False, 1.0, threads)
        return {name: values[name] for name in names}, None, None

    def table_inputs(self, x, m):
        x = np.atleast_1d(np.asarray(_checks.reals(x, "x"))).astype(np.float64)
        return x, np.atleast_1d(np.asarray(_checks.complexes(m, "m"), dtype=np.complex128))

    def batch_indices(self, m, medium):
        return _double.relative_index(m, medium)

    def relative_indices(self, m, medium):
        return (m.real / medium) + 1j * (m.imag / medium)

    def grid_angles(self, nang, theta, mu):
        angles64 = _double.angle_arguments(nang, theta, mu)
        return (angles64, *_core.angles64(*angles64))

    def grid_costs(self, x, m, nang, angles64, gain):
        return finite_costs(self.grid_batch(x, m, angles64, gain).costs)

    def grid_batch(self, x, m, angles64, gain):
        """The spheres of a table's grid (m-major) as a batch checked and sized once
        (_core.CheckedBatch64), after the checks of its spheres (an error names the table
        entry), computing none."""
        columns = x.shape[-1]
        xs, ms = grid_spheres(x, m, 0, m.size * columns)
        try:
            return _core.CheckedBatch64(xs, ms, *angles64, gain)
        except (_core.LimitError, ValueError) as error:
            raise _checks.sphere_named(
                error, lambda k: f"table entry m[{k // columns}] = {complex(ms[k])}, "
                                 f"x = {float(xs[k]):g}") from None

    def check_spheres(self, x, m, nang, angles64, gain):
        _core.sphere_cost64(x, m, *angles64, gain)

    def fill_batch(self, x, m, nang, views, threads, angles64, gain):
        batch = _core.scatter_many_layered64_into if x.ndim == 2 else _core.scatter_many64_into
        batch(x, m, *angles64, **views, s1=None, s2=None, threads=threads, gain=gain)


class _Single(Precision):
    name, kind, real, complex = "single", "binary32", np.dtype(np.float32), np.dtype(np.complex64)
    any_angles = False
    derived = {"qpr": _binary32_qpr}
    layered = False
    batch_per_sphere = PER_SPHERE
    fills_out = False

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

    def table_inputs(self, x, m):
        x = np.atleast_1d(np.asarray(_checks.reals(x, "x"), dtype=np.float32))
        return x, np.atleast_1d(np.asarray(_checks.complexes(m, "m"), dtype=np.complex64))

    def batch_indices(self, m, medium):
        return single_index(m, medium)

    def relative_indices(self, m, medium):
        return relative_index(m, medium)

    def grid_angles(self, nang, theta, mu):
        nang = _checks.nang_argument(nang)  # LimitError for nang > 1000
        theta = np.asarray(_core.scattering_angles(nang), dtype=np.float64)
        return None, nang, theta, _double.angles(nang)[2]

    def grid_costs(self, x, m, nang, angles64, gain):
        _check_grid_limits(x, m, nang)
        xs, ms = grid_spheres(x, m, 0, m.size * x.shape[-1])
        return sphere_cost(xs, ms, nang)

    def check_spheres(self, x, m, nang, angles64, gain):
        _core.check_limits(x, m, nang)

    def fill_batch(self, x, m, nang, views, threads, angles64, gain):
        _core.scatter_many_into(x, m, max(nang, 1), threads=threads, **views)


def _check_grid_limits(x, m, nang):
    """Raise LimitError before any work if some sphere of a binary32 grid has too long a series.

    A sphere's series grows with x for a given m, so for each index the largest x of its row
    is the one the batch's own check is asked about (NaN is none; an infinite x fails), without
    computing a sphere. The error names the table's entry.
    """
    rows = np.broadcast_to(x, (m.size, x.shape[-1]))
    finite = ~np.isnan(rows)
    if not finite.any():
        return
    largest = np.where(finite, rows, -np.inf).max(axis=1)
    keep = largest != -np.inf  # rows of NaN only have none
    try:
        _core.check_limits(largest[keep].astype(np.float32), m[keep], nang)
    except _core.LimitError as error:
        rows_kept = np.flatnonzero(keep)
        raise _checks.sphere_named(
            error, lambda k: f"table entry m[{rows_kept[k]}] = {complex(m[rows_kept[k]])}, "
                             f"x = {float(largest[rows_kept[k]]):g}") from None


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
