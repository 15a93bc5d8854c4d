"""The web API /api/scatter against the library, its errors and limits, and the page's files,
through the app in this process."""

import json
import math
import re
import urllib.parse

import numpy as np
import pytest
from fastapi.testclient import TestClient

import callvorel
from callvorel import _server, _web_compute, _web_inputs


@pytest.fixture(scope="module")
def client():
    return TestClient(_server.create_app())


def as_json(values):
    """The library's values as the API writes them: float64, NaN as None."""
    return [None if math.isnan(v) else v for v in np.asarray(values, dtype=np.float64).tolist()]


def assert_answer_is(got, r):
    """Every number of the answer is the library's result `r`, bit for bit."""
    assert (got["x"], got["m"], got["nang"]) == (r.x, [r.m.real, r.m.imag], r.nang)
    assert got["precision"] == "binary64"
    for name in ("qext", "qsca", "qabs", "qbk", "g", "qpr"):
        assert got[name] == as_json([getattr(r, name)])[0], name
    for name in ("theta", "s11", "s12", "s33", "s34", "pol"):
        assert got[name] == as_json(getattr(r, name)), name
    for name in ("s1", "s2"):
        values = getattr(r, name)
        assert got[name] == [list(p) for p in zip(as_json(values.real), as_json(values.imag))]
    assert got["angles"] == len(got["theta"]) == len(r.theta)


@pytest.mark.parametrize("query, x, m, angles", [
    ("x=5&m_real=1.5&m_imag=0.01&nang=19", 5.0, 1.5 + 0.01j, {"nang": 19}),
    ("x=5&m_real=1.5", 5.0, 1.5, {"nang": 91}),  # the defaults: no absorption, one-degree steps
    ("x=0.3&m_real=10&m_imag=4&nang=2", 0.3, 10 + 4j, {"nang": 2}),
    ("x=1e-10&m_real=1.5&m_imag=0.01&nang=3", 1e-10, 1.5 + 0.01j, {"nang": 3}),
    ("x=2&m_real=1.5&m_imag=-0.2&gain=true&nang=5", 2.0, 1.5 - 0.2j, {"nang": 5, "gain": True}),
    ("x=100&m_real=1.33&m_imag=1e-8&theta_step=0.7", 100.0, 1.33 + 1e-8j,
     {"theta": [k * 7 / 10 for k in range(258)] + [180.0]}),
    ("x=20&m_real=1.5&theta=179.5,0,0.02,90", 20.0, 1.5, {"theta": [179.5, 0, 0.02, 90]}),
    # Any finite angle, as the library takes it: the results at its cosine.
    ("x=3&m_real=1.5&theta=-30,390,180.5,-0.1", 3.0, 1.5, {"theta": [-30, 390, 180.5, -0.1]}),
    ("x=3&m_real=1.5&medium=1.33&nang=4", 3.0, 1.5, {"nang": 4, "medium": 1.33}),
])
def test_values_are_the_librarys(client, query, x, m, angles):
    reply = client.get("/api/scatter?" + query)
    assert reply.status_code == 200, reply.text
    assert_answer_is(reply.json(), callvorel.scatter(x, m, **angles))
    assert "NaN" not in reply.text


@pytest.mark.parametrize("query", [
    "x=5&m_real=1.5&m_imag=0.01&nang=19",
    "x=100&m_real=1.5&m_imag=0.01",  # the 1-degree grid
    "x=1e-10&m_real=1.5&m_imag=0.01&nang=3",  # numbers in exponent form
    "x=1e-300&m_real=1.5&nang=3",  # NaN results: null
    "x=2&m_real=1.5&m_imag=-0.2&gain=true&theta=179.5,0,-0.0,90&radius=",
    "x=3000&m_real=1.33&m_imag=1e-8&nang=200&also=x:40;m:2",
    "radius=0.5&wavelength=0.6328&eps_real=-10&eps_imag=1&nang=7&medium=1.33",
])
def test_the_answer_is_the_text_json_dumps_gives(query):
    parsed = _web_inputs.read_query(urllib.parse.parse_qsl(query))
    want = json.dumps(_web_compute.answer(parsed), allow_nan=False, separators=(",", ":"))
    assert _web_compute.answer_json(parsed) == want.encode()


@pytest.mark.parametrize("step, expected", [
    ("45", [0.0, 45.0, 90.0, 135.0, 180.0]),
    ("50", [0.0, 50.0, 100.0, 150.0, 180.0]),  # 180 closes a step that does not divide it
    ("200", [0.0, 180.0]),
    ("1e2", [0.0, 100.0, 180.0]),
])
def test_a_step_gives_the_angles_from_0_to_180(step, expected):
    assert _web_inputs.step_angles(step) == tuple(expected)


