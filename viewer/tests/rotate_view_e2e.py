#!/usr/bin/python3
"""The rotate-view tool tried as a new user would, on an X desktop (Xvfb, xdotool): started from the tool
bar, its window opens at the view's top right; the window's right-90 button turns the drawing a quarter
clockwise with its compass, and the screen then matches the kit's own rendering of the saved view; three
clicks along a slanted line make it horizontal (its ends within a pixel row), the tool ends and the window
closes; saved and opened again, the drawing shows the same turn. Screenshots are kept under build/rotate."""
# Pointer moves go without xdotool's --sync: it waits for ever when the pointer is already there.
import os
import shutil
import subprocess
import sys
import time

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_match import views  # noqa: E402
import desktop_session  # noqa: E402
from viewer_desktop_test import BIN, DATA, Desktop, check, compare, failures  # noqa: E402

OUT = os.path.join(desktop_session.BUILD, "rotate")
ROTATE_CLASS = "QZQJ_RotateViewWnd_Cls"


def shot(d, name):
    os.makedirs(OUT, exist_ok=True)
    path = os.path.join(OUT, name)
    d.idle()
    subprocess.run(["import", "-window", "root", path], env=d.env, check=True)
    return path


def pixels(path):
    return np.asarray(Image.open(path).convert("RGB")).astype(float)


def cyan(path, area):
    """Strength of the cyan ink (the drawing's long straight line is cyan) inside the view area."""
    a = pixels(path)
    w, h, x, y = area
    c = np.minimum(a[:, :, 1], a[:, :, 2]) - a[:, :, 0]
    c[c < 60] = 0
    out = np.zeros_like(c)
    out[y:y + h, x:x + w] = c[y:y + h, x:x + w]
    return out


def long_line(ink):
    """The two ends of the long cyan line: the ink far from the drawing's crowded middle (the median of
    all its ink) fixes its direction, the ink lying on that line fixes how far it reaches."""
    ys, xs = np.nonzero(ink)
    centre = (float(np.median(xs)), float(np.median(ys)))
    r = np.hypot(xs - centre[0], ys - centre[1])
    far = r > 0.55 * r.max()
    px, py = xs[far].astype(float), ys[far].astype(float)
    mx, my = px.mean(), py.mean()
    _, _, vt = np.linalg.svd(np.stack([px - mx, py - my], axis=1), full_matrices=False)
    d = vt[0]
    n = np.array([-d[1], d[0]])
    on = np.abs((xs - mx) * n[0] + (ys - my) * n[1]) <= 1.5
    t = (xs[on] - mx) * d[0] + (ys[on] - my) * d[1]
    # Walked from the end far from the middle until the ink stops, so that shapes lying on the line's
    # way beyond its other end do not lengthen it.
    if abs(mx + t.max() * d[0] - centre[0]) + abs(my + t.max() * d[1] - centre[1]) < \
            abs(mx + t.min() * d[0] - centre[0]) + abs(my + t.min() * d[1] - centre[1]):
        d = -d
        t = -t
    h, w = ink.shape
    end = t.max()
    step = end
    gap = 0.0
    while step > t.min() - 1:
        x, y = int(round(mx + step * d[0])), int(round(my + step * d[1]))
        if 0 <= x < w and 0 <= y < h and ink[max(0, y - 1):y + 2, max(0, x - 1):x + 2].max() > 0:
            gap = 0.0
            end = step
        else:
            gap += 0.5
            if gap >= 3:
                break
        step -= 0.5
    b = (mx + t.max() * d[0], my + t.max() * d[1])
    a = (mx + end * d[0], my + end * d[1])
    return (int(round(a[0])), int(round(a[1]))), (int(round(b[0])), int(round(b[1])))


def row_of_ends(ink, a, b):
    """Ink-weighted rows of the line between 10 and 20 % and between 80 and 90 % of its length (its very
    ends meet other shapes of the drawing)."""
    lo, hi = min(a[0], b[0]), max(a[0], b[0])
    around = int(round((a[1] + b[1]) / 2))
    rows = np.arange(ink.shape[0])[:, None]

    def row(f0, f1):
        c0, c1 = lo + int((hi - lo) * f0), lo + int((hi - lo) * f1)
        w = ink[max(0, around - 6):around + 7, c0:c1]
        return (w * rows[max(0, around - 6):around + 7]).sum() / max(w.sum(), 1e-9)
    return row(0.1, 0.2), row(0.8, 0.9)


