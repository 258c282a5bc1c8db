#!/usr/bin/python3
"""The drawing compare tried as a new user would on an X desktop (a private Xvfb, xdotool, screenshots).
Drawings are opened in the viewer and compared through 工具, "图纸对比" and the launch window's OK; the
compare window comes up and shows the combined picture, which the test switch also writes:
- copies of the shared example_2018.dwg and example_2013.dwg (one drawing, two releases): next to no
  yellow or red; the screenshot of the view is that picture; wheel and drag move both drawings together;
  closing ends the process with 0, deletes the viewer's temporary copies and keeps the sources;
- revisions A and B of the generated sheet: yellow and red inside the record's boxes of what changed,
  none outside them;
- A against the shifted B: 基点校正 and two clicks on one border corner in each drawing remove the shift;
- the colour settings window, and goldens of the window compared and correcting, at 100 % and 150 %.
Screenshots go to build/compare-e2e."""
import json
import os
import re
import shutil
import subprocess
import sys

import numpy as np
from PIL import Image

ROOT, DATA = sys.argv[1], sys.argv[2]
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(ROOT, "viewer", "tests"))
import desktop_session  # noqa: E402
from desktop_session import Desktop, check, views, wait_for_window  # noqa: E402
import desktop_try  # noqa: E402

desktop_session.setup(ROOT, "compare-e2e")
desktop_session.GOLDEN = os.path.join(ROOT, "compare", "tests", "golden")
GENERATOR = os.path.join(desktop_session.BUILD, "bin", "kit_titleblock_drawings")
# The viewer's 工具 tab and its 图纸对比 button, by UI scale (the ribbon does not scale linearly).
TOOLS_TAB = {1: (461, 58), 1.5: (691, 87)}
COMPARE_BUTTON = {1: (512, 96), 1.5: (480, 144)}
RUN_LINE = re.compile(r"Work mode \[Compare\]: \[(.*)\] against \[(.*)\]")
OPENS_LINE = re.compile(r"Compare opens: \[(.*)\] and \[(.*)\]")
VIEW = re.compile(r"Compare: combined picture (\d+) x (\d+) shown, view at \(([-\d.]+), ([-\d.]+)\), "
                  r"([-\d.]+) x ([-\d.]+)")
YELLOW, RED, GREY = (255, 255, 0), (255, 0, 0), (128, 128, 128)


def rgb(path):
    return np.asarray(Image.open(path).convert("RGB")).astype(int)


def mask(picture, colour):
    return np.all(picture == np.array(colour), axis=2)


def near(m, reach=1):
    """Pixels within reach of a set pixel of m."""
    out = m.copy()
    for dy in range(-reach, reach + 1):
        for dx in range(-reach, reach + 1):
            out |= np.roll(np.roll(m, dy, axis=0), dx, axis=1)
    return out


def unmatched(picture):
    """Yellow with no red within a pixel and red with no yellow within a pixel: what one drawing has and
    the other has nowhere near (a line one pixel apart is rounding, not a difference)."""
    yellow, red = mask(picture, YELLOW), mask(picture, RED)
    return (yellow & ~near(red)) | (red & ~near(yellow))


def counts(picture):
    return {name: int(mask(picture, c).sum()) for name, c in (("yellow", YELLOW), ("red", RED), ("grey", GREY))}


def geometry(d, window):
    out = d.x(["getwindowgeometry", "--shell", window]).stdout
    g = dict(line.split("=") for line in out.split() if "=" in line)
    return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])


