"""python3 -m callvorel.plot FILE [-o OUT] [--case N ...]

Draws S11(theta) on a logarithmic axis and P(theta) below it, one labelled curve per case of a
report file callvorel.out (or an amplitude file callvorel.outS_j), into OUT (its format from
its extension: png, svg, pdf, ...) or, without -o, into a window.

The module is also callable: callvorel.plot(result_or_cases, ax=None).
"""

import argparse
import os
import sys
import types

from ._plotting import curves, plot, read_cases


def _parser():
    parser = argparse.ArgumentParser(
        prog="python3 -m callvorel.plot",
        description="Plot S11 (log axis) and the degree of polarisation P against the "
        "scattering angle, one curve per case of a callvorel report file.",
    )
    parser.add_argument("file", help="the report file callvorel.out (or callvorel.outS_j)")
    parser.add_argument(
        "-o", "--output", metavar="OUT",
        help="write the figure to OUT, in the format of its extension (png, svg, pdf, ...); "
        "without it the figure opens in a window",
    )
    parser.add_argument(
        "--case", metavar="N", type=int, action="append",
        help="plot case N only (1 for the first case of the file); may be given more than once",
    )
    return parser


def _has_display():
    if sys.platform.startswith(("linux", "freebsd", "openbsd", "netbsd")):
        return bool(os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY"))
    return True


def main(argv=None):
    parser = _parser()
    args = parser.parse_args(argv)
    name = "callvorel.plot"

    try:
        cases = read_cases(args.file)
    except (OSError, ValueError) as error:
        print(f"{name}: {error}", file=sys.stderr)
        return 1
    if args.case:
        for number in args.case:
            if not 1 <= number <= len(cases):
                parser.error(f"--case {number}: {args.file} has {len(cases)} case(s)")
        cases = [cases[number - 1] for number in args.case]
    if not curves(cases):
        print(f"{name}: {args.file}: no case to plot has an angle table (NANG of 2 or more)",
              file=sys.stderr)
        return 1

    if args.output:
        from matplotlib.figure import Figure

        figure = Figure(figsize=(7.5, 7), layout="constrained")
        kind = os.path.splitext(args.output)[1][1:].lower()
        known = figure.canvas.get_supported_filetypes()
        if kind not in known:
            parser.error(f"-o {args.output}: give a name ending in one of "
                         + ", ".join("." + k for k in sorted(known)))
        plot(cases, ax=figure.subplots(2, 1, sharex=True))
        figure.suptitle(os.path.basename(args.file))
        try:
            figure.savefig(args.output, format=kind)
        except OSError as error:
            print(f"{name}: cannot write {args.output}: {error}", file=sys.stderr)
            return 1
        return 0

    if not _has_display():
        print(f"{name}: no display to open a window on (DISPLAY is not set); "
              "write the figure to a file with -o phase.png (or .svg, .pdf)", file=sys.stderr)
        return 1
    import matplotlib
    import matplotlib.pyplot as plt
    from matplotlib import rcsetup

    backend = matplotlib.get_backend()
    if backend.lower() not in {b.lower() for b in rcsetup.interactive_bk}:
        print(f"{name}: matplotlib's backend {backend!r} cannot open a window; "
              "write the figure to a file with -o phase.png (or .svg, .pdf)", file=sys.stderr)
        return 1
    s11_ax, _ = plot(cases)
    s11_ax.figure.suptitle(os.path.basename(args.file))
    plt.show()
    return 0


class _CallableModule(types.ModuleType):
    """callvorel.plot stays callable after `import callvorel.plot` replaces the function."""

    def __call__(self, result_or_cases, ax=None):
        return plot(result_or_cases, ax)


sys.modules[__name__].__class__ = _CallableModule

if __name__ == "__main__":
    sys.exit(main())