def rotate_window(d):
    out = d.x(["search", "--onlyvisible", "--class", ROTATE_CLASS]).stdout.split()
    if not out:
        return None
    geo = d.x(["getwindowgeometry", "--shell", out[0]]).stdout
    values = dict(line.split("=", 1) for line in geo.split() if "=" in line)
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def move_and_click(d, points_from, to, steps=8):
    for i in range(1, steps + 1):
        x = points_from[0] + (to[0] - points_from[0]) * i // (steps + 1)
        y = points_from[1] + (to[1] - points_from[1]) * i // (steps + 1)
        d.move((x, y))
    d.x(["mousemove", str(to[0]), str(to[1])])
    d.idle()
    d.x(["click", "1"])
    d.idle()


def masked(path, area, rect, name):
    """The screenshot with the rotation window and the prompt strip blacked out, for comparing ink."""
    img = Image.open(path).convert("RGB")
    a = np.asarray(img).copy()
    w, h, x, y = area
    a[y:y + 40, x:x + w] = 0
    if rect:
        rx, ry, rw, rh = rect
        a[ry:ry + rh, rx:rx + rw] = 0
    out = os.path.join(OUT, name)
    Image.fromarray(a).save(out)
    return out


def save(d, window, drawing):
    before = os.stat(drawing).st_mtime_ns
    d.x(["windowfocus", "--sync", window])
    d.x(["key", "--clearmodifiers", "ctrl+s"])
    deadline = time.time() + desktop_session.SAVE_SECONDS
    while os.stat(drawing).st_mtime_ns == before and time.time() < deadline:
        time.sleep(0.2)
    check(os.stat(drawing).st_mtime_ns != before, "Ctrl+S did not save")
    deadline = time.time() + desktop_session.SAVE_SECONDS
    while d.x(["search", "--onlyvisible", "--class", "QZQJ_CadSaveProgressWnd_Cls"]).stdout.strip() and \
            time.time() < deadline:
        time.sleep(0.2)


def start(d, drawing):
    viewer = subprocess.Popen([BIN, drawing], env=d.env)
    window, deadline = None, time.time() + 60
    while not window and time.time() < deadline:
        out = d.x(["search", "--onlyvisible", "--class", "NorvoPlanoraQev_Cls"]).stdout.split()
        window = out[0] if out else None
        time.sleep(0.2)
    deadline = time.time() + 30
    while not views(d.log()) and time.time() < deadline:
        time.sleep(0.2)
    return viewer, window


def quit_viewer(d, viewer, window):
    # Alt+F4 as the other tries close the viewer: a loaded machine may take long to end it.
    desktop_session.close_viewer(d, viewer, window)


