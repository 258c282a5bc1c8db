#!/usr/bin/python3
"""The edit tools as a new user tries them on an X desktop (Xvfb, xdotool) on a copy of example_2018.dwg,
which opens at the view it was saved with:

- move: a window dragged around the cyan square, finished by the right button; the base point snapped
  to the square's corner (the end-point marker stands on the corner's pixel, the input window 20 px right
  of and below the cursor); the offset typed as a length and an angle that make (100, 50);
- rotate: the square picked, a base point snapped to its moved corner and 90 typed; then once more about
  the point typed as 100, Tab, 200, Enter into the coordinate window;
- delete of a line, then undo: the screen is the one from before;
- Ctrl+C on a window finished by the right button: another X program (xclip) reads the 1120-byte record
  under "AutoCAD.r22", and the drawing it names, read by our reader, holds what the window took;
- "hide selected layers" on the yellow construction line: its ink leaves the view.

The drawing saved as DXF loads in ezdxf: the moved set is exactly what ezdxf finds wholly inside the
dragged window, moved by (100, 50) and turned twice; the deleted line is back; and the screen matches the
kit's own rendering of the saved drawing (with the hidden layer off). Screenshots: build/edit_e2e.

    edit_tools_e2e.py <source root> <shared data folder>
"""
import math
import os
import shutil
import subprocess
import sys
import time

import numpy as np
from PIL import Image

ROOT, DATA = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(ROOT, "viewer", "tests"))
import desktop_session  # noqa: E402
from desktop_session import Desktop, check, compare  # noqa: E402
from screen_match import views  # noqa: E402

desktop_session.setup(ROOT, "edit_e2e")
BIN, OUT, failures = desktop_session.BIN, desktop_session.OUT, desktop_session.failures
TESTS = os.path.join(desktop_session.BUILD, "tests", "edit_tests")

# Where the bars put their buttons at 100 % on a 1600 x 1000 screen.
EDIT_TAB, LAYER_TAB = (294, 58), (237, 58)
DELETE, MOVE, ROTATE = (954, 96), (1367, 96), (1520, 96)
HIDE_SELECTED = (724, 96)
UNDO_BUTTON = (1546, 58)

SQUARE = "193"  # the cyan square: (5082.693, -1374.502) - (6444.578, -160.817)


def cyan(a):
    return (a[..., 0] < 60) & (a[..., 1] > 200) & (a[..., 2] > 200)


def yellow(a):
    return (a[..., 0] > 200) & (a[..., 1] > 200) & (a[..., 2] < 80)


def points(e):
    """The points that place an entity, as ezdxf reads them; None for kinds not checked."""
    if e.dxftype() == "LINE":
        return [tuple(e.dxf.start)[:2], tuple(e.dxf.end)[:2]]
    if e.dxftype() == "LWPOLYLINE":
        return [tuple(p)[:2] for p in e.get_points()]
    if e.dxftype() in ("CIRCLE", "ARC"):
        return [tuple(e.dxf.center)[:2]]
    if e.dxftype() == "INSERT":
        return [tuple(e.dxf.insert)[:2]]
    return None


def load(png):
    return np.asarray(Image.open(png).convert("RGB")).astype(int)


def find_square(px, area):
    """The cyan square's screen box (left, top, right, bottom), from the part of the view the saved view
    shows it in alone; None when it is not there."""
    w, h, x0, y0 = area
    rx, ry = x0 + int(w * 0.36), y0 + int(h * 0.52)
    ys, xs = np.nonzero(cyan(px[ry:y0 + int(h * 0.70), rx:x0 + int(w * 0.45)]))
    if len(xs) < 50:
        return None
    return xs.min() + rx, ys.min() + ry, xs.max() + rx, ys.max() + ry


