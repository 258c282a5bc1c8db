#!/usr/bin/python3
"""The layer manager tried as a new user would, on an X desktop (Xvfb, xdotool) with a copy of
example_2018.dwg: the layer row's "图层管理" opens the window beside the view; a click on a layer's on/off
cell switches it off and the drawing area (outside the window) matches the kit's rendering of the saved
drawing; a lock and a colour change show in the row; switching off the current layer asks first (OK
switches it off); Ctrl+Z brings it back; a resized window opens again at its new size. Golden pictures of
the window at 100 and 150 percent and of the question. Screenshots go to build/layers."""
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_session  # noqa: E402
from desktop_session import (Desktop, check, close_viewer, golden, save_with_ctrl_s, start_viewer,  # noqa: E402
                             wait_for_window, wait_gone)
from screen_match import dilate, ink, views  # noqa: E402

ROOT, DATA = sys.argv[1], sys.argv[2]
desktop_session.setup(ROOT, "layers")

LAYER_TAB = (237, 57)
LAYER_MANAGER = (337, 95)
# At 150 % the layer row no longer fits centred and starts at the left.
LAYER_MANAGER_150 = (326, 143)
WINDOW = "QZQJ_LayerMgeWnd_Cls"
BOX = "QZQJ_ConfirmCloseCurLayerBox_Cls"
# Inside the window at 100 %: the first row's middle, the row height and the cells' middles.
FIRST_ROW_Y, ROW_H = 165, 28
CELL_X = {"marker": 38, "off": 254, "frozen": 303, "locked": 352, "colour": 429}


def layers(drawing):
    out = subprocess.run([desktop_session.REFERENCE, drawing, "--layers"], capture_output=True, text=True,
                         timeout=60)
    return dict(line.split("\t", 1) for line in out.stdout.splitlines()) if out.returncode == 0 else None


def geometry(d, window):
    out = d.x(["getwindowgeometry", "--shell", window]).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values.get("X", 0)), int(values.get("Y", 0)), int(values.get("WIDTH", 0)), int(values.get("HEIGHT", 0))


def masked_match(png, drawing, area, hole):
    """Kit ink, recall and precision of the drawing area against the kit's rendering, leaving out the
    screen rectangle hole (the layer manager over the drawing)."""
    w, h, x, y = area
    screen = np.asarray(Image.open(png).convert("RGB"))[y:y + h, x:x + w].astype(int)
    with tempfile.TemporaryDirectory() as tmp:
        ref = os.path.join(tmp, "kit.png")
        subprocess.run([desktop_session.REFERENCE, drawing, "--reference", "Model", str(w), str(h), ref],
                       check=True, timeout=120)
        kit = np.asarray(Image.open(ref).convert("RGB")).astype(int)
    keep = np.ones((h, w), dtype=bool)
    hx, hy, hw, hh = hole
    keep[max(0, hy - y - 8):max(0, hy - y + hh + 8), max(0, hx - x - 8):max(0, hx - x + hw + 8)] = False
    shown, wanted = ink(screen) & keep, ink(kit) & keep
    recall = (wanted & dilate(shown)).sum() / max(1, wanted.sum())
    precision = (shown & dilate(wanted)).sum() / max(1, shown.sum())
    return int(wanted.sum()), recall, precision


class Try:
    def __init__(self, d, drawing, window):
        self.d, self.drawing, self.window = d, drawing, window
        self.area = views(d.log())[-1]
        self.manager = None

    def click(self, point, button="1"):
        self.d.x(["mousemove", "--sync", str(point[0]), str(point[1]), "click", button])
        self.d.idle()

    def open_manager(self):
        self.click(LAYER_TAB)
        self.click(LAYER_MANAGER)
        self.manager = wait_for_window(self.d, WINDOW, timeout=30)
        return self.manager

    def cell(self, row, name):
        x, y, _, _ = geometry(self.d, self.manager)
        return x + CELL_X[name], y + FIRST_ROW_Y + row * ROW_H

    def against_kit(self, name):
        desktop_session.wait_hint_gone(self.d)  # the operate hint over the drawing goes first
        png = self.d.settle(f"{name}.png")
        save_with_ctrl_s(self.d, self.window, self.drawing, name)
        kept = os.path.join(desktop_session.OUT, f"{name}.dwg")
        shutil.copyfile(self.drawing, kept)
        kit_ink, recall, precision = masked_match(png, kept, self.area, geometry(self.d, self.manager))
        print(f"{name}: {kit_ink} kit ink pixels, recall {recall:.3f} precision {precision:.3f}", flush=True)
        check(kit_ink >= 20 and recall > 0.95 and precision > 0.95, f"{name}: differs from the kit's rendering")
        return png, layers(kept)


def pixel(png, point):
    return tuple(int(v) for v in Image.open(png).convert("RGB").getpixel(point))


