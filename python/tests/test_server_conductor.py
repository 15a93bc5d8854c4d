"""The web API's perfectly conducting sphere, m=conductor: as a whole sphere, a compared one and
the core of a layered sphere, against the library's PERFECT_CONDUCTOR, and the requests that
cannot have one."""

import re

import pytest
from fastapi.testclient import TestClient

import callvorel
from callvorel import _server
from web_answers import assert_results_are

CONDUCTOR = callvorel.PERFECT_CONDUCTOR


@pytest.fixture(scope="module")
def client():
    return TestClient(_server.create_app())


@pytest.mark.parametrize("query, sizes, indices, medium", [
    ("x=5&m=conductor&nang=7", 5.0, CONDUCTOR, 1.0),
    ("x=5&m=%20Conductor%20&medium=1.33&nang=7", 5.0, CONDUCTOR, 1.33),
    ("x=5&m=1.5%2B0.01i&layer=x:2;m:conductor&nang=7", [2.0, 5.0], [CONDUCTOR, 1.5 + 0.01j],
     1.0),
    ("x=5&m=1.33&layer=x:2;m:conductor&layer=x:3;eps:2.1&medium=1.1&nang=7", [2.0, 3.0, 5.0],
     [CONDUCTOR, 2.1 ** 0.5, 1.33], 1.1),
], ids=["sphere", "in-a-medium", "core", "core-of-three"])
def test_a_conductor_is_the_librarys(client, query, sizes, indices, medium):
    reply = client.get("/api/scatter?" + query)
    assert reply.status_code == 200, reply.text
    got = reply.json()
    assert_results_are(got, callvorel.scatter(sizes, indices, nang=7, medium=medium))
    if "layers" in got:
        assert [layer["m"] for layer in got["layers"]][0] == "conductor"
        assert got["layers"][0]["index"] == "conductor"
        assert isinstance(got["m"], list)  # the outer layer is a dielectric
    else:
        assert (got["m"], got["index"]) == ("conductor", "conductor")


def test_a_compared_conductor_beside_a_dielectric(client):
    got = client.get("/api/scatter?x=5&m=1.5&also=x:5;m:conductor&nang=4").json()
    (other,) = got["also"]
    assert other["m"] == "conductor"
    assert_results_are(other, callvorel.scatter(5.0, CONDUCTOR, nang=4))


@pytest.mark.parametrize("query, parameter, words", [
    ("x=5&m=conductor&layer=x:2;m:1.5", "m", "outer layer cannot be a perfect conductor"),
    ("x=5&m=1.5&layer=x:2;m:1.4&layer=x:3;m:conductor", "layer2.m",
     "Layer 2: a perfect conductor .* is the core or the whole sphere"),
    ("x=5&m=0", "m", r"m=conductor.*not m = 0"),
    ("x=5&m=1.5&layer=x:2;m:0", "layer1.m", r"m=conductor.*not m = 0"),
    ("x=5&m_real=conductor", "m_real", "is not a number"),
], ids=["outer-layer", "middle-layer", "zero", "zero-core", "parts"])
def test_a_conductor_where_none_can_be_is_refused(client, query, parameter, words):
    reply = client.get("/api/scatter?" + query + "&nang=3")
    assert reply.status_code == 400, reply.text
    assert reply.json()["parameter"] == parameter
    assert re.search(words, reply.json()["error"]), reply.json()["error"]
