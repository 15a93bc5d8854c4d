"""Shared fixtures: the reference sessions, the built program, and matplotlib without a display."""

import os
import pathlib

import matplotlib
import pytest

matplotlib.use("Agg")

_SOURCE = pathlib.Path(__file__).resolve().parents[2]
TEST_DATA = pathlib.Path(os.environ.get("CALLVOREL_TEST_DATA", _SOURCE / "tests" / "data"))
GOLDEN = TEST_DATA / "golden"
SESSIONS = sorted(p.name for p in GOLDEN.iterdir() if p.is_dir())


@pytest.fixture
def program():
    """The built program callvorel (CTest names it; by hand, build/callvorel)."""
    path = pathlib.Path(os.environ.get("CALLVOREL_PROGRAM", _SOURCE / "build" / "callvorel"))
    if not path.exists():
        pytest.fail(f"the program {path} is not built (CALLVOREL_PROGRAM names it)")
    return path.resolve()


def count_spheres(monkeypatch):
    """The sizes of the chunks a table or a store computes from now on (a list that grows)."""
    from callvorel import _tables

    computed = []
    fill = _tables.fill_chunk
    monkeypatch.setattr(_tables, "fill_chunk",
                        lambda xc, *rest: (computed.append(xc.size), fill(xc, *rest))[1])
    return computed
