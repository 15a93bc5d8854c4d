"""The web API /api/scatter against the library, its errors and limits, and the page's files,
through the app in this process."""

import json
import math
import re

import numpy as np
import pytest
from fastapi.testclient import TestClient

import callvorel
from callvorel import _server, _web_compute, _web_inputs


@pytest.fixture(scope="module")
def client():
    return TestClient(_server.create_app())


def library(x, m, nang, gain=False):
    """What callvorel.scatter gives for the sphere, in the precision the API computes in."""
    if _web_compute.BINARY64:
        return callvorel.scatter(x, m, nang, precision="double", gain=gain)
    return callvorel.scatter(x, m, nang)


def as_json(values):
    """The library's values as the API writes them: float64, NaN as None."""
    return [None if math.isnan(v) else v for v in np.asarray(values, dtype=np.float64).tolist()]


def real(value):
    return float(_web_compute.PRECISION.real(value))


@pytest.mark.parametrize("query, x, m, nang", [
    ("x=5&m_real=1.5&m_imag=0.01&nang=19", 5.0, 1.5 + 0.01j, 19),
    ("x=5&m_real=1.5", 5.0, 1.5, 91),  # the defaults: no absorption, one-degree steps
    ("x=100&m_real=1.33&m_imag=1e-8&theta_step=0.5", 100.0, 1.33 + 1e-8j, 181),
    ("x=0.3&m_real=10&m_imag=4&nang=2", 0.3, 10 + 4j, 2),
    ("x=1e-10&m_real=1.5&m_imag=0.01&nang=3", 1e-10, 1.5 + 0.01j, 3),  # S11 0, g and P NaN
    ("x=2&m_real=1.5&m_imag=-0.2&gain=true&nang=5", 2.0, 1.5 - 0.2j, 5),
])
def test_values_are_the_librarys(client, query, x, m, nang):
    reply = client.get("/api/scatter?" + query)
    assert reply.status_code == 200, reply.text
    got = reply.json()
    m_used = complex(real(m.real), real(m.imag))
    r = library(real(x), m_used, nang, gain="gain" in query)
    assert (got["x"], got["m"], got["nang"]) == (real(x), [m_used.real, m_used.imag], nang)
    assert got["precision"] == _web_compute.PRECISION.name
    for name in ("qext", "qsca", "qabs", "qbk", "g"):
        assert got[name] == as_json([getattr(r, name)])[0], name
    for name in ("theta", "s11", "s12", "s33", "s34", "pol"):
        assert got[name] == as_json(getattr(r, name)), name
    for name in ("s1", "s2"):
        values = np.asarray(getattr(r, name))
        assert got[name] == [list(p) for p in zip(as_json(values.real), as_json(values.imag))]
    assert got["angles"] == len(got["theta"]) == 2 * nang - 1
    # Qpr = Qext - g*Qsca in the results' precision
    t = _web_compute.PRECISION.real
    if got["g"] is not None:
        assert got["qpr"] == float(t(r.qext) - t(r.g) * t(r.qsca))
    assert "NaN" not in reply.text


def test_sphere_from_radius_and_medium_is_the_programs():
    # The program forms x = ((2pi*radius)*medium)/wavelength and m/medium in binary32.
    query = _web_inputs.read_query([("radius", "0.5"), ("wavelength", "0.6328"),
                                    ("medium", "1.33"), ("m_real", "1.59"), ("m_imag", "0.002")])
    sphere = _web_compute.sphere_of(query, _web_compute.Precision("binary32", np.float32))
    assert sphere.x == float(callvorel.size_parameter(0.5, 0.6328, 1.33))
    assert sphere.m == complex(callvorel.relative_index(1.59 + 0.002j, 1.33))
    assert sphere.index == complex(np.complex64(1.59 + 0.002j))


@pytest.mark.parametrize("eps, root", [
    ((3, 4), (2, 1)), ((-3, -4), (1, -2)), ((2.25, 0), (1.5, 0)), ((-4, 1e-30), (5e-31, 2)),
    ((0, 2), (1, 1)),
])
@pytest.mark.parametrize("real", [np.float32, np.float64])
def test_dielectric_constant_gives_its_principal_root(eps, root, real):
    assert tuple(map(float, _web_compute.sqrt_epsilon(*eps, real))) == pytest.approx(root, rel=2e-7)