class Session:
    """One viewer with two drawings open, and the compare window it started."""

    def __init__(self, d, first, second, scale):
        self.d, self.scale = d, scale
        self.pictures = os.path.join(d.tmp, "pictures")
        os.makedirs(self.pictures, exist_ok=True)
        d.env["NP_COMPARE_PICTURE_DIR"] = self.pictures
        self.viewer, self.window = desktop_session.start_viewer(d, first)
        self.window_id = None
        shown = len(views(d.log()))
        subprocess.run([desktop_session.BIN, second], env=d.env, timeout=60)
        desktop_try.wait_until(lambda: len(views(d.log())) > shown, 60, 0.2)
        d.idle()

    def s(self, v):
        return int(round(v * self.scale))

    def start_compare(self):
        d = self.d
        before = d.log().count("Work mode [Compare] ends with")
        self.runs_before = before
        tab, button = TOOLS_TAB[self.scale], COMPARE_BUTTON[self.scale]
        d.x(["mousemove", "--sync", str(tab[0]), str(tab[1]), "click", "1"])
        d.idle()
        d.x(["mousemove", "--sync", str(button[0]), str(button[1]), "click", "1"])
        launch = wait_for_window(d, "QZQJ_CadCmpSelFileWnd_Cls", 30)
        if not check(launch is not None, "图纸对比 opened no launch window"):
            return False
        d.idle()
        x, y, _, _ = geometry(d, launch)
        d.x(["mousemove", "--sync", str(x + self.s(364)), str(y + self.s(270))])
        d.idle()
        d.x(["click", "1"])
        self.window_id = wait_for_window(d, "NorvoCadCompare_Cls_Qev", 60)
        if not check(self.window_id is not None, "the compare window did not open"):
            return False
        self.shown = desktop_try.wait_until(lambda: "combined picture" in d.log(), 180, 0.2)
        if not check(self.shown, "the compare window showed no combined picture"):
            print(d.log()[-2000:], flush=True)
            return False
        d.idle()
        log = d.log()
        self.sources = [os.path.normpath(p.replace("\\", "/")) for p in RUN_LINE.findall(log)[-1]]
        self.opened = [os.path.normpath(p.replace("\\", "/")) for p in OPENS_LINE.findall(log)[-1]]
        self.update_view()
        return True

    def update_view(self):
        """The view of the combined picture shown last, as the log names it."""
        self.view = [float(v) for v in VIEW.findall(self.d.log())[-1]]

    def combined(self):
        return rgb(os.path.join(self.pictures, "compare-combined.png"))

    def wait_new_picture(self, before_count, name):
        d = self.d
        desktop_try.wait_until(lambda: d.log().count("combined picture") > before_count, 60, 0.1)
        return d.settle(name)

    def view_origin(self):
        """The viewer's top-left on the screen: below the compare window's title and tool bars."""
        x, y, _, _ = geometry(self.d, self.window_id)
        return x, y + self.s(40) + self.s(64)

    def units_per_pixel(self):
        """The camera's field fits the view: one scale for both axes, the larger one."""
        w, h, _, _, fw, fh = self.view
        return max(fw / w, fh / h)

    def world_to_screen(self, wx, wy):
        w, h, cx, cy, _, _ = self.view
        u = self.units_per_pixel()
        ox, oy = self.view_origin()
        return (int(round(ox + w / 2 + (wx - cx) / u)), int(round(oy + h / 2 - (wy - cy) / u)))

    def screen_matches_picture(self, shot, label):
        """The screenshot's view region against the combined picture the window was given."""
        picture = self.combined()
        screen = rgb(shot)
        ox, oy = self.view_origin()
        h, w = picture.shape[:2]
        part = screen[oy:oy + h, ox:ox + w]
        if not check(part.shape == picture.shape, f"{label}: the view is {part.shape}, the picture {picture.shape}"):
            return
        same = (np.abs(part - picture).max(axis=2) <= 48).mean()
        ink = (picture.max(axis=2) > 0)
        ink_same = (np.abs(part - picture).max(axis=2)[ink] <= 48).mean() if ink.any() else 1.0
        print(f"{label}: {same:.4f} of the view and {ink_same:.4f} of its ink match the combined picture", flush=True)
        check(same > 0.98 and ink_same > 0.9, f"{label}: the screen does not show the combined picture")

    def close(self):
        d = self.d
        d.x(["windowfocus", "--sync", self.window_id])
        d.x(["key", "--clearmodifiers", "alt+F4"])
        ended = desktop_try.wait_until(lambda: d.log().count("Work mode [Compare] ends with") > self.runs_before, 60, 0.2)
        check(ended and "Work mode [Compare] ends with 0" in d.log(), "the compare process did not end with 0")

    def end(self):
        if self.viewer:
            desktop_session.close_viewer(self.d, self.viewer, self.window)
            self.viewer = None


