"""The package as cmake --install lays it out: in the prefix's site-packages, importable from
there alone."""

import os
import subprocess
import sys

import pytest

from conftest import GOLDEN


def test_the_installed_package_imports_and_runs(tmp_path):
    cmake = os.environ.get("CALLVOREL_CMAKE")
    build = os.environ.get("CALLVOREL_BUILD_DIR")
    if not (cmake and build):
        pytest.fail("CALLVOREL_CMAKE and CALLVOREL_BUILD_DIR name cmake and the build folder")
    prefix = tmp_path / "prefix"
    subprocess.run([cmake, "--install", build, "--prefix", prefix], check=True,
                   capture_output=True, timeout=300)
    version = f"python{sys.version_info.major}.{sys.version_info.minor}"
    site = prefix / "lib" / version / "site-packages"
    for shipped in ("__init__.py", "__main__.py", "py.typed", "_core.pyi"):
        assert (site / "callvorel" / shipped).exists(), shipped

    environment = dict(os.environ, PYTHONPATH=str(site))
    check = ("import callvorel, callvorel._core as core\n"
             "print(callvorel.__file__, core.__file__)\n"
             "print(callvorel.scatter(5.0, 1.5, nang=3, precision='single').qext)\n")
    done = subprocess.run([sys.executable, "-c", check], env=environment, cwd=tmp_path,
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    package, core, qext = done.stdout.split()
    assert package.startswith(str(site)) and core.startswith(str(site))
    assert float(qext) == 3.9278266429901123

    done = subprocess.run([sys.executable, "-m", "callvorel", "plot",
                           GOLDEN / "one-case-x5" / "callvorel.out", "-o", tmp_path / "p.svg"],
                          env=environment, cwd=tmp_path, capture_output=True, timeout=120)
    assert done.returncode == 0, done.stderr
    assert (tmp_path / "p.svg").exists()

    # the calculator in the browser serves its page from the installed folder
    check = ("from fastapi.testclient import TestClient\n"
             "from callvorel import _server\n"
             "client = TestClient(_server.create_app())\n"
             "print(_server.STATIC_DIR, *(client.get(p).status_code for p in\n"
             "      ('/', '/static/app.js', '/static/style.css', '/static/favicon.svg')))\n")
    done = subprocess.run([sys.executable, "-c", check], env=environment, cwd=tmp_path,
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    folder, *statuses = done.stdout.split()
    assert folder.startswith(str(site)) and statuses == ["200"] * 4
