"""The picture of a run: S11 (or the normalised phase function) against the scattering angle on a
logarithmic axis, and the degree of polarisation P below it, one labelled curve per case, sphere
or wavelength."""

from __future__ import annotations

import itertools
import os
from dataclasses import dataclass, replace

import numpy as np

from ._report import read_amplitude_lines, read_report_lines
from ._shown import shown

# Above this many curves a legend would hide the picture; the curves keep their labels.
_MAX_LEGEND_ENTRIES = 12
# The size of a new figure in inches; at 100 dots per inch it is 750 x 700 pixels.
FIGURE_INCHES = (7.5, 7.0)


def _number(value):
    return shown(float(value), ".5g")


def _label(m, x):
    parts = []
    if m is not None:
        m = complex(m)
        parts.append(f"m = {_number(m.real)}{'+' if m.imag >= 0 else '-'}{_number(abs(m.imag))}i")
    if x is not None:
        parts.append(f"x = {_number(x)}")
    return ", ".join(parts)


def read_cases(path):
    """The cases of a report file, or of an amplitude file (which begins with a size record).

    The file is opened and read once, so that a pipe (such as <(command)) reads as a file does.
    """
    with open(path, "rb") as stream:
        first = stream.readline()
        read = read_amplitude_lines if first.startswith(b" radius=") else read_report_lines
        return read(itertools.chain([first], stream), os.fspath(path))


QUANTITIES = ("s11", "phase", "phase_sr")
_Y_LABELS = {"s11": "S11 (dimensionless)",
             "phase": "phase function p, (1/2)∫p dcos θ = 1 (dimensionless)",
             "phase_sr": "phase function per steradian, ∫p dΩ = 1 (1/sr)"}
# A phase function per steradian is the one normalised to (1/2) int p dmu = 1 over 4 pi.
_FULL_SOLID_ANGLE = 4.0 * np.pi


@dataclass(frozen=True)
class Curve:
    """One curve: its label, the case's m (None where unknown) and x (None for an average),
    and what it is one of: "case" (of a file), "sphere" (of a batch) or "wavelength"."""

    label: str
    theta: np.ndarray
    values: np.ndarray
    pol: np.ndarray
    m: complex | None
    x: float | None
    kind: str = "case"
    wavelength: float | None = None
    length_unit: str | None = None


def _phase(s11, x, qsca):
    """The phase function 4 S11/(x^2 Qsca) of a sphere, in float64."""
    return 4.0 * np.asarray(s11, dtype=np.float64) / (np.float64(x) ** 2 * np.float64(qsca))


def _phase_of_sphere(item, s11, x):
    """_phase of a sphere, or ValueError where its Qsca is not known."""
    qsca = getattr(item, "qsca", None)
    if qsca is None:
        raise ValueError(f"the phase function needs Qsca, which a {type(item).__name__} does not "
                         "hold (the amplitude file has none): plot S11, or the report file")
    return _phase(s11, x, qsca)


def _length(value, unit):
    """A length as a label shows it: with its unit when known."""
    return _number(value) if unit is None else f"{_number(value)} {unit}"


def _average_curves(item, quantity):
    values = {"s11": item.s11, "phase": item.phase}.get(quantity)
    if quantity == "phase_sr":
        values = item.phase_per_sr
    unit = getattr(item, "length_unit", None)
    if np.ndim(item.wavelength) == 0:
        label = f"{_label(item.m, None)}, wavelength = {_length(item.wavelength, unit)}"
        return [Curve(f"size average, {label}", item.theta, values, item.pol, item.m, None,
                      "wavelength", float(item.wavelength), unit)]
    return [Curve(f"{_label(m, None)}, wavelength = {_length(lam, unit)}", item.theta,
                  values[k], item.pol[k], complex(m), None, "wavelength", float(lam), unit)
            for k, (lam, m) in enumerate(zip(item.wavelength, item.m))]


def _sphere_values(quantity, s11, phase):
    """S11 as it is, or the phase function phase() (per steradian for "phase_sr")."""
    if quantity == "s11":
        return s11
    return phase() / _FULL_SOLID_ANGLE if quantity == "phase_sr" else phase()