def examples(d, scale):
    originals = {name: os.path.join(DATA, "drawings", name + ".dwg") for name in ("example_2018", "example_2013")}
    copies = {name: os.path.join(d.tmp, name + ".dwg") for name in originals}
    for name in originals:
        shutil.copyfile(originals[name], copies[name])
    s = Session(d, copies["example_2018"], copies["example_2013"], scale)
    try:
        if not s.start_compare():
            return
        tag = "100" if scale == 1 else "150"
        shot = d.settle(f"examples-{tag}-compared.png")
        check(sorted(s.sources) == sorted(copies.values()), f"the log names {s.sources}, not the two open drawings")
        c = counts(s.combined())
        print(f"examples at {tag} %: {c}", flush=True)
        check(c["grey"] > 2000, "the two releases share next to nothing")
        check(c["yellow"] + c["red"] < 0.05 * c["grey"], "one drawing in two releases shows differences")
        s.screen_matches_picture(shot, f"examples {tag} %")
        golden_without_names(shot, f"compare-window-{tag}.png", window_box(d, s.window_id),
                             (s.s(480), s.s(40), s.s(1100), s.s(104)))
        colour_settings(d, s, tag)
        if scale != 1:
            s.close()
            return
        # Wheel up over the view: both drawings zoom together.
        before = d.log().count("combined picture")
        ox, oy = s.view_origin()
        d.x(["mousemove", "--sync", str(ox + 500), str(oy + 300)])
        d.idle()  # a wheel step right after a handled move is dropped
        d.x(["click", "4"])
        zoomed = s.wait_new_picture(before, "examples-zoomed.png")
        z = counts(s.combined())
        print(f"zoomed: {z}", flush=True)
        check(d.log().count("combined picture") > before, "the wheel brought no new picture")
        check(z != c and z["yellow"] + z["red"] < 0.05 * max(1, z["grey"]), "the wheel did not zoom both drawings together")
        s.screen_matches_picture(zoomed, "zoomed")
        # A drag with the left button: both drawings pan together.
        before = d.log().count("combined picture")
        d.x(["mousedown", "1"])
        for step in range(1, 6):
            d.x(["mousemove", "--sync", str(ox + 500 + 30 * step), str(oy + 300 + 12 * step)])
            d.idle()  # a hand takes its time: the viewer handles a move at most every 40 ms
        d.x(["mouseup", "1"])
        panned = s.wait_new_picture(before, "examples-panned.png")
        p = counts(s.combined())
        print(f"panned: {p}", flush=True)
        check(p != z and p["yellow"] + p["red"] < 0.05 * max(1, p["grey"]), "the drag did not pan both drawings together")
        s.screen_matches_picture(panned, "panned")
        s.close()
        for path in s.opened:
            if path not in copies.values():
                check(not os.path.exists(path), f"the temporary copy {path} was not deleted")
        for path in copies.values():
            check(os.path.exists(path), f"the source {path} was deleted")
    finally:
        s.end()


def golden_without_names(shot, name, box, names):
    """A golden of the window in box, with the drawings' paths (a new temporary folder each run) painted
    over: names is (left, top, right, bottom) inside the box."""
    picture = Image.open(shot).convert("RGB").crop(box)
    picture.paste((0, 0, 255), names)
    kept = os.path.join(desktop_session.OUT, "masked-" + name)
    picture.save(kept)
    desktop_session.golden(kept, name)


def window_box(d, window):
    x, y, w, h = geometry(d, window)
    return (x, y, x + w, y + h)


def colour_settings(d, s, tag):
    """The colour settings window opened from the tool bar; a golden of it, closed with Escape."""
    x, y, _, _ = geometry(d, s.window_id)
    d.x(["mousemove", "--sync", str(x + s.s(16 + 48)), str(y + s.s(40 + 32)), "click", "1"])
    wnd = wait_for_window(d, "QZQJ_PCPColorSettingWnd_Cls", 30)
    if not check(wnd is not None, "颜色设置 opened no window"):
        return
    d.idle()
    box = window_box(d, wnd)
    d.x(["mousemove", "--sync", str(box[0] - 40), str(box[1] + 40)])  # no button under the mouse
    d.idle()
    shot = d.settle(f"colour-settings-{tag}.png")
    golden_without_names(shot, f"colour-settings-{tag}.png", box, (s.s(130), s.s(60), box[2] - box[0] - s.s(8), s.s(140)))
    d.x(["key", "--clearmodifiers", "Escape"])
    check(desktop_try.wait_until(lambda: not d.find_window("QZQJ_PCPColorSettingWnd_Cls"), 30, 0.2),
          "Escape did not close the colour settings window")


def in_boxes(s, boxes, shape, widen):
    w, h, cx, cy, _, _ = s.view
    u = s.units_per_pixel()
    inside = np.zeros(shape[:2], dtype=bool)
    for b in boxes:
        x0 = int(w / 2 + (b[0] - cx) / u) - widen
        x1 = int(w / 2 + (b[2] - cx) / u) + widen
        y0 = int(h / 2 - (b[3] - cy) / u) - widen
        y1 = int(h / 2 - (b[1] - cy) / u) + widen
        inside[max(0, y0):max(0, y1 + 1), max(0, x0):max(0, x1 + 1)] = True
    return inside


