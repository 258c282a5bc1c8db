#!/usr/bin/python3
"""The viewer as a person uses it on an X desktop (Xvfb, xdotool): a drawing opened from the command
line, a second start that hands its drawing over, a click on a layout tab, Ctrl+S, Alt+F4; at 100 % and
150 %. Each picture of the drawing must match the kit's own rendering; the screenshots are kept under
build/desktop and compared loosely with the golden pictures in viewer/tests/golden."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_match import match, views  # noqa: E402

ROOT, DATA = sys.argv[1], sys.argv[2]
BIN = os.path.join(ROOT, "build", "bin", "NorvoPlanora")
REFERENCE = os.path.join(ROOT, "build", "tests", "view_demo")
OUT = os.path.join(ROOT, "build", "desktop")
GOLDEN = os.path.join(ROOT, "viewer", "tests", "golden")
failures = []


def check(ok, message):
    if not ok:
        failures.append(message)
        print("FAILED: " + message, flush=True)


class Desktop:
    def __init__(self, dpi):
        self.display = None
        for n in range(260, 360):
            if not os.path.exists(f"/tmp/.X{n}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{n}"):
                self.display = f":{n}"
                break
        self.xvfb = subprocess.Popen(["Xvfb", self.display, "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-noreset"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.tmp = tempfile.mkdtemp()
        self.env = dict(os.environ, DISPLAY=self.display, XDG_CONFIG_HOME=os.path.join(self.tmp, "config"),
                        XDG_DATA_HOME=os.path.join(self.tmp, "data"), NP_REGISTRY_DIR=os.path.join(self.tmp, "reg"),
                        XDG_RUNTIME_DIR=os.path.join(self.tmp, "run"), NP_DEBUG_OUTPUT=os.path.join(self.tmp, "log"))
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        for _ in range(100):
            if self.x(["getdisplaygeometry"]).returncode == 0:
                break
            time.sleep(0.1)
        if dpi != 96:
            subprocess.run(["xrdb", "-nocpp", "-merge"], input=f"Xft.dpi: {dpi}\n", text=True, env=self.env)

    def x(self, args):
        return subprocess.run(["xdotool"] + args, env=self.env, capture_output=True, text=True)

    def log(self):
        try:
            return open(self.env["NP_DEBUG_OUTPUT"], encoding="utf-8", errors="replace").read()
        except OSError:
            return ""

    def shot(self, name):
        os.makedirs(OUT, exist_ok=True)
        path = os.path.join(OUT, name)
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True)
        return path

    def settle(self, name, timeout=30):
        previous, deadline = None, time.time() + timeout
        while time.time() < deadline:
            path = self.shot(name)
            data = open(path, "rb").read()
            if data == previous:
                return path
            previous = data
            time.sleep(0.5)
        return path

    def close(self):
        self.xvfb.terminate()
        self.xvfb.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)


def compare(png, drawing, layout, area, label):
    kit_ink, recall, precision = match(png, drawing, layout, area, REFERENCE)
    print(f"{label}: {area}: recall {recall:.3f} precision {precision:.3f}", flush=True)
    check(kit_ink > 20 and recall > 0.95 and precision > 0.95, f"{label}: differs from the kit's rendering")


def golden(png, name):
    """Loose comparison with a kept picture: the window chrome must not move or change colour."""
    kept = os.path.join(GOLDEN, name)
    if os.environ.get("NP_UPDATE_GOLDEN") == "1" or not os.path.exists(kept):
        os.makedirs(GOLDEN, exist_ok=True)
        shutil.copyfile(png, kept)
        print(f"golden picture written: {kept}", flush=True)
        return
    a = np.asarray(Image.open(png).convert("RGB")).astype(int)
    b = np.asarray(Image.open(kept).convert("RGB")).astype(int)
    check(a.shape == b.shape, f"{name}: size {a.shape} instead of {b.shape}")
    if a.shape == b.shape:
        differing = (np.abs(a - b).max(axis=2) > 48).mean()
        print(f"{name}: {differing:.4f} of the pixels differ from the golden picture", flush=True)
        check(differing < 0.01, f"{name}: differs from the golden picture")


def run(percent):
    d = Desktop(96 * percent // 100)
    try:
        first = os.path.join(d.tmp, "example_2018.dwg")
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dwg"), first)
        second = os.path.join(d.tmp, "office_plan.dwg")
        shutil.copyfile(os.path.join(ROOT, "samples", "office_plan.dwg"), second)
        viewer = subprocess.Popen([BIN, first], env=d.env)
        window, deadline = None, time.time() + 60
        while not window and time.time() < deadline:
            out = d.x(["search", "--onlyvisible", "--class", "NorvoPlanoraQev_Cls"]).stdout.split()
            window = out[0] if out else None
            time.sleep(0.2)
        check(window is not None, f"{percent}%: no main window")
        if not window:
            viewer.kill()
            return
        png = d.settle(f"example-{percent}.png")
        areas = views(d.log())
        check(len(areas) >= 1, f"{percent}%: the drawing was not drawn")
        if areas:
            compare(png, first, "Model", areas[-1], f"{percent}% example")
        golden(png, f"viewer-example-{percent}.png")

        # A second start hands its drawing over and ends; the first viewer opens it in a second tab.
        handover = subprocess.run([BIN, second], env=d.env, timeout=60)
        check(handover.returncode == 0, f"{percent}%: the second start ended with {handover.returncode}")
        deadline = time.time() + 30
        while len(views(d.log())) < 2 and time.time() < deadline:
            time.sleep(0.2)
        png = d.settle(f"handover-{percent}.png")
        areas = views(d.log())
        check(len(areas) >= 2, f"{percent}%: the handed-over drawing was not drawn")
        if len(areas) >= 2:
            compare(png, second, "Model", areas[-1], f"{percent}% handed over")

        # Ctrl+S saves the shown drawing over itself; the file reads back.
        before = os.stat(second).st_mtime_ns
        d.x(["windowfocus", "--sync", window])
        d.x(["key", "--clearmodifiers", "ctrl+s"])
        deadline = time.time() + 30
        while os.stat(second).st_mtime_ns == before and time.time() < deadline:
            time.sleep(0.2)
        check(os.stat(second).st_mtime_ns != before, f"{percent}%: Ctrl+S did not save")
        # The save window closes once the job is done; until then the main window takes no clicks.
        deadline = time.time() + 30
        while d.x(["search", "--onlyvisible", "--class", "QZQJ_CadSaveProgressWnd_Cls"]).stdout.strip() and \
                time.time() < deadline:
            time.sleep(0.2)
        d.settle(f"saved-{percent}.png")
        with tempfile.TemporaryDirectory() as tmp:
            r = subprocess.run([REFERENCE, second, "--reference", "Model", "400", "300", os.path.join(tmp, "a.png")])
            check(r.returncode == 0, f"{percent}%: the saved drawing does not read back")
        leftovers = [f for f in os.listdir(d.tmp) if f.endswith(".dwg") and f not in ("example_2018.dwg", "office_plan.dwg")]
        check(not leftovers, f"{percent}%: temporary files left: {leftovers}")

        # A click on the paper layout's tab shows that layout.
        scale = percent / 100
        bar_y = int(1000 - 14 * scale)
        tab_x = int((40 + 56 + 30) * scale)
        d.x(["mousemove", "--sync", str(tab_x), str(bar_y), "click", "1"])
        png = d.settle(f"layout-{percent}.png")
        compare(png, second, "Layout1", views(d.log())[-1], f"{percent}% layout tab")
        golden(png, f"viewer-layout-{percent}.png")

        d.x(["windowfocus", "--sync", window])
        d.x(["key", "--clearmodifiers", "alt+F4"])
        try:
            viewer.wait(timeout=30)
        except subprocess.TimeoutExpired:
            viewer.kill()
            viewer.wait()
        check(viewer.returncode == 0, f"{percent}%: Alt+F4 ended the viewer with {viewer.returncode}")
    finally:
        d.close()


def main():
    if not os.path.exists(os.path.join(DATA, "drawings", "example_2018.dwg")):
        print("shared drawings missing: skipped")
        return 0
    # The checks read the viewer's debug log, which is on while its marker lies beside the program;
    # the marker is put there for this test and taken away again, whatever ran before.
    marker = os.path.join(os.path.dirname(BIN), "debug.data")
    made_marker = not os.path.exists(marker)
    if made_marker:
        open(marker, "w").close()
    try:
        for percent in (100, 150):
            run(percent)
    finally:
        if made_marker and os.path.exists(marker):
            os.remove(marker)
    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    print("viewer desktop: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
