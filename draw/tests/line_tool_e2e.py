#!/usr/bin/python3
"""The line tool as a new user tries it on an X desktop (Xvfb, xdotool) on a copy of example_2018.dwg:
started from the tool bar, it joins the ends of two lines of the drawing (picked with end-point snap);
the band with its length label shows while drawing; one undo takes the line away and redo brings it
back; the drawing saved as DXF loads in ezdxf with the line on the current layer at exactly those ends,
and the screen matches the kit's own rendering of the saved drawing. Screenshots: build/draw_e2e.

The drawing opens at the view it was saved with; the two corners to join are found on screen in the
parts of the view where the yellow trapezoid and the cyan square lie, so the new line crosses no other
ink. On screen a corner is found only to a pixel; the end-point snap must do the rest, so the ends of
the committed line must equal line ends of the drawing exactly."""
import math
import os
import shutil
import subprocess
import sys

import numpy as np
from PIL import Image

ROOT, DATA = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(ROOT, "viewer", "tests"))
from screen_match import match, views  # noqa: E402
import desktop_session  # noqa: E402
from viewer_desktop_test import Desktop as ViewerDesktop  # noqa: E402

BIN = desktop_session.BIN
REFERENCE = desktop_session.REFERENCE
OUT = os.path.join(desktop_session.BUILD, "draw_e2e")
failures = []

# Where the bars put their buttons at 100 % on a 1600 x 1000 screen.
LINE_BUTTON = (1014, 96)
UNDO_BUTTON = (1546, 58)
REDO_BUTTON = (1514, 58)
SAVE_AS_BUTTON = (1449, 58)
TYPE_COMBO = (1037, 670)
DXF_2018_ENTRY = (1037, 872)  # the seventh entry of the type list
NAME_FIELD = (720, 670)


def check(ok, message):
    if not ok:
        failures.append(message)
        print("FAILED: " + message, flush=True)
    return ok


class Desktop(ViewerDesktop):
    """The viewer tests' private X desktop at 100 %, with the pointer moves of a person."""

    def __init__(self):
        super().__init__(96)

    def shot(self, name):
        os.makedirs(OUT, exist_ok=True)
        path = os.path.join(OUT, name)
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True)
        return path


def pixels(png, area, test):
    """Screen points (x, y) inside the drawing area whose colour passes test."""
    w, h, x0, y0 = area
    a = np.asarray(Image.open(png).convert("RGB")).astype(int)[y0:y0 + h, x0:x0 + w]
    ys, xs = np.nonzero(test(a[:, :, 0], a[:, :, 1], a[:, :, 2]))
    return [(int(x) + x0, int(y) + y0) for x, y in zip(xs, ys)]


def yellow(r, g, b):
    return (r > 200) & (g > 200) & (b < 80)


def cyan(r, g, b):
    return (r < 80) & (g > 180) & (b > 180)


def orange(r, g, b):
    return (r > 200) & (g > 110) & (g < 220) & (b < 60)


def near_segment(points, a, b, tolerance=3):
    """How many of the points lie on the segment a-b (away from its ends)."""
    ax, ay = a
    bx, by = b
    length = math.hypot(bx - ax, by - ay)
    count = 0
    for px, py in points:
        t = ((px - ax) * (bx - ax) + (py - ay) * (by - ay)) / (length * length)
        if 0.1 < t < 0.9 and abs((px - ax) * (by - ay) - (py - ay) * (bx - ax)) / length < tolerance:
            count += 1
    return count


