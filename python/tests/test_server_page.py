"""The page in a real headless browser, used as a person would: a shared address opened, an input
changed, the angular table downloaded."""

import csv
import math
import pathlib
import re

import numpy as np
import pytest

import callvorel

from server_process import ServerProcess, wait_until

CHROMIUM = pathlib.Path("/usr/bin/chromium")
CHROMEDRIVER = pathlib.Path("/usr/bin/chromedriver")
DESKTOP = (1400, 1000)  # CSS pixels of the viewports
PHONE = (390, 844)
PHONE_LIMIT = 500  # narrower viewports are a phone's
SHOWN_DIGITS = 10  # the significant digits the page shows

webdriver = pytest.importorskip(
    "selenium.webdriver",
    reason="the browser test needs selenium (Debian package python3-selenium)")
if not (CHROMIUM.exists() and CHROMEDRIVER.exists()):
    pytest.skip("the browser test needs /usr/bin/chromium and /usr/bin/chromedriver (Debian "
                "packages chromium and chromium-driver)", allow_module_level=True)

from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402


@pytest.fixture(scope="module")
def server():
    with ServerProcess("--port", "0") as running:
        yield running


@pytest.fixture(scope="module")
def downloads(tmp_path_factory):
    return tmp_path_factory.mktemp("downloads")


def open_browser(downloads, profile, width, height):
    """Headless Chromium showing a viewport of width x height CSS pixels; a narrow one is a
    phone's, with touch."""
    options = webdriver.ChromeOptions()
    options.binary_location = str(CHROMIUM)
    for argument in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage",
                     f"--window-size={max(width, 500)},{height}", "--disable-gpu",
                     f"--user-data-dir={profile}"):
        options.add_argument(argument)
    options.add_experimental_option("prefs", {
        "download.default_directory": str(downloads),
        "download.prompt_for_download": False,
    })
    driver = webdriver.Chrome(service=Service(str(CHROMEDRIVER)), options=options)
    driver.set_page_load_timeout(30)
    phone = width < PHONE_LIMIT
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": 1, "mobile": phone})
    if phone:
        driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True})
    return driver


@pytest.fixture(scope="module")
def browser(downloads, tmp_path_factory):
    driver = open_browser(downloads, tmp_path_factory.mktemp("profile"), *DESKTOP)
    yield driver
    driver.quit()


@pytest.fixture(scope="module")
def phone(downloads, tmp_path_factory):
    driver = open_browser(downloads, tmp_path_factory.mktemp("phone"), *PHONE)
    yield driver
    driver.quit()


def text_of(browser, element_id):
    return browser.find_element(By.ID, element_id).text


def wait_for(browser, predicate, what):
    assert wait_until(lambda: predicate(browser), timeout=20), what + ": " + text_of(browser,
                                                                                     "status")


def curve(browser, plot_id):
    return browser.find_element(By.CSS_SELECTOR, f"#{plot_id} path.curve").get_attribute("d")


def shown(value):
    """A value as the page shows it: 10 significant digits, trailing zeros dropped."""
    if value == 0:
        return "0"
    if not (1e-3 <= abs(value) < 1e7):
        mantissa, exponent = f"{value:.{SHOWN_DIGITS - 1}e}".split("e")
        return mantissa.rstrip("0").rstrip(".") + "e" + str(int(exponent))
    text = repr(float(f"{value:.{SHOWN_DIGITS}g}"))
    return text[:-2] if text.endswith(".0") else text


def retype(browser, element_id, text):
    field = browser.find_element(By.ID, element_id)
    field.clear()
    field.send_keys(text, Keys.ENTER)


