"""Averages of the scattering results over a distribution of sphere sizes."""

from __future__ import annotations

import concurrent.futures
from dataclasses import dataclass, replace
from typing import Any

import numpy as np

from . import _checks, _core, _units
from ._expansion import SERIES, ExpansionCoefficients, average_expansion
from ._chunks import equal_work_chunks
from ._precision import precision_of
from ._shown import shown
from ._suspension import (OpticalCoefficients, effective_radius, effective_variance,
                          optical_coefficients)

# Spheres per call of the batch while averaging: bounds the working storage of one average
# (about 36 bytes per sphere and angle, 13 MB at nang = 91) whatever the number of radii.
SPHERES_PER_BATCH = 2048
# A call of the batch holds at most this much estimated work on its threads (seconds), so that
# Ctrl-C, which takes effect between calls, is never far off.
MAX_STEP_SECONDS = 0.2

# Per-sphere quantities summed with the number weight, in this order of the sums vector.
_PER_SPHERE = ("number", "cext", "csca", "cabs", "cbk", "csca_g", "area")
_ANGULAR = ("s11", "s12", "s33", "s34")
# What the sums take of the batch's results.
_RESULTS = ("qext", "qsca", "qabs", "qbk", "g") + _ANGULAR


class _Summing:
    """The sums of consecutive blocks added in their order; with `overlap` (an average given more
    than one thread), a block's sums are taken on a thread of their own while the batch computes
    the next block (numpy and the batch both release the interpreter lock), at most one block
    waiting to be summed. The total has the same bits either way."""

    def __init__(self, overlap: bool) -> None:
        self._pool = concurrent.futures.ThreadPoolExecutor(1) if overlap else None
        self._pending = None
        self._total = None

    def __enter__(self) -> "_Summing":
        return self

    def __exit__(self, *exc_info: Any) -> None:
        # The summing thread ends with its block; it is waited for even when a Ctrl-C lands in
        # the wait, so that no thread of the call outlives it. That Ctrl-C is raised afterwards
        # unless the call is already ending with an exception of its own.
        if self._pool is None:
            return
        interrupted = None
        while True:
            try:
                self._pool.shutdown(wait=True, cancel_futures=True)
                break
            except KeyboardInterrupt as error:
                interrupted = error
        if interrupted is not None and exc_info[1] is None:
            raise interrupted

    def _take(self, part: np.ndarray) -> None:
        self._total = part if self._total is None else self._total + part

    def add(self, sums: Any, *args: Any) -> None:
        """sums(*args), the block's sums vector, added after those of the blocks before it."""
        if self._pool is None:
            self._take(sums(*args))
            return
        if self._pending is not None:
            self._take(self._pending.result())
        self._pending = self._pool.submit(sums, *args)

    def total(self) -> np.ndarray:
        if self._pending is not None:
            self._take(self._pending.result())
            self._pending = None
        return self._total


def _joined(parts):
    """The results of consecutive steps as one run of spheres."""
    if len(parts) == 1:
        return parts[0]
    return {name: np.concatenate([p[name] for p in parts]) for name in _RESULTS}


