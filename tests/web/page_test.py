"""The browser page in headless Chromium, against the native renderer.

    page_test.py PAGE RENDER MENU_ROUTES [TEST NAMES...]

PAGE is build-web/quorvile.html, RENDER build/quorvile-render (the reference
for every picture and file), MENU_ROUTES build's tests/menu_routes (the menu
the desktop program builds, with the keys that reach each entry). Every
picture is compared pixel for pixel: the canvas as a screenshot of device
pixels, the module's BMP files and the saved file byte for byte.

A real colour picker is the system's and cannot be driven headless: the tests
check that the entry opens the page's colour input on the colour in use, and
then set the input's value and send its change event as a choice does, or
send nothing, as a cancelled picker does.
"""
import base64
import hashlib
import json
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

PAGE = RENDER = MENU_ROUTES = None
PAGE_URL = None

# Colours in web order, RRGGBB: the start colours, their inverse, and a pair
# whose six bytes all differ, so that a swapped byte order shows too.
COLOUR_PAIRS = [
    {"name": "WhiteOnBlack", "background": "000000", "drawing": "ffffff"},
    {"name": "BlackOnWhite", "background": "ffffff", "drawing": "000000"},
    {"name": "PeachOnNavy", "background": "123456", "drawing": "fedcba"},
]
START = {"path": 1, "background": "000000", "drawing": "ffffff"}

KEYS = {"F10": Keys.F10, "Down": Keys.ARROW_DOWN, "Up": Keys.ARROW_UP, "Right": Keys.ARROW_RIGHT,
        "Left": Keys.ARROW_LEFT, "Return": Keys.ENTER, "Space": Keys.SPACE,
        "Escape": Keys.ESCAPE, "Alt": Keys.ALT, "Home": Keys.HOME, "End": Keys.END}

_references = {}


def reference_bmp(path, background, drawing):
    """quorvile-render's BMP file of the picture."""
    key = (path, background, drawing)
    if key not in _references:
        with tempfile.NamedTemporaryFile(suffix=".bmp") as f:
            subprocess.run([RENDER, "--background", background, "--drawing", drawing, str(path),
                            f.name], check=True)
            with open(f.name, "rb") as written:
                _references[key] = written.read()
    return _references[key]


def bmp_rgb(bmp):
    """The BMP file's pixels as RGB bytes, top row first."""
    rows = [bmp[54 + y * 1920:54 + (y + 1) * 1920] for y in range(479, -1, -1)]
    bgr = b"".join(rows)
    rgb = bytearray(len(bgr))
    rgb[0::3], rgb[1::3], rgb[2::3] = bgr[2::3], bgr[1::3], bgr[0::3]
    return bytes(rgb)


def scaled(rgb, width, s):
    """Each pixel as an s by s block."""
    if s == 1:
        return rgb
    out = []
    for y in range(len(rgb) // (width * 3)):
        row = rgb[y * width * 3:(y + 1) * width * 3]
        wide = b"".join(row[i:i + 3] * s for i in range(0, len(row), 3))
        out.extend([wide] * s)
    return b"".join(out)


def png_rgb(png, crop=None):
    """A PNG's (or its crop's, WxH+X+Y) size and RGB bytes, top row first;
    ImageMagick decodes it."""
    width = int.from_bytes(png[16:20], "big")
    height = int.from_bytes(png[20:24], "big")
    cut = []
    if crop:
        cut = ["-crop", crop, "+repage"]
        width, height = (int(n) for n in crop.split("+")[0].split("x"))
    rgb = subprocess.run(["convert", "png:-"] + cut + ["-alpha", "off", "-depth", "8", "rgb:-"],
                         input=png, stdout=subprocess.PIPE, check=True).stdout
    return width, height, rgb


def differing_pixels(a, b):
    if a == b:
        return 0
    if len(a) != len(b):
        return max(len(a), len(b)) // 3
    return sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])


def address(path, background, drawing):
    return f"#path={path}&background={background}&drawing={drawing}"


def setUpModule():
    global BROWSER, DOWNLOADS
    DOWNLOADS = tempfile.mkdtemp(prefix="quorvile-web-downloads-")
    BROWSER = browser.Browser(downloads=DOWNLOADS, performance_log=True)


def tearDownModule():
    BROWSER.close()
    subprocess.run(["rm", "-rf", DOWNLOADS])


