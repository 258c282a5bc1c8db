#!/usr/bin/python3
"""A drawing with a wipeout over a wall and a text in columns, opened in the viewer as a new user would on
an X desktop (Xvfb): the drawing, written by ezdxf, puts the wipeout over the red wall through model
space's sort table (the wipeout comes first in the file), and a green text of three static columns
beside it. The screenshot's drawing area must match the kit's own rendering, and show what ezdxf's drawing
add-on draws of the same file: the wall's middle hidden, the text in three columns of two lines each,
placed alike relative to the text's extents. Screenshots go to build/draw-order-columns."""
import os
import subprocess
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_session  # noqa: E402
from desktop_session import Desktop, check, close_viewer, compare, start_viewer  # noqa: E402
from screen_match import views  # noqa: E402

ROOT = sys.argv[1]
desktop_session.setup(ROOT, "draw-order-columns")

MAKE = r'''
import sys
import ezdxf
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
from ezdxf.addons.drawing import Frontend, RenderContext
from ezdxf.addons.drawing.matplotlib import MatplotlibBackend

doc = ezdxf.new("R2018")
msp = doc.modelspace()
wipeout = msp.add_wipeout([(3, 3), (7, 7)])
wall = msp.add_hatch(color=1)
wall.paths.add_polyline_path([(0, 0), (10, 0), (10, 10), (0, 10)], is_closed=True)
msp.set_redraw_order({wipeout.dxf.handle: "%X" % (int(wall.dxf.handle, 16) + 1)})
msp.add_mtext_static_columns(["AAA AAA", "BBB BBB", "CCC CCC"], width=8, gutter_width=3, height=10,
                             dxfattribs={"char_height": 1.5, "insert": (14, 10), "color": 3})
# Saved with a view of it all: the viewer opens the drawing at its saved view.
doc.set_modelspace_vport(height=40, center=(23, 5))
doc.saveas(sys.argv[1])
fig = plt.figure(figsize=(8, 4))
ax = fig.add_axes([0, 0, 1, 1])
Frontend(RenderContext(doc), MatplotlibBackend(ax)).draw_layout(msp, finalize=True)
fig.savefig(sys.argv[2], dpi=100, facecolor="black")
'''


def features(pixels, label):
    """What both pictures must show alike: whether the wall's middle is hidden, and the text's columns as
    (start, end) of their x runs relative to the text's width, with the lines in each."""
    red = (pixels[:, :, 0] > 160) & (pixels[:, :, 1] < 90) & (pixels[:, :, 2] < 90)
    green = (pixels[:, :, 1] > 120) & (pixels[:, :, 0] < 110) & (pixels[:, :, 2] < 110)
    if not check(red.sum() > 100 and green.sum() > 30, f"{label}: no wall or no text"):
        return None
    ys, xs = np.nonzero(red)
    middle = red[(ys.min() + ys.max()) // 2, (xs.min() + xs.max()) // 2]
    columns = green.any(axis=0)
    xs = np.nonzero(columns)[0]
    x0, x1 = xs.min(), xs.max()
    # Runs of columns with text, gaps of a tenth of the text's width apart.
    runs, start, gap = [], xs[0], max(3, (x1 - x0) // 10)
    for a, b in zip(xs, xs[1:]):
        if b - a > gap:
            runs.append((start, a))
            start = b
    runs.append((start, xs[-1]))
    lines = []
    for a, b in runs:
        rows = green[:, a:b + 1].any(axis=1)
        lines.append(int(((rows[1:] & ~rows[:-1]).sum()) + rows[0]))
    relative = [((a - x0) / max(1, x1 - x0), (b - x0) / max(1, x1 - x0)) for a, b in runs]
    print(f"{label}: wall's middle {'red' if middle else 'hidden'}, text columns {relative}, lines {lines}",
          flush=True)
    return bool(middle), relative, lines


def run():
    d = Desktop(96)
    try:
        drawing = os.path.join(d.tmp, "walls and columns.dxf")
        ezdxf_png = os.path.join(d.tmp, "ezdxf.png")
        made = subprocess.run(["/usr/bin/python3", "-c", MAKE, drawing, ezdxf_png], capture_output=True, text=True,
                              timeout=120)
        if not check(made.returncode == 0, "ezdxf could not write or draw the drawing: " + made.stderr[-500:]):
            return
        viewer, window = start_viewer(d, drawing)
        if not check(window is not None and views(d.log()), "the viewer did not draw the drawing"):
            d.shot("not-drawn.png")
            print("the end of the viewer's log:\n" + d.log()[-1500:], flush=True)
            viewer.kill()
            return
        shot = d.settle("opened.png")
        area = views(d.log())[-1]
        compare(shot, drawing, "Model", area, "opened")
        w, h, x, y = area
        screen = np.asarray(Image.open(shot).convert("RGB"))[y:y + h, x:x + w].astype(int)
        ours = features(screen, "viewer")
        theirs = features(np.asarray(Image.open(ezdxf_png).convert("RGB")).astype(int), "ezdxf")
        if ours and theirs:
            check(not ours[0] and not theirs[0], "the wipeout does not hide the wall's middle")
            check(len(ours[1]) == 3 and len(theirs[1]) == 3, "the text is not drawn in three columns")
            check(ours[2] == theirs[2], "the columns do not hold the same lines")
            if len(ours[1]) == len(theirs[1]):
                apart = max(abs(a - b) for p, q in zip(ours[1], theirs[1]) for a, b in zip(p, q))
                check(apart < 0.08, f"the columns lie {apart:.3f} of the text's width from ezdxf's")
        check(close_viewer(d, viewer, window) == 0, "the viewer did not end cleanly")
    finally:
        d.close()


sys.exit(desktop_session.run_logged(run, "draw order and columns"))