@dataclass(frozen=True, repr=False, eq=False)
class SizeAverage:
    """Number-weighted means over a size distribution (float64; lengths in the radius' unit).

    cext, csca, cabs, cbk: mean cross sections per particle, pi r^2 Q (squared length units);
    cbk is the backscattering cross section pi r^2 Qbk. albedo = csca/cext. g: the asymmetry
    parameter, each sphere's g weighted by its scattering cross section. qext, qsca, qabs, qbk:
    mean cross sections over the mean geometric cross section pi <r^2>. theta: angles in degrees
    (2*nang-1 from 0 to 180). s11, s12, s33, s34: the mean scattering-matrix elements
    sum(w S_ij)/sum(w), dimensionless as the program's table (the differential scattering cross
    section is s11/k^2). pol = -s12/s11. phase = 4 pi s11/(k^2 csca), k = 2 pi medium/wavelength,
    so that (1/2) * integral of phase over cos(theta) from -1 to 1 is 1. radius, weight: the
    spheres averaged over and their normalised number weights. wavelength, medium, m, nang: the
    arguments (nang that of the grid, below 2 counted as 2; None for angles given as theta or
    mu). points: the number of radii;
    converged: False only when a quadrature stopped at its node limit before reaching its
    tolerance. mu: the cosines of theta. precision: "double" (binary64 spheres) or "single" (the
    program's binary32 spheres). moments: the Legendre moments chi_0 .. chi_L of the phase
    function when asked for (moments=L), else None. expansion: the six series alpha1 .. beta2
    of the mean scattering matrix (ExpansionCoefficients, orders 0 .. L, the spheres' series
    weighted by their scattering cross sections) when asked for (expansion=L), else None.
    length_unit: the unit of the radii and wavelengths when it was given ("um", ...), else None
    (the caller's, not recorded). distribution: what was averaged over, a dict with "kind"
    ("given" radii and weights, or "lognormal" with its median_radius, gsd and rtol or points).

    Over a spectrum (arrays of wavelength, m or medium) every field but theta, mu, nang,
    precision and a medium given as one number has a leading wavelength axis; radius and weight are then padded to one length per
    wavelength with radius NaN and weight 0.
    """

    cext: float
    csca: float
    cabs: float
    cbk: float
    albedo: float
    g: float
    qext: float
    qsca: float
    qabs: float
    qbk: float
    theta: np.ndarray
    s11: np.ndarray
    s12: np.ndarray
    s33: np.ndarray
    s34: np.ndarray
    pol: np.ndarray
    phase: np.ndarray
    radius: np.ndarray
    weight: np.ndarray
    wavelength: float
    medium: float
    m: complex
    nang: int | None
    points: int
    converged: bool = True
    mu: np.ndarray | None = None
    precision: str = "double"
    moments: np.ndarray | None = None
    expansion: ExpansionCoefficients | None = None
    length_unit: str | None = None
    distribution: dict | None = None

    @property
    def qpr(self) -> float | np.ndarray:
        """Radiation-pressure efficiency qext - g qsca of the mean geometric cross section."""
        return self.qext - self.g * self.qsca

    @property
    def phase_per_sr(self) -> np.ndarray:
        """The phase function per steradian, phase/(4 pi) = s11/(k^2 csca) in 1/sr, whose
        integral over the sphere of directions is 1."""
        return self.phase / (4.0 * np.pi)

    @property
    def reff(self) -> float | np.ndarray:
        """Effective radius int r^3 n / int r^2 n, in the radius' length unit."""
        return effective_radius(self.radius, self.weight)

    @property
    def veff(self) -> float | np.ndarray:
        """Effective variance int (r - reff)^2 r^2 n / (reff^2 int r^2 n), dimensionless."""
        return effective_variance(self.radius, self.weight)

    def optical_coefficients(self, number_density: float | None = None,
                             volume_fraction: float | None = None,
                             unit: str | None = None) -> OpticalCoefficients:
        """Extinction, scattering and absorption per unit length of a suspension of these spheres.

        Parameters
        ----------
        number_density : float, optional
            Particles per unit volume, in inverse cubed units of the radius' length.
        volume_fraction : float, optional
            The share of the volume the spheres fill (0 to 1); the number density is then
            volume_fraction / ((4/3) pi <r^3>). Give exactly one of the two.
        unit : str, optional
            The inverse length to give the coefficients in, such as "1/cm" (or "cm"); the
            average must know its length_unit. Default: the inverse of the radius' unit.

        Returns
        -------
        OpticalCoefficients
            mu_ext, mu_sca, mu_abs and mu_sca_reduced = mu_sca (1 - g), in `unit`, or in inverse
            units of the radius' length (radii in micrometres give 1/micrometre); its unit
            says which when known.

        Raises
        ------
        ValueError
            For a unit that is not an inverse length, or one asked of an average without a
            length_unit.
        """
        return optical_coefficients(self, number_density, volume_fraction, unit)

    def to_xarray(self, length_unit: str | None = None) -> Any:
        """The average as an xarray.Dataset with dimensions wavelength and theta.

        Parameters
        ----------
        length_unit : str, optional
            The unit of the radii and wavelengths (such as "um"), written as the CF units of
            the lengths ("um"), the cross sections ("um2") and the effective radius. Default:
            the average's own length_unit; without either only the dimensionless quantities
            carry units.

        A single average is a spectrum of one wavelength. The index is m_real and m_imag, the
        effective radius and variance reff and veff, the phase function also per steradian
        (phase_per_sr, units sr-1), the radii and weights averaged over along the dimension
        node, the moments (when asked for) moments along the dimension moment, and the
        expansion (when asked for) alpha1 .. beta2 along the dimension order. The
        distribution's parameters are attributes: distribution ("given" or "lognormal"), and
        median_radius, gsd, rtol or points for a log-normal one; length_unit when known.
        """
        from ._average_dataset import average_dataset

        unit = _units.length_unit(length_unit)
        if unit is not None and self.length_unit is not None and unit != self.length_unit:
            raise ValueError(f"the average's lengths are in {self.length_unit}, not {unit}")
        return average_dataset(self, unit or self.length_unit)

    def __repr__(self) -> str:
        if np.ndim(self.wavelength) != 0:
            return (f"SizeAverage(wavelengths={np.size(self.wavelength)}, medium={self.medium}, "
                    f"nang={self.nang})")
        return (f"SizeAverage(points={self.points}, m={shown(self.m)}, "
                f"wavelength={self.wavelength}, cext={shown(self.cext, '.6g')}, "
                f"csca={shown(self.csca, '.6g')}, albedo={shown(self.albedo, '.6g')}, "
                f"g={shown(self.g, '.6g')}, qext={shown(self.qext, '.6g')}, nang={self.nang}, "
                f"precision={self.precision!r})")