def marker_and_window(d, name, corner, percent):
    """With the cursor 3 px right of and 2 px below a snapped corner: the end-point marker stands on the
    corner's pixel, and the input window 20 px (scaled) right of and below the cursor."""
    png = d.settle(name)
    a = load(png)
    x, y = corner
    box = yellow(a[y - 14:y + 15, x - 14:x + 15])
    for i in (13, 14, 15):  # the square's own edges (and their highlight) run through the corner
        box[i, :] = False
        box[:, i] = False
    ys, xs = np.nonzero(box)
    if check(len(xs) > 10, f"{percent}%: no end-point marker at the square's corner"):
        mx, my = (xs.min() + xs.max()) / 2 - 14, (ys.min() + ys.max()) / 2 - 14
        print(f"{percent}%: end-point marker centred {mx:+.1f}, {my:+.1f} px from the corner", flush=True)
        check(abs(mx) <= 1 and abs(my) <= 1, f"{percent}%: the end-point marker is not on the corner")
    grey = np.nonzero((np.abs(a - 219).max(axis=2) <= 2)[y:y + 80, x:x + 80])
    if check(len(grey[0]) > 0, f"{percent}%: no input window beside the cursor"):
        dx, dy = grey[1].min() - 3, grey[0].min() - 2
        want = 20 * percent // 100
        print(f"{percent}%: input window at +{dx}, +{dy} from the cursor", flush=True)
        check(abs(dx - want) <= 1 and abs(dy - want) <= 1,
              f"{percent}%: the input window is not {want} px right of and below the cursor")


class Session(Desktop):
    def glide(self, a, b, steps=6):
        """A person's move: small steps, so the cursor never jumps into the input window."""
        for i in range(1, steps + 1):
            self.move((a[0] + (b[0] - a[0]) * i / steps, a[1] + (b[1] - a[1]) * i / steps))
        self.idle()

    def type(self, *keys):
        for k in keys:
            if k in ("Tab", "Return", "Escape"):
                self.x(["key", k])
            else:
                self.x(["type", "--delay", "60", k])
            self.idle()

    def open_copy(self, label):
        """The viewer on a copy of the shared drawing, once drawn: (process, first screenshot, view's
        place); no process when it never came."""
        drawing = os.path.join(self.tmp, "example_2018.dwg")
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dwg"), drawing)
        os.chmod(drawing, 0o644)
        viewer = subprocess.Popen([BIN, drawing], env=dict(self.env, TMPDIR=self.tmp))
        if not check(desktop_session.wait_for_window(self) is not None, f"{label}: no main window"):
            return viewer, None, None
        desktop_session.desktop_try.wait_until(lambda: views(self.log()), 60, 0.3)
        if not check(bool(views(self.log())), f"{label}: the drawing was not drawn"):
            return viewer, None, None
        return viewer, self.settle(f"{label}-opened.png"), views(self.log())[-1]

    def window_pick(self, a, b):
        self.click(a)
        self.glide(a, b)
        self.click(b)


def at_150_percent():
    """The same snap at 150 %, in the copy started by Ctrl+C (the tool bar's move lies beyond the screen
    there): the ring of small circles is copied, and its copies follow the cursor near the square."""
    d = Session(144)
    viewer = None
    try:
        viewer, png, area = d.open_copy("150%")
        if not png:
            return
        found = find_square(load(png), area)
        if not check(found is not None, "150%: the cyan square is not on screen"):
            return
        left, top, right, bottom = found
        width = right - left
        away = (area[2] + area[0] - 60, area[3] + area[1] - 60)
        d.move(away)
        d.x(["key", "ctrl+c"])
        d.idle()
        d.window_pick((right + width * 1.25, bottom - width * 0.25), (right + width * 2.3, bottom + width * 0.4))
        d.click(away, button=3)
        d.glide((left + 40, top + 40), (left + 3, top + 2))
        marker_and_window(d, "150-snap.png", (left, top), 150)
        d.x(["key", "Escape"])
    finally:
        if viewer:
            viewer.kill()
            viewer.wait()
        d.close()