def test_dielectric_constant_through_the_api(client):
    got = client.get("/api/scatter?x=5&eps_real=3&eps_imag=4&medium=2&nang=2").json()
    assert (got["index"], got["m"], got["eps"]) == ([2.0, 1.0], [1.0, 0.5], [3.0, 4.0])
    assert got["qext"] == float(library(5.0, 1 + 0.5j, 2).qext)


@pytest.mark.parametrize("query, status, message", [
    ("x=abc&m_real=1.5", 400, "x = 'abc' is not a number"),
    ("x=0x10&m_real=1.5", 400, "is not a number"),
    ("x=1_000&m_real=1.5", 400, "is not a number"),
    ("x=%D9%A3&m_real=1.5", 400, "is not a number"),  # a digit of another script
    ("x=&m_real=1.5", 400, "x is empty"),
    ("m_real=1.5", 400, "the size is missing"),
    ("x=5", 400, "m_real is missing"),
    ("radius=1&m_real=1.5", 400, "wavelength is missing"),
    ("x=5&radius=1&wavelength=1&m_real=1.5", 400, "not both"),
    ("x=nan&m_real=1.5", 400, "x is NaN"),
    ("x=5&m_real=-NaN", 400, "m_real is NaN"),
    ("x=inf&m_real=1.5", 400, "x is infinite"),
    ("x=5&m_real=1.5&m_imag=1e999", 400, "larger than any number"),
    ("x=-5&m_real=1.5", 400, "must be greater than 0"),
    ("x=0&m_real=1.5", 400, "must be greater than 0"),
    ("x=5&m_real=0&m_imag=1", 400, "must be greater than 0"),
    ("x=5&m_real=1.5&medium=0", 400, "medium = 0 must be greater than 0"),
    ("x=5&m_real=1.5&m_imag=-0.01", 400, "m_imag = -0.01 is negative, which describes a sphere "
                                         "with gain"),
    ("x=5&eps_real=2&eps_imag=-1", 400, "eps_imag = -1 is negative"),
    ("x=5&eps_real=-4", 400, "real part is 0"),
    ("x=5&m_real=1.5&eps_real=2", 400, "not both"),
    ("x=150001&m_real=1.5", 400, "x = 150001 is larger than 150000"),
    ("x=140000&m_real=1.5", 400, "series"),  # |m|x past the library's series limit
    ("radius=1e30&wavelength=1e-30&m_real=1.5", 400, "out of range"),
    ("x=5&m_real=1.5&nang=1", 400, "at least 2"),
    ("x=5&m_real=1.5&nang=2.5", 400, "nang = '2.5' is not a whole number"),
    ("x=5&m_real=1.5&nang=50001", 400, "at most 100000"),
    ("x=5&m_real=1.5&nang=99999999999999999999999", 400, "at most 100000"),
    ("x=5&m_real=1.5&theta_step=0.7", 400, "does not divide 90"),
    ("x=5&m_real=1.5&theta_step=0.001", 400, "at most 100000"),
    ("x=5&m_real=1.5&nang=19&theta_step=5", 400, "not both"),
    ("x=5&m_real=1.5&gain=maybe", 400, "give true or false"),
    ("x=5&x=6&m_real=1.5", 400, "x is given twice"),
    ("x=5&m_real=1.5&nangs=19", 400, "unknown parameter 'nangs'"),
    ("x=5&m_real=" + "1" * 101, 400, "a text of 101 characters"),
    ("x=5&m_real=" + "1" * 5000, 414, "at most 4096"),
])
def test_bad_input_is_answered_with_a_message(client, query, status, message):
    reply = client.get("/api/scatter?" + query)
    assert reply.status_code == status, reply.text
    assert reply.headers["content-type"] == "application/json"
    assert message in reply.json()["error"]


def test_angle_limits(client):
    assert client.get("/api/scatter?x=5&m_real=1.5&theta_step=15").json()["nang"] == 7
    assert client.get("/api/scatter?x=5&m_real=1.5&nang=1000").json()["angles"] == 1999
    reply = client.get(f"/api/scatter?x=5&m_real=1.5&nang={_web_inputs.MAX_NANG}")
    if reply.status_code == 200:
        assert reply.json()["angles"] == _web_inputs.MAX_ANGLES - 1
    else:  # a library that holds fewer angles says so
        assert reply.status_code == 400 and "angle" in reply.json()["error"]


