"""The web page's field maps: /api/fieldmap with the page's parameters, and the page's canvases."""

import numpy as np
import pytest
from fastapi.testclient import TestClient

import callvorel
from callvorel import _server, _web_fields


@pytest.fixture(scope="module")
def client():
    return TestClient(_server.create_app())


@pytest.mark.parametrize("plane", ["xz", "yz"])
def test_the_map_is_the_field_map_of_the_page_sphere(client, plane):
    reply = client.get(f"/api/fieldmap?x=4&m=1.5%2B0.01i&nang=91&plane={plane}")
    assert reply.status_code == 200
    answer = reply.json()
    n = _web_fields.MAP_POINTS
    assert answer["plane"] == plane and answer["points"] == n and answer["extent"] == 8.0
    values = np.array(answer["log10_e2"])
    fm = callvorel.field_map(4.0, 1.5 + 0.01j, plane=plane, extent=_web_fields.MAP_EXTENT,
                             points=n)
    np.testing.assert_allclose(values, np.log10(fm.E2), atol=10.0 ** -_web_fields.LOG_DECIMALS)


def test_radius_and_wavelength_and_refusals(client):
    reply = client.get("/api/fieldmap?radius=0.3&wavelength=0.6&m=1.33&nang=91")
    assert reply.status_code == 200 and reply.json()["plane"] == "xz"
    for query, parameter in [("x=500&m=1.5&nang=91", "x"), ("x=5&m=1.5&nang=91&plane=xy", "plane"),
                             ("x=5&nang=91", None)]:
        reply = client.get("/api/fieldmap?" + query)
        assert reply.status_code == 400, query
        if parameter is not None:
            assert reply.json()["parameter"] == parameter


def test_the_page_has_the_maps(client):
    page = client.get("/").text
    assert '<script src="/static/fieldmap.js" defer></script>' in page
    assert 'id="fieldmap-xz"' in page and 'id="fieldmap-yz"' in page
    script = client.get("/static/fieldmap.js")
    assert script.status_code == 200 and "/api/fieldmap" in script.text
