"""python3 -m callvorel COMMAND: the package's commands.

    serve [--host HOST] [--port PORT]     the calculator in the browser
"""

import argparse
import sys


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(prog="python3 -m callvorel")
    commands = parser.add_subparsers(dest="command", required=True, metavar="COMMAND")
    commands.add_parser("serve", add_help=False, help="serve the calculator in the browser "
                        "(python3 -m callvorel serve --help for its options)")
    args, rest = parser.parse_known_args(argv)
    if args.command == "serve":
        try:
            from . import _server
        except ImportError as error:
            print(f"python3 -m callvorel serve needs FastAPI and uvicorn (Debian packages "
                  f"python3-fastapi python3-uvicorn): {error}", file=sys.stderr)
            return 1
        return _server.main(rest)
    parser.error(f"unknown command {args.command}")


if __name__ == "__main__":
    sys.exit(main())
