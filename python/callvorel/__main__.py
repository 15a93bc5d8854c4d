"""python3 -m callvorel COMMAND ...: the package's commands.

    python3 -m callvorel plot FILE [-o OUT] [--case N ...] [--phase] [--dpi N]
    python3 -m callvorel serve [--host HOST] [--port PORT]

serve serves the calculator in the browser. plot draws S11(theta) (or, with --phase, the phase
function normalised to (1/2) int p dcos(theta) = 1) on a logarithmic axis and P(theta) below it,
one curve per case of a report file callvorel.out (or an amplitude file callvorel.outS_j)
labelled with its m and x, under a title from the cases, into OUT (its format from its
extension, at N dots per inch) or, without -o, into a window.
"""

from __future__ import annotations

import argparse
import os
import sys

from ._plotting import FIGURE_INCHES

PROGRAM = "python3 -m callvorel"
# The formats a figure is written in, by the extension of its file name (matplotlib's own
# backends, none that needs a program outside Python).
FIGURE_FORMATS = ("eps", "jpeg", "jpg", "pdf", "png", "ps", "svg", "svgz", "tif", "tiff", "webp")
# The range of --dpi keeps a figure of FIGURE_INCHES between a thumbnail and what a printer can
# use (60 000 pixels a side).
DEFAULT_DPI = 100.0
MIN_DPI, MAX_DPI = 10, 8000


def _dpi(text: str) -> float:
    try:
        value = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r} is not a number") from None
    if not MIN_DPI <= value <= MAX_DPI:
        raise argparse.ArgumentTypeError(f"{text} is outside {MIN_DPI} to {MAX_DPI}")
    return value


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(prog=PROGRAM, description="Commands of the package callvorel.")
    commands = parser.add_subparsers(dest="command", required=True, metavar="COMMAND")
    plot = commands.add_parser(
        "plot", help="plot S11 and P of the cases of a report file",
        description="Plot S11 (log axis) and the degree of polarisation P against the "
        "scattering angle, one curve per case of a callvorel report file.")
    plot.add_argument("file", help="the report file callvorel.out (or callvorel.outS_j)")
    plot.add_argument(
        "-o", "--output", metavar="OUT",
        help="write the figure to OUT, in the format of its extension ("
        + ", ".join(FIGURE_FORMATS) + "); without it the figure opens in a window")
    plot.add_argument(
        "--case", metavar="N", type=int, action="append",
        help="plot case N only (1 for the first case of the file); may be given more than once")
    plot.add_argument(
        "--phase", action="store_true",
        help="plot the phase function p = 4 S11/(x^2 Qsca), (1/2) int p dcos(theta) = 1, "
        "instead of S11 (a report file only: the amplitude file has no Qsca)")
    plot.add_argument("--dpi", metavar="N", type=_dpi, default=DEFAULT_DPI,
                      help=f"dots per inch of a figure written with -o (default {DEFAULT_DPI}; "
                      f"the figure is {FIGURE_INCHES[0]:g} x {FIGURE_INCHES[1]:g} inches)")
    plot.set_defaults(run=_plot, command_parser=plot)
    # serve reads its own options (python3 -m callvorel serve --help).
    serve = commands.add_parser("serve", add_help=False, help="serve the calculator in the "
                                "browser (python3 -m callvorel serve --help for its options)")
    serve.set_defaults(command_parser=serve)
    return parser


def _has_display() -> bool:
    if sys.platform.startswith(("linux", "freebsd", "openbsd", "netbsd")):
        return bool(os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY"))
    return True


def _plot(parser: argparse.ArgumentParser, args: argparse.Namespace) -> int:
    from ._plotting import curves, plot, read_cases, title

    name = f"{PROGRAM} plot"
    kind = None
    if args.output:
        kind = os.path.splitext(args.output)[1][1:].lower()
        if kind not in FIGURE_FORMATS:
            parser.error(f"-o {args.output}: give a name ending in one of "
                         + ", ".join("." + k for k in FIGURE_FORMATS))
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
    quantity = "phase" if args.phase else "s11"
    try:
        found = curves(cases, quantity)
    except ValueError as error:
        print(f"{name}: {args.file}: {error}", file=sys.stderr)
        return 1
    if not found:
        print(f"{name}: {args.file}: no case to plot has an angle table (NANG of 2 or more)",
              file=sys.stderr)
        return 1

    if args.output:
        from matplotlib.figure import Figure

        figure = Figure(figsize=FIGURE_INCHES, layout="constrained")
        plot(cases, ax=figure.subplots(2, 1, sharex=True), quantity=quantity)
        figure.suptitle(title(found))
        try:
            figure.savefig(args.output, format=kind, dpi=args.dpi)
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
    plot(cases, quantity=quantity)  # a new figure, titled from its curves
    plt.show()
    return 0


def _serve(parser: argparse.ArgumentParser, args: argparse.Namespace, rest: list[str]) -> int:
    try:
        from . import _server
    except ImportError as error:
        print(f"{PROGRAM} serve needs FastAPI and uvicorn (Debian packages "
              f"python3-fastapi python3-uvicorn): {error}", file=sys.stderr)
        return 1
    return _server.main(rest)


def main(argv: list[str] | None = None) -> int:
    """Run the command of `argv` (default sys.argv[1:]); returns the exit status."""
    parser = _parser()
    args, rest = parser.parse_known_args(argv)
    if args.command == "serve":
        return _serve(args.command_parser, args, rest)
    if rest:
        parser.error("unrecognized arguments: " + " ".join(rest))
    return args.run(args.command_parser, args)


if __name__ == "__main__":
    sys.exit(main())
