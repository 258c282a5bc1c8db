#!/usr/bin/python3
"""The drawing view's right-click menu tried as a new user would, on an X desktop (Xvfb, xdotool), on a
copy of example_2018.dwg: a right click opens the menu, and its screen-rotation items turn the view a
quarter clockwise, back a quarter counter-clockwise, and, after another clockwise turn, back to the
initial view. After each, the drawing is saved with Ctrl+S and the screen must match the kit's own
rendering of the saved view. Screenshots go to build/context-menu."""
import os
import shutil
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_session  # noqa: E402
from desktop_session import Desktop, check, close_viewer, compare, white_box  # noqa: E402
from screen_match import views  # noqa: E402

ROOT, DATA = sys.argv[1], sys.argv[2]
desktop_session.setup(ROOT, "context-menu")

# The right click, near the view's top left so that the menu opens below and to the right of it; the
# menu's "旋转屏幕" row and its sub-menu's rows, found on the screen by their place under the click.
CLICK = (300, 160)


def open_menu(d, name):
    d.x(["mousemove", str(CLICK[0]), str(CLICK[1])])
    d.idle()
    d.x(["click", "3"])
    d.idle()
    return d.shot(name)


def pick_rotation(d, row):
    """Opens the menu, hovers its rotation row, and clicks the sub-menu's row (0 clockwise, 1 counter-
    clockwise, 3 initial view)."""
    png = open_menu(d, f"menu-{row}.png")
    box = white_box(png, CLICK[0] - 10, CLICK[1] - 10, CLICK[0] + 300, CLICK[1] + 800, 300)
    check(box is not None and box[3] - box[1] > 300, f"no menu opened at the right click: {box}")
    if box is None:
        return
    left, top, right, bottom = box
    # Rows are 28 px high, the first one's middle 19 px below the top; the rotation row is the fifth.
    rotate = (left + 60, top + 19 + 4 * 28)
    d.x(["mousemove", str(rotate[0]), str(rotate[1])])
    d.idle()
    d.x(["mousemove", str(right - 10), str(rotate[1])])
    d.idle()
    sub = d.shot(f"submenu-{row}.png")
    sub_box = white_box(sub, right, rotate[1] - 60, right + 300, rotate[1] + 200)
    check(sub_box is not None, "the rotation row opened no sub-menu")
    if sub_box is None:
        return
    sub_left, sub_top = sub_box[0], sub_box[1]
    # The sub-menu's rows: three items, a separator, the last item.
    y = sub_top + 19 + row * 28 + (8 if row == 3 else 0)
    d.x(["mousemove", str(sub_left + 40), str(rotate[1])])
    d.idle()
    d.x(["mousemove", str(sub_left + 40), str(y)])
    d.idle()
    d.x(["click", "1"])
    d.idle()


def turn_overlap(before, after, area, k):
    """Share of the ink in the middle square of the view after the turn that lies where the middle square
    of the view before, turned k quarters counter-clockwise (k = -1: clockwise), has ink too."""
    w, h, x, y = area
    r = min(w, h) // 2 - 20
    cx, cy = x + w // 2, y + h // 2

    def middle(png):
        a = np.asarray(Image.open(png).convert("RGB")).astype(int)[cy - r:cy + r, cx - r:cx + r]
        return a.max(axis=2) > 60
    a, b = np.rot90(middle(before), k), middle(after)
    return (a & b).sum() / max(1, b.sum())


def run():
    d = Desktop(96)
    try:
        drawing = os.path.join(d.tmp, "menu.dwg")
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dwg"), drawing)
        viewer, window = desktop_session.start_viewer(d, drawing)
        check(window is not None and views(d.log()), "the viewer did not show the drawing")
        if not window or not views(d.log()):
            viewer.kill()
            return
        start = d.settle("0-open.png")
        area = views(d.log())[-1]
        steps = [(0, "1-clockwise"), (1, "2-counter-clockwise"), (0, "3-clockwise-again"), (3, "4-initial-view")]
        last = start
        for row, name in steps:
            pick_rotation(d, row)
            d.x(["mousemove", "1500", "900"])
            turned = d.settle_after_change(last, f"{name}.png")
            desktop_session.save_with_ctrl_s(d, window, drawing)
            png = d.settle(f"{name}-saved.png")
            compare(png, drawing, "Model", views(d.log())[-1] if views(d.log()) else area, name)
            if row in (0, 1):
                # The turn goes the named way about the view's middle.
                k = -1 if row == 0 else 1
                named, other = turn_overlap(last, png, area, k), turn_overlap(last, png, area, -k)
                print(f"{name}: {named:.3f} of the ink where the turn puts it, {other:.3f} the other way", flush=True)
                check(named > 0.9 and other < 0.5, f"{name}: the view did not turn that way")
            last = png
        # Back at the initial view the screen is the one the drawing opened with.
        a = np.asarray(Image.open(start).convert("RGB")).astype(int)
        b = np.asarray(Image.open(last).convert("RGB")).astype(int)
        w, h, x, y = area
        differing = (np.abs(a[y:y + h, x:x + w] - b[y:y + h, x:x + w]).max(axis=2) > 48).mean()
        print(f"initial view: {differing:.4f} of the view's pixels differ from the opened drawing", flush=True)
        check(differing < 0.002, "the initial view is not the one the drawing opened with")
        code = close_viewer(d, viewer, window)
        check(code == 0, f"Alt+F4 ended the viewer with {code}")
    finally:
        d.close()


def main():
    if not os.path.exists(os.path.join(DATA, "drawings", "example_2018.dwg")):
        print("shared drawings missing: skipped")
        return 0
    return desktop_session.run_logged(run, "context menu")


if __name__ == "__main__":
    sys.exit(main())