def test_a_step_gives_the_decimal_multiples_as_typed():
    # k times the step's decimal, rounded once: 0.3 and 179.9 where 3*0.1 is 0.30000000000000004
    angles = _web_inputs.step_angles("0.1")
    assert len(angles) == 1801 and angles[3] == 0.3 != 3 * 0.1 and angles[1799] == 179.9
    assert angles == tuple(float(f"{k / 10:.1f}") for k in range(1801))
    assert _web_inputs.step_angles("0.00180002")[-3:] == (179.99659994, 179.99839996, 180.0)


def test_sphere_from_radius_and_medium(client):
    # x = ((2 pi radius) medium)/wavelength in binary64; the library divides the index by the
    # medium and the answer shows the relative index it used.
    got = client.get("/api/scatter?radius=0.5&wavelength=0.6328&medium=1.33&m_real=1.59"
                     "&m_imag=0.002&nang=7").json()
    x = ((math.tau * 0.5) * 1.33) / 0.6328
    r = callvorel.scatter(x, 1.59 + 0.002j, 7, medium=1.33)
    assert_answer_is(got, r)
    assert got["m"] == [1.59 / 1.33, 0.002 / 1.33] and got["index"] == [1.59, 0.002]
    assert (got["radius"], got["wavelength"], got["medium"]) == (0.5, 0.6328, 1.33)


@pytest.mark.parametrize("link, parts", [
    # the page's address as it writes it: a "+" that the query reads as a space
    ("x=5&m=1.5+0.01i&nang=19", "x=5&m_real=1.5&m_imag=0.01&nang=19"),
    ("x=5&m=1.5%2B0.01i&nang=19", "x=5&m_real=1.5&m_imag=0.01&nang=19"),
    ("x=5&m=(1.5,0.01)&nang=19", "x=5&m_real=1.5&m_imag=0.01&nang=19"),
    ("x=5&m=1.5", "x=5&m_real=1.5"),
    ("x=1e+1&m=2+i&step=5", "x=10&m_real=2&m_imag=1&theta_step=5"),
    ("x=2&m=1.5-0.2i&gain=true&step=0.7", "x=2&m_real=1.5&m_imag=-0.2&gain=true&theta_step=0.7"),
    ("radius=0.5&wavelength=0.6328&medium=1.33&eps=2.25+0.01i&nang=7",
     "radius=0.5&wavelength=0.6328&medium=1.33&eps_real=2.25&eps_imag=0.01&nang=7"),
])
def test_the_pages_link_form_gives_the_sphere_of_its_parts(client, link, parts):
    got = client.get("/api/scatter?" + link)
    assert got.status_code == 200, got.text
    assert got.json() == client.get("/api/scatter?" + parts).json()


def test_compared_spheres_are_each_the_librarys(client):
    got = client.get("/api/scatter?x=5&m=1.5+0.01i&nang=19&also=x:10;m:1.33+0.001i"
                     "&also=radius:0.5;wavelength:0.6328;eps:2.25").json()
    assert_answer_is(got, callvorel.scatter(5.0, 1.5 + 0.01j, 19))
    first, second = got["also"]
    assert_answer_is(first, callvorel.scatter(10.0, 1.33 + 0.001j, 19))
    assert_answer_is(second, callvorel.scatter(math.tau * 0.5 / 0.6328, 1.5, 19))
    assert (second["radius"], second["eps"]) == (0.5, [2.25, 0.0])


@pytest.mark.parametrize("query, lobe", [
    ("x=100&m=1.5&nang=91", None),  # a step of 1 degree, lobes of 1.8
    ("x=200&m=1.5&nang=91", "about 180°/x = 0.9° wide"),
    ("x=5&m=1.5&step=40", "the sphere of x = 5, about 180°/x = 36° wide"),
    ("x=5&m=1.5&step=36", None),
    ("x=500&m=1.5&theta=0,90,180", None),  # a list of angles has no step
    ("x=5&m=1.5&step=20&also=x:30;m:1.5", "the sphere of x = 30 (sphere 2), about 180°/x = 6°"),
])
def test_a_step_coarser_than_the_lobes_is_warned_about(client, query, lobe):
    warnings = client.get("/api/scatter?" + query).json()["warnings"]
    if lobe is None:
        assert warnings == []
    else:
        (warning,) = warnings
        assert lobe in warning and warning.startswith("Step in degrees of ")
        assert "or less shows them" in warning