def test_a_shared_address_then_a_changed_input_then_the_csv(server, browser, downloads):
    browser.get(server.url + "/?x=5&m=1.5+0.01i&nang=19")
    wait_for(browser, lambda b: text_of(b, "qext"), "the sphere of the address is computed")
    first = callvorel.scatter(5.0, 1.5 + 0.01j, 19)
    assert text_of(browser, "qext") == shown(first.qext)
    assert text_of(browser, "g") == shown(first.g)
    assert browser.find_element(By.ID, "api-link").get_attribute("href").endswith(
        "/api/scatter?x=5&m=1.5+0.01i&nang=19")
    assert browser.find_element(By.ID, "step").get_attribute("value") == "5"
    assert browser.find_element(By.ID, "im").get_attribute("value") == "0.01"
    s11_curve, pol_curve = curve(browser, "plot-s11"), curve(browser, "plot-pol")
    assert s11_curve.count("L") == 36  # one point per angle, none left out

    retype(browser, "x", "10")
    second = callvorel.scatter(10.0, 1.5 + 0.01j, 19)
    wait_for(browser, lambda b: text_of(b, "qext") == shown(second.qext),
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
    assert text_of(browser, "qext") == shown(callvorel.scatter(x, 1.59 + 0.002j, 91,
                                                               medium=1.33).qext)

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
    before = text_of(browser, "qext")
    browser.get(shared)
    wait_for(browser, lambda b: text_of(b, "qext") == before, "the link gives the same sphere")
    assert not [e for e in browser.get_log("browser") if e["level"] == "SEVERE"
                and "/api/scatter" not in e["message"]]


def test_a_layer_added_shared_reloaded_and_removed(server, browser):
    browser.get(server.url + "/?x=5&m=1.33&nang=19")
    homogeneous = shown(callvorel.scatter(5.0, 1.33, 19).qext)
    wait_for(browser, lambda b: text_of(b, "qext") == homogeneous, "the sphere is computed")
    browser.find_element(By.ID, "add-layer").click()  # half the sphere's x, index 1.5
    core = callvorel.scatter([2.5, 5.0], [1.5, 1.33], 19)
    wait_for(browser, lambda b: text_of(b, "qext") == shown(core.qext), "the layer is computed")
    assert browser.current_url.endswith("/?x=5&m=1.33+0i&layer=x:2.5;m:1.5+0i&nang=19")
    assert text_of(browser, "used").startswith("layers, core first: x = 2.5, m = 1.5 + 0i; x = 5")
    assert not browser.find_element(By.ID, "keep").is_enabled()

    retype(browser, "layer1-size", "6")
    wait_for(browser, lambda b: "not less than the sphere's x = 5" in text_of(b, "status"),
             "a core larger than the sphere is refused")
    assert browser.find_element(By.ID, "layer1-size").get_attribute("aria-invalid") == "true"
    retype(browser, "layer1-size", "3")
    retype(browser, "layer1-im", "0.01")
    absorbing = shown(callvorel.scatter([3.0, 5.0], [1.5 + 0.01j, 1.33], 19).qext)
    wait_for(browser, lambda b: text_of(b, "qext") == absorbing, "the changed core is computed")
    shared = browser.current_url
    assert "layer=x:3;m:1.5+0.01i" in shared
    browser.get(shared)
    wait_for(browser, lambda b: text_of(b, "qext") == absorbing, "the link gives the layers back")
    assert browser.find_element(By.ID, "layer1-size").get_attribute("value") == "3"
    assert browser.find_element(By.ID, "layer1-im").get_attribute("value") == "0.01"

    # The size given as a radius: the layer keeps its share of the sphere's size, and back.
    browser.find_element(By.CSS_SELECTOR, 'input[name="size"][value="radius"]').click()
    x = [((math.tau * r) * 1.0) / 0.6328 for r in (0.3, 0.5)]
    by_radius = shown(callvorel.scatter(x, [1.5 + 0.01j, 1.33], 19).qext)
    wait_for(browser, lambda b: text_of(b, "qext") == by_radius, "the radii are computed")
    assert "&layer=radius:0.3;m:1.5+0.01i&" in browser.current_url
    browser.find_element(By.CSS_SELECTOR, 'input[name="size"][value="x"]').click()
    wait_for(browser, lambda b: text_of(b, "qext") == absorbing, "the x are computed again")
    assert browser.find_element(By.ID, "layer1-size").get_attribute("value") == "3"

    browser.find_element(By.ID, "layer1-remove").click()
    wait_for(browser, lambda b: text_of(b, "qext") == homogeneous, "the layer is removed")
    assert browser.current_url.endswith("/?x=5&m=1.33+0i&nang=19")
    assert not browser.find_elements(By.CSS_SELECTOR, "#layer-list li")
    assert not [e for e in browser.get_log("browser") if e["level"] == "SEVERE"
                and "/api/scatter" not in e["message"]]


def test_a_perfect_conductor_as_the_sphere_and_as_its_core(server, browser):
    browser.get(server.url + "/?x=5&m=conductor&nang=19")
    whole = shown(callvorel.scatter(5.0, callvorel.PERFECT_CONDUCTOR, 19).qext)
    wait_for(browser, lambda b: text_of(b, "qext") == whole, "the conductor is computed")
    assert browser.find_element(By.ID, "conductor").is_selected()
    assert not browser.find_element(By.ID, "re").is_enabled()
    assert text_of(browser, "used").startswith("x = 5, m = perfect conductor;")
    wait_for(browser, lambda b: "perfect conductor" in text_of(b, "fieldmap-note"),
             "the field map says it has none")
    assert text_of(browser, "fieldmap-xz-scale") == ""

    browser.find_element(By.ID, "conductor").click()  # the typed index again
    dielectric = shown(callvorel.scatter(5.0, 1.5 + 0.01j, 19).qext)
    wait_for(browser, lambda b: text_of(b, "qext") == dielectric, "the dielectric is computed")
    assert browser.current_url.endswith("/?x=5&m=1.5+0.01i&nang=19")

    browser.find_element(By.ID, "add-layer").click()
    browser.find_element(By.ID, "layer1-conductor").click()
    core = shown(callvorel.scatter([2.5, 5.0], [callvorel.PERFECT_CONDUCTOR, 1.5 + 0.01j],
                                   19).qext)
    wait_for(browser, lambda b: text_of(b, "qext") == core, "the conducting core is computed")
    assert "&layer=x:2.5;m:conductor&" in browser.current_url
    assert not browser.find_element(By.ID, "layer1-re").is_enabled()
    assert "x = 2.5, m = perfect conductor; x = 5" in text_of(browser, "used")
    browser.get(browser.current_url)
    wait_for(browser, lambda b: text_of(b, "qext") == core, "the link gives the core back")
    assert browser.find_element(By.ID, "layer1-conductor").is_selected()

    # Only the core can conduct: the layer around it has no box.
    browser.find_element(By.ID, "add-layer").click()
    assert not browser.find_element(By.ID, "layer2-conductor").is_displayed()
    browser.find_element(By.ID, "layer1-remove").click()
    wait_for(browser, lambda b: "m:conductor" not in b.current_url, "the core is removed")
    assert not browser.find_element(By.ID, "layer1-conductor").is_selected()
    # The field map says why a conductor has none (its 400 is the only error of the page).
    assert not [e for e in browser.get_log("browser") if e["level"] == "SEVERE"
                and "/api/fieldmap" not in e["message"]]


def curves(browser, plot_id):
    return browser.find_elements(By.CSS_SELECTOR, f"#{plot_id} path.curve")


def test_a_kept_sphere_is_compared_and_kept_in_the_address(server, browser, downloads):
    browser.get(server.url + "/?x=5&m=1.5+0.01i&nang=19")
    wait_for(browser, lambda b: text_of(b, "qext"), "the sphere is computed")
    browser.find_element(By.ID, "keep").click()
    wait_for(browser, lambda b: "for 2 spheres" in text_of(b, "status"), "the sphere is kept")
    retype(browser, "x", "12")
    twelve, five = (callvorel.scatter(x, 1.5 + 0.01j, 19) for x in (12.0, 5.0))
    wait_for(browser, lambda b: text_of(b, "qext") == shown(twelve.qext), "x = 12 is computed")
    assert browser.current_url.endswith("/?x=12&m=1.5+0.01i&nang=19&also=x:5;m:1.5+0.01i")
    compared = [td.text for td in
                browser.find_elements(By.CSS_SELECTOR, "#efficiencies td.compared")]
    assert compared == [shown(getattr(five, name)) for name in ("qext", "qsca", "qabs", "qbk", "g",
                                                                "qpr")]
    assert len(curves(browser, "plot-s11")) == len(curves(browser, "plot-pol")) == 2

    # The address alone brings both spheres back; removing the kept one leaves it.
    browser.get(browser.current_url)
    wait_for(browser, lambda b: len(curves(b, "plot-pol")) == 2, "the address has both spheres")
    assert text_of(browser, "compared").startswith("2: x = 5, m = 1.5 + 0.01i")
    # The CSV holds both spheres, every digit, a sphere column first.
    browser.find_element(By.ID, "download").click()
    name = downloads / "callvorel_x12_m1.5+0.01i.csv"
    wait_for(browser, lambda b: name.exists(), "the CSV of both spheres is downloaded")
    rows = list(csv.reader(name.open(newline="")))
    assert rows[0][:3] == ["sphere", "theta_deg", "S11"]
    values = np.array(rows[1:], dtype=np.float64)
    assert np.array_equal(values[:, 0], [1.0] * 37 + [2.0] * 37)
    assert np.array_equal(values[:, 2], np.concatenate([twelve.s11, five.s11]))
    browser.find_element(By.CSS_SELECTOR, "#compared button.remove").click()
    wait_for(browser, lambda b: len(curves(b, "plot-pol")) == 1, "the kept sphere is removed")
    assert "also" not in browser.current_url


def rect(browser, element):
    return browser.execute_script("const r = arguments[0].getBoundingClientRect();"
                                  "return {top: r.top, left: r.left, width: r.width, "
                                  "height: r.height, screen: window.innerHeight};", element)


def test_on_a_phone_the_results_come_first_and_the_plots_read_by_touch_and_keys(server, phone):
    phone.get(server.url + "/?x=62.5&m=1.5+0.01i&nang=19")
    wait_for(phone, lambda b: text_of(b, "qext"), "the sphere is computed")
    assert phone.execute_script("return window.innerWidth") == PHONE[0]
    results, inputs = rect(phone, phone.find_element(By.ID, "qext")), rect(
        phone, phone.find_element(By.ID, "inputs"))
    assert results["top"] + results["height"] < results["screen"] < inputs["top"]
    # A 5-degree step misses the lobes of x = 62.5, 2.88 degrees wide.
    assert "coarser than the lobes" in text_of(phone, "warning")
    assert "about 180°/x = 2.88° wide" in text_of(phone, "warning")
    # Every tick of both plots at least 11 CSS pixels tall, as shown.
    ticks = phone.find_elements(By.CSS_SELECTOR, "svg.plot .tick")
    assert ticks and min(rect(phone, t)["height"] for t in ticks) >= 11

    # A compute asked for from the inputs, below the results, brings the results into view.
    retype(phone, "x", "3")
    sphere = callvorel.scatter(3.0, 1.5 + 0.01j, 19)
    wait_for(phone, lambda b: text_of(b, "qext") == shown(sphere.qext), "x = 3 is computed")
    wait_for(phone, lambda b: 0 <= rect(b, b.find_element(By.ID, "qext"))["top"]
             < rect(b, b.find_element(By.ID, "qext"))["screen"], "the results are in view")
    assert not phone.find_element(By.ID, "warning").is_displayed()  # lobes of 60 degrees

    # A tap at 90 degrees on the plot of P reads the value there.
    plot = phone.find_element(By.ID, "plot-pol")
    phone.execute_script("arguments[0].scrollIntoView({block: 'center'})", plot)
    box = rect(phone, plot)
    scale = box["width"] / float(plot.get_dom_attribute("viewBox").split()[2])
    at = {"x": box["left"] + (52 + 0.5 * (box["width"] / scale - 72)) * scale,
          "y": box["top"] + box["height"] / 2}
    for kind, points in (("touchStart", [at]), ("touchEnd", [])):
        phone.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})
    wait_for(phone, lambda b: text_of(b, "readout-pol").startswith("θ = 90°, P = "),
             "the tap reads")
    assert text_of(phone, "readout-pol") == f"θ = 90°, P = {shown(sphere.pol[18])}"

    # The keys move the readout: Home to 0 degrees, where P is -0 and reads 0, then two steps.
    phone.execute_script("arguments[0].focus()", plot)
    ActionChains(phone).send_keys(Keys.HOME).perform()
    assert math.copysign(1, sphere.pol[0]) < 0
    assert text_of(phone, "readout-pol") == "θ = 0°, P = 0"
    ActionChains(phone).send_keys(Keys.ARROW_RIGHT, Keys.ARROW_RIGHT).perform()
    assert text_of(phone, "readout-pol") == f"θ = 10°, P = {shown(sphere.pol[2])}"
    # No -0 anywhere the page shows numbers.
    assert not re.search(r"[-−]0(?![\d.])", phone.find_element(By.TAG_NAME, "body").text)