class PageTest(unittest.TestCase):
    @property
    def driver(self):
        return BROWSER.driver

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def open(self, fragment="", ratio=1, width=1400):
        """A fresh page from its file, at a device pixel ratio and a width
        in CSS pixels."""
        BROWSER.device_scale(ratio, width=width)
        self.driver.get("about:blank")
        self.driver.get(PAGE_URL + fragment)
        self.wait_for(lambda: self.js("return typeof core !== 'undefined' && core !== null"),
                      "the module did not start")
        self.js("HTMLInputElement.prototype.showPicker = function () {"
                "  (window.openedPickers = window.openedPickers || []).push(this.id + '=' + this.value); };")

    def wait_for(self, condition, message, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline:
            value = condition()
            if value:
                return value
            time.sleep(0.02)
        self.fail(message)

    def painted(self):
        """Waits until the page has painted two frames."""
        self.driver.execute_async_script(
            "const done = arguments[0];"
            "requestAnimationFrame(() => requestAnimationFrame(() => done()));")

    def canvas_shot(self):
        """The canvas's device pixels: width, height, RGB bytes. The whole
        view is taken and cut at the canvas's device pixels, so that the
        capture itself scales nothing."""
        self.painted()
        x, y, ratio, width, height = self.js(
            "const r = canvas.getBoundingClientRect();"
            "return [r.x, r.y, devicePixelRatio, canvas.width, canvas.height];")
        shot = self.driver.execute_cdp_cmd("Page.captureScreenshot",
                                           {"format": "png", "fromSurface": True})
        left, top = round(x * ratio), round(y * ratio)
        self.assertAlmostEqual(x * ratio, left, delta=0.01, msg="the canvas starts between pixels")
        self.assertAlmostEqual(y * ratio, top, delta=0.01, msg="the canvas starts between pixels")
        return png_rgb(base64.b64decode(shot["data"]), f"{width}x{height}+{left}+{top}")

    def assert_canvas_shows(self, path, background, drawing, ratio_scale=1, label=""):
        """The canvas shows quorvile-render's picture, each pixel a scale x scale block."""
        width, height, rgb = self.canvas_shot()
        self.assertEqual((width, height), (640 * ratio_scale, 480 * ratio_scale), label)
        expected = scaled(bmp_rgb(reference_bmp(path, background, drawing)), 640, ratio_scale)
        self.assertEqual(differing_pixels(rgb, expected), 0,
                         f"{label}: the canvas differs from quorvile-render {path}")

    def state(self):
        return self.js("return {path: app.path, background: app.background.toString(16).padStart(6, '0'),"
                       " drawing: app.drawing.toString(16).padStart(6, '0'), hash: location.hash,"
                       " note: document.getElementById('note').textContent};")

    def keys(self, *names):
        chain = ActionChains(self.driver)
        for name in names:
            chain.send_keys(KEYS[name])
        chain.perform()

    def item(self, label):
        for element in self.driver.find_elements(By.CSS_SELECTOR, '[role="menuitem"]'):
            if element.text == label or element.get_attribute("textContent") == label:
                return element
        self.fail(f"no menu item {label}")

    def downloaded(self, name, timeout=10):
        target = os.path.join(DOWNLOADS, name)
        self.wait_for(lambda: os.path.exists(target) and not os.path.exists(target + ".crdownload")
                      and os.path.getsize(target) > 0, f"{name} was not downloaded", timeout)
        time.sleep(0.1)
        with open(target, "rb") as f:
            data = f.read()
        os.remove(target)
        return data


class PictureTest(PageTest):
    def test_every_path_in_three_colour_pairs_at_ratios_1_and_2(self):
        for ratio in (1, 2):
            self.open(ratio=ratio)
            for pair in COLOUR_PAIRS:
                for path in range(1, 10):
                    label = f"path {path} {pair['name']} at ratio {ratio}"
                    with self.subTest(label):
                        self.js("location.hash = arguments[0]",
                                address(path, pair["background"], pair["drawing"]))
                        self.wait_for(lambda: self.state()["path"] == path, label)
                        self.assert_canvas_shows(path, pair["background"], pair["drawing"],
                                                 ratio, label)

    def test_fractional_and_large_ratios_use_a_whole_number_scale(self):
        for ratio, scale in ((0.9, 1), (1.1, 1), (1.25, 1), (1.5, 2), (3, 3)):
            with self.subTest(ratio=ratio):
                self.open(address(9, "123456", "fedcba"), ratio=ratio)
                self.assertEqual(self.js("return canvas.width"), 640 * scale)
                self.assert_canvas_shows(9, "123456", "fedcba", scale, f"ratio {ratio}")

    def test_a_narrow_page_keeps_the_scale_and_scrolls(self):
        self.open(address(7, "ffffff", "000000"), ratio=3, width=390)
        self.assertEqual(self.js("return canvas.width"), 640 * 3)
        self.assertEqual(self.js("return canvas.getBoundingClientRect().width"), 640)
        self.assertGreater(self.js("return document.documentElement.scrollWidth"), 390)

    def test_a_zoom_lays_the_canvas_out_again(self):
        # A zoom changes the ratio and the view's size in CSS pixels. (The
        # protocol's emulated ratio alone sends no media query change.)
        self.open(address(3, "123456", "fedcba"), ratio=1)
        BROWSER.device_scale(2, width=700, height=550)
        self.wait_for(lambda: self.js("return canvas.width") == 1280, "the canvas stayed at scale 1")
        self.assert_canvas_shows(3, "123456", "fedcba", 2, "after the ratio became 2")

    def test_start_shows_path_1_white_on_black_below_the_whole_menu_bar(self):
        self.open()
        self.assertEqual(self.driver.title, "quorvile")
        self.assert_canvas_shows(1, "000000", "ffffff", 1, "start")
        bar, canvas = self.js(
            "return [document.getElementById('menubar').getBoundingClientRect().bottom,"
            " document.getElementById('canvas').getBoundingClientRect().toJSON()]")
        self.assertLessEqual(bar, canvas["y"])
        self.assertEqual((canvas["width"], canvas["height"]), (640, 480))

    def test_the_module_makes_the_bmp_files_of_the_native_renderer(self):
        self.open()
        for pair in COLOUR_PAIRS:
            for path in range(1, 10):
                with self.subTest(path=path, colours=pair["name"]):
                    digest = self.driver.execute_async_script(
                        "const [path, background, drawing, done] = arguments;"
                        "core.quorvile_render(path, parseInt(background, 16), parseInt(drawing, 16));"
                        "const runs = [];"
                        "for (let i = 0; i < core.quorvile_bmp_runs(); ++i)"
                        "  runs.push(new Uint8Array(core.memory.buffer, core.quorvile_bmp_run(i),"
                        "                           core.quorvile_bmp_run_size(i)));"
                        "new Blob(runs).arrayBuffer().then(b => crypto.subtle.digest('SHA-256', b))"
                        "  .then(d => done([...new Uint8Array(d)].map(x => x.toString(16).padStart(2, '0')).join('')));",
                        path, pair["background"], pair["drawing"])
                    expected = reference_bmp(path, pair["background"], pair["drawing"])
                    self.assertEqual(digest, hashlib.sha256(expected).hexdigest())


class MenuTest(PageTest):
    def routes(self):
        lines = subprocess.run([MENU_ROUTES], stdout=subprocess.PIPE, check=True,
                               text=True).stdout.splitlines()
        return [dict(zip(("kind", "label", "id", "down", "up"), line.split("\t"))) for line in lines]

    def test_the_menu_is_the_desktop_programs(self):
        self.open()
        page = self.js(
            "const out = [];"
            "const walk = menu => { for (const child of menu.querySelectorAll(':scope > *')) {"
            "  const item = child.matches('[role=menuitem]') ? child : child.querySelector(':scope > [role=menuitem]');"
            "  if (child.matches('[role=separator]')) continue;"
            "  out.push([item.submenu ? 'submenu' : 'item', item.textContent]);"
            "  if (item.submenu) walk(item.submenu); } };"
            "const titles = [...document.querySelectorAll('#menubar > .menu-title > [role=menuitem]')];"
            "walk(titles[0].submenu);"
            "return [titles.map(t => t.textContent), out, document.querySelectorAll('[role=separator]').length];")
        self.assertEqual(page[0], ["file"])
        self.assertEqual([tuple(entry) for entry in page[1]],
                         [(r["kind"], r["label"]) for r in self.routes()])
        self.assertEqual(self.js("return document.getElementById('menubar').getAttribute('role')"),
                         "menubar")

    def test_every_entry_by_its_keys_down_and_up(self):
        for route in self.routes():
            for way in ("down", "up"):
                with self.subTest(entry=route["label"], way=way):
                    self.open(address(5, "123456", "fedcba"))
                    self.keys(*route[way].split())
                    self.check_entry_ran(route["label"], 5, "123456", "fedcba")

    def check_entry_ran(self, label, path, background, drawing):
        if label == "quit":
            self.assertIn("quorvile has ended.", self.js("return document.body.textContent"))
            return
        state = self.state()
        if label.isdigit():
            n = int(label)
            self.assertEqual(state["hash"], address(n, background, drawing))
            self.assert_canvas_shows(n, background, drawing, 1, f"path {n}")
        elif label == "Paths":
            self.assertEqual(self.item("Paths").get_attribute("aria-expanded"), "true")
            self.assertEqual(self.js("return document.activeElement.textContent"), "1")
        elif label == "Save image..":
            self.assertEqual(self.downloaded(f"{path}.bmp"), reference_bmp(path, background, drawing))
        elif label.endswith("color.."):
            field = "background" if label.startswith("Background") else "drawing"
            self.assertEqual(self.js("return window.openedPickers"),
                             [f"{field}-picker=#{state[field]}"])
        else:
            self.fail(f"no check for {label}")
        self.assertEqual(self.js("return [...document.querySelectorAll('[role=menu]')].filter(m => !m.hidden).length"),
                         2 if label == "Paths" else 0)

    def test_keyboard_menubar_pattern(self):
        self.open()
        file_item = self.item("file")
        self.keys("F10")
        self.assertEqual(self.js("return document.activeElement.textContent"), "file")
        self.assertTrue(self.js("return document.activeElement.matches(':focus-visible')"))
        ring = self.js("const s = getComputedStyle(document.activeElement);"
                       "return [s.outlineStyle, parseFloat(s.outlineWidth)]")
        self.assertEqual(ring[0], "solid")
        self.assertGreaterEqual(ring[1], 2)
        self.keys("Down")
        self.assertEqual(file_item.get_attribute("aria-expanded"), "true")
        self.assertEqual(self.js("return document.activeElement.textContent"), "Save image..")
        self.keys("Up")
        self.assertEqual(self.js("return document.activeElement.textContent"), "quit")
        self.keys("Up", "Right")
        self.assertEqual(self.js("return document.activeElement.textContent"), "1")
        self.keys("Left")
        self.assertEqual(self.item("Paths").get_attribute("aria-expanded"), "false")
        self.assertEqual(self.js("return document.activeElement.textContent"), "Paths")
        self.keys("Space")  # opens the submenu on its first entry
        self.keys("Down", "Down", "Space")  # chooses 3
        self.assertEqual(self.state()["path"], 3)
        self.assertEqual(self.js("return document.activeElement.textContent"), "file")
        self.assertEqual(file_item.get_attribute("aria-expanded"), "false")
        # Home and End; Escape in the submenu closes only the submenu.
        self.keys("Down", "End")
        self.assertEqual(self.js("return document.activeElement.textContent"), "quit")
        self.keys("Home")
        self.assertEqual(self.js("return document.activeElement.textContent"), "Save image..")
        self.keys("Up", "Up", "Right", "Escape")
        self.assertEqual(self.item("Paths").get_attribute("aria-expanded"), "false")
        self.assertEqual(file_item.get_attribute("aria-expanded"), "true")
        self.assertEqual(self.js("return document.activeElement.textContent"), "Paths")
        self.keys("Escape")
        self.assertEqual(file_item.get_attribute("aria-expanded"), "false")
        self.assertEqual(self.js("return document.activeElement.textContent"), "file")
        self.keys("F10")  # F10 again leaves the bar
        self.assertNotEqual(self.js("return document.activeElement.textContent"), "file")
        self.keys("Alt")  # Alt pressed and released alone focuses it
        self.assertEqual(self.js("return document.activeElement.textContent"), "file")
        # Tab leaves the bar and closes its menus.
        self.keys("Down")
        ActionChains(self.driver).send_keys(Keys.TAB).perform()
        self.assertEqual(file_item.get_attribute("aria-expanded"), "false")
        self.assertEqual(self.js("return document.activeElement.id"), "png")
        self.keys("Alt")
        # A digit in the Paths submenu moves to that entry.
        self.keys("Down", "Up", "Up", "Right")
        ActionChains(self.driver).send_keys("7").perform()
        self.keys("Return")
        self.assertEqual(self.state()["hash"], address(7, "000000", "ffffff"))
        self.assert_canvas_shows(7, "000000", "ffffff", 1, "path 7 by its digit")

    def test_mouse(self):
        self.open()
        ActionChains(self.driver).click(self.item("file")).perform()
        self.assertEqual(self.item("file").get_attribute("aria-expanded"), "true")
        ActionChains(self.driver).move_to_element(self.item("Paths")).perform()
        self.assertEqual(self.item("Paths").get_attribute("aria-expanded"), "true")
        ActionChains(self.driver).move_to_element(self.item("9")).click().perform()
        self.assertEqual(self.state()["hash"], address(9, "000000", "ffffff"))
        self.assert_canvas_shows(9, "000000", "ffffff", 1, "path 9 by mouse")
        self.assertEqual(self.item("file").get_attribute("aria-expanded"), "false")
        # A click outside closes an open menu and runs nothing.
        ActionChains(self.driver).click(self.item("file")).perform()
        ActionChains(self.driver).move_to_element_with_offset(
            self.driver.find_element(By.ID, "canvas"), 200, 200).click().perform()
        self.assertEqual(self.item("file").get_attribute("aria-expanded"), "false")
        ActionChains(self.driver).click(self.item("file")).click(self.item("Save image..")).perform()
        self.assertEqual(self.downloaded("9.bmp"), reference_bmp(9, "000000", "ffffff"))

    def tap(self, element):
        rect = self.js("const r = arguments[0].getBoundingClientRect();"
                       "return [r.x + r.width / 2, r.y + r.height / 2];", element)
        point = [{"x": rect[0], "y": rect[1]}]
        BROWSER.cdp("Input.dispatchTouchEvent", type="touchStart", touchPoints=point)
        BROWSER.cdp("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        time.sleep(0.05)

    def test_touch(self):
        self.open()
        BROWSER.cdp("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=1)
        try:
            self.tap(self.item("file"))
            self.assertEqual(self.item("file").get_attribute("aria-expanded"), "true")
            self.tap(self.item("Paths"))
            self.assertEqual(self.item("Paths").get_attribute("aria-expanded"), "true")
            self.tap(self.item("6"))
            self.assertEqual(self.state()["hash"], address(6, "000000", "ffffff"))
            self.assert_canvas_shows(6, "000000", "ffffff", 1, "path 6 by touch")
        finally:
            BROWSER.cdp("Emulation.setTouchEmulationEnabled", enabled=False)

    def choose_colour(self, label, value):
        """Opens a colour entry by mouse; value is chosen, or None cancels."""
        ActionChains(self.driver).click(self.item("file")).click(self.item(label)).perform()
        field = "background" if label.startswith("Background") else "drawing"
        if value is not None:
            self.js("const picker = document.getElementById(arguments[0]);"
                    "picker.value = arguments[1];"
                    "picker.dispatchEvent(new Event('input', {bubbles: true}));"
                    "picker.dispatchEvent(new Event('change', {bubbles: true}));",
                    f"{field}-picker", value)
        return field

    def test_colour_chosen_and_cancelled(self):
        self.open(address(8, "000000", "ffffff"))
        self.choose_colour("Backgroundd color..", "#102040")
        self.assertEqual(self.js("return window.openedPickers"), ["background-picker=#000000"])
        self.assertEqual(self.state()["hash"], address(8, "102040", "ffffff"))
        self.assert_canvas_shows(8, "102040", "ffffff", 1, "a background chosen")
        self.choose_colour("Drawing color..", "#FFCC00")
        self.assertEqual(self.js("return window.openedPickers")[-1], "drawing-picker=#ffffff")
        self.assert_canvas_shows(8, "102040", "ffcc00", 1, "a drawing colour chosen")
        # Cancelled: the picker opens on the colour in use, and nothing changes.
        for label, field in (("Backgroundd color..", "background"), ("Drawing color..", "drawing")):
            with self.subTest(cancelled=label):
                before = self.state()
                self.choose_colour(label, None)
                self.assertEqual(self.js("return window.openedPickers")[-1],
                                 f"{field}-picker=#{before[field]}")
                self.assertEqual(self.state(), before)
                self.assert_canvas_shows(8, "102040", "ffcc00", 1, "after a cancelled picker")

    def test_quit_closes_a_window_a_script_opened(self):
        # Opened by a script after a click, as a pop-up must be.
        self.open()
        first = self.driver.current_window_handle
        self.js("const b = document.createElement('button'); b.id = 'opener'; b.textContent = 'open';"
                "b.addEventListener('click', () => window.open(arguments[0], '_blank'));"
                "document.body.append(b);", PAGE_URL)
        self.driver.find_element(By.ID, "opener").click()
        self.wait_for(lambda: len(self.driver.window_handles) == 2, "no second window")
        second = [h for h in self.driver.window_handles if h != first][0]
        self.driver.switch_to.window(second)
        self.wait_for(lambda: self.js("return typeof core !== 'undefined' && core !== null"),
                      "the second page did not start")
        ActionChains(self.driver).click(self.item("file")).click(self.item("quit")).perform()
        self.wait_for(lambda: len(self.driver.window_handles) == 1, "quit left the window open")
        self.driver.switch_to.window(first)

    def test_quit_where_the_window_stays_leaves_a_notice_and_a_way_back(self):
        self.open(address(4, "123456", "fedcba"))
        ActionChains(self.driver).click(self.item("file")).click(self.item("quit")).perform()
        self.assertEqual(self.driver.find_elements(By.ID, "canvas"), [])
        self.assertEqual(self.driver.find_elements(By.ID, "menubar"), [])
        self.assertEqual(self.js("return document.body.innerText.trim()"),
                         "quorvile has ended. Start quorvile again")
        self.keys("F10")  # the ended program takes no command
        self.driver.find_element(By.LINK_TEXT, "Start quorvile again").click()
        self.wait_for(lambda: self.js("return typeof core !== 'undefined' && core !== null"),
                      "the page did not start again")
        self.assertEqual(self.state()["hash"], address(1, "000000", "ffffff"))
        self.assert_canvas_shows(1, "000000", "ffffff", 1, "started again")


# Fragments: what a link gives, and what the page shows for it.
GOOD_FRAGMENTS = [
    {"name": "all three", "fragment": "#path=9&background=102040&drawing=ffcc00",
     "shows": (9, "102040", "ffcc00")},
    {"name": "upper case and in another order", "fragment": "#drawing=FFCC00&path=2&background=%23102040",
     "shows": (2, "102040", "ffcc00")},
    {"name": "the path alone", "fragment": "#path=6", "shows": (6, "000000", "ffffff")},
    {"name": "none", "fragment": "", "shows": (1, "000000", "ffffff")},
    {"name": "an unknown field", "fragment": "#path=3&zoom=2", "shows": (3, "000000", "ffffff")},
]
BAD_FRAGMENTS = [
    {"name": "path 10 and a bad colour", "fragment": "#path=10&background=zz&drawing=ffcc00",
     "shows": (1, "000000", "ffcc00"), "named": ["path=10", "background=zz"]},
    {"name": "path 0", "fragment": "#path=0&drawing=123456", "shows": (1, "000000", "123456"),
     "named": ["path=0"]},
    {"name": "empty values", "fragment": "#path=&background=", "shows": (1, "000000", "ffffff"),
     "named": ["path=", "background="]},
    {"name": "five digits and seven", "fragment": "#path=4&background=12345&drawing=1234567",
     "shows": (4, "000000", "ffffff"), "named": ["background=12345", "drawing=1234567"]},
    {"name": "markup", "fragment": "#path=%3Cimg%20src%3Dx%20onerror%3Dalert(1)%3E",
     "shows": (1, "000000", "ffffff"), "named": ["path=<img src=x onerror=al"]},
    {"name": "a broken escape", "fragment": "#path=%E0%A4%A&drawing=00ff00",
     "shows": (1, "000000", "00ff00"), "named": ["path="]},
]


class FragmentTest(PageTest):
    def check(self, case):
        self.open(case["fragment"])
        path, background, drawing = case["shows"]
        state = self.state()
        self.assertEqual((state["path"], state["background"], state["drawing"]), case["shows"])
        self.assertEqual(state["hash"], address(path, background, drawing))
        self.assert_canvas_shows(path, background, drawing, 1, case["name"])
        return state

    def test_links_reproduce_their_pictures(self):
        for case in GOOD_FRAGMENTS:
            with self.subTest(case["name"]):
                self.assertEqual(self.check(case)["note"], "")

    def test_bad_values_fall_back_and_are_named(self):
        for case in BAD_FRAGMENTS:
            with self.subTest(case["name"]):
                note = self.check(case)["note"]
                for named in case["named"]:
                    self.assertIn(named, note)
                self.assertEqual(self.js("return document.querySelectorAll('#note *').length"), 0)
                self.assertEqual(self.js("return document.querySelectorAll('img').length"), 0)

    def test_the_address_follows_every_command_and_a_new_one_is_followed(self):
        self.open()
        self.js("location.hash = '#path=5&drawing=ff0000'")
        self.wait_for(lambda: self.state()["path"] == 5, "a new fragment was not followed")
        self.assertEqual(self.state()["hash"], address(5, "000000", "ff0000"))
        self.assert_canvas_shows(5, "000000", "ff0000", 1, "a fragment followed")
        self.assertEqual(self.js("return history.length"), self.js("return history.length"))
        length = self.js("return history.length")
        self.keys(*"F10 Down Up Up Right Down Return".split())  # path 2
        self.assertEqual(self.state()["hash"], address(2, "000000", "ff0000"))
        self.assertEqual(self.js("return history.length"), length)  # replaced, not pushed


class NetworkTest(PageTest):
    def test_opened_from_a_file_the_page_requests_nothing(self):
        BROWSER.driver.get_log("performance")  # what came before
        self.open()
        self.keys(*"F10 Down Up Up Right Up Return".split())  # path 9
        self.driver.find_element(By.ID, "png").click()
        png = self.downloaded("9.png")
        width, height, rgb = png_rgb(png)
        self.assertEqual((width, height), (640, 480))
        self.assertEqual(differing_pixels(rgb, bmp_rgb(reference_bmp(9, "000000", "ffffff"))), 0)
        self.keys(*"F10 Down Return".split())
        self.downloaded("9.bmp")
        requests = requested_urls()
        page_loads = [u for u in requests if u.startswith(PAGE_URL)]
        others = [u for u in requests if not u.startswith(PAGE_URL) and not u.startswith("blob:")
                  and u != "about:blank"]
        print(f"\n  requests seen: {len(requests)} ({len(page_loads)} the page itself, "
              f"{len(requests) - len(page_loads) - len(others)} downloads and about:blank, "
              f"{len(others)} others)", file=sys.stderr)
        self.assertGreaterEqual(len(page_loads), 1)  # the count sees the page's own load
        self.assertEqual(others, [])


class ServedTest(PageTest):
    def test_from_a_static_server_the_page_requests_only_itself(self):
        port_probe = socket.socket()
        port_probe.bind(("127.0.0.1", 0))
        port = port_probe.getsockname()[1]
        port_probe.close()
        server = subprocess.Popen(
            [sys.executable, "-m", "http.server", "--bind", "127.0.0.1", str(port),
             "--directory", os.path.dirname(PAGE)],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            url = f"http://127.0.0.1:{port}/{os.path.basename(PAGE)}"
            self.wait_for(lambda: listening(port), "the server did not start")
            BROWSER.driver.get_log("performance")
            BROWSER.device_scale(1)
            self.driver.get(url + address(9, "123456", "fedcba"))
            self.wait_for(lambda: self.js("return typeof core !== 'undefined' && core !== null"),
                          "the served page did not start")
            self.assert_canvas_shows(9, "123456", "fedcba", 1, "served")
            self.assertEqual(requested_urls(), [url])  # a fragment is never sent
        finally:
            browser.stop(server)


def listening(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=1).close()
        return True
    except OSError:
        return False


def requested_urls():
    """The URLs of every request the browser sent since the last call."""
    urls = []
    for entry in BROWSER.driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] == "Network.requestWillBeSent":
            urls.append(message["params"]["request"]["url"])
    return urls


def main():
    global PAGE, RENDER, MENU_ROUTES, PAGE_URL
    PAGE, RENDER, MENU_ROUTES = (os.path.abspath(a) for a in sys.argv[1:4])
    PAGE_URL = "file://" + PAGE
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[4:])


if __name__ == "__main__":
    main()
