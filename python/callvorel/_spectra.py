"""Size averages over a spectrum: one average per wavelength, stacked along a leading axis.

polydisperse and lognormal take arrays of wavelengths, of the sphere's indices and of the
medium's indices (a dispersive medium), which broadcast against each other to one 1-D spectrum; each entry is the single-wavelength call, computed in turn, so it is
that call's result bit for bit. The lognormal quadrature chooses its own nodes at each
wavelength: the radii and weights of the entries are padded to one length, a padded node having
the radius NaN and the weight 0.
"""

from __future__ import annotations

import dataclasses

import numpy as np

from . import _checks


def is_spectrum(wavelength, m, medium=1.0):
    """Whether the wavelength, the index or the medium's index is given as an array rather
    than as one value."""
    return np.ndim(wavelength) != 0 or np.ndim(m) != 0 or np.ndim(medium) != 0


def spectrum_points(wavelength, m, medium=1.0):
    """The wavelengths (float64), indices (complex128) and the medium's indices (float64) of a
    spectrum, broadcast against each other, 1-D."""
    lam = np.asarray(_checks.reals(wavelength, "wavelength"), dtype=np.float64)
    index = np.asarray(_checks.complexes(m, "m"), dtype=np.complex128)
    outside = np.asarray(_checks.reals(medium, "medium"), dtype=np.float64)
    try:
        lam, index, outside = np.broadcast_arrays(lam, index, outside)
    except ValueError:
        raise ValueError(f"wavelength of shape {np.shape(wavelength)}, m of shape "
                         f"{np.shape(m)} and medium of shape {np.shape(medium)} do not "
                         "broadcast against each other") from None
    if lam.ndim > 1:
        raise ValueError("a spectrum is 1-D: wavelength, m and medium broadcast to shape "
                         f"{lam.shape}")
    if lam.size == 0:
        raise ValueError("a spectrum needs at least one wavelength")
    return lam.copy(), index.copy(), outside.copy()


def _padded(rows, fill, dtype):
    out = np.full((len(rows), max(row.size for row in rows)), fill, dtype=dtype)
    for i, row in enumerate(rows):
        out[i, :row.size] = row
    return out


def stacked_expansion(entries):
    """The ExpansionCoefficients of the entries, each series and csca along a wavelength axis."""
    series = {}
    for field in dataclasses.fields(entries[0]):
        values = [getattr(e, field.name) for e in entries]
        if values[0] is None:
            series[field.name] = None
            continue
        series[field.name] = np.stack([np.asarray(v) for v in values])
        series[field.name].flags.writeable = False
    return dataclasses.replace(entries[0], **series)


def over_spectrum(average_at, wavelength, m, medium=1.0):
    """The SizeAverage of average_at(wavelength_k, m_k, medium_k) for every point k of the
    spectrum.

    Each field holds the entries' values along a leading wavelength axis; theta, nang and the
    medium given as one number are the same for every entry and are kept as they are.
    """
    lam, index, outside = spectrum_points(wavelength, m, medium)
    entries = [average_at(float(lam[k]), complex(index[k]), float(outside[k]))
               for k in range(lam.size)]
    first = entries[0]
    stacked = {}
    shared = ("theta", "nang", "mu", "precision", "length_unit", "distribution")
    shared += ("medium",) if np.ndim(medium) == 0 else ()
    for field in dataclasses.fields(first):
        values = [getattr(e, field.name) for e in entries]
        if field.name in shared:
            stacked[field.name] = values[0]
        elif field.name == "radius":
            stacked[field.name] = _padded(values, np.nan, np.float64)
        elif field.name == "weight":
            stacked[field.name] = _padded(values, 0.0, np.float64)
        elif field.name == "moments":
            stacked[field.name] = None if values[0] is None else np.stack(values)
        elif field.name == "expansion":
            stacked[field.name] = None if values[0] is None else stacked_expansion(values)
        else:
            stacked[field.name] = np.stack([np.asarray(v) for v in values])
    return dataclasses.replace(first, **stacked)
