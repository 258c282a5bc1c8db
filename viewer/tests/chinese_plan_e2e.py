#!/usr/bin/python3
"""A drawing as Chinese offices send it, tried as a new user would on an X desktop (Xvfb, xdotool): the
GBK DXF of kit/render/tests/chinese_plan.py (DIMSCALE 100 dimensions, Chinese texts in a style whose SHX
font and big font are missing, a proxy entity, a title block with attributes in "布局1" behind a viewport)
opened by the viewer shows its model as the kit draws it, Chinese text included; a click on the "布局1"
tab shows the sheet as the kit draws it, the title block's attribute values in their box. Screenshots go
to build/chinese-plan."""
import os
import subprocess
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_session  # noqa: E402
from desktop_session import Desktop, check, close_viewer, compare, start_viewer, tab_centres  # noqa: E402
from screen_match import ink, views  # noqa: E402

ROOT = sys.argv[1]
desktop_session.setup(ROOT, "chinese-plan")
SCRIPT = os.path.join(ROOT, "kit", "render", "tests", "chinese_plan.py")


def ink_share(png, area, box):
    """The share of ink pixels in a part (fractions of the drawing area: left, top, right, bottom)."""
    w, h, x, y = area
    left, top, right, bottom = (int(x + w * box[0]), int(y + h * box[1]), int(x + w * box[2]),
                                int(y + h * box[3]))
    part = np.asarray(Image.open(png).convert("RGB"))[top:bottom, left:right].astype(int)
    return ink(part).mean()


def run():
    d = Desktop(96)
    try:
        made = subprocess.run(["/usr/bin/python3", SCRIPT, d.tmp], capture_output=True, text=True)
        if not check(made.returncode == 0, "the drawing could not be written: " + made.stderr):
            return
        drawing = os.path.join(d.tmp, "chinese_plan.dxf")
        viewer, window = start_viewer(d, drawing)
        if not check(window is not None and views(d.log()), "the viewer did not show the drawing"):
            d.shot("failed.png")
            viewer.kill()
            return
        shot = d.settle("model.png")
        area = views(d.log())[-1]
        compare(shot, drawing, "Model", area, "Chinese plan, model", min_ink=2000)
        # The two lines of Chinese text lie in the room's middle (the saved view shows the room whole).
        check(ink_share(shot, area, (0.3, 0.4, 0.6, 0.75)) > 0.02, "no Chinese text drawn in the room")
        centres = tab_centres(shot, 100, area)
        if check(len(centres) == 3,
                 f"{len(centres)} captions in the layout bar, not the list button and two tabs"):
            d.x(["mousemove", "--sync", str(centres[2][0]), str(centres[2][1]), "click", "1"])
            png = d.settle_after_change(shot, "layout.png")
            area = views(d.log())[-1]
            compare(png, drawing, "布局1", area, "Chinese plan, 布局1", min_ink=2000)
        check(close_viewer(d, viewer, window) == 0, "Alt+F4 did not end the viewer cleanly")
    finally:
        d.close()


def main():
    return desktop_session.run_logged_with_ezdxf(run, "Chinese plan")


if __name__ == "__main__":
    sys.exit(main())
