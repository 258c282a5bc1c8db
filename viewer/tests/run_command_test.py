#!/usr/bin/python3
"""The README's run command as a user types it: scripts/run without a display on our sample and on a
copy of a shared drawing (twice in a row), with a display, and on a file that is not a drawing. The
screen it captures must show the drawing as the kit itself renders it."""
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_match import match, views  # noqa: E402

ROOT = sys.argv[1]
DATA = sys.argv[2]
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import desktop_try  # noqa: E402

RUN = os.path.join(ROOT, "scripts", "run")
BUILD = desktop_try.build_dir(ROOT)
# The kit's own bitmap rendering of a layout's saved view, at a given size.
REFERENCE = os.path.join(BUILD, "tests", "view_demo")
failures = []


def check(ok, message):
    if not ok:
        failures.append(message)
        print("FAILED: " + message, flush=True)


def run_headless(drawing=None):
    env = dict(os.environ, NP_BUILD_DIR=BUILD)
    env.pop("DISPLAY", None)
    args = [RUN] + ([drawing] if drawing else [])
    return subprocess.run(args, env=env, capture_output=True, text=True, timeout=300)


def compare_with_kit(png, drawing, log, label):
    areas = views(open(log, encoding="utf-8", errors="replace").read())
    check(bool(areas), f"{label}: the log names no drawing view")
    if not areas:
        return
    kit_ink, recall, precision = match(png, drawing, "Model", areas[-1], REFERENCE)
    print(f"{label}: view {areas[-1]}; recall {recall:.3f}, precision {precision:.3f}", flush=True)
    check(kit_ink > 20, f"{label}: the kit's own picture has no ink")
    check(recall > 0.95 and precision > 0.95, f"{label}: the screen differs from the kit's rendering")


def png_of(result):
    lines = [l for l in result.stdout.splitlines() if l.endswith(".png")]
    return lines[-1] if lines else None


def main():
    sample = os.path.join(ROOT, "samples", "office_plan.dwg")
    log_dir = os.path.join(BUILD, "run")

    # Our sample, as the README says, without a display.
    r = run_headless()
    check(r.returncode == 0, f"sample: exit {r.returncode}: {r.stderr[-2000:]}")
    png = png_of(r)
    check(png is not None and os.path.exists(png), "sample: no PNG path printed")
    if png:
        compare_with_kit(png, sample, os.path.join(log_dir, "office_plan.log"), "sample")
    # A copy of a shared drawing, twice in a row.
    shared = os.path.join(DATA, "drawings", "example_2018.dwg")
    if os.path.exists(shared):
        with tempfile.TemporaryDirectory() as tmp:
            copy = os.path.join(tmp, "example_2018.dwg")
            shutil.copyfile(shared, copy)
            for attempt in (1, 2):
                r = run_headless(copy)
                check(r.returncode == 0, f"example run {attempt}: exit {r.returncode}: {r.stderr[-2000:]}")
                png = png_of(r)
                if png:
                    compare_with_kit(png, copy, os.path.join(log_dir, "example_2018.log"), f"example run {attempt}")
    else:
        print("shared drawings missing, example run skipped", flush=True)

    # A file that is not a drawing: non-zero, a message naming the failure, the failure box on screen.
    with tempfile.TemporaryDirectory() as tmp:
        bad = os.path.join(tmp, "not_a_drawing.dwg")
        with open(bad, "w") as f:
            f.write("this is not a drawing\n")
        r = run_headless(bad)
        check(r.returncode != 0, "bad file: the command ended with 0")
        check("could not be loaded" in r.stderr, f"bad file: no message naming the failure: {r.stderr[-500:]}")
        png = png_of(r)
        if png:
            pixels = np.asarray(Image.open(png).convert("RGB")).astype(int)
            # The red error icon of the box.
            red = (pixels[:, :, 0] > 170) & (pixels[:, :, 1] < 110) & (pixels[:, :, 2] < 110)
            check(red.sum() > 50, "bad file: the screenshot shows no failure box")
        log = open(os.path.join(log_dir, "not_a_drawing.log"), encoding="utf-8", errors="replace").read()
        check("Load cad error:" in log, "bad file: no load error in the log")

    # With a display: the viewer stays open until it is closed like a user closes it.
    desk = desktop_try.XServer(1400, 900, prefix="np-run-command-")
    try:
        env = dict(desk.env, NP_BUILD_DIR=BUILD)
        run = subprocess.Popen([RUN], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        window = desktop_try.wait_until(lambda: run.poll() is None and desk.find_window("NorvoPlanoraQev_Cls"),
                                        120, 0.3)
        check(bool(window), "display: no viewer window")
        desk.idle()
        check(run.poll() is None, "display: the command ended before the user closed the viewer")
        if window:
            desk.x(["windowactivate", "--sync", window])
            desk.x(["key", "--clearmodifiers", "alt+F4"])
        try:
            run.wait(timeout=60)
        except subprocess.TimeoutExpired:
            run.kill()
            run.wait()
        check(run.returncode == 0, f"display: exit {run.returncode}: {run.stderr.read()[-2000:]}")
    finally:
        desk.close()

    if failures:
        print(f"{len(failures)} check(s) failed", flush=True)
        return 1
    print("run command: all checks passed", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
