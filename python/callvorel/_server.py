"""The calculator in the browser: a web app over the library, and the command that serves it.

    GET /                 the page (its scripts and styles under /static/, from this package)
    GET /api/scatter      one sphere's results as JSON; bad input answers 4xx {"error": "..."}
    GET /api/fieldmap     |E|^2 of the sphere on the xz or yz plane (plane=), log10, as JSON

create_app() builds the app; main(argv) serves it with uvicorn, on 127.0.0.1:8000 by default,
and says where on standard output. Each sphere is computed in a worker thread, so that a long one
never holds up the others: light requests on workers of their own, costly ones within the budget
of _web_budget, and the connections within the limits of _server_guard. SIGTERM or SIGINT stops
the server: answers under way get SHUTDOWN_GRACE_SECONDS to finish, and the process ends within
SHUTDOWN_LAST_SECONDS whatever its clients do.
"""

from __future__ import annotations

import argparse
import os
import pathlib
import resource
import signal
import socket
import sys
import threading
import time
from typing import Any, Sequence

from fastapi import FastAPI, Request
from fastapi.responses import JSONResponse, Response
from starlette.exceptions import HTTPException

from . import _server_guard, _server_workers
from ._web_budget import Budget, Busy, give_back_big_blocks, request_work, too_much_work
from ._web_compute import _size, answer_json
from ._web_fields import field_map_json, field_map_request, map_work
from ._web_inputs import MAX_NUMBER_CHARS, MAX_QUERY_BYTES, InputError, read_query

STATIC_DIR = pathlib.Path(__file__).resolve().parent / "_static"
DEFAULT_HOST = "127.0.0.1"
DEFAULT_PORT = 8000
MAX_PORT = 65535
SHUTDOWN_GRACE_SECONDS = 2.0  # for the answers under way, after SIGTERM or SIGINT
SHUTDOWN_LAST_SECONDS = 5.0  # the process has ended by then, whatever is under way
MAX_WORKERS = 64  # server processes of --workers

_MEDIA_TYPES = {
    ".html": "text/html",
    ".css": "text/css",
    ".js": "text/javascript",
    ".svg": "image/svg+xml",
}
# Everything the page uses comes from this app; scripts only from its files.
_HEADERS = {
    "Content-Security-Policy": "default-src 'self'; script-src 'self'; style-src 'self'; "
    "img-src 'self' data: blob:; object-src 'none'; base-uri 'none'; frame-ancestors 'none'",
    "X-Content-Type-Options": "nosniff",
    "Referrer-Policy": "no-referrer",
}


def _error(status: int, message: str, parameter: str | None = None) -> JSONResponse:
    body: dict[str, Any] = {"error": message}
    if parameter is not None:
        body["parameter"] = parameter
    return JSONResponse(body, status_code=status, headers=_HEADERS)


def _come_back(message: str) -> JSONResponse:
    """503 with Retry-After: the request may succeed a moment later."""
    response = _error(503, message)
    response.headers["Retry-After"] = "1"
    return response


def static_files(folder: pathlib.Path) -> dict[str, tuple[bytes, str]]:
    """The page's files by name, read once: the regular files of `folder` (not links) whose
    suffix has a media type. A request names one of these keys and nothing else: no path from
    a request reaches the file system."""
    files = {}
    for path in sorted(folder.iterdir()):
        if path.is_file() and not path.is_symlink() and path.suffix in _MEDIA_TYPES:
            files[path.name] = (path.read_bytes(), _MEDIA_TYPES[path.suffix])
    return files


class _QueryLimit:
    """Refuses a query string longer than MAX_QUERY_BYTES before anything reads it."""

    def __init__(self, app: Any) -> None:
        self.app = app

    async def __call__(self, scope: dict, receive: Any, send: Any) -> None:
        if scope["type"] == "http" and len(scope.get("query_string", b"")) > MAX_QUERY_BYTES:
            response = _error(414, f"the query is {len(scope['query_string'])} bytes long: at "
                              f"most {MAX_QUERY_BYTES} are read, and a number has at most "
                              f"{MAX_NUMBER_CHARS} characters")
            await response(scope, receive, send)
            return
        await self.app(scope, receive, send)


def _angle_count(sphere: Any) -> int:
    return 2 * sphere.nang - 1 if sphere.theta is None else len(sphere.theta)


def _layered_share(sphere: Any) -> int:
    """How many times a homogeneous sphere's work the sphere's series takes: one recurrence of
    D_n for a homogeneous sphere, 2 L - 1 for L layers."""
    return 2 * len(sphere.layers) + 1


