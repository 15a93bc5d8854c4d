"""callvorel: light scattering by a homogeneous sphere from Mie theory.

x is the size parameter 2*pi*a*n_medium/lambda; m = n + ik the sphere's refractive index with
k >= 0 for an absorbing sphere (an index written n - ik is passed as its conjugate; a negative
imaginary part raises ValueError unless gain=True), divided by medium (default 1); angles are
the grid of nang angles from 0 to 90 degrees (2*nang-1 results from 0 to 180), or any finite
theta in degrees (in [0, 180] or not: the results at its cosine) or mu = cos(theta). Every result is binary64 (precision="double", the default), or the
program's binary32 computation bit for bit (precision="single").

    scatter(x, m, nang=91, *, theta=None, mu=None, precision="double", gain=False, medium=1.0)
                                            one sphere -> Scattering
    scatter_many(x, m, nang=91, threads=None, *, theta=None, mu=None, precision="double", ...)
                                            many spheres across threads -> ScatteringBatch
    coefficients(x, m, *, gain=False, medium=1.0)
                                            a_n and b_n of the binary64 series -> Coefficients
    fields(x, m, points, *, medium=1.0)     E and H at points (N, 3) of k r, inside and outside
                                            the sphere -> Fields (also radius=, wavelength=)
    field_map(x, m, *, plane="xz", extent=2.0, points=201)
                                            |E|^2 on a plane through the centre -> FieldMap, for
                                            plot(field_map(...)): log scale, the surface drawn
    scattering_angles(nang=91)              the angles of the grid, in degrees
    PERFECT_CONDUCTOR                       m of a perfectly conducting sphere (or core):
                                            +inf + 0j, in scatter, scatter_many, coefficients

Layered spheres (binary64): x and m as sequences of one value per layer, core first, in
scatter, coefficients (and scatter_many with x of shape (sphere, layer)); docs/layered.md.

    layer_absorption(x, m, *, gain=False, medium=1.0)
                                            the absorption efficiency of each layer
    layered_field_coefficients(x, m, *, gain=False, medium=1.0)
                                            the field's coefficients in every layer
    LimitError                              a series too long; in binary32 also nang above 1000
    MAX_ANGLE_COUNT, MAX_SERIES_LENGTH      the binary32 limits: 1000 angles, 150000 terms
    MAX_SERIES_LENGTH64                     the binary64 limit: 2e9 terms (|m|x up to about 2e9)

The program's report files read back, and a picture of S11 and P against the angle:

    read_report(path)                       callvorel.out -> list of ReportCase
    read_amplitudes(path)                   callvorel.outS_j -> list of AmplitudeCase
    plot(result_or_cases, ax=None, *, quantity="s11")
                                            S11 or the phase function (log axis) and P against
                                            theta, with matplotlib

Size distributions and lookup tables (each also with threads=, theta=, mu= and precision=):

    polydisperse(radius, weight, wavelength, m, nang=91, medium=1.0)
                                            number-weighted means over given radii -> SizeAverage
    lognormal(median_radius, gsd, wavelength, m, nang=91, medium=1.0, rtol=1e-5, points=None)
                                            the same over a log-normal distribution
    ConvergenceWarning                      lognormal stopped at its node limit before rtol
    table(x, m, nang=91, client=None, progress=True, *, threads=None, timeout=...)
                                            every pair (m[i], x[j]) on all cores, or on a Dask
                                            cluster -> Table (to_xarray() for an xarray.Dataset)
    table(..., radius=r, wavelength=lam, m=..., medium=..., length_unit=None)
                                            every pair (wavelength[i], radius[j]), the indices
                                            one or one per wavelength -> Table
    size_parameter(radius, wavelength, medium=1.0), relative_index(m, medium=1.0)
                                            x and m/medium in binary32, as the program forms them
    legendre_moments(x, m, nmom=None, *, medium=1.0)
                                            chi_0 .. chi_2N of the phase function, exact
    expansion_coefficients(x, m, nmom=None, *, medium=1.0)
                                            the six series alpha1 .. alpha4, beta1, beta2 of
                                            the scattering matrix -> ExpansionCoefficients
    mix(components, number_density, *, csca=None)
                                            the series of a mixture of populations
    delta_m(coefficients, L)                delta-M truncation to L orders -> (series, f)

polydisperse and lognormal take arrays of wavelengths, indices and media (a spectrum, in a
dispersive medium), moments=L, expansion=L and length_unit= ("um", ...: recorded as CF units); SizeAverage
gives reff, veff, qpr, phase_per_sr, optical_coefficients(number_density= or volume_fraction=,
unit="1/cm") (-> OpticalCoefficients) and to_xarray(); table(..., store=PATH) and
scatter_many(..., store=PATH) fill a Zarr store chunk by chunk and resume it;
Table.to_netcdf(path) writes a whole file or none.

Refractive indices of materials from their publications (docs/materials.md):

    materials.index(name, wavelength, unit="um"), materials.water(wavelength), ...
                                            complex m = n + ik within each source's range
    materials.names(), materials.describe(name)
                                            the materials; source, range and uncertainty

From the shell:

    python3 -m callvorel plot callvorel.out -o phase.png [--case N] [--phase] [--dpi N]
    python3 -m callvorel serve [--host 127.0.0.1] [--port 8000]
                                            the calculator in the browser, at http://HOST:PORT/

Example
-------
>>> import numpy as np, callvorel
>>> r = callvorel.scatter(5.0, 1.5, nang=3)
>>> r.qext, r.qsca, r.qabs, r.g
(3.927826731583356, 3.9278267315833557, 0.0, 0.7072947840169672)
>>> b = callvorel.scatter_many(np.linspace(1, 50, 500), 1.33 + 0.01j, theta=[0.5, 1, 2, 179])
>>> b.qext.shape, b.s11.shape
((500,), (500, 4))
"""