def revisions(d, folder):
    a, b = os.path.join(folder, "compare_a.dwg"), os.path.join(folder, "compare_b.dwg")
    truth = json.load(open(os.path.join(folder, "compare_b.json")))
    boxes = [diff[side] for diff in truth["differences"] for side in ("before", "after") if side in diff]
    s = Session(d, b, a, 1)
    try:
        if not s.start_compare():
            return
        d.settle("revisions-compared.png")
        s.update_view()
        picture = s.combined()
        # Widened: texts are drawn in the program's own font, which runs wider than the record measured.
        inside = in_boxes(s, boxes, picture.shape, 12)
        changed = unmatched(picture)
        c = counts(picture)
        print(f"revisions: {c}; {int(changed[inside].sum())} coloured inside the boxes, "
              f"{int(changed[~inside].sum())} outside", flush=True)
        check(int(mask(picture, YELLOW)[inside].sum()) > 5 and int(mask(picture, RED)[inside].sum()) > 5,
              "the revision's changes are not shown in both colours")
        outside = np.argwhere(changed & ~inside)
        if len(outside):
            w, h, cx, cy, _, _ = s.view
            u = s.units_per_pixel()
            world = [(round(cx + (x - w / 2) * u), round(cy - (y - h / 2) * u)) for y, x in outside[::max(1, len(outside) // 12)]]
            print(f"coloured outside the boxes, in the drawing's units: {world}", flush=True)
        check(int(changed[~inside].sum()) <= c["grey"] // 500, "differences shown where the revisions agree")
        s.close()
        return int(changed.sum())
    finally:
        s.end()


def shifted(d, folder, revision_differences):
    a, b = os.path.join(folder, "compare_a.dwg"), os.path.join(folder, "compare_b_shifted.dwg")
    border_a = json.load(open(os.path.join(folder, "compare_a.json")))["layouts"][0]["sheets"][0]["border"]
    border_b = json.load(open(os.path.join(folder, "compare_b_shifted.json")))["layouts"][0]["sheets"][0]["border"]
    s = Session(d, b, a, 1)
    try:
        if not s.start_compare():
            return
        if not check(os.path.normpath(s.sources[0]) == os.path.normpath(a), f"drawing 1 is {s.sources[0]}, not A"):
            return
        s.update_view()
        before_counts = counts(s.combined())
        print(f"shifted: {before_counts}", flush=True)
        check(before_counts["yellow"] > 3 * max(1, before_counts["grey"]), "the shifted drawing lines up already")
        x, y, _, _ = geometry(d, s.window_id)
        n = d.log().count("combined picture")
        d.x(["mousemove", "--sync", str(x + 16 + 96 + 12 + 52), str(y + 40 + 32), "click", "1"])
        desktop_try.wait_until(lambda: d.log().count("combined picture") > n, 30, 0.1)
        # The base point: the inner border's bottom-left corner of drawing 2, then the same corner of drawing 1.
        bx, by = s.world_to_screen(border_b[0], border_b[1])
        ax, ay = s.world_to_screen(border_a[0], border_a[1])
        d.x(["mousemove", "--sync", str(bx), str(by)])
        d.idle()
        correcting = d.settle("shifted-correcting.png")
        golden_without_names(correcting, "compare-correcting-100.png", window_box(d, s.window_id),
                             (480, 40, 1100, 104))
        d.x(["click", "1"])
        d.idle()
        for step in range(1, 4):
            d.x(["mousemove", "--sync", str(bx + (ax - bx) * step // 4), str(by + (ay - by) * step // 4)])
            d.idle()
        d.x(["mousemove", "--sync", str(ax), str(ay)])
        d.idle()
        n = d.log().count("combined picture")
        d.x(["click", "1"])
        desktop_try.wait_until(lambda: d.log().count("combined picture") > n, 30, 0.1)
        d.x(["mousemove", "--sync", str(x + 300), str(y + 500)])
        d.idle()
        corrected = d.settle("shifted-corrected.png")
        after = counts(s.combined())
        apart = int(unmatched(s.combined()).sum())
        print(f"corrected: {after}, {apart} coloured pixels with no partner within a pixel", flush=True)
        # What is left are the revision's own changes, as A against the unshifted B shows them.
        check(apart <= 1.2 * revision_differences + 50,
              "the base-point correction did not remove the shift")
        s.screen_matches_picture(corrected, "corrected")
        s.close()
    finally:
        s.end()


def run():
    d = Desktop(96)
    try:
        examples(d, 1)
        folder = os.path.join(d.tmp, "sheets")
        os.makedirs(folder)
        if check(subprocess.run([GENERATOR, folder], stdout=subprocess.DEVNULL).returncode == 0,
                 "the sheets could not be written"):
            differences = revisions(d, folder)
            if differences is not None:
                shifted(d, folder, differences)
    finally:
        d.close()
    d = Desktop(144)
    try:
        examples(d, 1.5)
    finally:
        d.close()


if __name__ == "__main__":
    if not os.path.exists(os.path.join(DATA, "drawings", "example_2018.dwg")):
        print(f"skipped: the shared drawings are not in {DATA}", flush=True)
        sys.exit(0)
    run()
    if desktop_session.failures:
        print(f"{len(desktop_session.failures)} check(s) failed", flush=True)
        sys.exit(1)
    print("compare end to end: all checks passed", flush=True)
