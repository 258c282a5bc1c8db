#!/usr/bin/python3
"""Grips, the break tool and the clipboard tried as a new user would, on an X desktop (Xvfb, xdotool), on a copy of the
shared drawing's DXF twin opened at its saved view: the modify tool shows the grips of a picked line, its
end grip dragged onto the end of the line beside it (the end snap takes it there), the break tool takes a
piece out of a third line; the drawing saved with Ctrl+S holds both changes as ezdxf reads it, and the
screen matches the kit's own rendering of the saved drawing. Then, with example_2018.dwg and
sample_2018.dwg open in two tabs, a square copied with Ctrl+C in the first is pasted with Ctrl+V into the
second, which is saved and opened again: the square is there. Screenshots go to build/edit-tools.

    grips_e2e.py <source root> <shared data folder>
"""
import math
import os
import shutil
import subprocess
import sys
import time

import ezdxf
import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "viewer", "tests"))
import desktop_session  # noqa: E402
from desktop_session import Desktop, check, close_viewer, compare  # noqa: E402
from screen_match import views  # noqa: E402

ROOT, DATA = sys.argv[1], sys.argv[2]
desktop_session.setup(ROOT, "edit-grips")

# The tool bar at 1600 x 1000: the edit tab, its modify button, and the row's scroll arrow (the break
# button comes into sight at its end; where it stands then is found by its icon).
EDIT_TAB, MODIFY, SCROLL = (294, 58), (1288, 96), (1590, 96)
ICON = os.path.join(desktop_session.BUILD, "bin", "Skin", "NorvoPlanoraQev", "Viewer", "docframe",
                    "ic_break.png")
# The hatch-like row of lines at the drawing's right: one end dragged onto the next line's end, a third
# one broken.
DRAGGED, TARGET, BROKEN = "250", "251", "252"


def lines(path):
    return {e.dxf.handle: (tuple(e.dxf.start)[:2], tuple(e.dxf.end)[:2]) for e in
            ezdxf.readfile(path).modelspace().query("LINE")}


class Screen:
    """World to screen at the drawing's saved view, in the drawing area the log names."""

    def __init__(self, path, area):
        vport = ezdxf.readfile(path).viewports.get_config("*Active")[0]
        self.cx, self.cy = vport.dxf.center[0], vport.dxf.center[1]
        height, aspect = vport.dxf.height, vport.dxf.aspect_ratio
        w, h, x, y = area
        self.s = min(h / height, w / (height * aspect))
        self.ox, self.oy = x + w / 2, y + h / 2

    def __call__(self, p):
        return (int(round(self.ox + (p[0] - self.cx) * self.s)), int(round(self.oy - (p[1] - self.cy) * self.s)))


def along(a, b, t):
    return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)