def curves(result_or_cases, quantity="s11"):
    """The Curves of each case, sphere or wavelength that has an angle table.

    quantity: "s11", or "phase" for the phase function normalised to (1/2) int p dmu = 1.
    """
    if quantity not in QUANTITIES:
        raise ValueError(f"quantity must be one of {', '.join(QUANTITIES)}, not {quantity!r}")
    if isinstance(result_or_cases, (str, bytes, os.PathLike)):
        result_or_cases = read_cases(result_or_cases)
    if isinstance(result_or_cases, (list, tuple)):
        found = []
        for item in result_or_cases:
            found.extend(curves(item, quantity))
        return _distinct(found)
    item = result_or_cases
    if all(hasattr(item, name) for name in ("theta", "s11", "pol", "phase", "weight")):
        return _average_curves(item, quantity)
    if not all(hasattr(item, name) for name in ("theta", "s11", "pol", "x")):
        raise TypeError(
            "plot() takes a result of scatter or scatter_many, a SizeAverage, cases of "
            f"read_report or read_amplitudes, or a file name, not {type(item).__name__}"
        )
    m = getattr(item, "m", None)
    s11 = np.asarray(item.s11)
    if s11.ndim > 2:
        raise TypeError(
            f"plot() draws spheres, not a grid of them: for a {type(item).__name__} of indices "
            "and sizes, plot callvorel.scatter(t.x[j], t.m[i], t.nang) for the entries wanted")
    if s11.ndim == 2:  # a batch: one curve per sphere
        found = []
        for i in range(len(s11)):
            values = _sphere_values(quantity, s11[i],
                                    lambda: _phase(s11[i], item.x[i], item.qsca[i]))
            found.append(Curve(_label(m[i], item.x[i]), item.theta, values, item.pol[i],
                               complex(m[i]), float(item.x[i]), "sphere"))
        return found
    if s11.size == 0:
        return []
    values = _sphere_values(quantity, s11, lambda: _phase_of_sphere(item, s11, item.x))
    kind = "sphere" if hasattr(item, "precision") else "case"
    return [Curve(_label(m, item.x), item.theta, values, item.pol,
                  None if m is None else complex(m), float(item.x), kind)]


def _distinct(found):
    """The curves, numbered "case k: ..." when two of them would carry the same label."""
    labels = [c.label for c in found]
    if len(set(labels)) == len(labels):
        return found
    return [replace(c, label=f"case {k}: {c.label}") for k, c in enumerate(found, start=1)]


def title(found):
    """The figure's title from its curves: the case itself, or what the curves share, counted
    as what they are (cases of a file, spheres, wavelengths of a spectrum)."""
    if len(found) == 1:
        return found[0].label
    indices = {c.m for c in found}
    sizes = [c.x for c in found if c.x is not None]
    parts = []
    if len(indices) == 1 and None not in indices:
        parts.append(_label(next(iter(indices)), None))
    if sizes:
        parts.append(_span("x", sizes, None))
    wavelengths = [c.wavelength for c in found if c.wavelength is not None]
    units = {c.length_unit for c in found}
    if wavelengths and len(units) == 1:
        parts.append(_span("wavelength", wavelengths, next(iter(units))))
    kinds = {c.kind for c in found}
    kind = next(iter(kinds)) if len(kinds) == 1 else "curve"
    counted = f"{len(found)} {kind}s"
    if kind == "wavelength":
        counted = f"size average at {len(found)} wavelengths"
    return counted + (": " + ", ".join(parts) if parts else "")


def _span(name, values, unit):
    """name = the value, or name = lowest to highest, with the unit when known."""
    low, high = min(values), max(values)
    if low == high:
        return f"{name} = {_length(low, unit)}"
    return f"{name} = {_number(low)} to {_length(high, unit)}"


def plot(result_or_cases, ax=None, quantity="s11"):
    """See callvorel.plot."""
    found = curves(result_or_cases, quantity)
    if not found:
        raise ValueError("nothing to plot: no case has an angle table (NANG of 2 or more)")
    if ax is None:
        import matplotlib.pyplot as plt

        figure, (s11_ax, pol_ax) = plt.subplots(2, 1, sharex=True, figsize=FIGURE_INCHES,
                                                layout="constrained")
        figure.suptitle(title(found))
    elif isinstance(ax, (list, tuple, np.ndarray)):
        s11_ax, pol_ax = ax
    else:
        s11_ax, pol_ax = ax, None

    for curve in found:
        s11_ax.plot(curve.theta, curve.values, label=curve.label)
        if pol_ax is not None:
            pol_ax.plot(curve.theta, curve.pol, label=curve.label)

    s11_ax.set_yscale("log")
    s11_ax.set_ylabel(_Y_LABELS[quantity])
    s11_ax.set_xlim(0, 180)
    s11_ax.set_xticks(np.arange(0, 181, 30))
    s11_ax.grid(True, which="major", alpha=0.3)
    if len(found) <= _MAX_LEGEND_ENTRIES:
        s11_ax.legend(fontsize="small")
    if pol_ax is None:
        s11_ax.set_xlabel("scattering angle θ (degrees)")
        return s11_ax
    pol_ax.set_ylabel("P = −S12/S11")
    pol_ax.set_xlabel("scattering angle θ (degrees)")
    pol_ax.set_xlim(0, 180)
    pol_ax.set_ylim(-1.05, 1.05)
    pol_ax.grid(True, alpha=0.3)
    return s11_ax, pol_ax