@pytest.mark.parametrize("path", [
    "/static/../_server.py", "/static/%2e%2e/_server.py", "/static/%2e%2e%2f_server.py",
    "/static/..%2f..%2f__init__.py", "/static//etc/passwd", "/static/%2fetc%2fpasswd",
    "/static/_server.py", "/_server.py", "/static/", "/../../etc/passwd",
])
def test_no_path_leaves_the_pages_files(client, path):
    reply = client.get(path)
    assert reply.status_code == 404
    assert "error" in reply.json()


def test_the_page_and_its_files(client):
    page = client.get("/")
    assert page.status_code == 200 and page.headers["content-type"].startswith("text/html")
    assert "default-src 'self'" in page.headers["content-security-policy"]
    local = re.findall(r'(?:src|href)="([^"]+)"', page.text)
    assert local and all(link.startswith("/") for link in local), local
    for link in local:
        if link.startswith("/static/"):
            assert client.get(link).status_code == 200, link
    script = client.get("/static/app.js").text
    assert "http://" not in script.replace("http://www.w3.org/2000/svg", "")
    assert client.post("/api/scatter?x=5&m_real=1.5").status_code == 405


def test_only_the_folders_own_regular_files_are_served(tmp_path):
    (tmp_path / "index.html").write_text("<p>page</p>")
    (tmp_path / "notes.txt").write_text("no media type")
    outside = tmp_path.parent / f"{tmp_path.name}-outside.js"
    outside.write_text("secret")
    (tmp_path / "link.js").symlink_to(outside)
    assert set(_server.static_files(tmp_path)) == {"index.html"}
    client = TestClient(_server.create_app(tmp_path))
    assert client.get("/").text == "<p>page</p>"
    assert client.get("/static/link.js").status_code == 404
    assert client.get("/static/notes.txt").status_code == 404


def test_answer_is_strict_json(client):
    # A sphere so small that its scattering underflows: g = 0/0 in binary32 at 1e-10, in
    # binary64 below about 1e-50.
    x = "1e-60" if _web_compute.BINARY64 else "1e-10"
    text = client.get(f"/api/scatter?x={x}&m_real=1.5&m_imag=0.01&nang=3").text
    assert json.loads(text, parse_constant=pytest.fail)["g"] is None


@pytest.mark.parametrize("doc, binary64", [
    ("scatter(x: float, m: complex, nang: int = 91) -> callvorel._core.Scattering\n\nOne.", False),
    ("scatter(x: float, m: complex, nang: int = 91, *, theta: Optional[numpy.ndarray[numpy."
     "float64]] = None, mu: object = None, precision: str = 'double', gain: bool = False, "
     "medium: float = 1.0) -> callvorel._core.Scattering", True),
    ("scatter(*args, **kwargs)\nOverloaded function.\n\n1. scatter(x: float, m: complex, nang: "
     "int = 91) -> A\n\n2. scatter(x: float, m: complex, nang: int = 91, *, theta: object = None, "
     "mu: object = None, precision: str = 'double', gain: bool = False, medium: float = 1.0) -> A",
     True),
])
def test_the_librarys_keywords_are_read_from_its_docstring(doc, binary64):
    # An extension function has no signature that inspect reads: its docstring's first line is it.
    def no_signature(self):
        raise ValueError("no signature found for builtin")

    builtin = type("Builtin", (), {"__doc__": doc, "__call__": lambda self: None,
                                   "__signature__": property(no_signature)})()
    keywords = _web_compute.library_keywords(builtin)
    more = {"theta", "mu", "precision", "gain", "medium"} if binary64 else set()
    assert keywords - {"args", "kwargs"} == {"x", "m", "nang"} | more


def test_the_librarys_keywords_are_read_from_a_signature():
    def scatter(x, m, nang=91, *, theta=None, precision="double", gain=False):
        pass
    assert _web_compute.library_keywords(scatter) == {"x", "m", "nang", "theta", "precision",
                                                      "gain"}