def _request_sizes(query: Any) -> list[tuple[float, int, int]]:
    """(x, angle count, share of work) of each sphere of the request: the first (its share
    that of its layers) and the compared ones."""
    sizes = [(_size(query.sphere), _angle_count(query.sphere), _layered_share(query.sphere))]
    for place, sphere in enumerate(query.also, start=2):
        try:
            sizes.append((_size(sphere), _angle_count(sphere), 1))
        except InputError as error:
            raise InputError(f"Compared sphere {place}: {error}", "also") from error
    return sizes


def create_app(static_dir: pathlib.Path = STATIC_DIR, budget: Budget | None = None) -> FastAPI:
    """The web app: the page at /, its files under /static/, the API at /api/scatter.

    Parameters
    ----------
    static_dir
        The folder of the page's files (index.html and what it loads); read once, here.
    budget
        The workers and the places of costly requests (default: a new Budget, a light worker
        per core).
    """
    files = static_files(static_dir)
    if "index.html" not in files:
        raise FileNotFoundError(f"{static_dir} holds no index.html")
    budget = Budget() if budget is None else budget
    app = FastAPI(title="callvorel", docs_url=None, redoc_url=None, openapi_url=None)
    # A path with a slash too many is not redirected (a redirect would repeat the Host header).
    app.router.redirect_slashes = False
    app.state.budget = budget
    app.add_middleware(_QueryLimit)

    def serve_file(name: str) -> Response:
        content, media_type = files[name]
        return Response(content, media_type=media_type,
                        headers={**_HEADERS, "Cache-Control": "no-cache"})

    @app.get("/", include_in_schema=False)
    async def page() -> Response:
        return serve_file("index.html")

    @app.get("/static/{name}", include_in_schema=False)
    async def static(name: str) -> Response:
        if name not in files:
            return _error(404, f"no such file: /static/{name[:80]}")
        return serve_file(name)

    @app.get("/api/scatter")
    async def api_scatter(request: Request) -> Response:
        items = list(request.query_params.multi_items())
        try:
            query = read_query(items)
            sizes = _request_sizes(query)
            for x, angles, _ in sizes:
                refusal = too_much_work(x, angles)
                if refusal is not None:
                    return _error(422, refusal,
                                  "nang" if query.sphere.nang is not None else "theta")
            # The sphere is computed and written as JSON in a worker thread (the library
            # releases the interpreter lock while it computes), so the others go on meanwhile.
            cost = sum(share * request_work(x, angles)[1] for x, angles, share in sizes)
            return await budget.run(cost, answer_json, query, _HEADERS)
        except InputError as error:
            return _error(400, str(error), error.parameter)
        except Busy as error:
            return _come_back(f"{error}: try again shortly")
        except MemoryError:
            return _come_back("the server lacks the memory for this answer now: try again "
                              "shortly, or ask for fewer angles")

    @app.get("/api/fieldmap")
    async def api_field_map(request: Request) -> Response:
        try:
            args = field_map_request(list(request.query_params.multi_items()))
            return await budget.run(map_work(args[0]), field_map_json, args, _HEADERS)
        except InputError as error:
            return _error(400, str(error), error.parameter)
        except Busy as error:
            return _come_back(f"{error}: try again shortly")

    @app.exception_handler(HTTPException)
    async def http_error(request: Request, error: HTTPException) -> JSONResponse:
        if error.status_code == 404:
            return _error(404, f"no such page: {request.url.path[:80]}; the calculator is at / "
                          "and its API at /api/scatter")
        if error.status_code == 405:
            return _error(405, f"{request.method} is not answered here: only GET")
        return _error(error.status_code, str(error.detail))

    return app


def _port(text: str) -> int:
    try:
        port = int(text)
    except ValueError:
        port = -1
    if not 0 <= port <= MAX_PORT:
        raise argparse.ArgumentTypeError(f"{text!r} is not a port: give 0 to {MAX_PORT}")
    return port


def _workers(text: str) -> int:
    try:
        workers = int(text)
    except ValueError:
        workers = 0
    if not 1 <= workers <= MAX_WORKERS:
        raise argparse.ArgumentTypeError(f"{text!r} is not a count of workers: give 1 to "
                                         f"{MAX_WORKERS}")
    return workers