def check_optics(wavelength, m, medium):
    """(wavelength, m, medium) of one average, checked: one positive wavelength, one index."""
    wavelength, medium = _checks.real(wavelength, "wavelength"), _checks.medium_index(medium)
    wavelength = _checks.positive(wavelength, "wavelength")
    if np.ndim(m) != 0:
        raise ValueError("m must be one complex index for the whole distribution")
    return wavelength, _checks.complex_number(m, "m"), medium


class WeightedSums:
    """Running float64 sums over spheres: w, w pi r^2 Q.., w pi r^2 Qsca g, w pi r^2, w S_ij.

    A sums vector holds the per-sphere quantities of _PER_SPHERE and then the four angular
    elements of _ANGULAR, each 2*nang-1 long. A sphere whose Qsca is 0 in binary32 (so small
    that it underflows, and g is 0/0) adds nothing to the g sum, which its Qsca weights.
    """

    def __init__(self, wavelength, m, nang, medium, threads=0, precision="single", theta=None,
                 mu=None):
        self.wavelength, self.m, self.medium, self.nang = wavelength, m, medium, nang
        self.threads, self.precision = threads, precision
        self.backend = precision_of(precision)
        self.angles, self.nang, self.theta, self.mu = self.backend.sum_angles(nang, theta, mu)
        self.m_rel = self.backend.relative(m, medium)

    def size_parameters(self, radius):
        """The spheres' x in the precision of the sums (see size_parameters)."""
        return size_parameters(radius, self.wavelength, self.medium, self.precision)

    def _cost(self, x):
        return self.backend.batch_costs(x, self.m_rel, self.nang, self.angles)

    def add(self, radius, weight, describe=None):
        """Sum of each quantity over these spheres (float64 arrays of radii and weights).

        The sums are taken over blocks of SPHERES_PER_BATCH spheres in order, so their bits
        depend on nothing but the spheres; the batch computes a block in steps of at most
        MAX_STEP_SECONDS of estimated work on its threads. A LimitError names the sphere by
        describe(i) for the i-th radius given (default: radius[i] and its value).
        """
        x = self.size_parameters(radius)
        try:
            cost = self._cost(x)  # the batch's checks, asked first
        except (_core.LimitError, ValueError) as error:
            raise _named(error, 0, radius, describe) from None
        step_work = MAX_STEP_SECONDS * 1e9 * _checks.hardware_threads(self.threads)
        blocks = range(0, radius.size, SPHERES_PER_BATCH)
        overlap = len(blocks) > 1 and _checks.hardware_threads(self.threads) > 1
        with _Summing(overlap) as summing:
            for block in blocks:
                end = min(block + SPHERES_PER_BATCH, radius.size)
                steps = int(np.ceil(cost[block:end].sum() / step_work))
                parts = []
                for start, stop in equal_work_chunks(cost[block:end], steps, end - block):
                    try:
                        parts.append(self._compute(x[block + start:block + stop]))
                    except (_core.LimitError, ValueError) as error:
                        raise _named(error, block + start, radius, describe) from None
                summing.add(self._sums, _joined(parts), radius[block:end], weight[block:end])
            return summing.total()

    def _compute(self, x):
        """The batch's per-sphere and angular results for size parameters x."""
        values, theta, mu = self.backend.batch_results(x, self.m_rel, self.nang, self.angles,
                                                       self.threads, _RESULTS, self.theta is None)
        if self.theta is None:
            self.theta, self.mu = theta, mu
        return values

    def _sums(self, res, radius, weight):
        area = np.pi * radius * radius
        cext = area * res["qext"].astype(np.float64)
        csca = area * res["qsca"].astype(np.float64)
        cabs = area * res["qabs"].astype(np.float64)
        cbk = area * res["qbk"].astype(np.float64)
        csca_g = np.where(csca != 0, csca * res["g"].astype(np.float64), 0.0)
        per_sphere = np.stack([np.ones_like(area), cext, csca, cabs, cbk, csca_g, area])
        head = (per_sphere * weight).sum(axis=1)
        w = weight[:, None]
        tail = [(w * res[name].astype(np.float64)).sum(axis=0) for name in _ANGULAR]
        return np.concatenate([head, *tail])

    def unpack(self, sums):
        """The sums vector as a dict of per-sphere sums and angular sum arrays."""
        n_head = len(_PER_SPHERE)
        out = dict(zip(_PER_SPHERE, sums[:n_head]))
        for i, name in enumerate(_ANGULAR):
            a = self.theta.size
            out[name] = sums[n_head + i * a:n_head + (i + 1) * a]
        return out

    def means(self, sums):
        """Mean values of a sums vector (divided by the total weight)."""
        return sums / sums[0]

    def average(self, sums, radius, weight, converged=True):
        """The SizeAverage for a sums vector."""
        s = self.unpack(self.means(sums))
        k = 2.0 * np.pi * self.medium / self.wavelength
        with np.errstate(divide="ignore", invalid="ignore"):
            phase = 4.0 * np.pi * s["s11"] / (k * k * s["csca"])
            pol = -(s["s12"] / s["s11"])
            albedo = s["csca"] / s["cext"]
            g = s["csca_g"] / s["csca"]
        area = s["area"]
        return SizeAverage(
            cext=s["cext"], csca=s["csca"], cabs=s["cabs"], cbk=s["cbk"], albedo=albedo, g=g,
            qext=s["cext"] / area, qsca=s["csca"] / area, qabs=s["cabs"] / area,
            qbk=s["cbk"] / area, theta=self.theta, s11=s["s11"], s12=s["s12"], s33=s["s33"],
            s34=s["s34"], pol=pol, phase=phase, radius=radius, weight=weight / weight.sum(),
            wavelength=self.wavelength, medium=self.medium, m=self.m, nang=self.nang,
            points=int(radius.size), converged=converged, mu=self.mu, precision=self.precision)