from __future__ import annotations

from typing import Any

from ._core import MAX_ANGLE_COUNT, MAX_SERIES_LENGTH, MAX_SERIES_LENGTH64, LimitError, __version__
from ._double import PERFECT_CONDUCTOR
from ._binary32 import relative_index, size_parameter
from ._expansion import ExpansionCoefficients, delta_m, expansion_coefficients, mix
from ._field_map import FieldMap, field_map
from ._fields import Fields, fields
from ._lognormal import ConvergenceWarning, lognormal
from ._moments import legendre_moments
from ._report import AmplitudeCase, ReportCase, read_amplitudes, read_report
from ._results import Coefficients, Scattering, ScatteringBatch
from ._layered import layer_absorption, layered_field_coefficients
from ._scatter import coefficients, scatter, scatter_many, scattering_angles
from ._polydisperse import polydisperse
from ._size_average import SizeAverage
from ._suspension import OpticalCoefficients
from ._tables import Table, table
from . import materials
from ._public_listing import list_public_modules_only


def plot(result_or_cases: Any, ax: Any = None, *, quantity: str = "s11") -> Any:
    """Plot S11(theta), or the phase function, on a logarithmic axis and P(theta) below it.

    Parameters
    ----------
    result_or_cases
        A FieldMap (from field_map): |E|^2 on its plane, log colour scale, the sphere's surface
        drawn, into ax (one Axes) or a new figure; the Axes is returned. Or a Scattering (from
        scatter), a ScatteringBatch (one curve per sphere), a SizeAverage
        (one curve per wavelength), a ReportCase or AmplitudeCase, a list of these, or the path
        of a report or amplitude file. Cases without an angle table are left out.
    ax : matplotlib Axes, a pair of Axes, or None
        None: a new figure with two panels. A pair: S11 goes into the first, P into the second.
        One Axes: only S11, into it.
    quantity : {"s11", "phase", "phase_sr"}, optional
        "s11" (default): S11 as computed. "phase": the phase function p normalised so that
        (1/2) * the integral of p over cos(theta) from -1 to 1 is 1: 4 S11/(x^2 Qsca) for a
        sphere, SizeAverage.phase for an average (an amplitude file, without Qsca, has none).
        "phase_sr": the phase function per steradian, p/(4 pi), in 1/sr.

    Returns
    -------
    The pair of Axes (S11, P), or the one Axes given.

    Raises
    ------
    TypeError
        For anything else, such as a Table.

    Each curve is labelled with its m and x where known (an amplitude file has no m), an
    average's with its wavelength and the length_unit it was given; labels that would repeat
    are numbered by case. The title counts the curves as cases, spheres or wavelengths. matplotlib is imported only when this is called.
    """
    if isinstance(result_or_cases, FieldMap):
        from ._field_map import draw as draw_map

        return draw_map(result_or_cases, ax)
    from ._plotting import plot as draw

    return draw(result_or_cases, ax, quantity)


__all__ = [
    "scatter",
    "scatter_many",
    "scattering_angles",
    "coefficients",
    "PERFECT_CONDUCTOR",
    "layer_absorption",
    "layered_field_coefficients",
    "Coefficients",
    "fields",
    "Fields",
    "field_map",
    "FieldMap",
    "Scattering",
    "ScatteringBatch",
    "LimitError",
    "MAX_ANGLE_COUNT",
    "MAX_SERIES_LENGTH",
    "MAX_SERIES_LENGTH64",
    "read_report",
    "read_amplitudes",
    "ReportCase",
    "AmplitudeCase",
    "plot",
    "polydisperse",
    "lognormal",
    "SizeAverage",
    "OpticalCoefficients",
    "legendre_moments",
    "expansion_coefficients",
    "ExpansionCoefficients",
    "mix",
    "delta_m",
    "ConvergenceWarning",
    "table",
    "Table",
    "size_parameter",
    "relative_index",
    "materials",
]

list_public_modules_only(__path__)

# Every public class and function presents itself, and pickles by reference, as callvorel.X.
for _name in __all__:
    _item = globals()[_name]
    if isinstance(_item, type) or callable(_item):
        _item.__module__ = __name__
del _name, _item


def __dir__() -> list[str]:
    return sorted(__all__ + ["__version__"])
