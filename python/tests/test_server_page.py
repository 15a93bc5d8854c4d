"""The page in a real headless browser, used as a person would: a shared address opened, an input
changed, the angular table downloaded."""

import csv
import math
import pathlib

import numpy as np
import pytest

import callvorel

from server_process import ServerProcess, wait_until

CHROMIUM = pathlib.Path("/usr/bin/chromium")
CHROMEDRIVER = pathlib.Path("/usr/bin/chromedriver")

webdriver = pytest.importorskip(
    "selenium.webdriver",
    reason="the browser test needs selenium (Debian package python3-selenium)")
if not (CHROMIUM.exists() and CHROMEDRIVER.exists()):
    pytest.skip("the browser test needs /usr/bin/chromium and /usr/bin/chromedriver (Debian "
                "packages chromium and chromium-driver)", allow_module_level=True)

from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402


@pytest.fixture(scope="module")
def server():
    with ServerProcess("--port", "0") as running:
        yield running


@pytest.fixture(scope="module")
def downloads(tmp_path_factory):
    return tmp_path_factory.mktemp("downloads")


@pytest.fixture(scope="module")
def browser(downloads, tmp_path_factory):
    options = webdriver.ChromeOptions()
    options.binary_location = str(CHROMIUM)
    for argument in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage",
                     "--window-size=1400,1000", "--disable-gpu",
                     f"--user-data-dir={tmp_path_factory.mktemp('profile')}"):
        options.add_argument(argument)
    options.add_experimental_option("prefs", {
        "download.default_directory": str(downloads),
        "download.prompt_for_download": False,
    })
    driver = webdriver.Chrome(service=Service(str(CHROMEDRIVER)), options=options)
    driver.set_page_load_timeout(30)
    yield driver
    driver.quit()


def text_of(browser, element_id):
    return browser.find_element(By.ID, element_id).text


def wait_for(browser, predicate, what):
    assert wait_until(lambda: predicate(browser), timeout=20), what + ": " + text_of(browser,
                                                                                     "status")


def curve(browser, plot_id):
    return browser.find_element(By.CSS_SELECTOR, f"#{plot_id} path.curve").get_attribute("d")


def retype(browser, element_id, text):
    field = browser.find_element(By.ID, element_id)
    field.clear()
    field.send_keys(text, Keys.ENTER)


def test_a_shared_address_then_a_changed_input_then_the_csv(server, browser, downloads):
    browser.get(server.url + "/?x=5&m=1.5+0.01i&nang=19")
    wait_for(browser, lambda b: text_of(b, "qext"), "the sphere of the address is computed")
    first = callvorel.scatter(5.0, 1.5 + 0.01j, 19)
    assert float(text_of(browser, "qext")) == first.qext
    assert float(text_of(browser, "g")) == first.g
    assert browser.find_element(By.ID, "step").get_attribute("value") == "5"
    assert browser.find_element(By.ID, "im").get_attribute("value") == "0.01"
    s11_curve, pol_curve = curve(browser, "plot-s11"), curve(browser, "plot-pol")
    assert s11_curve.count("L") == 36  # one point per angle, none left out

    retype(browser, "x", "10")
    second = callvorel.scatter(10.0, 1.5 + 0.01j, 19)
    wait_for(browser, lambda b: float(text_of(b, "qext")) == second.qext,
             "the changed x is computed")
    assert curve(browser, "plot-s11") != s11_curve and curve(browser, "plot-pol") != pol_curve
    assert browser.current_url.endswith("/?x=10&m=1.5+0.01i&nang=19")

    browser.find_element(By.ID, "download").click()
    wait_for(browser, lambda b: any(p.suffix == ".csv" for p in downloads.iterdir()),
             "the CSV is downloaded")
    (table,) = [p for p in downloads.iterdir() if p.suffix == ".csv"]
    rows = list(csv.reader(table.open(newline="")))
    assert rows[0] == ["theta_deg", "S11", "S12", "S33", "S34", "P", "S1_re", "S1_im", "S2_re",
                       "S2_im"]
    values = np.array(rows[1:], dtype=np.float64)
    assert values.shape == (37, 10)
    assert np.array_equal(values[:, 0], second.theta)
    for column, name in zip(range(1, 6), ("s11", "s12", "s33", "s34", "pol")):
        assert np.array_equal(values[:, column], np.asarray(getattr(second, name), np.float64))
    assert np.array_equal(values[:, 6] + 1j * values[:, 7], second.s1)


def test_a_bad_input_is_said_next_to_it_and_the_link_reproduces_the_sphere(server, browser):
    browser.get(server.url + "/?radius=0.5&wavelength=0.6328&medium=1.33&m=1.59+0.002i&nang=91")
    wait_for(browser, lambda b: text_of(b, "qext"), "the radius sphere is computed")
    x = ((math.tau * 0.5) * 1.33) / 0.6328
    assert float(text_of(browser, "qext")) == callvorel.scatter(x, 1.59 + 0.002j, 91,
                                                                medium=1.33).qext

    retype(browser, "re", "abc")
    wait_for(browser, lambda b: "is not a number" in text_of(b, "status"), "the error is shown")
    assert browser.find_element(By.ID, "re").get_attribute("aria-invalid") == "true"

    retype(browser, "re", "1.59")
    retype(browser, "step", "0")
    wait_for(browser, lambda b: "Step in degrees must be more than 0" in text_of(b, "status"),
             "the step is refused")
    assert browser.find_element(By.ID, "step").get_attribute("aria-invalid") == "true"
    # a step that does not divide 90: 0, 0.7, ... 179.9 and 180
    retype(browser, "step", "0.7")
    wait_for(browser, lambda b: "259 angles" in text_of(b, "status"), "the new step is computed")
    assert browser.current_url.endswith("&step=0.7")
    assert curve(browser, "plot-s11").count("L") == 258
    shared = browser.current_url
    shown = text_of(browser, "qext")
    browser.get(shared)
    wait_for(browser, lambda b: text_of(b, "qext") == shown, "the link gives the same sphere")
    assert not [e for e in browser.get_log("browser") if e["level"] == "SEVERE"
                and "/api/scatter" not in e["message"]]
