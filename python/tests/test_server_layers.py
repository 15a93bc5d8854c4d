"""The web API of layered spheres: /api/scatter and /api/fieldmap with layer=..., core first,
against the library, a sphere without layers as it always was, and the errors that mark the
field of the offending layer."""

import math
import re

import numpy as np
import pytest
from fastapi.testclient import TestClient

import callvorel
from callvorel import _server, _web_fields
from web_answers import assert_results_are


@pytest.fixture(scope="module")
def client():
    return TestClient(_server.create_app())


def test_a_layered_sphere_is_the_librarys(client):
    got = client.get("/api/scatter?x=5&m=1.33&layer=x:2;m:1.5%2B0.01i&layer=x:3.5;eps:2.1"
                     "&medium=1.1&nang=7").json()
    index = [1.5 + 0.01j, math.sqrt(2.1), 1.33]
    r = callvorel.scatter([2.0, 3.5, 5.0], index, nang=7, medium=1.1)
    assert_results_are(got, r)
    assert (got["x"], got["m"]) == (5.0, [1.33 / 1.1, 0.0])  # the outer layer's
    assert [layer["x"] for layer in got["layers"]] == [2.0, 3.5, 5.0]
    assert got["layers"][0]["m"] == [1.5 / 1.1, 0.01 / 1.1]
    assert got["layers"][1]["eps"] == [2.1, 0.0] and "eps" not in got["layers"][2]
    # Radii at the sphere's wavelength: each layer's x formed as the sphere's is.
    got = client.get("/api/scatter?radius=0.5&wavelength=0.6&m=1.33&layer=radius:0.3;m:1.6"
                     "&nang=4").json()
    x = [((math.tau * r) * 1.0) / 0.6 for r in (0.3, 0.5)]
    assert_results_are(got, callvorel.scatter(x, [1.6, 1.33], nang=4))
    assert [layer["radius"] for layer in got["layers"]] == [0.3, 0.5]


def test_a_sphere_without_layers_answers_as_it_always_did(client):
    got = client.get("/api/scatter?x=5&m=1.5%2B0.01i&nang=19").json()
    assert "layers" not in got
    assert_results_are(got, callvorel.scatter(5.0, 1.5 + 0.01j, nang=19))


@pytest.mark.parametrize("layers, parameter, words", [
    (["x:6;m:1.5"], "layer1.x", r"Layer 1 \(the core\): x = 6 is not less than the sphere's x = 5"),
    (["x:2;m:1.5", "x:2;m:1.4"], "layer2.x", "Layer 2: x = 2 is not more than the x of layer 1"),
    (["x:nan;m:1.5"], "layer1.x", "NaN"),
    (["x:2;m:1.5", "x:3;m:1.4-0.1i"], "layer2.m", "Layer 2: .*negative.*allow gain"),
    (["x:2"], "layer1.m", "its index is missing"),
    (["m:1.5"], "layer1.x", "its outer size parameter x is missing"),
    (["x:2;m:1.5;x:3"], "layer1.x", "x is given twice"),
    (["x:2;eps:-3"], "layer1.eps", "real part is 0"),
    (["radius:0.2;m:1.5"], "layer1.radius", "give its outer x"),
    (["x:1;m:1.5"] * 10, "layer", "at most 10 layers"),
], ids=["outside-the-sphere", "not-increasing", "nan", "gain", "no-index", "no-size", "twice",
        "eps", "radius-for-x", "too-many"])
def test_a_bad_layer_is_answered_400_with_its_field_marked(client, layers, parameter, words):
    query = "x=5&m=1.33&nang=3" + "".join(f"&layer={value}" for value in layers)
    reply = client.get("/api/scatter?" + query)
    assert reply.status_code == 400, reply.text
    assert reply.json()["parameter"] == parameter
    assert re.search(words, reply.json()["error"]), reply.json()["error"]


def test_gain_per_layer_and_the_field_map_of_a_layered_sphere(client):
    got = client.get("/api/scatter?x=5&m=1.33&layer=x:2;m:1.5-0.1i&gain=true&nang=3").json()
    assert_results_are(got, callvorel.scatter([2.0, 5.0], [1.5 - 0.1j, 1.33], nang=3, gain=True))
    reply = client.get("/api/fieldmap?x=4&m=1.33&layer=x:2;m:1.5%2B0.01i&nang=91&plane=yz")
    assert reply.status_code == 200, reply.text
    answer = reply.json()
    assert answer["layers_x"] == [2.0, 4.0] and answer["extent"] == 8.0
    fm = callvorel.field_map([2.0, 4.0], [1.5 + 0.01j, 1.33], plane="yz",
                             extent=_web_fields.MAP_EXTENT, points=_web_fields.MAP_POINTS)
    np.testing.assert_allclose(np.array(answer["log10_e2"]), np.log10(fm.E2),
                               atol=10.0 ** -_web_fields.LOG_DECIMALS)


def test_a_layered_request_weighs_the_work_of_every_layer():
    from starlette.responses import Response

    class Recorded:
        """A budget that answers at once and keeps the cost it was given."""

        costs = []

        async def run(self, cost, compute, argument, headers):
            self.costs.append(cost)
            return Response(compute(argument), media_type="application/json")

    client = TestClient(_server.create_app(budget=Recorded()))
    for layers in ("", "&layer=x:2;m:1.5", "&layer=x:1;m:2&layer=x:2;m:1.5"):
        assert client.get("/api/scatter?x=5&m=1.33&nang=91" + layers).status_code == 200
    one, two, three = Recorded.costs
    assert (two, three) == (3 * one, 5 * one)  # 2 L - 1 recurrences of L layers