def run():
    d = Desktop(96)
    try:
        drawing = os.path.join(d.tmp, "rotate.dwg")
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dwg"), drawing)
        viewer, window = start(d, drawing)
        check(window is not None and views(d.log()), "the viewer did not show the drawing")
        if not window or not views(d.log()):
            viewer.kill()
            return
        area = views(d.log())[-1]
        w, h, x, y = area
        centre = (x + w // 2, y + h // 2)
        # The long line is a ray from the drawing's frame up to the right, drawn to the view's edge. Far out,
        # about a point left of and above the middle, the drawing gathers there and the ray leaves the view
        # through its top edge, where a quarter turn about the middle keeps both its ends in the view.
        pivot = (x + int(w * 0.375), y + int(h * 0.33))
        d.x(["mousemove", str(pivot[0]), str(pivot[1])])
        for _ in range(6):
            d.x(["click", "5"])
            d.idle()
        d.x(["mousemove", str(pivot[0] + 1), str(pivot[1])])
        d.settle("zoomed.png")
        first = shot(d, "zoomed.png")
        a, b = long_line(cyan(first, area))
        print(f"long line on screen: {a} {b}", flush=True)

        # The tool bar's first row scrolled to its end shows the rotation button near its right end.
        for _ in range(80):
            d.x(["mousemove", str(x + w - 10), str(y - 20), "click", "1"])
            time.sleep(0.05)
        d.x(["mousemove", str(x + w - 130), str(y - 20), "click", "1"])
        d.idle()
        rect = rotate_window(d)
        check(rect is not None, "the rotation tool opened no window")
        if not rect:
            viewer.kill()
            return
        rx, ry, rw, rh = rect
        print(f"rotation window {rect}", flush=True)
        check(x + w - (rx + rw) == 8 and ry - y == 8, f"rotation window at {rect}, not 8 px inside the view's "
                                                     f"top right corner {x + w},{y}")
        shot(d, "tool-started.png")

        # Right-90: the drawing turns a quarter clockwise about the middle of the view.
        d.x(["mousemove", str(rx + rw - 8 - 22), str(ry + 8 + 96 + 8 + 14), "click", "1"])
        turned = shot(d, "right90.png")

        def clockwise(p):
            return (centre[0] - (p[1] - centre[1]), centre[1] + (p[0] - centre[0]))
        ta, tb = clockwise(a), clockwise(b)
        ink = cyan(turned, area)
        near = [ink[p[1] - 3:p[1] + 4, p[0] - 3:p[0] + 4].max() > 0 for p in (ta, tb)]
        check(all(near), f"after the right-90 button the line's ends are not at {ta} {tb}")

        # Three clicks: the line's free end, its other end, then a point on the side to be up.
        d.x(["mousemove", str(tb[0] + 6), str(tb[1] + 6)])
        move_and_click(d, (tb[0] + 6, tb[1] + 6), tb, 2)
        move_and_click(d, tb, ta)
        side = (int((ta[0] + tb[0]) / 2) + 40, int((ta[1] + tb[1]) / 2) - 40)
        move_and_click(d, ta, side, 3)
        check(d.wait_gone(ROTATE_CLASS, 30), "the rotation window is still open after the third click")
        aligned = shot(d, "aligned.png")
        for line in d.log().splitlines():
            if "Rotate view:" in line:
                print(line, flush=True)
        ink = cyan(aligned, area)
        a2, b2 = long_line(ink)
        left, right = row_of_ends(ink, a2, b2)
        print(f"aligned line {a2} {b2}, rows of its ends {left:.2f} {right:.2f}", flush=True)
        # Within a pixel row: on this drawing the far end snaps to a point of a neighbouring shape,
        # which may leave a fraction of a degree.
        check(abs(left - right) <= 1.0 and abs(a2[1] - b2[1]) <= 1, "the line is not horizontal on screen")

        # The turned view as the kit draws it from the drawing's records, once saved.
        save(d, window, drawing)
        compare(masked(aligned, area, None, "aligned-masked.png"), drawing, "Model", area, "turned and saved")
        quit_viewer(d, viewer, window)
        check(viewer.returncode == 0, f"Alt+F4 ended the viewer with {viewer.returncode}")

        # Opened again: the same turn, as the kit draws the saved view.
        viewer, window = start(d, drawing)
        check(window is not None, "the saved drawing did not open again")
        if not window:
            viewer.kill()
            return
        reopened = shot(d, "reopened.png")
        ink = cyan(reopened, area)
        a3, b3 = long_line(ink)
        left, right = row_of_ends(ink, a3, b3)
        print(f"reopened line {a3} {b3}, rows of its ends {left:.2f} {right:.2f}", flush=True)
        check(abs(left - right) <= 1.0 and abs(a3[1] - b3[1]) <= 1, "opened again, the line is not horizontal")
        compare(reopened, drawing, "Model", views(d.log())[-1], "reopened")
        quit_viewer(d, viewer, window)
    finally:
        d.close()


def main():
    if not os.path.exists(os.path.join(DATA, "drawings", "example_2018.dwg")):
        print("shared drawings missing: skipped")
        return 0
    run()
    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    print("rotate view: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
