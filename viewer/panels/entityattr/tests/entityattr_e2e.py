#!/usr/bin/python3
"""The properties panel tried as a new user would, on an X desktop (Xvfb, xdotool), on a copy of the
shared drawing's DXF twin: the modify tool from the tool bar window-selects a row of lines and the block
references below them; the panel opens beside the view with "全部（n）" and one entry per type in the
order they came; the line entry's colour set to red in the panel and the drawing saved with Ctrl+S,
ezdxf reads exactly the selected lines in colour 1 and every other entity unchanged; Esc ends the tool
and one Ctrl+Z takes back the last line's write. Screenshots go to build/entityattr at 100 % and 150 %.

    entityattr_e2e.py <source root> <shared data folder>
"""
import os
import shutil
import sys
import time

import ezdxf
import numpy as np
from ezdxf import bbox
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tests"))
sys.path.insert(0, HERE)
import desktop_session  # noqa: E402
from desktop_session import Desktop, check, close_viewer  # noqa: E402
from screen_match import views  # noqa: E402
from entityattr_session import PANEL_CLS, Screen, click, panel_geometry  # noqa: E402

ROOT, DATA = sys.argv[1], sys.argv[2]
desktop_session.setup(ROOT, "entityattr")

# The tool bar at 1600 x 1000 (scaled with the UI): the edit tab, its modify button at 100 % and the
# row's scroll arrow (at 150 % the modify button comes into sight only after the row was scrolled).
EDIT_TAB, MODIFY, SCROLL = (294, 58), (1288, 96), (1590, 96)
# The window around the row of lines at the drawing's right and the block references below it.
WINDOW = ((7900, 200), (10450, -1750))


def entities(path):
    """Handle to (type, colour) of every model-space entity."""
    out = {}
    for e in ezdxf.readfile(path).modelspace():
        out[e.dxf.handle] = (e.dxftype(), e.dxf.get("color", 256) if e.dxf.is_supported("color") else None)
    return out


def inside(path):
    """(type, handle) of the entities wholly inside the window, in drawing order."""
    (x0, y0), (x1, y1) = WINDOW
    lo, hi = (min(x0, x1), min(y0, y1)), (max(x0, x1), max(y0, y1))
    found = []
    for e in ezdxf.readfile(path).modelspace():
        try:
            b = bbox.extents([e])
        except Exception:  # noqa: BLE001 - an entity ezdxf cannot bound is not in the window
            continue
        if b.has_data and lo[0] <= b.extmin.x and b.extmax.x <= hi[0] and lo[1] <= b.extmin.y and b.extmax.y <= hi[1]:
            found.append((e.dxftype(), e.dxf.handle))
    return found


