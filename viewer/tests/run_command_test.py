#!/usr/bin/python3
"""The README's run command as a user types it: scripts/run without a display on our sample and on a
copy of a shared drawing (twice in a row), with a display, and on a file that is not a drawing. The
screen it captures must show the drawing as the kit itself renders it."""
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

ROOT = sys.argv[1]
DATA = sys.argv[2]
RUN = os.path.join(ROOT, "scripts", "run")
# The kit's own bitmap rendering of a layout's saved view, at a given size.
REFERENCE = os.path.join(ROOT, "build", "tests", "view_demo")
failures = []


def check(ok, message):
    if not ok:
        failures.append(message)
        print("FAILED: " + message, flush=True)


def run_headless(drawing=None):
    env = dict(os.environ)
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
    log_dir = os.path.join(ROOT, "build", "run")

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
    # The server picks a free display itself: a number chosen here could be taken by another test, or be
    # held by the stale lock of a server that was killed.
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-ardelay", "60000", "-displayfd", str(write_end), "-screen", "0", "1400x900x24",
                             "-nolisten", "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            pass_fds=(write_end,))
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        display = ":" + pipe.readline().strip()
    try:
        env = dict(os.environ, DISPLAY=display)
        for _ in range(100):
            if subprocess.run(["xdotool", "getdisplaygeometry"], env=env, capture_output=True).returncode == 0:
                break
            time.sleep(0.1)
        run = subprocess.Popen([RUN], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        window = None
        deadline = time.time() + 120
        while time.time() < deadline and window is None and run.poll() is None:
            for query in (["--class", "NorvoPlanoraQev_Cls"],):
                out = subprocess.run(["xdotool", "search", "--onlyvisible"] + query, env=env,
                                     capture_output=True, text=True).stdout.split()
                if out:
                    window = out[0]
                    break
            time.sleep(0.3)
        check(window is not None, "display: no viewer window")
        time.sleep(1.0)
        check(run.poll() is None, "display: the command ended before the user closed the viewer")
        if window:
            subprocess.run(["xdotool", "windowactivate", "--sync", window], env=env, capture_output=True)
            subprocess.run(["xdotool", "key", "--clearmodifiers", "alt+F4"], env=env, capture_output=True)
        try:
            run.wait(timeout=60)
        except subprocess.TimeoutExpired:
            run.kill()
            run.wait()
        check(run.returncode == 0, f"display: exit {run.returncode}: {run.stderr.read()[-2000:]}")
    finally:
        xvfb.terminate()
        xvfb.wait()

    if failures:
        print(f"{len(failures)} check(s) failed", flush=True)
        return 1
    print("run command: all checks passed", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