@pytest.mark.parametrize("eps, root", [
    ((3, 4), (2, 1)), ((-3, -4), (1, -2)), ((2.25, 0), (1.5, 0)), ((-4, 1e-30), (1e-30 / 4, 2)),
    ((0, 2), (1, 1)), ((0, -2), (1, -1)),
    # parts whose squares overflow and underflow: the modulus is scaled
    ((3 * 2.0**1000, 4 * 2.0**1000), (2 * 2.0**500, 2.0**500)),
    ((3 * 2.0**-1060, 4 * 2.0**-1060), (2 * 2.0**-530, 2.0**-530)),
])
def test_dielectric_constant_gives_its_principal_root(eps, root):
    assert _web_compute.sqrt_epsilon(*eps) == root


def test_dielectric_constant_through_the_api(client):
    got = client.get("/api/scatter?x=5&eps_real=3&eps_imag=4&medium=2&nang=2").json()
    assert (got["index"], got["m"], got["eps"]) == ([2.0, 1.0], [1.0, 0.5], [3.0, 4.0])
    assert got["qext"] == callvorel.scatter(5.0, 2 + 1j, 2, medium=2).qext


@pytest.mark.parametrize("query, status, message", [
    ("x=abc&m_real=1.5", 400, "Size parameter x = 'abc' is not a number"),
    ("x=0x10&m_real=1.5", 400, "is not a number"),
    ("x=1_000&m_real=1.5", 400, "is not a number"),
    ("x=%D9%A3&m_real=1.5", 400, "is not a number"),  # a digit of another script
    ("x=&m_real=1.5", 400, "Size parameter x is empty"),
    ("m_real=1.5", 400, "the size is missing"),
    ("x=5", 400, "Real part n is missing"),
    ("radius=1&m_real=1.5", 400, "Wavelength in vacuum is missing"),
    ("x=5&radius=1&wavelength=1&m_real=1.5", 400, "not both"),
    ("x=nan&m_real=1.5", 400, "Size parameter x is NaN"),
    ("x=5&m_real=-NaN", 400, "Real part n is NaN"),
    ("x=inf&m_real=1.5", 400, "Size parameter x is infinite"),
    ("x=5&m_real=1.5&m_imag=1e999", 400, "larger than any number"),
    ("x=-5&m_real=1.5", 400, "Size parameter x must be more than 0 (x = -5)"),
    ("x=0&m_real=1.5", 400, "Size parameter x must be more than 0"),
    ("x=5&m_real=0&m_imag=1", 400, "Real part n must be more than 0"),
    ("x=5&m_real=1.5&medium=0", 400, "Refractive index of the medium must be more than 0"),
    ("x=5&m_real=1.5&m_imag=-0.01", 400, "Imaginary part k = -0.01 is negative, which describes "
                                         "a sphere with gain"),
    ("x=5&m=1.5-0.01i", 400, "Imaginary part k = -0.01 is negative"),
    ("x=5&m=1.5-i", 400, "tick 'allow gain' for a negative imaginary part"),
    ("x=5&m=1.5*2i", 400, "Refractive index m = '1.5*2i' is not a complex number"),
    ("x=5&m=1.5+abci", 400, "Imaginary part k = '+abc' is not a number"),
    ("x=5&eps=abc", 400, "Real part ε′ = 'abc' is not a number"),
    ("x=5&m=1.5&m_imag=1", 400, "give m or m_real and m_imag, not both"),
    ("x=5&m=", 400, "Refractive index m is empty"),
    ("x=5&m=0+1i", 400, "Real part n must be more than 0"),
    ("x=5&eps=2-1i", 400, "Imaginary part ε″ = -1 is negative"),
    ("x=5&m=1.5&eps=2", 400, "not both"),
    ("x=5&eps_real=2&eps_imag=-1", 400, "Imaginary part ε″ = -1 is negative"),
    ("x=5&eps_real=-4", 400, "real part is 0"),
    ("x=5&m_real=1.5&eps_real=2", 400, "not both"),
    ("x=3e9&m_real=1.5", 400, "the series for |m|x = 4.5e+09 is longer"),
    ("x=1e300&m_real=1.5", 400, "give a smaller size or index"),
    ("radius=1e300&wavelength=1e-300&m_real=1.5", 400, "must be more than 0 and finite"),
    ("radius=1e-300&wavelength=1e300&m_real=1.5", 400, "the size parameter x = 0"),
    ("x=5&m_real=1e-300&medium=1e300", 400, "relative to the medium"),
    ("x=5&m_real=1e300&medium=1e-300", 400, "is not finite"),
    ("x=5&m_real=1.5&nang=1", 400, "Step in degrees: nang = 1 gives no step"),
    ("x=5&m_real=1.5&nang=2.5", 400, "Step in degrees: nang = '2.5' is not a whole number"),
    ("x=5&m_real=1.5&nang=50001", 400, "at most 100000"),
    ("x=5&m_real=1.5&nang=99999999999999999999999", 400, "at most 100000"),
    ("x=5&m_real=1.5&theta_step=0.0018", 400, "gives 100001 angles: at most 100000"),
    ("x=5&m=1.5&step=0.0018", 400, "Step in degrees of 0.0018 gives 100001 angles"),
    ("x=5&m_real=1.5&theta_step=1e-300", 400, "at most 100000"),
    ("x=5&m_real=1.5&theta_step=0", 400, "Step in degrees must be more than 0 (theta_step = 0)"),
    ("x=5&m=1.5&step=0", 400, "Step in degrees must be more than 0 (step = 0)"),
    ("x=5&m=1.5&step=5&theta_step=5", 400, "not step and theta_step"),
    ("x=5&m_real=1.5&theta_step=abc", 400, "Step in degrees = 'abc' is not a number"),
    ("x=5&m_real=1.5&nang=19&theta_step=5", 400, "not nang and theta_step"),
    ("x=5&m_real=1.5&theta=1&theta_step=5", 400, "not theta_step and theta"),
    ("x=5&m_real=1.5&theta=", 400, "Angles: theta is empty"),
    ("x=5&m_real=1.5&theta=1,,2", 400, "angle 2 of the list is empty"),
    ("x=5&m_real=1.5&theta=1,nan", 400, "theta is NaN"),
    ("x=5&m_real=1.5&theta=1,2x", 400, "theta = '2x' is not a number"),
    ("x=5&m_real=1.5&gain=maybe", 400, "give true or false"),
    ("x=5&x=6&m_real=1.5", 400, "Size parameter x is given twice"),
    ("x=5&m_real=1.5&nangs=19", 400, "unknown parameter 'nangs'"),
    ("x=5&m_real=" + "1" * 101, 400, "a text of 101 characters"),
    ("x=5&m=1.5&also=x:3", 400, "Compared sphere 2: Real part n is missing"),
    ("x=5&m=1.5&also=x:3;m:2&also=m:2", 400, "Compared sphere 3: the size is missing"),
    ("x=5&m=1.5&also=x:3;m:2-1i", 400, "Compared sphere 2: Imaginary part k"),
    ("x=5&m=1.5&also=nang:3", 400, "Compared sphere 2: 'nang:3' is not one of x:, radius:"),
    ("x=5&m=1.5&also=x:3;x:4;m:2", 400, "Compared sphere 2: x is given twice"),
    ("x=5&m=1.5&also=x:3e9;m:1.5", 400, "Compared sphere 2: Size parameter x: the series"),
    ("x=5&m=1.5" + "&also=x:1;m:2" * 6, 400, "at most 5 spheres are compared"),
    ("x=5&m=1.5&nang=25000&also=x:1;m:2&also=x:2;m:2", 400,
     "Step in degrees: 3 spheres at 49999 angles are 149997 table rows: at most 100000"),
    ("x=5&m_real=" + "1" * 5000, 414, "at most 4096"),
])
def test_bad_input_is_answered_with_a_message(client, query, status, message):
    reply = client.get("/api/scatter?" + query)
    assert reply.status_code == status, reply.text
    assert reply.headers["content-type"] == "application/json"
    assert message in reply.json()["error"]


@pytest.mark.parametrize("angles, count", [
    (f"nang={_web_inputs.MAX_NANG}", _web_inputs.MAX_ANGLES - 1),
    ("theta_step=0.00180002", _web_inputs.MAX_ANGLES),  # 99999 angles below 180, and 180
])
def test_the_largest_angle_tables(client, angles, count):
    got = client.get(f"/api/scatter?x=5&m_real=1.5&{angles}").json()
    assert got["angles"] == len(got["s11"]) == count and got["theta"][-1] == 180.0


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
    assert local and all(link.startswith(("/", "#")) for link in local), local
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
    # A sphere so small that its scattering underflows: g = 0/0
    text = client.get("/api/scatter?x=1e-60&m_real=1.5&m_imag=0.01&nang=3").text
    assert json.loads(text, parse_constant=pytest.fail)["g"] is None
