"""Headless Chromium for the page's tests and measurements.

Starts Debian's chromium with a profile directory of its own and the
DevTools protocol on a port it picks, attaches chromedriver to it (Selenium),
and stops both by their process ids. --no-sandbox only when running as root,
where Chromium's sandbox cannot start.
"""
import base64
import os
import shutil
import signal
import subprocess
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

FLAGS = [
    "--headless",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--no-default-browser-check",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-extensions",
    "--disable-default-apps",
    "--metrics-recording-only",
    "--password-store=basic",
    "--hide-scrollbars",
    "--window-size=1400,1100",
]


def stop(process):
    """Ends a process we started, by its pid: TERM, then KILL after 5 s."""
    if process.poll() is not None:
        return
    os.kill(process.pid, signal.SIGTERM)
    try:
        process.wait(5)
    except subprocess.TimeoutExpired:
        os.kill(process.pid, signal.SIGKILL)
        process.wait()


class Browser:
    def __init__(self, downloads=None, performance_log=False):
        self.profile = tempfile.mkdtemp(prefix="quorvile-web-profile-")
        flags = FLAGS + [f"--user-data-dir={self.profile}", "--remote-debugging-port=0"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        self.chromium = subprocess.Popen(
            [shutil.which("chromium")] + flags + ["about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.time() + 30
        while not (os.path.exists(port_file) and open(port_file).read().count("\n") >= 1):
            if time.time() > deadline or self.chromium.poll() is not None:
                self.close()
                raise RuntimeError("chromium did not start")
            time.sleep(0.05)
        port = open(port_file).read().split("\n")[0]
        options = webdriver.ChromeOptions()
        options.debugger_address = f"127.0.0.1:{port}"
        if performance_log:
            options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
        self.service = Service(shutil.which("chromedriver"), log_output=subprocess.DEVNULL) \
            if "log_output" in Service.__init__.__code__.co_varnames \
            else Service(shutil.which("chromedriver"))
        self.driver = webdriver.Chrome(service=self.service, options=options)
        self.driver.set_script_timeout(60)
        if downloads:
            self.cdp("Browser.setDownloadBehavior",
                     behavior="allow", downloadPath=downloads, eventsEnabled=True)

    def cdp(self, command, **params):
        return self.driver.execute_cdp_cmd(command, params)

    def device_scale(self, ratio, width=1400, height=1100):
        self.cdp("Emulation.setDeviceMetricsOverride", width=width, height=height,
                 deviceScaleFactor=ratio, mobile=False)

    def screenshot(self, x, y, width, height):
        """The device pixels of a CSS-pixel rectangle of the page, as PNG bytes."""
        shot = self.cdp("Page.captureScreenshot", format="png", fromSurface=True,
                        clip={"x": x, "y": y, "width": width, "height": height, "scale": 1})
        return base64.b64decode(shot["data"])

    def close(self):
        driver = getattr(self, "driver", None)
        if driver:
            try:
                driver.quit()
            except Exception:
                pass
        service = getattr(self, "service", None)
        if service and service.process:
            stop(service.process)
        stop(self.chromium)
        shutil.rmtree(self.profile, ignore_errors=True)