def main():
    import ezdxf
    from ezdxf import bbox

    d = Session(96)
    viewer = None
    try:
        viewer, before, area = d.open_copy("100%")
        if not before:
            return
        w, h, x0, y0 = area
        away = (x0 + w - 60, y0 + h - 60)

        # Screen <-> world from the square's corners (the view is not turned).
        px = load(before)
        found = find_square(px, area)
        if not check(found is not None, "the cyan square is not on screen"):
            return
        left, top, right, bottom = found
        src = ezdxf.readfile(os.path.join(DATA, "drawings", "example_2018.dxf"))
        sq = bbox.extents([src.entitydb[SQUARE]])
        sx = (right - left) / (sq.extmax.x - sq.extmin.x)
        sy = (bottom - top) / (sq.extmax.y - sq.extmin.y)

        def screen(x, y):
            return (left + (x - sq.extmin.x) * sx, top + (sq.extmax.y - y) * sy)

        def world(p):
            return (sq.extmin.x + (p[0] - left) / sx, sq.extmax.y - (p[1] - top) / sy)

        print(f"square on screen {left},{top} - {right},{bottom}; {1 / sx:.3f} drawing units a pixel", flush=True)

        # --- move ---
        d.click(EDIT_TAB)
        d.click(MOVE)
        # From below the square's right to above its left: the slanted strokes beside it are wholly inside,
        # the ring of small circles below them only crosses the window's edge.
        c1, c2 = (left - 30, top - 25), (right + 270, bottom + 12)
        d.window_pick(c2, c1)  # right to left: the same window
        d.click(away, button=3)
        w1, w2 = world(c1), world(c2)
        inside = set()
        for e in src.modelspace():
            b = bbox.extents([e])
            if b.has_data and min(w1[0], w2[0]) < b.extmin.x and b.extmax.x < max(w1[0], w2[0]) and \
                    min(w1[1], w2[1]) < b.extmin.y and b.extmax.y < max(w1[1], w2[1]):
                inside.add(e.dxf.handle)
        print(f"ezdxf finds {sorted(inside)} wholly inside the window", flush=True)
        check(SQUARE in inside, "the window does not hold the square")

        corner = (left, top)
        d.glide((left + 40, top + 40), (corner[0] + 3, corner[1] + 2))
        marker_and_window(d, "2-base-point.png", corner, 100)
        d.click((corner[0] + 3, corner[1] + 2))
        # The offset as the window takes it: the length, then the angle counter-clockwise with the cursor
        # above the base point.
        d.glide((corner[0] + 3, corner[1] + 2), (corner[0] + 60, corner[1] - 40))
        d.type(repr(math.hypot(100, 50)), "Tab", repr(math.degrees(math.atan2(50, 100))), "Return")
        d.idle()
        d.move(away)
        d.x(["key", "Escape"])
        moved = d.settle("3-moved.png")
        check(np.abs(load(moved) - load(before)).max(axis=2).astype(bool).sum() > 100, "the move changed nothing on the screen")

        # --- rotate about the snapped corner, then about a typed point ---
        mc = screen(sq.extmin.x + 100, sq.extmax.y + 50)
        d.click(ROTATE)
        d.click((mc[0] + (right - left) / 2, mc[1] + 1))  # the square's top edge
        d.click(away, button=3)
        d.glide((mc[0] + 40, mc[1] + 40), (mc[0] + 2, mc[1] + 3))
        d.settle("4-rotate-base.png")
        d.click((mc[0] + 2, mc[1] + 3))
        d.glide((mc[0] + 2, mc[1] + 3), (mc[0] + 50, mc[1] - 60))
        d.type("90", "Return")
        d.idle()
        # The turned square now stands on that corner, up and to the right: pick its lower edge.
        d.click((mc[0] + (bottom - top) / 2, mc[1] + 1))
        d.click(away, button=3)
        d.glide((away[0] - 50, away[1] - 50), (away[0] - 100, away[1] - 140))
        d.type("100", "Tab", "200", "Return")
        d.idle()
        # Above (100, 200) on the screen, so that the typed angle turns counter-clockwise.
        d.glide((away[0] - 100, away[1] - 140), (away[0] - 60, y0 + 60))
        d.type("90", "Return")
        d.idle()
        d.move(away)
        d.x(["key", "Escape"])
        turned = d.settle("5-turned.png")

        # --- delete, then undo ---
        yl = load(turned)
        ys, xs = np.nonzero(yellow(yl[y0 + h // 4:y0 + h // 2, x0 + w // 2:x0 + w * 3 // 4]))
        target = None
        if check(len(xs) > 10, "the yellow rectangle is not on screen"):
            column = np.bincount(xs).argmax()
            target = (x0 + w // 2 + column, y0 + h // 4 + int(np.median(ys[xs == column])))
        if target:
            d.click(DELETE)
            d.click(target)
            d.click(away, button=3)  # the right button ends delete
            d.move(away)
            deleted = d.settle("6-deleted.png")
            check(np.abs(load(deleted) - load(turned)).max(axis=2).astype(bool).sum() > 20, "the delete changed nothing")
            d.click(UNDO_BUTTON)
            d.move(away)
            undone = d.settle("7-undone.png")
            left_over = int(np.abs(load(undone) - load(turned)).max(axis=2).astype(bool)[y0:y0 + h, x0:x0 + w].sum())
            print(f"undo: {left_over} pixels of the view differ from before the delete", flush=True)
            check(left_over == 0, "the undo did not bring the picture back")

        # --- Ctrl+C on a window, finished by the right button ---
        # Around the ring of small circles right of where the square stood.
        h1, h2 = (right + 110, bottom - 20), (right + 205, bottom + 35)
        wa, wb = world(h1), world(h2)
        copied = []
        for e in src.modelspace():
            b = bbox.extents([e])
            if e.dxf.handle != SQUARE and b.has_data and min(wa[0], wb[0]) < b.extmin.x and \
                    b.extmax.x < max(wa[0], wb[0]) and min(wa[1], wb[1]) < b.extmin.y and b.extmax.y < max(wa[1], wb[1]):
                copied.append(e.dxftype())
        # Ctrl+C starts the copy (its selection chooser shows over the view's top); Ctrl+C again ends it.
        def chooser_shown():
            top = load(d.shot("chooser.png"))[y0 + 6:y0 + 28, x0 + w // 2 - 150:x0 + w // 2 + 150]
            return (top.min(axis=2) > 240).mean() > 0.5
        d.move(away)
        d.x(["key", "ctrl+c"])
        d.idle()
        check(chooser_shown(), "Ctrl+C did not start the copy")
        d.x(["key", "ctrl+c"])
        d.idle()
        check(not chooser_shown(), "Ctrl+C again did not end the copy")
        d.x(["key", "ctrl+c"])
        d.idle()
        d.window_pick(h1, h2)
        d.click(away, button=3)
        record = b""
        for _ in range(15):
            time.sleep(1)
            record = subprocess.run(["xclip", "-selection", "clipboard", "-t", "AutoCAD.r22", "-o"], env=d.env,
                                    capture_output=True, timeout=20).stdout
            if len(record) == 1120:
                break
        print(f"clipboard record: {len(record)} bytes", flush=True)
        if check(len(record) == 1120, "another program read no 1120-byte record"):
            path = record[0:520].decode("utf-16-le").split("\0")[0]
            check(record[1040:1046].decode("utf-16-le") == "R15", "the record's signature is not R15")
            out = os.path.join(d.tmp, "clipboard.dxf")
            r = subprocess.run([TESTS, "--gtest_filter=ClipboardDrawing.*"], capture_output=True, text=True,
                               env=dict(os.environ, NP_CLIPBOARD_DRAWING=path, NP_CLIPBOARD_DXF=out))
            if check(r.returncode == 0 and os.path.exists(out), f"our reader could not read {path}"):
                kinds = sorted(e.dxftype() for e in ezdxf.readfile(out).modelspace())
                print(f"the copied drawing holds {kinds}; the window held {sorted(copied)}", flush=True)
                check(kinds and kinds == sorted(copied), "the copied drawing does not hold what the window took")
        d.x(["key", "Escape"])
        d.idle()

        # --- hide the construction line's layer ---
        yl = load(d.settle("8-before-hide.png"))
        ys, xs = np.nonzero(yellow(yl[y0 + h * 3 // 4:y0 + h, x0:x0 + w // 3]))
        xline = None
        if check(len(xs) > 10, "the yellow construction line is not on screen"):
            i = len(xs) // 2
            xline = (x0 + xs[i], y0 + h * 3 // 4 + ys[i])
        if xline:
            d.click(LAYER_TAB)
            d.click(HIDE_SELECTED)
            d.click(xline)
            d.move(away)
            hidden = load(d.settle("9-hidden.png"))
            check(yellow(hidden[y0 + h * 3 // 4:y0 + h, x0:x0 + w // 3]).sum() == 0, "the hidden layer's ink stayed")

        # --- save as DXF: ezdxf reads the edits; the screen is the kit's rendering of what was saved ---
        saved = os.path.join(d.tmp, "example_2018(1).dxf")
        if not check(desktop_session.save_as_dxf(d, saved), "the drawing was not saved as DXF"):
            return
        d.move(away)
        desktop_session.wait_hint_gone(d, expected=True)
        final = d.settle("10-saved.png")
        doc = ezdxf.readfile(saved)
        got = doc.entitydb
        old = src.entitydb
        def far(a, b):
            return len(a) != len(b) or any(math.hypot(p[0] - q[0], p[1] - q[1]) > 1e-6 for p, q in zip(a, b))
        changed = {hd for hd in old.keys() if hd in got and points(old[hd]) is not None and
                   far(points(old[hd]), points(got[hd]))}
        print(f"entities changed by the edits: {sorted(changed)}", flush=True)

        def turn(p, c):
            return (c[0] - (p[1] - c[1]), c[1] + (p[0] - c[0]))
        pivot = (sq.extmin.x + 100, sq.extmax.y + 50)
        for hd in sorted(inside):
            e_old, e_new = old[hd], got.get(hd)
            if not check(e_new is not None, f"{hd} is missing from the saved drawing"):
                continue
            if points(e_old) is None:
                continue
            want = [(x + 100, y + 50) for x, y in points(e_old)]
            if hd == SQUARE:
                want = [turn(turn(p, pivot), (100, 200)) for p in want]
            have = points(e_new)
            worst = max(math.hypot(a[0] - b[0], a[1] - b[1]) for a, b in zip(want, have))
            print(f"{hd}: {worst:.2e} from where the typed offset and the turns put it", flush=True)
            check(worst < 1e-6, f"{hd} is not where the move and the turns put it")
        check(changed <= inside, f"the edits changed {sorted(changed - inside)} outside the window")
        check(len(list(doc.modelspace())) == len(list(src.modelspace())), "the saved drawing lost or gained entities")
        compare(final, saved, "Model", area, "after the edits")
    finally:
        if viewer:
            viewer.kill()
            viewer.wait()
        d.close()


if __name__ == "__main__":
    if not os.path.exists(os.path.join(DATA, "drawings", "example_2018.dwg")) or not shutil.which("xclip"):
        print("shared drawings or xclip missing: skipped")
        sys.exit(0)
    # The view's place comes from the viewer's debug log, which is on while the try runs.
    sys.exit(desktop_session.run_logged(lambda: (main(), at_150_percent()), "edit tools end to end"))