def add_arguments(parser: argparse.ArgumentParser) -> None:
    """The options of `serve`: --host, --port and --workers."""
    parser.add_argument("--host", default=DEFAULT_HOST,
                        help=f"the address to listen on (default {DEFAULT_HOST}: this computer "
                        "only; 0.0.0.0 for every network)")
    parser.add_argument("--port", type=_port, default=DEFAULT_PORT,
                        help=f"the TCP port (default {DEFAULT_PORT}; 0 for any free one)")
    parser.add_argument("--workers", type=_workers, default=None, metavar="N",
                        help="server processes answering on the port (default "
                        f"{_server_workers.default_workers()} here: one per two processors, at "
                        f"most {_server_workers.MAX_DEFAULT_WORKERS})")


def _listen(host: str, port: int) -> socket.socket:
    family, kind, proto, _, address = socket.getaddrinfo(
        host, port, type=socket.SOCK_STREAM, flags=socket.AI_PASSIVE)[0]
    sock = socket.socket(family, kind, proto)
    try:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        sock.bind(address)
        sock.listen(socket.SOMAXCONN)
    except OSError:
        sock.close()
        raise
    return sock


def _announcing_server(uvicorn: Any, config: Any, url: str, announce: bool = True) -> Any:
    """A uvicorn server that says where it is (with `announce`) once it answers and its signal
    handlers are in place, so that a client or a Ctrl-C after the line finds it ready."""

    class Server(uvicorn.Server):
        async def startup(self, sockets: list | None = None) -> None:
            await super().startup(sockets=sockets)
            if _server_workers.stop_asked():  # a worker's stop signal before its handlers
                self.handle_exit(signal.SIGTERM, None)
            if announce and not self.should_exit:
                print(f"callvorel: the calculator is at {url} (Ctrl-C stops it)", flush=True)

        def handle_exit(self, sig: Any, frame: Any) -> None:
            first = not self.should_exit
            super().handle_exit(sig, frame)
            if first:
                threading.Thread(target=self._end_in_time, daemon=True).start()

        def _end_in_time(self) -> None:
            """Answers under way cut off after the grace, the process ended after the last."""
            time.sleep(SHUTDOWN_GRACE_SECONDS)
            self.force_exit = True
            time.sleep(SHUTDOWN_LAST_SECONDS - SHUTDOWN_GRACE_SECONDS)
            sys.stdout.flush()
            os._exit(0)

    return Server(config)


def _prepare_process() -> None:
    """Descriptors for every connection the server may hold, and big blocks of memory given
    back to the system when freed."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    wanted = 2 * _server_guard.MAX_CONNECTIONS + 64
    if soft != resource.RLIM_INFINITY and soft < wanted:
        raised = wanted if hard == resource.RLIM_INFINITY else min(wanted, hard)
        resource.setrlimit(resource.RLIMIT_NOFILE, (raised, hard))
    give_back_big_blocks()


def serve(host: str, port: int, workers: int | None = None) -> int:
    """Serve the app on host:port until SIGINT or SIGTERM, in `workers` processes (None: the
    default of _server_workers; 1: this process alone); returns the exit status."""
    import uvicorn

    try:
        sock = _listen(host, port)
    except OSError as error:
        reason = getattr(error, "strerror", None) or str(error)
        print(f"callvorel serve: cannot listen on {host} port {port}: {reason}", file=sys.stderr)
        return 1
    bound_host, bound_port = sock.getsockname()[:2]
    shown = f"[{bound_host}]" if ":" in bound_host else bound_host
    url = f"http://{shown}:{bound_port}/"

    count = _server_workers.default_workers() if workers is None else workers

    def run(announce: bool) -> int:
        _prepare_process()
        budget = Budget()
        config = uvicorn.Config(create_app(budget=budget), log_level="warning", access_log=False,
                                http=_server_guard.GuardedProtocol, lifespan="off",
                                timeout_keep_alive=_server_guard.KEEP_ALIVE_SECONDS)
        server = _announcing_server(uvicorn, config, url, announce)
        config.load()
        _server_guard.quiet_server_log(count)
        try:
            server.run(sockets=[sock])
        finally:
            budget.close()
        return 0

    if count == 1:
        return run(True)
    return _server_workers.run_workers(count, run)


def main(argv: Sequence[str] | None = None) -> int:
    """python3 -m callvorel serve [--host HOST] [--port PORT] [--workers N]"""
    parser = argparse.ArgumentParser(
        prog="python3 -m callvorel serve",
        description="Serve the calculator in the browser (the page at /, the API at "
        "/api/scatter) until Ctrl-C, and say where on standard output.")
    add_arguments(parser)
    args = parser.parse_args(argv)
    return serve(args.host, args.port, args.workers)