def main():
    d = Desktop()
    viewer = None
    try:
        drawing = os.path.join(d.tmp, "example_2018.dwg")
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dwg"), drawing)
        os.chmod(drawing, 0o644)
        viewer = subprocess.Popen([BIN, drawing], env=d.env)
        window = desktop_session.wait_for_window(d)
        if not check(window is not None, "no main window"):
            return
        d.settle("opened.png")
        areas = views(d.log())
        if not check(bool(areas), "the drawing was not drawn"):
            return
        area = areas[-1]
        print(f"drawing area {area}", flush=True)
        w, h, x0, y0 = area
        centre = (x0 + w // 2, y0 + h // 2)
        import ezdxf
        saved = os.path.join(d.tmp, "example_2018(1).dxf")

        def save_as_dxf():
            """Save As, type "DXF(ASCII) 2018", beside the drawing; later saves go to the same file."""
            desktop_session.choose_dxf_2018_in_save_as(d)
            d.x(["key", "Return"])
            desktop_session.desktop_try.wait_for_file(saved, desktop_session.SAVE_SECONDS)
            d.wait_gone("QZQJ_CadSaveProgressWnd_Cls", desktop_session.SAVE_SECONDS)
            d.idle()
            return os.path.exists(saved)

        # The ends to pick: the lower right corner of the yellow trapezoid and the upper left corner of the
        # cyan square, each looked for in the part of the saved view where it lies (no other ink of its
        # colour there, nothing between them).
        def part(fx0, fx1, fy0, fy1):
            return (int(w * (fx1 - fx0)), int(h * (fy1 - fy0)), x0 + int(w * fx0), y0 + int(h * fy0))
        png = d.settle("picked.png")
        ys, cs = pixels(png, part(0.24, 0.30, 0.40, 0.60), yellow), pixels(png, part(0.33, 0.45, 0.50, 0.70), cyan)
        if not check(bool(ys) and bool(cs), "the yellow and cyan strokes are not on screen"):
            return
        a = max(ys, key=lambda p: p[0] + p[1])
        b = min(cs, key=lambda p: p[0] + p[1])
        print(f"picking the ends at {a} and {b}", flush=True)

        # The tool bar's button starts the tool; its prompt bar shows over the view's top.
        started = False
        for _ in range(3):
            d.click(LINE_BUTTON)
            d.move(centre)
            png = d.shot("tool-started.png")
            top = np.asarray(Image.open(png).convert("RGB")).astype(int)[y0 + 5:y0 + 20, x0 + w // 2 - 100:x0 + w // 2 + 100]
            if (top.min(axis=2) > 240).mean() > 0.5:
                started = True
                break
        if not check(started, "the line button did not start the line tool"):
            return
        # Two pixels off each end: end-point snap must pull the clicks onto the ends.
        d.move((a[0] + 10, a[1] + 10))
        d.move((a[0] + 2, a[1] + 2))
        d.click((a[0] + 2, a[1] + 2))
        for t in (0.25, 0.5, 0.75):
            d.move((int(a[0] + (b[0] - a[0]) * t), int(a[1] + (b[1] - a[1]) * t) + 20))
        d.move((b[0] - 3, b[1] + 2))
        d.move((b[0] - 2, b[1] + 2))
        png = d.shot("rubber-band.png")
        check(near_segment(pixels(png, area, orange), a, b) > 40, "no band from the first end to the cursor")
        labels = [p for p in pixels(png, area, lambda r, g, bl: (r > 200) & (g > 200) & (bl > 200))]
        check(len(labels) > 30, "no length label beside the band")
        d.click((b[0] - 2, b[1] + 2))
        d.click((centre[0], y0 + h - 20), button=3)
        d.x(["key", "Escape"])
        d.idle()
        d.move((x0 + 5, y0 + h - 5))
        png = d.settle("committed.png")
        check(near_segment(pixels(png, area, cyan), a, b) > 40, "the line is not in the drawing")

        d.click(UNDO_BUTTON)
        d.move((x0 + 5, y0 + h - 5))
        png = d.settle("undone.png")
        check(near_segment(pixels(png, area, cyan), a, b) < 5, "undo left the line")
        d.click(REDO_BUTTON)
        d.move((x0 + 5, y0 + h - 5))
        png = d.settle("redone.png")
        check(near_segment(pixels(png, area, cyan), a, b) > 40, "redo did not bring the line back")

        if not check(save_as_dxf(), "the drawing was not saved as DXF"):
            d.shot("save-as.png")
            return
        d.move((x0 + 5, y0 + h - 5))
        # The save's "保存成功！" hint stays a while over the drawing; the picture is taken after.
        desktop_session.wait_hint_gone(d, expected=True)
        png = d.settle("saved.png")

        doc = ezdxf.readfile(saved)
        msp = doc.modelspace()
        lines = [e for e in msp if e.dxftype() == "LINE"]
        if not check(bool(lines), "no line in the saved drawing"):
            return
        new = lines[-1]
        ends = [(e.dxf.start, e.dxf.end) for e in lines[:-1]]
        ends += [(p, p) for e in msp if e.dxftype() == "LWPOLYLINE" for p in e.vertices_in_wcs()]
        points = [p for pair in ends for p in pair]

        def exact(p):
            return any(abs(p[0] - q[0]) < 1e-9 and abs(p[1] - q[1]) < 1e-9 for q in points)

        def same(p, q):
            return abs(p[0] - q[0]) < 1e-9 and abs(p[1] - q[1]) < 1e-9

        check(not same(new.dxf.start, new.dxf.end), "the new line has no length")
        print(f"the new line's ends are line ends of the drawing: {exact(new.dxf.start)}, {exact(new.dxf.end)}",
              flush=True)
        check(exact(new.dxf.start) and exact(new.dxf.end),
              "the new line's ends are not exactly the picked line ends (the end-point snap did not hold)")
        print(f"the new line runs {tuple(new.dxf.start)} - {tuple(new.dxf.end)} on {new.dxf.layer}", flush=True)
        check(new.dxf.layer == doc.header.get("$CLAYER", "0"), f"the line is on {new.dxf.layer}, not the current layer")
        kit_ink, recall, precision = match(png, saved, "Model", area, REFERENCE)
        print(f"saved drawing against the kit: recall {recall:.3f} precision {precision:.3f}", flush=True)
        check(kit_ink > 20 and recall > 0.95 and precision > 0.95, "the screen differs from the kit's rendering")
    finally:
        if viewer:
            viewer.kill()
            viewer.wait()
        d.close()


if __name__ == "__main__":
    if not os.path.exists(os.path.join(DATA, "drawings", "example_2018.dwg")):
        print("shared drawings missing: skipped")
        sys.exit(0)
    main()
    if failures:
        print(f"{len(failures)} check(s) failed", flush=True)
        sys.exit(1)
    print("line tool end to end: all checks passed", flush=True)
