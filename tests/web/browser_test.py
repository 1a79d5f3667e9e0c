"""The page in headless Chromium: drawings given through its file inputs, the inventory, the
template, the extract and its downloads, each compared byte for byte with what tagsift writes
over the same files; no request beyond the page's own files; screenshots kept as artefacts.

browser_test.py WEB_DIR TAGSIFT MAKE_ARCHIVE SHARED_DWG ARTEFACTS (see run.sh)
"""

import base64
import functools
import http.server
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from urllib.parse import urlparse

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait

WEB_DIR, TAGSIFT, MAKE_ARCHIVE, SHARED_DWG, ARTEFACTS = sys.argv[1:6]
OWN_FILES = {"/", "/index.html", "/style.css", "/tagsift.js"}
ARCHIVE_DRAWINGS = 300


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    requested = []

    def log_message(self, *args):
        pass

    def do_GET(self):
        QuietHandler.requested.append(self.path)
        super().do_GET()


def tagsift(args, cwd):
    """tagsift's status and standard error for `args`, run in `cwd`."""
    run = subprocess.run([TAGSIFT, *args], cwd=cwd, stdin=subprocess.DEVNULL,
                         capture_output=True, timeout=300)
    if run.returncode not in (0, 1):
        raise AssertionError(f"tagsift {args}: status {run.returncode}: {run.stderr!r}")
    return run.stderr.decode("utf-8", "replace")


def reports_of(stderr):
    """The reports of drawings not read whole, as the page lists them."""
    return [line[len("tagsift: "):] for line in stderr.splitlines()
            if re.search(r": (damaged|.*; skipped$)", line) and not line.startswith("tagsift: warning")]


def summary_of(stderr):
    lines = [line for line in stderr.splitlines() if re.match(r"tagsift: [0-9,]+ drawings?, ", line)]
    return lines[-1][len("tagsift: "):]


