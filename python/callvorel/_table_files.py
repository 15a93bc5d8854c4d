"""A table as an xarray.Dataset that netCDF holds, and a netCDF file written whole or not at all.

The Dataset of a table in a store reads the store's chunks as it is written (dask arrays).

netCDF has no complex type: the index is the pair of coordinates m_real and m_imag along the
dimension m, and a complex result (such as an amplitude) is the pair of variables NAME_real and
NAME_imag. Every variable carries a long name and CF units ("1" for the dimensionless ones).
"""

from __future__ import annotations

import os
import tempfile

import numpy as np

DESCRIPTIONS = {
    "qext": "extinction efficiency", "qsca": "scattering efficiency",
    "qabs": "absorption efficiency", "qbk": "backscattering efficiency",
    "qpr": "radiation-pressure efficiency (qext - g qsca)",
    "g": "asymmetry parameter", "s1": "scattering amplitude S1", "s2": "scattering amplitude S2",
    "s11": "scattering-matrix element S11", "s12": "scattering-matrix element S12",
    "s33": "scattering-matrix element S33", "s34": "scattering-matrix element S34",
    "pol": "degree of polarisation -S12/S11",
}


_PART = {"real": "real", "imag": "imaginary"}
# The permissions of a new file before the umask, as open() and the shell give them.
NEW_FILE_MODE = 0o666


def lazy(values):
    """A numpy array as it is; the zarr array of a store as a dask array read chunk by chunk,
    so that a Dataset of a store larger than memory writes to netCDF a chunk at a time."""
    if isinstance(values, np.ndarray) or not hasattr(values, "chunks"):
        return np.asarray(values)
    import dask.array

    return dask.array.from_zarr(values)


def _variables(name, dims, values):
    """The Dataset entries of one result: itself, or its real and imaginary parts."""
    long_name = DESCRIPTIONS.get(name, name)
    values = lazy(values)
    if values.dtype.kind != "c":
        return {name: (dims, values, {"long_name": long_name, "units": "1"})}
    return {f"{name}_{part}": (dims, getattr(values, part),
                               {"long_name": f"{_PART[part]} part of the {long_name}",
                                "units": "1"})
            for part in ("real", "imag")}


def _length(length_unit):
    """The units attribute of a length: the unit when it is known, none otherwise."""
    return {} if length_unit is None else {"units": length_unit}


def table_dataset(table, per_sphere, per_angle):
    """See Table.to_xarray; per_sphere and per_angle name the table's results of each shape."""
    import xarray

    physical = getattr(table, "radius", None) is not None
    rows, columns = ("wavelength", "radius") if physical else ("m", "x")
    data = {}
    for name in per_sphere:
        data.update(_variables(name, (rows, columns), getattr(table, name)))
    for name in per_angle:
        data.update(_variables(name, (rows, columns, "theta"), getattr(table, name)))
    m = np.asarray(table.m)
    ratios = getattr(table, "radius_ratios", None)
    # A layered table's indices: one per layer of each row, core first, along "layer".
    along_m, whose = ((rows, "layer"), "each layer's") if ratios is not None else (rows, "the")
    coords = {
        "m_real": (along_m, m.real, {"long_name": f"real part of {whose} relative refractive "
                                     "index", "units": "1"}),
        "m_imag": (along_m, m.imag, {"long_name": f"imaginary part of {whose} relative "
                                     "refractive index (positive: absorbing)", "units": "1"}),
        "x": ((rows, columns) if physical else "x", np.asarray(table.x),
              {"long_name": "size parameter 2 pi a medium/lambda", "units": "1"}),
        "theta": ("theta", np.asarray(table.theta),
                  {"long_name": "scattering angle", "units": "degree"}),
    }
    if physical:
        unit = _length(table.length_unit)
        coords["radius"] = ("radius", np.asarray(table.radius),
                            {"long_name": "sphere radius", **unit})
        coords["wavelength"] = ("wavelength", np.asarray(table.wavelength),
                                {"long_name": "vacuum wavelength", **unit})
        coords["medium"] = ("wavelength", np.asarray(table.medium),
                            {"long_name": "real refractive index of the medium", "units": "1"})
    if ratios is not None:
        coords["radius_ratio"] = ("layer", np.asarray(ratios),
                                  {"long_name": "outer radius of each layer over the sphere's, "
                                   "core first", "units": "1"})
    if getattr(table, "mu", None) is not None:
        coords["mu"] = ("theta", np.asarray(table.mu),
                        {"long_name": "cosine of the scattering angle", "units": "1"})
    attrs = {"Conventions": "CF-1.8", "title": "callvorel table"}
    if getattr(table, "precision", None) is not None:
        attrs["precision"] = table.precision
    if table.nang is not None:
        attrs["nang"] = int(table.nang)
    return xarray.Dataset(data, coords=coords, attrs=attrs)


def write_whole(dataset, path, **options):
    """dataset.to_netcdf into a temporary file beside path, renamed to path once complete.

    A write that fails removes the temporary file and leaves whatever was at path as it was.
    The file takes the permissions of a new file under the process's umask, and a symbolic
    link at path is written through: its target is replaced, the link kept.
    """
    path = os.path.realpath(os.fspath(path))
    folder = os.path.dirname(path)
    handle, partial = tempfile.mkstemp(dir=folder, prefix=f".{os.path.basename(path)}.",
                                       suffix=".part")
    mask = os.umask(0)
    os.umask(mask)
    os.fchmod(handle, NEW_FILE_MODE & ~mask)
    os.close(handle)
    try:
        dataset.to_netcdf(partial, **options)
        os.replace(partial, path)
    except BaseException:
        try:
            os.unlink(partial)
        except FileNotFoundError:
            pass
        raise
