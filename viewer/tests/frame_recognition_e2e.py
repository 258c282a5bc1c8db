#!/usr/bin/python3
"""Frame recognition tried from the tool bar as a new user would (Xvfb, xdotool): the viewer opened on the
generated six-sheet drawing; "转换" and its "图框识别" entry are clicked; the debug log lists the recognised
frames, which are the six of the drawing's record, in reading order; the view stays as it was and the
program answers. Then a copy of example_2018.dwg is opened with Ctrl+O and recognised the same way: its
frame is the one the kernel's test records for it."""
import json
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_session  # noqa: E402
from desktop_session import Desktop, check, close_viewer, compare, open_by_dialog, wait_for_window  # noqa: E402
from screen_match import views  # noqa: E402

ROOT, DATA, GENERATOR = sys.argv[1], sys.argv[2], sys.argv[3]
desktop_session.setup(ROOT, "frame_recognition_e2e")
SECOND = os.path.join(DATA, "drawings", "example_2018.dwg")
RECORD = os.path.join(ROOT, "viewrect", "kernel", "tests", "golden", "shared_frames.txt")
# At 100 % on a 1600 x 1000 screen: the main menu's "转换" and the first entry of its tool row.
CONVERT_TAB = (405, 58)
FRAME_ENTRY = (548, 96)


def logged_frames(d, after, timeout=90):
    """The frames of the first recognition logged after character `after` of the log, or None."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        text = d.log()[after:]
        done = re.search(r"ViewRect: (\d+) frames", text)
        if done or "ViewRect: recognition failed" in text:
            found = re.findall(r"ViewRect: frame \d+: \(([-\d.]+), ([-\d.]+)\)-\(([-\d.]+), ([-\d.]+)\)", text)
            return [tuple(float(v) for v in f) for f in found] if done else None
        time.sleep(0.3)
    return None


def recognise(d, window, label):
    d.x(["windowfocus", "--sync", window])
    d.x(["mousemove", "--sync", str(CONVERT_TAB[0]), str(CONVERT_TAB[1]), "click", "1"])
    d.settle(f"{label}-convert-row.png")
    after = len(d.log())
    d.x(["mousemove", "--sync", str(FRAME_ENTRY[0]), str(FRAME_ENTRY[1]), "click", "1"])
    frames = logged_frames(d, after)
    check(frames is not None, f"{label}: no recognition in the log")
    return frames or []


def same(found, wanted, label):
    print(f"{label}: {len(found)} frames logged, {len(wanted)} wanted", flush=True)
    ok = len(found) == len(wanted) and all(abs(a - b) <= 0.002 for f, w in zip(found, wanted) for a, b in zip(f, w))
    check(ok, f"{label}: logged {found}, wanted {wanted}")


def recorded_frames(name):
    """The frames the kernel's test keeps for a shared drawing."""
    lines = open(RECORD, encoding="utf-8").read().splitlines()
    start = lines.index(next(l for l in lines if l.startswith(name + ":")))
    out = []
    for line in lines[start + 1:]:
        m = re.match(r"  \(([-\d.]+), ([-\d.]+)\)-\(([-\d.]+), ([-\d.]+)\)", line)
        if not m:
            break
        out.append(tuple(float(v) for v in m.groups()))
    return out


def run():
    d = Desktop(96)
    try:
        folder = os.path.join(d.tmp, "sheets")
        made = subprocess.run([GENERATOR, folder], capture_output=True, text=True)
        if not check(made.returncode == 0, "the title-block drawings could not be written: " + made.stderr):
            return
        drawing = os.path.join(folder, "sheets.dwg")
        record = json.load(open(os.path.join(folder, "sheets.json"), encoding="utf-8"))
        wanted = [tuple(f["rect"]) for f in record["layouts"][0]["frames"]]
        viewer = subprocess.Popen([desktop_session.BIN, drawing], env=d.env)
        window = wait_for_window(d)
        if not check(window is not None, "no main window"):
            viewer.kill()
            return
        deadline = time.time() + 60
        while not views(d.log()) and time.time() < deadline:
            time.sleep(0.2)
        d.settle("sheets.png")
        same(recognise(d, window, "six sheets"), wanted, "six sheets")
        # The program still answers, and the drawing is drawn as before.
        png = d.settle("sheets-after.png")
        compare(png, drawing, "Model", views(d.log())[-1], "six sheets after the recognition")
        second = os.path.join(d.tmp, "example_2018.dwg")
        shutil.copyfile(SECOND, second)
        before = len(views(d.log()))
        if open_by_dialog(d, window, second):
            deadline = time.time() + 60
            while len(views(d.log())) <= before and time.time() < deadline:
                time.sleep(0.3)
            d.settle("second.png")
            same(recognise(d, window, "example_2018"), recorded_frames("example_2018.dwg"), "example_2018")
        check(close_viewer(d, viewer, window) == 0, "Alt+F4 did not end the viewer cleanly")
    finally:
        d.close()


def main():
    if not os.path.exists(SECOND):
        print("shared drawings missing: skipped")
        return 0
    return desktop_session.run_logged(run, "frame recognition")


if __name__ == "__main__":
    sys.exit(main())