def run():
    d = Desktop(96)
    try:
        drawing = os.path.join(d.tmp, "example_2018.dwg")
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dwg"), drawing)
        viewer, window = start_viewer(d, drawing, timeout=120)
        if not check(window is not None, "no main window"):
            viewer.kill()
            return
        d.settle("0-opened.png")
        if not check(len(views(d.log())) >= 1, "the drawing was not drawn"):
            viewer.kill()
            return
        t = Try(d, drawing, window)
        before = d.settle("1-before.png")
        if not check(t.open_manager() is not None, "the layer manager did not open"):
            viewer.kill()
            return
        opened = d.settle_after_change(before, "2-manager.png")
        mx, my, mw, mh = geometry(d, t.manager)
        w, h, vx, vy = t.area
        print(f"manager at {mx},{my} {mw}x{mh}; view {w}x{h} at {vx},{vy}", flush=True)
        check(abs(mx - (vx + (w - mw) // 2)) <= 2 and abs(my - (vy + (h - mh) // 2)) <= 2,
              "the first window is not centred on the view")
        golden(opened, "layermgewnd-screen-100.png", (mx, my, mx + mw, my + mh))

        # Rows: 0, Tavolo 2, Tavolo 3 (current), Defpoints.
        t.click(t.cell(1, "off"))
        png, state = t.against_kit("3-tavolo2-off")
        check(state is not None and state.get("Tavolo 2", "").endswith("off"), f"Tavolo 2 not off: {state}")

        lock_before = d.shot("4-before-lock.png")
        t.click(t.cell(1, "locked"))
        locked = d.settle_after_change(lock_before, "4-locked.png")
        lx, ly = t.cell(1, "locked")
        check(pixel(locked, (lx, ly + 2)) != pixel(lock_before, (lx, ly + 2)), "the lock cell did not change")

        # The colour box of layer 0: its list, the fourth colour.
        cx, cy = t.cell(0, "colour")
        swatch = (cx - 40, cy)
        colour_before = d.shot("5-before-colour.png")
        t.click((cx, cy))
        d.settle("5-colour-list.png")
        t.click((cx, cy + 14 + 4 + 24 * 3 + 12))
        coloured = d.settle_after_change(colour_before, "5-coloured.png")
        check(pixel(coloured, swatch) != pixel(colour_before, swatch), "the colour swatch did not change")

        # Switching off the current layer asks; OK switches it off.
        t.click(t.cell(2, "off"))
        box = wait_for_window(d, BOX, timeout=20)
        if check(box is not None, "switching off the current layer did not ask"):
            bx, by, bw, bh = geometry(d, box)
            asked = d.settle("6-asked.png")
            golden(asked, "confirmclosecurlayerbox-screen-100.png", (bx, by, bx + bw, by + bh))
            t.click((bx + bw - 20 - 40, by + bh - 16 - 14))
            wait_gone(d, BOX)
        png, state = t.against_kit("7-current-off")
        check(state is not None and state.get("Tavolo 3", "").endswith("off"), f"Tavolo 3 not off: {state}")

        # Ctrl+Z in the viewer takes the last step back.
        d.x(["windowfocus", "--sync", window])
        d.x(["key", "--clearmodifiers", "ctrl+z"])
        d.idle()
        png, state = t.against_kit("8-undo")
        check(state is not None and state.get("Tavolo 3", "").endswith("on"), f"Tavolo 3 not back on: {state}")
        check(state is not None and state.get("Tavolo 2", "").endswith("off"), f"undo took too much back: {state}")

        # Resized, closed with its button, opened again: the new size.
        d.x(["windowsize", "--sync", t.manager, str(mw + 120), str(mh + 80)])
        d.idle()
        mx, my, _, _ = geometry(d, t.manager)
        t.click((mx + mw + 120 - 1 - 6 - 14, my + 1 + 20))
        wait_gone(d, WINDOW)
        t.open_manager()
        check(t.manager is not None, "the layer manager did not open again")
        if t.manager:
            _, _, nw, nh = geometry(d, t.manager)
            check((nw, nh) == (mw + 120, mh + 80), f"reopened at {nw}x{nh}, not {mw + 120}x{mh + 80}")
            d.settle("9-reopened.png")
        check(close_viewer(d, viewer, window) == 0, "Alt+F4 did not end the viewer cleanly")
    finally:
        d.close()


def look(percent):
    d = Desktop(96 * percent // 100)
    try:
        drawing = os.path.join(d.tmp, "example_2018.dwg")
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dwg"), drawing)
        viewer, window = start_viewer(d, drawing, timeout=120)
        if not check(window is not None, f"{percent}%: no main window"):
            viewer.kill()
            return
        d.settle(f"{percent}-opened.png")
        k = percent / 100
        d.x(["mousemove", "--sync", str(int(LAYER_TAB[0] * k)), str(int(LAYER_TAB[1] * k)), "click", "1"])
        d.idle()
        # The layer row with its layer manager button now enabled, as the first steps' test keeps it.
        golden(d.settle(f"{percent}-layer-row.png"), f"toolrow-layer-{percent}.png", (0, 0, 1600, int(116 * k)))
        button = LAYER_MANAGER_150 if percent == 150 else LAYER_MANAGER
        d.x(["mousemove", "--sync", str(button[0]), str(button[1]), "click", "1"])
        manager = wait_for_window(d, WINDOW, timeout=30)
        if check(manager is not None, f"{percent}%: the layer manager did not open"):
            d.idle()
            x, y, w, h = geometry(d, manager)
            golden(d.settle(f"{percent}-manager.png"), f"layermgewnd-screen-{percent}.png", (x, y, x + w, y + h))
        check(close_viewer(d, viewer, window) == 0, f"{percent}%: Alt+F4 did not end the viewer cleanly")
    finally:
        d.close()


looks = [lambda: look(100), lambda: look(150)]
steps = looks if os.environ.get("NP_LAYER_E2E_LOOK_ONLY") else [run] + looks
sys.exit(desktop_session.run_logged(lambda: [step() for step in steps], "layer manager"))
