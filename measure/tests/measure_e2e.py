#!/usr/bin/python3
"""Measuring as a new user tries it on an X desktop (Xvfb, xdotool) on a copy of example_2018.dwg: from the
measure bar, the length between two corners of the yellow trapezoid (picked with end-point snap) and the
area over its four corners; the drawing saved as DXF is read by ezdxf: the length is the distance of the
polyline's vertices, the area block carries the program's JSON record, which Python's json parses to the
polyline's shoelace area and its perimeter; the screen matches the kit's own rendering of the saved
drawing; "删除所有标记" takes both away and one undo brings them back (each checked in a saved copy).
Screenshots: build/measure_e2e."""
import json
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
OUT = os.path.join(desktop_session.BUILD, "measure_e2e")
failures = []

# Where the bars put their buttons at 100 % on a 1600 x 1000 screen.
MEASURE_TAB = (126, 58)
PAN_BUTTON = (129, 96)
LENGTH_BUTTON = (409, 96)
AREA_BUTTON = (564, 96)
DELETE_MENU = (1468, 96)
DELETE_ALL_ENTRY = (1535, 160)
CONFIRM_OK = (938, 555)  # "确定" of the confirm box over the view
UNDO_BUTTON = (1546, 58)
SAVE_AS_BUTTON = (1449, 58)
TYPE_COMBO = (1037, 670)
DXF_2018_ENTRY = (1037, 872)  # the seventh entry of the type list
NAME_FIELD = (720, 670)
RESULT_OK = (299, 171)  # "确定" of the result box, from its top left corner

# The trapezoid's corners in the drawing (yellow, layer "Tavolo 2"), as ezdxf reads them from the DXF twin.
TRAPEZOID_LAYER = "Tavolo 2"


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

    def snap_click(self, p):
        """A click two pixels off a corner, after the approach a hand makes, for end-point snap to pull."""
        self.move((p[0] + 12, p[1] + 12))
        self.move((p[0] + 2, p[1] + 2))
        self.click((p[0] + 2, p[1] + 2))


def pixels(png, area, test):
    w, h, x0, y0 = area
    a = np.asarray(Image.open(png).convert("RGB")).astype(int)[y0:y0 + h, x0:x0 + w]
    ys, xs = np.nonzero(test(a[:, :, 0], a[:, :, 1], a[:, :, 2]))
    return [(int(x) + x0, int(y) + y0) for x, y in zip(xs, ys)]


def yellow(r, g, b):
    return (r > 200) & (g > 200) & (b < 80)


def component(points, seed):
    """The points joined to seed through neighbours at most two pixels apart."""
    left = set(points)
    todo, out = [seed], []
    left.discard(seed)
    while todo:
        x, y = todo.pop()
        out.append((x, y))
        for dx in range(-2, 3):
            for dy in range(-2, 3):
                q = (x + dx, y + dy)
                if q in left:
                    left.discard(q)
                    todo.append(q)
    return out


def shoelace(points):
    s = 0.0
    for i, (x1, y1) in enumerate(points):
        x2, y2 = points[(i + 1) % len(points)]
        s += x1 * y2 - x2 * y1
    return abs(s) / 2


def perimeter(points):
    return sum(math.dist(points[i], points[(i + 1) % len(points)]) for i in range(len(points)))


