"""What a user of the package meets: the public names only, classes and functions that present
themselves as callvorel's, readable signatures, and everything they hold pickles."""

import ast
import importlib
import inspect
import multiprocessing
import pathlib
import pickle
import pkgutil
import pydoc
import re

import numpy as np
import pytest

import callvorel
from callvorel import _core
from conftest import GOLDEN


def test_the_public_names_and_how_they_present_themselves():
    assert sorted(n for n in dir(callvorel) if not n.startswith("__")) == sorted(callvorel.__all__)
    for name in callvorel.__all__:
        item = getattr(callvorel, name)
        if isinstance(item, type):
            assert item.__module__ == "callvorel", name
        elif callable(item):
            assert item.__module__ == "callvorel" and inspect.isfunction(item), name
            signature = inspect.signature(item)
            assert signature.return_annotation is not inspect.Signature.empty, name
            assert "Parameters\n    ----------" in item.__doc__, name
            if "m" in signature.parameters and "medium" in signature.parameters:
                opening = " ".join(item.__doc__.split("\n\n")[1].split())
                assert "sphere's own refractive index, k >= 0 for an absorbing" in opening, name
                assert "m/medium" in opening, name
    assert repr(callvorel.scatter(5.0, 1.5, nang=3)).startswith("Scattering(x=5.0, m=(1.5+0j)")
    assert str(inspect.signature(callvorel.lognormal)).startswith(
        "(median_radius: 'float', gsd: 'float', wavelength: 'ArrayLike', m: 'ArrayLike'")


def test_help_lists_the_public_api_only():
    text = pydoc.render_doc(callvorel, renderer=pydoc.plaintext)
    contents = text.split("PACKAGE CONTENTS\n")[1].split("\n\n")[0]
    assert contents.split() == ["materials"]
    private = [name for _, name, _ in pkgutil.iter_modules(callvorel.__path__)]
    folder = pathlib.Path(callvorel.__file__).parent
    modules = {p.stem for p in folder.glob("_*.py") if p.stem != "__init__"} | {"_core"}
    assert private == ["materials"] and "_checks" in modules
    for name in modules:
        assert not re.search(rf"\b{name}\b", text), name
        importlib.import_module(f"callvorel.{name}")  # each still imports


def test_one_rule_for_angles_any_finite_degrees():
    # Python takes any finite angle and gives the results at its cosine; so do the C++ library
    # (anglesInDegrees) and the web API (test_server_api).
    same = callvorel.scatter(4.0, 1.5 + 0.1j, theta=[30.0, -30.0, 390.0, 330.0])
    for name in ("s11", "s12", "s33", "s34"):
        values = getattr(same, name)
        np.testing.assert_allclose(values[1:], values[0], rtol=1e-12, err_msg=name)
    batch = callvorel.scatter_many([4.0], 1.5, theta=[-90.0, 270.0, 90.0])
    np.testing.assert_allclose(batch.s11[0, :2], batch.s11[0, 2], rtol=1e-12)
    for bad in (np.nan, np.inf):
        with pytest.raises(ValueError, match="not finite"):
            callvorel.scatter(4.0, 1.5, theta=[bad])


def _results():
    x5 = GOLDEN / "one-case-x5"
    return [callvorel.scatter(5.0, 1.5 + 0.1j, nang=4),
            callvorel.scatter_many([1.0, 30.0], 1.33, nang=3),
            callvorel.read_report(x5 / "callvorel.out")[0],
            callvorel.read_amplitudes(x5 / "callvorel.outS_j")[0],
            callvorel.lognormal(0.2, 1.5, 0.55, 1.5, nang=3, points=20),
            callvorel.table([1.0, 2.0], [1.5], nang=3),
            callvorel.LimitError("nang = 1001 exceeds the largest angle count 1000")]


def test_every_result_and_function_pickles():
    for result in _results():
        copy = pickle.loads(pickle.dumps(result))
        assert type(copy) is type(result) and repr(copy) == repr(result)
        # A case read from a file keeps its values in slots, which its repr does not show.
        names = getattr(result, "__slots__", None) or vars(result)
        for name in names:
            np.testing.assert_array_equal(getattr(copy, name), getattr(result, name),
                                          err_msg=name)
    for name in callvorel.__all__:
        item = getattr(callvorel, name)
        if callable(item):
            assert pickle.loads(pickle.dumps(item)) is item, name


def test_a_process_pool_runs_the_public_functions():
    spheres = [(1.0, 1.5, 3), (5.0, 1.5 + 0.1j, 4)]
    with multiprocessing.get_context("spawn").Pool(2) as pool:
        remote = pool.starmap(callvorel.scatter, spheres)
    for got, args in zip(remote, spheres, strict=True):
        want = callvorel.scatter(*args)
        assert (got.qext, got.g) == (want.qext, want.g)
        np.testing.assert_array_equal(got.s1, want.s1)


def _stub():
    """The names of the compiled module's type stub: a function's parameter names, a class's
    members, None for a constant or a class whose members are its base's."""
    tree = ast.parse((pathlib.Path(callvorel.__file__).parent / "_core.pyi").read_text())
    names = {}
    for node in tree.body:
        if isinstance(node, ast.FunctionDef):
            names[node.name] = [a.arg for a in node.args.args]
        elif isinstance(node, ast.ClassDef):
            members = {item.name if isinstance(item, ast.FunctionDef) else item.target.id
                       for item in node.body if not isinstance(item, ast.Expr)}
            names[node.name] = {n for n in members if not n.startswith("__")} or None
        elif isinstance(node, ast.AnnAssign):
            names[node.target.id] = None
    return names


def test_the_type_stub_matches_the_compiled_module():
    stub = _stub()
    compiled = {n for n in dir(_core) if not n.startswith("__")} | {"__version__"}
    assert set(stub) == compiled
    for name, parameters in stub.items():
        if isinstance(parameters, set):
            assert parameters == {n for n in dir(getattr(_core, name))
                                  if not n.startswith("__")}, name
        elif parameters is not None:
            first_line = getattr(_core, name).__doc__.splitlines()[0]
            shown = re.findall(r"(\w+):", first_line[first_line.index("("):])
            assert parameters == shown, name
