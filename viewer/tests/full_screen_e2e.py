#!/usr/bin/python3
"""Full screen tried as a new user would, on an X desktop (Xvfb, xdotool), on a copy of example_2018.dwg:
"全屏" in the view's right-click menu makes the drawing cover the whole screen (no title bar, tool bar,
layout tabs or status bar; the drawing as the kit renders it at that size); Esc brings the window back
as it was. The second time the menu's "退出全屏" leaves it. Screenshots go to build/full-screen."""
import os
import shutil
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_session  # noqa: E402
from desktop_session import Desktop, check, close_viewer, compare, white_box  # noqa: E402
from desktop_try import wait_until  # noqa: E402
from screen_match import dilate, views  # noqa: E402

ROOT, DATA = sys.argv[1], sys.argv[2]
desktop_session.setup(ROOT, "full-screen")
W, H = 1600, 1000
# The right click near the view's top left; the menu's first row ("全屏" or "退出全屏") 19 px below its top.
CLICK = (300, 160)


def first_menu_row(d, name):
    """Opens the view's menu and clicks its first row; False when no menu opened."""
    before = d.shot(f"{name}-before.png")
    d.x(["mousemove", str(CLICK[0]), str(CLICK[1])])
    d.idle()
    d.x(["click", "3"])
    png = d.settle_after_change(before, f"{name}-menu.png")
    box = white_box(png, CLICK[0] - 10, CLICK[1] - 10, CLICK[0] + 300, CLICK[1] + 800, 300)
    if not check(box is not None, f"{name}: no menu at the right click"):
        return False
    d.x(["mousemove", str(box[0] + 60), str(box[1] + 19)])
    d.idle()
    d.x(["click", "1"])
    return True


def bars_shown(png):
    """Whether the title bar's light strip is at the top of the screen."""
    top = np.asarray(Image.open(png).convert("RGB")).astype(int)[6:30, 300:1100]
    return (top.min(axis=2) > 200).mean() > 0.5


def wait_bars(d, shown, name, timeout=60):
    """The settled screenshot once the bars are shown (or gone); None when that did not come."""
    png = None

    def reached():
        nonlocal png
        png = d.shot(name)
        return bars_shown(png) == shown
    if not wait_until(reached, timeout, 0.3):
        return None
    return d.settle(name)


def same_drawing_moved(before_png, before_area, after_png, after_area):
    """Whether the ink of the drawing area before, moved by the shift between the two areas' middles,
    lies on the ink after (the view grew about its middle and kept its scale)."""
    bw, bh, bx, by = before_area
    aw, ah, ax, ay = after_area
    dx = (ax + aw // 2) - (bx + bw // 2)
    dy = (ay + ah // 2) - (by + bh // 2)
    a = np.asarray(Image.open(before_png).convert("RGB")).astype(int)[by:by + bh, bx:bx + bw].max(axis=2) > 60
    b = np.asarray(Image.open(after_png).convert("RGB")).astype(int).max(axis=2) > 60
    # Within two pixels: the middle of an even size lies between pixels.
    b = dilate(b, 2)
    ys, xs = np.nonzero(a)
    xs, ys = xs + bx + dx, ys + by + dy
    inside = (xs >= 0) & (xs < b.shape[1]) & (ys >= 0) & (ys < b.shape[0])
    hits = b[ys[inside], xs[inside]].mean() if inside.any() else 0.0
    print(f"ink of the opened drawing found moved by ({dx}, {dy}): {hits:.3f}", flush=True)
    return hits > 0.9


def covers_screen(area):
    w, h, x, y = area
    return x <= 2 and y <= 2 and w >= W - 4 and h >= H - 4


def differing(a_png, b_png):
    a = np.asarray(Image.open(a_png).convert("RGB")).astype(int)
    b = np.asarray(Image.open(b_png).convert("RGB")).astype(int)
    return (np.abs(a - b).max(axis=2) > 48).mean()


def run():
    d = Desktop(96)
    try:
        drawing = os.path.join(d.tmp, "full.dwg")
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dwg"), drawing)
        viewer, window = desktop_session.start_viewer(d, drawing)
        if not check(window is not None and views(d.log()), "the viewer did not show the drawing"):
            viewer.kill()
            return
        opened = d.settle("0-open.png")
        normal = views(d.log())[-1]
        print(f"normal drawing area {normal}", flush=True)

        check(bars_shown(opened), "the window opened without its bars")
        for leave in ("Esc", "退出全屏"):
            if not first_menu_row(d, f"enter-{leave}"):
                return
            d.x(["mousemove", "1500", "900"])
            full = wait_bars(d, False, f"1-full-screen-{leave}.png")
            if not check(full is not None, f"{leave}: 全屏 left the bars on the screen"):
                return
            # The drawing takes the screen inside a one-pixel border, at the scale it had.
            area = views(d.log())[-1]
            if not covers_screen(area):
                area = (W - 2, H - 2, 1, 1)
            print(f"full screen drawing area {area}", flush=True)
            check(same_drawing_moved(opened, normal, full, area),
                  f"{leave}: the full screen does not show the drawing at its scale")

            if leave == "Esc":
                d.x(["windowfocus", "--sync", window])
                d.x(["key", "Escape"])
            elif not first_menu_row(d, "leave"):
                return
            d.x(["mousemove", "1500", "900"])
            png = wait_bars(d, True, f"2-back-{leave}.png")
            if not check(png is not None, f"{leave}: the bars did not come back"):
                return
            share = differing(png, opened)
            print(f"{leave}: {share:.4f} of the screen differs from the window as it opened", flush=True)
            check(share < 0.01, f"{leave}: the window did not come back as it was")
            compare(png, drawing, "Model", normal, f"back from full screen ({leave})")
        code = close_viewer(d, viewer, window)
        check(code == 0, f"Alt+F4 ended the viewer with {code}")
    finally:
        d.close()


def main():
    if not os.path.exists(os.path.join(DATA, "drawings", "example_2018.dwg")):
        print("shared drawings missing: skipped")
        return 0
    return desktop_session.run_logged(run, "full screen")


if __name__ == "__main__":
    sys.exit(main())
