#!/usr/bin/env python3
"""Opens a kivra-batch report in headless Chromium and checks it as a reader meets it.

    report_in_chromium.py --batch KIVRA_BATCH [--screenshot OUT.png] [--keep DIR]
        makes a small sweep with --report in a temporary folder, then checks its page;
    report_in_chromium.py --page REPORT_HTML --screenshot OUT.png [--width W --height H]
        checks a page that exists and keeps the screenshot.

The check: every chart is a picture the browser decoded (naturalWidth > 0,
one in each figure), the page holds no script and fetches nothing outside
itself, and the browser's console logged no error. Chromium is driven through
chromedriver's WebDriver interface over HTTP. Exit 0 when the page passes, 1
when it does not, 77 (a skip) when chromium or chromedriver is absent.
"""

import argparse
import base64
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

SKIP = 77


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebDriver:
    """The few WebDriver commands the check needs, on a chromedriver of its own."""

    def __init__(self, chromedriver, chromium, profile, width, height, log):
        self.port = free_port()
        self.process = subprocess.Popen([chromedriver, f"--port={self.port}"], stdout=log, stderr=log)
        self.base = f"http://127.0.0.1:{self.port}"
        deadline = time.monotonic() + 30
        while True:
            try:
                if self.call("GET", "/status")["ready"]:
                    break
            except (urllib.error.URLError, ConnectionError):
                pass
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise RuntimeError("chromedriver did not start")
            time.sleep(0.1)
        args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--hide-scrollbars",
                f"--user-data-dir={profile}", f"--window-size={width},{height}"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
        caps = {"browserName": "chrome",
                "goog:chromeOptions": {"binary": chromium, "args": args},
                "goog:loggingPrefs": {"browser": "ALL"}}
        self.session = self.call("POST", "/session", {"capabilities": {"alwaysMatch": caps}})["sessionId"]

    def call(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=120) as response:
                return json.loads(response.read())["value"]
        except urllib.error.HTTPError as e:
            raise RuntimeError(f"WebDriver {method} {path}: {e.read().decode(errors='replace')}") from e

    def command(self, method, path, body=None):
        return self.call(method, f"/session/{self.session}{path}", body)

    def close(self):
        try:
            self.command("DELETE", "")
        except Exception:  # the browser may be gone already; the driver is stopped below
            pass
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


PAGE_FACTS = """
const images = Array.from(document.images);
return {
  images: images.map(i => ({alt: i.alt, complete: i.complete, width: i.naturalWidth, height: i.naturalHeight,
                            inline: i.src.startsWith('data:image/png;base64,')})),
  figures: document.querySelectorAll('figure').length,
  scripts: document.scripts.length,
  fetched: performance.getEntriesByType('resource').map(e => e.name).filter(n => !n.startsWith('data:')),
  text: document.body.innerText,
};
"""


def check_page(page, screenshot, width, height):
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    chromedriver = shutil.which("chromedriver")
    if not chromium or not chromedriver:
        print("SKIP: chromium and chromedriver are needed (Debian: chromium chromium-driver; make deps)")
        return SKIP
    failures = []
    with tempfile.TemporaryDirectory(prefix="kivra-chromium-") as profile, \
            open(os.path.join(profile, "chromedriver.log"), "w") as log:
        driver = WebDriver(chromedriver, chromium, os.path.join(profile, "profile"), width, height, log)
        try:
            driver.command("POST", "/url", {"url": "file://" + os.path.abspath(page)})
            facts = driver.command("POST", "/execute/sync", {"script": PAGE_FACTS, "args": []})
            shot = driver.command("GET", "/screenshot")
            with open(screenshot, "wb") as f:
                f.write(base64.b64decode(shot))
            try:
                console = driver.command("POST", "/se/log", {"type": "browser"})
            except RuntimeError:
                console = driver.command("POST", "/log", {"type": "browser"})
        finally:
            driver.close()

    images = facts["images"]
    for i in images:
        if not i["complete"] or i["width"] == 0 or i["height"] == 0:
            failures.append(f"the chart \"{i['alt']}\" did not render (a broken picture)")
        if not i["inline"]:
            failures.append(f"the chart \"{i['alt']}\" is not held in the page")
    if facts["figures"] != len(images):
        failures.append(f"{facts['figures']} figures but {len(images)} pictures")
    if facts["scripts"]:
        failures.append(f"the page holds {facts['scripts']} scripts")
    if facts["fetched"]:
        failures.append("the page fetched " + ", ".join(facts["fetched"]))
    errors = [e["message"] for e in console if e.get("level") == "SEVERE"]
    failures += ["console error: " + e for e in errors]
    print(f"{page}: {len(images)} charts rendered, {len(console)} console messages, screenshot {screenshot}")
    for f in failures:
        print("FAIL: " + f)
    return (1 if failures else 0), facts