def read_marks(path):
    """The saved drawing's measure dimensions (beyond the drawing's own layers) and measure records."""
    import ezdxf
    doc = ezdxf.readfile(path)
    msp = doc.modelspace()
    dims = [e for e in msp.query("DIMENSION") if e.dxf.layer not in ("0", "Tavolo 2", "Tavolo 3", "Defpoints")]
    records = []
    for ref in msp.query("INSERT"):
        block = doc.block_records.get(ref.dxf.name)
        if block is None or not block.has_xdata("QZPLANORA"):
            continue
        text = [v for code, v in block.get_xdata("QZPLANORA") if code == 1000][0]
        records.append((ref.dxf.name, json.loads(text.replace("^J", "\n"))))
    return doc, dims, records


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
        w, h, x0, y0 = area
        aside = (x0 + 5, y0 + h - 5)
        def save_as_dxf(name=None):
            """Save As, type "DXF(ASCII) 2018", beside the drawing under the name the box offers or the one
            typed; answers the new file (None when none came)."""
            before = set(f for f in os.listdir(d.tmp) if f.endswith(".dxf"))
            desktop_session.choose_dxf_2018_in_save_as(d)
            if name:
                d.key("ctrl+a")
                d.x(["type", "--delay", "40", name])
                d.idle()
            d.key("Return")
            return desktop_session.wait_for_saved_file(d, d.tmp, before)

        # The trapezoid's corners on screen: the extremes of its yellow outline, the stroke that holds the
        # rightmost yellow ink of the part of the saved view where it lies.
        part = (int(w * 0.075), int(h * 0.24), x0 + int(w * 0.225), y0 + int(h * 0.38))
        png = d.settle("picked.png")
        ys = pixels(png, part, yellow)
        if not check(len(ys) > 50, "the yellow trapezoid is not on screen"):
            return
        ys = component(ys, max(ys))
        top_left = min(ys, key=lambda p: p[0] + p[1])
        top_right = max(ys, key=lambda p: p[0] - p[1])
        bottom_right = max(ys, key=lambda p: p[0] + p[1])
        bottom_left = min(ys, key=lambda p: p[0] - p[1])
        corners = [top_left, top_right, bottom_right, bottom_left]
        print(f"trapezoid corners on screen {corners}", flush=True)

        d.click(MEASURE_TAB)
        d.click(LENGTH_BUTTON)
        d.snap_click(top_left)
        d.snap_click(top_right)
        d.move((top_right[0], top_right[1] - 40))
        d.shot("length-placing.png")
        d.click((top_right[0], top_right[1] - 40))

        d.click(AREA_BUTTON)
        for c in corners:
            d.snap_click(c)
        d.move((bottom_right[0] + 60, bottom_right[1]))
        d.shot("area-picking.png")
        d.key("Return")
        # The finished area shows its result box; its OK closes it.
        box = d.wait_for_window("QZQJ_MeasureResultWnd_Cls", timeout=20)
        if check(box is not None, "no result box after the area"):
            values = dict(line.split("=", 1) for line in d.x(["getwindowgeometry", "--shell", box]).stdout.split())
            d.click((int(values["X"]) + RESULT_OK[0], int(values["Y"]) + RESULT_OK[1]))
            check(d.wait_gone("QZQJ_MeasureResultWnd_Cls", 10), "the result box stayed after OK")
        d.click(PAN_BUTTON)  # the pan tool takes over from the area tool
        d.move(aside)
        png = d.settle("measured.png")

        saved = save_as_dxf()
        if not check(saved is not None, "the drawing was not saved as DXF"):
            d.shot("save-as.png")
            return
        d.move(aside)
        desktop_session.wait_hint_gone(d, expected=True)
        png = d.settle("saved.png")

        doc, dims, records = read_marks(saved)
        polylines = [e for e in doc.modelspace().query("LWPOLYLINE")
                     if e.dxf.layer == TRAPEZOID_LAYER and e.closed and len(e) == 4]
        trapezoid = None
        for pl in polylines:
            pts = [(p[0], p[1]) for p in pl.get_points()]
            if abs(max(p[0] for p in pts) - 2792.304) < 0.01:
                trapezoid = pts
        if not check(trapezoid is not None, "the trapezoid is not in the saved drawing"):
            return
        if check(len(dims) == 1, f"expected one measure dimension, found {len(dims)}"):
            dim = dims[0]
            # The top edge: the two corners with the larger y.
            top = sorted(trapezoid, key=lambda p: -p[1])[:2]
            expected = math.dist(top[0], top[1])
            measured = dim.dxf.actual_measurement
            print(f"length {measured} against the vertices' distance {expected}", flush=True)
            check(abs(measured - expected) <= 1e-6 * expected, f"length {measured} is not {expected}")
        area_records = [r for r in records if r[1].get("cstype") == "QzDbMeasureArea"]
        if check(len(area_records) == 1, f"expected one area record, found {len(records)}"):
            name, data = area_records[0]
            check(name.startswith("CMeasureAreaDragger_"), f"block name {name}")
            a, p = data["csdata"]["area"], data["csdata"]["perimeter"]
            print(f"area {a} perimeter {p} against {shoelace(trapezoid)} and {perimeter(trapezoid)}", flush=True)
            check(abs(a - shoelace(trapezoid)) <= 1e-6 * shoelace(trapezoid), f"area {a} is not the shoelace area")
            check(abs(p - perimeter(trapezoid)) <= 1e-6 * perimeter(trapezoid), f"perimeter {p}")
        kit_ink, recall, precision = match(png, saved, "Model", area, REFERENCE)
        print(f"saved drawing against the kit: recall {recall:.3f} precision {precision:.3f}", flush=True)
        check(kit_ink > 20 and recall > 0.9 and precision > 0.9, "the screen differs from the kit's rendering")

        # Delete every markup, confirmed with Enter; then one undo.
        d.click(DELETE_MENU)
        d.click(DELETE_ALL_ENTRY)
        d.shot("delete-all-confirm.png")
        d.click(CONFIRM_OK)
        d.move(aside)
        d.settle("deleted.png")
        saved = save_as_dxf("after-delete")
        if check(saved is not None, "the drawing was not saved after deleting"):
            _, dims, records = read_marks(saved)
            check(not dims and not records, f"left after deleting all: {len(dims)} dimensions, {len(records)} records")
        d.click(UNDO_BUTTON)
        d.move(aside)
        d.settle("undone.png")
        saved = save_as_dxf("after-undo")
        if check(saved is not None, "the drawing was not saved after the undo"):
            _, dims, records = read_marks(saved)
            check(len(dims) == 1 and len(records) == 1,
                  f"one undo brought back {len(dims)} dimensions and {len(records)} records")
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
    print("measure end to end: all checks passed", flush=True)
