"""The picture of a run: S11 against the scattering angle on a logarithmic axis, and the degree
of polarisation P below it, one labelled curve per case or sphere."""

import itertools
import os

import numpy as np

from ._report import read_amplitude_lines, read_report_lines

# Above this many curves a legend would hide the picture; the curves keep their labels.
_MAX_LEGEND_ENTRIES = 12


def _number(value):
    return f"{float(value):.5g}"


def _label(m, x):
    parts = []
    if m is not None:
        m = complex(m)
        parts.append(f"m = {_number(m.real)}{'+' if m.imag >= 0 else '-'}{_number(abs(m.imag))}i")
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


def curves(result_or_cases):
    """(label, theta, s11, pol) for each case or sphere that has an angle table."""
    if isinstance(result_or_cases, (str, bytes, os.PathLike)):
        result_or_cases = read_cases(result_or_cases)
    if isinstance(result_or_cases, (list, tuple)):
        found = []
        for item in result_or_cases:
            found.extend(curves(item))
        return found
    item = result_or_cases
    if not all(hasattr(item, name) for name in ("theta", "s11", "pol", "x")):
        raise TypeError(
            "plot() takes a result of scatter or scatter_many, cases of read_report or "
            f"read_amplitudes, or a file name, not {type(item).__name__}"
        )
    m = getattr(item, "m", None)
    s11 = np.asarray(item.s11)
    if s11.ndim > 2:
        raise TypeError(
            f"plot() draws spheres, not a grid of them: for a {type(item).__name__} of indices "
            "and sizes, plot callvorel.scatter(t.x[j], t.m[i], t.nang) for the entries wanted")
    if s11.ndim == 2:  # a batch: one curve per sphere
        return [
            (_label(m[i], item.x[i]), item.theta, s11[i], item.pol[i]) for i in range(len(s11))
        ]
    if s11.size == 0:
        return []
    return [(_label(m, item.x), item.theta, s11, item.pol)]


def plot(result_or_cases, ax=None):
    """See callvorel.plot."""
    found = curves(result_or_cases)
    if not found:
        raise ValueError("nothing to plot: no case has an angle table (NANG of 2 or more)")
    if ax is None:
        import matplotlib.pyplot as plt

        _, (s11_ax, pol_ax) = plt.subplots(2, 1, sharex=True, figsize=(7.5, 7), layout="constrained")
    elif isinstance(ax, (list, tuple, np.ndarray)):
        s11_ax, pol_ax = ax
    else:
        s11_ax, pol_ax = ax, None

    for label, theta, s11, pol in found:
        s11_ax.plot(theta, s11, label=label)
        if pol_ax is not None:
            pol_ax.plot(theta, pol, label=label)

    s11_ax.set_yscale("log")
    s11_ax.set_ylabel("S11")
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
