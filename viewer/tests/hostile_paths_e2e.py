#!/usr/bin/python3
"""Drawings as hostile or odd as real folders hold them, opened as a new user would on an X desktop
(Xvfb, xdotool): a drawing whose file name is GBK bytes (unpacked from a Windows archive) opens, is drawn
as the kit draws it and its tab shows the name as GBK; a named pipe called "pipe.dxf" gives the
load-failure box and the viewer stays alive; a drawing of two lines, one near the origin and one from
(1e308, -1e308) to (-1e308, 1e308), draws its near line as the kit does. The drawings are written here
by ezdxf. Screenshots go to build/hostile-paths."""
import os
import subprocess
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_session  # noqa: E402
import desktop_try  # noqa: E402
from desktop_session import Desktop, check, close_viewer, compare, start_viewer  # noqa: E402
from screen_match import ink, views  # noqa: E402

ROOT = sys.argv[1]
desktop_session.setup(ROOT, "hostile-paths")

WRITE = r"""
import sys, ezdxf
kind, path = sys.argv[1], sys.argv[2].encode("utf-8", "surrogateescape")
doc = ezdxf.new("R2000")
msp = doc.modelspace()
if kind == "far":
    msp.add_line((0, 0), (1, 1))
    msp.add_line((1e308, -1e308), (-1e308, 1e308))
    doc.set_modelspace_vport(height=1.5, center=(0.5, 0.5))
else:
    msp.add_circle((0, 0), 10)
    msp.add_line((-10, -10), (10, 10))
    doc.set_modelspace_vport(height=30, center=(0, 0))
with open(path, "w", encoding="ascii") as f:
    doc.write(f)
"""


def write(kind, path):
    made = subprocess.run(["/usr/bin/python3", "-c", WRITE, kind, os.fsdecode(path)], capture_output=True,
                          text=True)
    return check(made.returncode == 0, f"{kind}: the drawing could not be written: {made.stderr}")


def red_icon(png):
    """The red error icon of the failure box."""
    p = np.asarray(Image.open(png).convert("RGB")).astype(int)
    return int(((p[:, :, 0] > 170) & (p[:, :, 1] < 110) & (p[:, :, 2] < 110)).sum())


def open_and_compare(kind, path, label, name):
    d = Desktop(96)
    try:
        drawing = os.path.join(os.fsencode(d.tmp), path)
        if not write(kind, drawing):
            return
        viewer, window = start_viewer(d, drawing)
        if not check(window is not None and views(d.log()), f"{label}: the viewer did not show the drawing"):
            d.shot(f"{name}-failed.png")
            viewer.kill()
            return
        png = d.settle(f"{name}.png")
        check("Load cad error" not in d.log(), f"{label}: the log names a load error")
        if kind == "plain":
            # The tab reads "一层平面图": the name shown as GBK.
            desktop_session.golden(png, "gbk-name-tab.png", box=(56, 8, 216, 32))
        area = views(d.log())[-1]
        # The kit's picture of the same file through a plain name (the reference tool takes UTF-8).
        same = os.path.join(d.tmp, "reference.dxf")
        os.link(drawing, same)
        compare(png, same, "Model", area, label, min_ink=200)
        w, h, x, y = area
        shown = ink(np.asarray(Image.open(png).convert("RGB"))[y:y + h, x:x + w].astype(int))
        check(shown.sum() > 500, f"{label}: {shown.sum()} ink pixels: the drawing is not drawn")
        check(close_viewer(d, viewer, window) == 0, f"{label}: Alt+F4 did not end the viewer cleanly")
    finally:
        d.close()


def pipe():
    d = Desktop(96)
    try:
        drawing = os.path.join(d.tmp, "pipe.dxf")
        os.mkfifo(drawing)
        viewer = subprocess.Popen([desktop_session.BIN, drawing], env=d.env)
        window = desktop_session.wait_for_window(d)
        if not check(window is not None, "pipe: no main window"):
            viewer.kill()
            return
        boxed = desktop_try.wait_until(lambda: red_icon(d.shot("pipe.png")) > 50, 60, 0.5)
        check(boxed, "pipe: no load-failure box")
        check("Load cad error" in d.log(), "pipe: no load error in the log")
        check(viewer.poll() is None, "pipe: the viewer ended")
        # The box's button takes Return; then the viewer closes as usual.
        d.x(["key", "--clearmodifiers", "Return"])
        desktop_try.wait_until(lambda: red_icon(d.shot("pipe-answered.png")) <= 50, 30, 0.5)
        check(close_viewer(d, viewer, window) == 0, "pipe: Alt+F4 did not end the viewer cleanly")
    finally:
        d.close()


def run():
    # "一层平面图.dxf" in GBK: not UTF-8.
    open_and_compare("plain", "一层平面图".encode("gbk") + b".dxf", "GBK name", "gbk-name")
    pipe()
    open_and_compare("far", b"far.dxf", "far coordinates", "far")


def main():
    return desktop_session.run_logged_with_ezdxf(run, "hostile paths")


if __name__ == "__main__":
    sys.exit(main())