def _named(error, start, radius, describe):
    """The batch's LimitError (or ValueError) with the sphere named as the caller knows it."""
    def name_of(i):
        i += start
        return describe(i) if describe is not None else f"radius[{i}] = {radius[i]!r}"

    return _checks.sphere_named(error, name_of)


def checked_radii(radius, weight):
    """radius and weight as float64 arrays: 1-D, of one length, radii positive and finite,
    weights finite and non-negative with a positive sum (TypeError/ValueError otherwise)."""
    radius = np.asarray(_checks.reals(radius, "radius"), dtype=np.float64)
    weight = np.asarray(_checks.reals(weight, "weight"), dtype=np.float64)
    if radius.ndim != 1 or radius.shape != weight.shape or radius.size == 0:
        raise ValueError("radius and weight must be 1-D arrays of the same, non-zero length")
    if not np.all(np.isfinite(radius) & (radius > 0)):
        raise ValueError("every radius must be positive and finite")
    if not np.all(np.isfinite(weight) & (weight >= 0)) or not weight.sum() > 0:
        raise ValueError("weights must be finite and non-negative with a positive sum")
    return radius, weight


def size_parameters(radius, wavelength, medium, precision):
    """The spheres' x: in binary32 as the program forms it, or ((2 pi r) medium)/wavelength
    in binary64 for precision "double"."""
    return precision_of(precision).size_parameters(radius, wavelength, medium)


def check_sizes(radius, wavelength, medium, describe, precision="single"):
    """ValueError naming the first radius whose size parameter is 0 in the precision."""
    x = size_parameters(radius, wavelength, medium, precision)
    zero = np.flatnonzero(x == 0)
    if zero.size:
        i = int(zero[0])
        kind = precision_of(precision).kind
        raise ValueError(f"{describe(i)} is too small: its size parameter is 0 in {kind} "
                         f"(the sphere of no size has no defined results)")


def with_series(average, moments, expansion, threads=0, radius_ratios=None):
    """The average with the Legendre moments 0 .. moments of its phase function and the expansion
    0 .. expansion of its matrix, each if asked (both from one expansion when both are);
    radius_ratios (float64) for an average over layered spheres of those ratios."""
    if moments is None and expansion is None:
        return average
    highest = max(v for v in (moments, expansion) if v is not None)
    series = average_expansion(average, highest, threads or 0, radius_ratios)
    changes = {}
    if moments is not None:
        changes["moments"] = series.legendre_moments()[:moments + 1]
    if expansion is not None:
        changes["expansion"] = series if expansion == highest else replace(
            series, **{s: series_part(getattr(series, s), expansion) for s in SERIES})
    return replace(average, **changes)


def series_part(values, highest):
    """The orders 0 .. highest of a series, read-only."""
    part = np.array(values[..., :highest + 1])
    part.flags.writeable = False
    return part