def without_time(summary):
    return re.sub(r", [0-9.]+ s$", "", summary)


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="tagsift-browser-")
        os.makedirs(ARTEFACTS, exist_ok=True)
        handler = functools.partial(QuietHandler, directory=WEB_DIR)
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.origin = f"http://127.0.0.1:{cls.server.server_port}"

        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium")
        for argument in ("--headless=new", "--disable-gpu", "--disable-background-networking",
                         "--disable-component-update", "--disable-sync", "--no-first-run",
                         "--disable-default-apps", "--window-size=1280,1000",
                         f"--user-data-dir={os.path.join(cls.scratch, 'profile')}"):
            options.add_argument(argument)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
        options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
        cls.driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
        cls.driver.set_script_timeout(60)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.shutdown()
        shutil.rmtree(cls.scratch, ignore_errors=True)

    # --- The page ---------------------------------------------------------------------------

    def open_page(self, url=None):
        for log in ("browser", "performance"):
            self.driver.get_log(log)  # what earlier tests left
        self.driver.get(url or self.origin + "/index.html")
        WebDriverWait(self.driver, 60).until(
            lambda d: d.find_element(By.ID, "tagsift-app").get_attribute("data-ready") == "true")

    def element(self, id):
        return self.driver.find_element(By.ID, id)

    def wait_idle(self, shown, timeout=300):
        """Waits until section `shown` is visible and the page is no longer busy."""
        def done(driver):
            error = self.element("error")
            if error.is_displayed():
                raise AssertionError("the page says: " + error.text)
            return (self.element(shown).is_displayed()
                    and self.element("tagsift-app").get_attribute("aria-busy") == "false")
        WebDriverWait(self.driver, timeout, poll_frequency=0.2).until(done)

    def downloads_into(self, folder):
        os.makedirs(folder, exist_ok=True)
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": folder})

    def download(self, button, folder, name):
        self.element(button).click()
        path = os.path.join(folder, name)
        WebDriverWait(self.driver, 120, poll_frequency=0.2).until(
            lambda d: os.path.exists(path) and not any(n.endswith(".crdownload") for n in os.listdir(folder)))
        self.wait_idle("result-section")
        with open(path, "rb") as file:
            return file.read()

    def texts(self, list_id):
        return [item.text for item in self.element(list_id).find_elements(By.TAG_NAME, "li")]

    def screenshot(self, name):
        """The whole page, beyond the window too."""
        metrics = self.driver.execute_cdp_cmd("Page.getLayoutMetrics", {})
        size = metrics.get("cssContentSize", metrics["contentSize"])
        shot = self.driver.execute_cdp_cmd("Page.captureScreenshot", {
            "format": "png", "captureBeyondViewport": True,
            "clip": {"x": 0, "y": 0, "width": size["width"], "height": min(size["height"], 6000), "scale": 1}})
        with open(os.path.join(ARTEFACTS, name), "wb") as file:
            file.write(base64.b64decode(shot["data"]))

    def template(self, cwd):
        """The page's template, written for tagsift beside the drawings."""
        text = self.element("template").get_property("value")
        path = os.path.join(cwd, "PAGE.TXT")
        with open(path, "w", encoding="utf-8", newline="") as file:
            file.write(text)
        return text, path

    def compare_extract(self, cwd, paths, csv_args, csv_bytes, jsonl_bytes, template_path):
        out = os.path.join(self.scratch, "cli")
        stderr = tagsift(["-t", template_path, *csv_args, "-o", out + ".csv", *paths], cwd)
        tagsift(["-t", template_path, "-f", "jsonl", "-o", out + ".jsonl", *paths], cwd)
        with open(out + ".csv", "rb") as file:
            self.assertEqual(file.read(), csv_bytes, "csv")
        with open(out + ".jsonl", "rb") as file:
            self.assertEqual(file.read(), jsonl_bytes, "jsonl")
        return stderr

    def assert_console_clean(self):
        """Nothing went wrong in the page or its worker, and nothing broke the page's policy."""
        severe = [entry["message"] for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]
        self.assertEqual([], severe)

    def assert_own_requests_only(self):
        """Every request the page, its worker and the server saw was for the page's own files."""
        self.assert_console_clean()
        urls = set()
        for entry in self.driver.get_log("performance"):
            if '"Network.requestWillBeSent"' in entry["message"]:
                match = re.search(r'"request":\{.*?"url":"([^"]*)"', entry["message"])
                if match:
                    urls.add(match.group(1))
        urls.update(self.driver.execute_script(
            "return performance.getEntriesByType('resource').map(e => e.name)"))
        for url in urls:
            parsed = urlparse(url)
            # blob: and data: are the page's own memory; chrome: is the browser's own (its
            # download handling), not a request of the page.
            if parsed.scheme in ("blob", "data", "chrome"):
                continue
            self.assertEqual(f"{parsed.scheme}://{parsed.netloc}", self.origin, url)
            self.assertIn(parsed.path, OWN_FILES, url)
        self.assertTrue(set(QuietHandler.requested) <= OWN_FILES, QuietHandler.requested)
        # The policy forbids any connection: a request the page's own script would make fails.
        outcome = self.driver.execute_async_script(
            "const done = arguments[0];"
            "fetch('/index.html').then(() => done('sent'), () => done('refused'))")
        self.assertEqual("refused", outcome)
        self.driver.get_log("browser")  # the policy's report of that refusal

    # --- The tests ------------------------------------------------------------------------

    def test_an_archive_folder_gives_what_tagsift_gives(self):
        root = os.path.join(self.scratch, "work")
        archive = os.path.join(root, "archive")
        os.makedirs(os.path.join(archive, "drawings"))
        subprocess.run([MAKE_ARCHIVE, "archive", os.path.join(archive, "drawings"), str(ARCHIVE_DRAWINGS)],
                       check=True, capture_output=True)
        # A drawing with a damaged record, one of a later version, a file that is no drawing, and
        # what a folder search passes over: a name that is no drawing's, a hidden folder.
        os.makedirs(os.path.join(archive, "Odd"))
        with open(os.path.join(archive, "drawings", "D0000002.DWG"), "rb") as file:
            damaged = bytearray(file.read())
        damaged[struct.unpack_from("<I", damaged, 0x14)[0] + 200] = 0xEE
        with open(os.path.join(archive, "Odd", "hit.dwg"), "wb") as file:
            file.write(damaged)
        with open(os.path.join(archive, "Odd", "new.DWG"), "wb") as file:
            file.write(b"AC1015" + bytes(200))
        with open(os.path.join(archive, "Odd", "notes.dwg"), "wb") as file:
            file.write(b"Meeting notes\r\n3 pumps\r\n")
        with open(os.path.join(archive, "readme.txt"), "w") as file:
            file.write("not a drawing's name\n")
        os.makedirs(os.path.join(archive, ".old"))
        shutil.copy(os.path.join(archive, "Odd", "hit.dwg"), os.path.join(archive, ".old", "a.dwg"))

        self.open_page()
        self.element("pick-folder").send_keys(archive)
        self.wait_idle("inventory-section")
        found = ARCHIVE_DRAWINGS + 3
        self.assertEqual(f"{found} of {found} drawings done", self.element("progress-text").text)
        self.screenshot("inventory.png")

        starter = os.path.join(self.scratch, "STARTER.TXT")
        stderr = tagsift(["--tags", "--starter-template", starter, "--force", "archive"], root)
        with open(starter, encoding="utf-8") as file:
            expected = file.read().replace("\r\n", "\n")
        self.assertEqual(expected.rstrip("\n"), self.element("template").get_property("value").rstrip("\n"))
        self.assertEqual(without_time(summary_of(stderr)),
                         without_time(self.element("inventory-summary").text))
        inventory = os.path.join(self.scratch, "inventory.jsonl")
        tagsift(["--tags", "-f", "jsonl", "-o", inventory, "archive"], root)
        with open(inventory, encoding="utf-8") as file:
            expected_rows = [[r["block"], r["tag"], f"{r['insertions']:,}", f"{r['drawings']:,}",
                              f"{r['width']:,}", "yes" if r["numeric"] else "no", r["sample"]]
                             for r in map(json.loads, file)]
        rows = self.driver.execute_script(
            "return Array.from(document.querySelectorAll('#inventory tbody tr'),"
            " tr => Array.from(tr.children).slice(1).map(cell => cell.textContent))")
        self.assertEqual(expected_rows, rows)

        # Untick a tag under every block: the template follows; then extract with it.
        tag = expected_rows[0][1]
        for index, row in enumerate(expected_rows):
            if row[1] == tag:
                self.element(f"use-{index}").click()
        WebDriverWait(self.driver, 30).until(
            lambda d: self.element("template").get_property("value").rstrip("\n").splitlines()
            == [line for line in expected.rstrip("\n").splitlines() if not line.startswith(tag + " ")])
        text, template_path = self.template(root)
        self.element("extract").click()
        self.wait_idle("result-section")
        self.screenshot("result.png")

        downloads = os.path.join(self.scratch, "downloads-archive")
        self.downloads_into(downloads)
        csv_bytes = self.download("download-csv", downloads, "extract.csv")
        jsonl_bytes = self.download("download-jsonl", downloads, "extract.jsonl")
        stderr = self.compare_extract(root, ["archive"], [], csv_bytes, jsonl_bytes, template_path)
        self.assertEqual(reports_of(stderr), self.texts("problems"))
        self.assertEqual(3, len(self.texts("problems")))
        self.assertEqual(without_time(summary_of(stderr)), without_time(self.element("result-summary").text))

        # At 200 % zoom the page reflows: nothing but the wide tables' own boxes scrolls sideways.
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": 640, "height": 1000, "deviceScaleFactor": 2, "mobile": False})
        try:
            self.screenshot("result-zoom-200.png")
            self.assertLessEqual(
                self.driver.execute_script("return document.documentElement.scrollWidth"),
                self.driver.execute_script("return document.documentElement.clientWidth"))
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        self.assert_own_requests_only()

    @unittest.skipUnless(os.path.isdir(SHARED_DWG), f"no real drawings in {SHARED_DWG}")
    def test_real_drawings_give_what_tagsift_gives(self):
        names = sorted(os.listdir(SHARED_DWG), key=os.fsencode)
        self.open_page()
        self.element("pick-files").send_keys("\n".join(os.path.join(SHARED_DWG, n) for n in names))
        self.wait_idle("inventory-section")
        self.assertEqual(f"{len(names)} of {len(names)} drawings done", self.element("progress-text").text)
        self.screenshot("real-inventory.png")
        _, template_path = self.template(self.scratch)
        self.element("extract").click()
        self.wait_idle("result-section")
        # The csv choices changed after the extract: the download has the new ones.
        Select(self.element("delimiter")).select_by_value(";")
        self.element("bom").click()
        downloads = os.path.join(self.scratch, "downloads-real")
        self.downloads_into(downloads)
        csv_bytes = self.download("download-csv", downloads, "extract.csv")
        jsonl_bytes = self.download("download-jsonl", downloads, "extract.jsonl")
        self.screenshot("real-result.png")
        stderr = self.compare_extract(SHARED_DWG, names, ["--delimiter", ";", "--no-bom"],
                                      csv_bytes, jsonl_bytes, template_path)
        self.assertEqual(reports_of(stderr), self.texts("problems"))
        # The template edited after the extract: the download is made with the new one.
        area = self.element("template")
        edited = "\n".join(line for line in area.get_property("value").splitlines()
                           if not line.startswith("BL:PATH "))
        self.driver.execute_script("arguments[0].value = arguments[1]", area, edited)
        downloads = os.path.join(self.scratch, "downloads-edited")
        self.downloads_into(downloads)
        jsonl_bytes = self.download("download-jsonl", downloads, "extract.jsonl")
        edited_path = os.path.join(self.scratch, "EDITED.TXT")
        with open(edited_path, "w", encoding="utf-8") as file:
            file.write(edited)
        out = os.path.join(self.scratch, "edited.jsonl")
        tagsift(["-t", edited_path, "-f", "jsonl", "-o", out, *names], SHARED_DWG)
        with open(out, "rb") as file:
            self.assertEqual(file.read(), jsonl_bytes)
        self.assertNotIn(b"BL:PATH", jsonl_bytes)
        self.assert_own_requests_only()

    def test_the_page_works_from_a_local_folder(self):
        folder = os.path.join(self.scratch, "local")
        os.makedirs(folder)
        subprocess.run([MAKE_ARCHIVE, "archive", folder, "4"], check=True, capture_output=True)
        names = sorted(os.listdir(folder))
        self.open_page("file://" + os.path.abspath(os.path.join(WEB_DIR, "index.html")))
        self.element("pick-files").send_keys("\n".join(os.path.join(folder, n) for n in names))
        self.wait_idle("inventory-section")
        starter = os.path.join(self.scratch, "LOCAL.TXT")
        tagsift(["--tags", "--starter-template", starter, "--force", *names], folder)
        with open(starter, encoding="utf-8") as file:
            expected = file.read().replace("\r\n", "\n")
        self.assertEqual(expected.rstrip("\n"), self.element("template").get_property("value").rstrip("\n"))
        self.assert_console_clean()


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
