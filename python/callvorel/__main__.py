"""python3 -m callvorel COMMAND: the package's commands.

    serve [--host HOST] [--port PORT]     the calculator in the browser
"""

import argparse
import sys


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(prog="python3 -m callvorel")
    commands = parser.add_subparsers(dest="command", required=True, metavar="COMMAND")
    from . import _server

    _server.add_arguments(commands.add_parser(
        "serve", help="serve the calculator in the browser",
        description="Serve the calculator in the browser (the page at /, the API at "
        "/api/scatter) and say where on standard output."))
    args = parser.parse_args(argv)
    return _server.serve(args.host, args.port)


if __name__ == "__main__":
    sys.exit(main())