def glide(d, frm, to, steps=8):
    for i in range(1, steps + 1):
        d.move((frm[0] + (to[0] - frm[0]) * i // steps, frm[1] + (to[1] - frm[1]) * i // steps))


def click(d, p, button="1"):
    d.x(["mousemove", str(p[0] - 3), str(p[1])])
    d.idle()
    d.x(["mousemove", str(p[0]), str(p[1])])
    d.idle()
    d.x(["click", button])
    d.idle()


def find_icon(png, icon, top=76, bottom=116):
    """The middle of the place in the tool bar's row where the icon, drawn over the row's own background,
    matches best."""
    screen = np.asarray(Image.open(png).convert("RGB")).astype(float)[top:bottom]
    rgba = np.asarray(Image.open(icon).convert("RGBA")).astype(float)
    alpha = rgba[:, :, 3:] / 255
    drawn = rgba[:, :, :3] * alpha + screen[0, 0] * (1 - alpha)
    h, w = drawn.shape[:2]
    best, where = None, None
    for y in range(0, screen.shape[0] - h + 1):
        for x in range(0, screen.shape[1] - w + 1, 1):
            cost = np.abs(screen[y:y + h, x:x + w] - drawn).sum()
            if best is None or cost < best:
                best, where = cost, (x + w // 2, top + y + h // 2)
    return where


def grip_pixels(png, centre):
    """Pixels of the grip colour (blue) within 8 pixels of a point."""
    a = np.asarray(Image.open(png).convert("RGB")).astype(int)
    x, y = centre
    box = a[y - 8:y + 9, x - 8:x + 9]
    return int(((box[:, :, 2] > 200) & (box[:, :, 0] < 60) & (box[:, :, 1] > 80) & (box[:, :, 1] < 160)).sum())


def run():
    d = Desktop(96)
    try:
        drawing = os.path.join(d.tmp, "example.dxf")
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dxf"), drawing)
        before = lines(drawing)
        viewer, window = desktop_session.start_viewer(d, drawing)
        check(window is not None and views(d.log()), "the viewer did not show the drawing")
        if not window or not views(d.log()):
            viewer.kill()
            return
        d.settle("0-open.png")
        to_screen = Screen(drawing, views(d.log())[-1])
        a0, a1 = before[DRAGGED]
        t0, t1 = before[TARGET]
        b0, b1 = before[BROKEN]

        # The modify tool; a click on the line shows its grips (two ends and the middle).
        click(d, EDIT_TAB)
        click(d, MODIFY)
        click(d, to_screen(along(a0, a1, 0.3)))
        d.x(["mousemove", "1300", "900"])
        png = d.settle("1-grips.png")
        for name, p in (("start", a0), ("end", a1), ("middle", along(a0, a1, 0.5))):
            n = grip_pixels(png, to_screen(p))
            print(f"grip at the line's {name}: {n} pixels", flush=True)
            check(n >= 40, f"no grip square at the line's {name}")

        # Its end grip onto the next line's end: the press takes the grip, the end snap the target.
        end, goal = to_screen(a1), to_screen(t1)
        click(d, end)
        glide(d, end, (goal[0] + 2, goal[1] - 1))
        d.shot("2-dragging.png")
        d.x(["click", "1"])
        d.idle()
        d.x(["key", "Escape"])
        d.idle()

        # The break tool: a click on the third line, a second point further along, a click.
        click(d, EDIT_TAB)
        # Clicks far enough apart not to count as double clicks, until the row stops moving.
        for _ in range(10):
            d.x(["mousemove", str(SCROLL[0]), str(SCROLL[1]), "click", "1"])
            d.idle()
            time.sleep(0.8)  # the gap between two clicks of a person, longer than a double click's
        where = find_icon(d.shot("3-row.png"), ICON)
        print(f"break button at {where}", flush=True)
        click(d, where)
        first, second = to_screen(along(b0, b1, 0.25)), to_screen(along(b0, b1, 0.55))
        click(d, first)
        glide(d, first, second)
        d.settle("3-breaking.png")
        # Enter takes the gap shown beside the cursor, as a click there would.
        d.x(["key", "Return"])
        d.idle()
        d.shot("3-broken.png")
        d.x(["key", "Escape"])
        d.x(["mousemove", "1300", "900"])
        d.idle()

        desktop_session.save_with_ctrl_s(d, window, drawing)
        png = d.settle("4-saved.png")

        after = lines(drawing)
        moved = after.get(DRAGGED)
        print(f"dragged line now {moved}, the target's end {t1}", flush=True)
        check(moved is not None and math.dist(moved[1], t1) < 1e-6 and math.dist(moved[0], a0) < 1e-6,
              "the dragged end is not on the other line's end in the saved drawing")
        pieces = [seg for h, seg in after.items() if h not in before or h == BROKEN]
        length = math.dist(b0, b1)
        on_line = [seg for seg in pieces if all(
            abs((p[0] - b0[0]) * (b1[1] - b0[1]) - (p[1] - b0[1]) * (b1[0] - b0[0])) / length < 1e-6 for p in seg)]
        print(f"pieces of the broken line: {on_line}", flush=True)
        check(len(on_line) == 2, "the broken line is not two lines in the saved drawing")
        if len(on_line) == 2:
            total = sum(math.dist(*seg) for seg in on_line)
            ends = {round(c, 6) for seg in on_line for p in seg for c in p}
            check(total < length - 1 and {round(c, 6) for c in b0 + b1} <= ends,
                  "the pieces do not keep the line's ends with a gap between them")
        compare(png, drawing, "Model", views(d.log())[-1], "after the drag and the break")
        code = close_viewer(d, viewer, window)
        check(code == 0, f"Alt+F4 ended the viewer with {code}")
    finally:
        d.close()


def cyan_pixels(png):
    a = np.asarray(Image.open(png).convert("RGB")).astype(int)
    return int(((a[:, :, 0] < 80) & (a[:, :, 1] > 180) & (a[:, :, 2] > 180)).sum())


def run_paste():
    d = Desktop(96)
    try:
        source = os.path.join(d.tmp, "example.dwg")
        target = os.path.join(d.tmp, "sample.dwg")
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dwg"), source)
        shutil.copyfile(os.path.join(DATA, "drawings", "sample_2018.dwg"), target)
        viewer, window = desktop_session.start_viewer(d, source)
        if not check(window is not None and views(d.log()), "the viewer did not show the first drawing"):
            viewer.kill()
            return
        area = views(d.log())[-1]
        # The second drawing handed over opens in a second tab, which becomes the shown one.
        subprocess.run([desktop_session.BIN, target], env=d.env, timeout=60)
        desktop_session.desktop_try.wait_until(lambda: len(views(d.log())) >= 2, 30, 0.2)
        empty = d.settle("5-second-tab.png")
        check(cyan_pixels(empty) == 0, "the second drawing shows cyan ink before the paste")
        # The middle of the cyan square's left side, at the view the drawing was saved with (its DXF twin
        # was saved at another view).
        edge = (area[2] + 582, area[3] + 509)
        click(d, (130, 20))  # the first tab
        d.idle()
        d.x(["mousemove", "1300", "900"])
        d.idle()
        d.x(["windowfocus", "--sync", window])
        d.x(["key", "--clearmodifiers", "ctrl+c"])
        d.idle()
        click(d, edge)
        d.shot("5-copy-picked.png")
        click(d, (1300, 900), "3")
        d.x(["key", "Escape"])
        d.idle()
        click(d, (295, 20))  # the second tab
        d.idle()
        d.x(["mousemove", "800", "500"])
        d.idle()
        d.x(["windowfocus", "--sync", window])
        d.x(["key", "--clearmodifiers", "ctrl+v"])
        d.idle()
        glide(d, (800, 500), (820, 520), 4)
        d.shot("5-pasting.png")
        d.x(["click", "1"])
        d.idle()
        d.x(["mousemove", "1300", "900"])
        desktop_session.save_with_ctrl_s(d, window, target, "Ctrl+S on the second drawing")
        code = close_viewer(d, viewer, window)
        check(code == 0, f"Alt+F4 ended the viewer with {code}")

        # Opened again, at its extents: the pasted square is drawn, as the kit draws the saved file.
        viewer, window = desktop_session.start_viewer(d, target)
        png = d.settle("6-reopened.png")
        kit = os.path.join(d.tmp, "kit.png")
        subprocess.run([desktop_session.REFERENCE, target, "--reference-extents", "Model", "800", "600", kit],
                       check=True, timeout=120)
        print(f"cyan ink in the kit's picture of the saved drawing: {cyan_pixels(kit)}", flush=True)
        check(cyan_pixels(kit) > 200, "the saved drawing holds no pasted square")
        compare(png, target, "Model", views(d.log())[-1], "the reopened drawing")
        code = close_viewer(d, viewer, window)
        check(code == 0, f"Alt+F4 ended the viewer with {code}")
    finally:
        d.close()


def main():
    if not os.path.exists(os.path.join(DATA, "drawings", "example_2018.dxf")):
        print("shared drawings missing: skipped")
        return 0
    return desktop_session.run_logged(lambda: (run(), run_paste()), "edit tools")


if __name__ == "__main__":
    sys.exit(main())