def sweep_and_check(batch, screenshot, keep):
    work = keep or tempfile.mkdtemp(prefix="kivra-report-")
    settings = os.path.join(work, "kivraopt.ini")
    with open(settings, "w") as f:
        f.write("[general]\nw_width=10\nw_height=10\nini_n_agents=20\nn_cycles=40\nsave_details=1\n")
    out = os.path.join(work, "study")
    # A sweep of 2 x 2 values, 3 replicates each, and its report at the end.
    run = subprocess.run([batch, "--settings", settings, "--sweep", "pd.DC=5,7", "--sweep", "ca.metanorms=0,1",
                          "--replicates", "3", "--seed", "11", "--out", out, "--report"],
                         capture_output=True, text=True)
    if run.returncode != 0:
        print(f"FAIL: kivra-batch exited {run.returncode}: {run.stderr}")
        return 1
    result = check_page(os.path.join(out, "report.html"), screenshot or os.path.join(work, "report.png"), 1400, 2400)
    if result == SKIP:
        return SKIP
    code, facts = result
    # A picture for every chart whose data lies beside the page: each outcome
    # against each key, and each trajectory.
    # The regimes add each outcome's runs as dots (their data is run_outcomes.csv)
    # and the phase diagram of the two keys.
    files = os.listdir(os.path.join(out, "report"))
    charts = [n for n in files if "_by_" in n or n.startswith("trajectory_") or n.startswith("phase_")]
    charts += ["distribution of " + n for n in files if n.startswith("outcome_") and "_by_" not in n]
    if len(facts["images"]) != len(charts) or not charts:
        print(f"FAIL: {len(facts['images'])} pictures on the page for {len(charts)} charts")
        code = 1
    for wanted in ["12 of 12 runs complete and verified", "pd.DC", "ca.metanorms",
                   "Cooperation in the Collective Action game", "Trajectories",
                   "expanded percentile bootstrap", "centred moving average", "Regimes", "Phase diagrams",
                   "--regime C_in_CA=0.5", "--trend-threshold 0.05"]:
        if wanted not in facts["text"]:
            print(f"FAIL: the page does not say \"{wanted}\"")
            code = 1
    # A small sensitivity study: its section of indices, and its outcomes as dots against each key.
    sampled = os.path.join(work, "sensitivity")
    run = subprocess.run([batch, "--settings", settings, "--design", "sensitivity:4", "--range", "pd.DC=5..9",
                          "--range", "general.mutation=log:0.001..0.1", "--replicates", "2", "--common-seeds",
                          "--seed", "11", "--out", sampled, "--report"], capture_output=True, text=True)
    if run.returncode != 0:
        print(f"FAIL: kivra-batch exited {run.returncode}: {run.stderr}")
        return 1
    result = check_page(os.path.join(sampled, "report.html"), os.path.join(work, "sensitivity.png"), 1400, 2400)
    if result == SKIP:
        return SKIP
    sampled_code, facts = result
    code = code or sampled_code
    for wanted in ["Which keys matter", "sensitivity:4", "common seeds", "Each dot is a point of the design"]:
        if wanted not in facts["text"]:
            print(f"FAIL: the sensitivity study's page does not say \"{wanted}\"")
            code = 1
    if not keep:
        shutil.rmtree(work, ignore_errors=True)
    return code


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--batch", help="kivra-batch, to make a sweep and check its report")
    parser.add_argument("--keep", help="with --batch: the folder to work in, kept afterwards")
    parser.add_argument("--page", help="a report.html to check")
    parser.add_argument("--screenshot", help="where the screenshot goes (needed with --page)")
    parser.add_argument("--width", type=int, default=1400)
    parser.add_argument("--height", type=int, default=2400)
    a = parser.parse_args()
    if a.batch:
        return sweep_and_check(a.batch, a.screenshot, a.keep)
    if a.page and a.screenshot:
        result = check_page(a.page, a.screenshot, a.width, a.height)
        return result if result == SKIP else result[0]
    parser.error("give --batch, or --page and --screenshot")


if __name__ == "__main__":
    sys.exit(main())