def find_icon(png, icon, top, bottom):
    """The middle of the place in the tool bar's row where the icon, drawn over the row's own background,
    matches best."""
    screen = np.asarray(Image.open(png).convert("RGB")).astype(float)[top:bottom]
    rgba = np.asarray(Image.open(icon).convert("RGBA")).astype(float)
    alpha = rgba[:, :, 3:] / 255
    drawn = rgba[:, :, :3] * alpha + screen[0, 0] * (1 - alpha)
    h, w = drawn.shape[:2]
    best, where = None, None
    for y in range(0, screen.shape[0] - h + 1):
        for x in range(0, screen.shape[1] - w + 1):
            cost = np.abs(screen[y:y + h, x:x + w] - drawn).sum()
            if best is None or cost < best:
                best, where = cost, (x + w // 2, top + y + h // 2)
    return where


def start_modify(d, percent, scaled):
    """The modify tool from the edit tab of the tool bar."""
    click(d, scaled(EDIT_TAB))
    if percent == 100:
        click(d, scaled(MODIFY))
        return
    arrow = (SCROLL[0], scaled(SCROLL)[1])
    for _ in range(8):
        d.x(["mousemove", str(arrow[0]), str(arrow[1]), "click", "1"])
        d.idle()
        time.sleep(0.7)  # the gap between two clicks of a person, longer than a double click's
    png = d.settle(f"0-row-{percent}.png")
    icon = os.path.join(ROOT, "build", "bin", "Skin", "NorvoPlanoraQev", "Viewer", "docframe", "ic_modify@150.png")
    row = scaled(MODIFY)[1]
    click(d, find_icon(png, icon, row - 24, row + 24))


def wait_saved(d, drawing, before):
    """True once the drawing was written again; then the save window has gone and the program is idle."""
    written = desktop_session.desktop_try.wait_for_file(drawing, desktop_session.SAVE_SECONDS, newer_than=before)
    d.wait_gone("QZQJ_CadSaveProgressWnd_Cls", desktop_session.SAVE_SECONDS)
    d.idle()
    return written


def run(percent):
    d = Desktop(96 * percent // 100)
    k = percent / 100

    def scaled(p):
        return (int(p[0] * k), int(p[1] * k))

    try:
        drawing = os.path.join(d.tmp, "example.dxf")
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dxf"), drawing)
        before = entities(drawing)
        chosen = inside(drawing)
        lines = [h for t, h in chosen if t == "LINE"]
        print(f"{percent}%: {len(chosen)} entities in the window, {len(lines)} lines", flush=True)
        viewer, window = desktop_session.start_viewer(d, drawing)
        check(window is not None and views(d.log()), f"{percent}%: the viewer did not show the drawing")
        if not window or not views(d.log()):
            viewer.kill()
            return
        to_screen = Screen(drawing, views(d.log())[-1])

        # The modify tool; a window from the top left corner to the bottom right one.
        start_modify(d, percent, scaled)
        click(d, to_screen(WINDOW[0]))
        click(d, to_screen(WINDOW[1]))
        d.x(["mousemove", str(int(700 * k)), str(int(900 * k))])
        geometry = panel_geometry(d)
        d.settle(f"1-panel-{percent}.png")
        check(geometry is not None, f"{percent}%: no properties panel after the selection")
        if not geometry:
            close_viewer(d, viewer, window)
            return
        left, top, width, height = geometry
        print(f"{percent}%: the panel at {geometry}", flush=True)
        check("no entity properties panel" not in d.log(), f"{percent}%: the tool still has no panel")

        # The type list: "全部" first, then one entry per type; picking the lines' entry lists its rows.
        click(d, (left + width // 2, top + int(63 * k)))
        d.settle(f"2-types-{percent}.png")
        row_h = int(24 * k)
        list_top = top + int(77 * k) + int(4 * k)
        order = []
        for t, _ in chosen:
            if t not in order:
                order.append(t)
        line_index = 1 + order.index("LINE") if len(order) > 1 else 0
        click(d, (left + width // 2, list_top + row_h * line_index + row_h // 2))
        d.settle(f"3-lines-{percent}.png")

        # The colour row's box, then the red row of its list (ByLayer, ByBlock, red ...).
        colour = (left + int(200 * k), top + int(124 * k))
        click(d, colour)
        d.settle(f"4-colours-{percent}.png")
        red = (colour[0], colour[1] + int(11 * k) + int(4 * k) + row_h * 2 + row_h // 2)
        click(d, red)
        d.x(["mousemove", str(int(700 * k)), str(int(900 * k))])
        d.settle(f"5-red-{percent}.png")

        stamp = os.stat(drawing).st_mtime_ns
        d.x(["windowfocus", "--sync", window])
        d.x(["key", "--clearmodifiers", "ctrl+s"])
        check(wait_saved(d, drawing, stamp), f"{percent}%: Ctrl+S did not save")
        after = entities(drawing)
        red_now = sorted(h for h, (_, c) in after.items() if c == 1 and before.get(h, (None, 1))[1] != 1)
        check(red_now == sorted(lines), f"{percent}%: red now {red_now}, the selected lines {sorted(lines)}")
        others = [h for h in before if h not in lines and after.get(h) != before[h]]
        check(not others, f"{percent}%: other entities changed: {others[:10]}")

        # Esc ends the tool (the panel goes), one Ctrl+Z takes back one line's write.
        d.x(["windowfocus", "--sync", window])
        d.x(["key", "Escape"])
        d.idle()
        check(d.wait_gone(PANEL_CLS, 30), f"{percent}%: the panel stayed after Esc")
        d.x(["key", "--clearmodifiers", "ctrl+z"])
        d.idle()
        stamp = os.stat(drawing).st_mtime_ns
        d.x(["key", "--clearmodifiers", "ctrl+s"])
        check(wait_saved(d, drawing, stamp), f"{percent}%: the second Ctrl+S did not save")
        undone = entities(drawing)
        back = [h for h in lines if undone[h][1] == before[h][1]]
        still = [h for h in lines if undone[h][1] == 1]
        print(f"{percent}%: after one undo {len(back)} line(s) back, {len(still)} still red", flush=True)
        check(len(back) == 1 and len(still) == len(lines) - 1, f"{percent}%: one undo did not restore one line")
        d.settle(f"6-undone-{percent}.png")
        check(close_viewer(d, viewer, window) == 0, f"{percent}%: the viewer did not end cleanly")
    finally:
        d.close()


def main():
    for percent in (100, 150):
        run(percent)


sys.exit(desktop_session.run_logged(main, "entityattr_e2e"))
