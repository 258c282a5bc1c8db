"""What the properties panel's desktop tries share: world to screen at a drawing's saved view, a click
as a hand gives it, the panel's place on screen and a row of it edited by typing."""
import time

import ezdxf
import numpy as np
from PIL import Image

PANEL_CLS = "QZQJ_CADEntityAttrWnd_Cls"
# The edit tab and its modify button at 100 %.
EDIT_TAB, MODIFY = (294, 58), (1288, 96)
# In the shared drawing, in drawing units: a window round the multi-line text, its corners in the empty
# space between the text and the frame round the drawing (a corner on an entity would pick that and
# start no window), nothing else wholly inside; a line of the block "bloko"; the middle of the filled
# hatch; the dimension line of a linear (rotated) dimension of the row at the drawing's left.
MTEXT_WINDOW = ((6740, 5150), (8520, 4550))
INSERT_PICK, HATCH_PICK, DIM_PICK = (3723, 6195.5), (1211, 1290), (-930, 2783.28)
# Their handles.
MTEXT, INSERT, HATCH, DIM = "179", "190", "24F", "467"


class Screen:
    def __init__(self, path, area):
        vport = ezdxf.readfile(path).viewports.get_config("*Active")[0]
        self.cx, self.cy = vport.dxf.center[0], vport.dxf.center[1]
        height, aspect = vport.dxf.height, vport.dxf.aspect_ratio
        w, h, x, y = area
        self.s = min(h / height, w / (height * aspect))
        self.ox, self.oy = x + w / 2, y + h / 2

    def __call__(self, p):
        return (int(round(self.ox + (p[0] - self.cx) * self.s)), int(round(self.oy - (p[1] - self.cy) * self.s)))


def click(d, p):
    d.x(["mousemove", str(p[0] - 3), str(p[1])])
    d.idle()
    d.x(["mousemove", str(p[0]), str(p[1])])
    d.idle()
    d.x(["click", "1"])
    d.idle()


def panel_geometry(d, timeout=30):
    deadline = time.time() + timeout
    while time.time() < deadline:
        ids = d.x(["search", "--onlyvisible", "--class", PANEL_CLS]).stdout.split()
        if ids:
            values = dict(line.split("=", 1) for line in d.x(["getwindowgeometry", "--shell", ids[0]]).stdout.split())
            return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])
        time.sleep(0.3)
    return None


def row_pixels(png, box):
    return np.asarray(Image.open(png).convert("RGB").crop(box)).astype(int)


def edit_row(d, panel, row_y, text, name):
    """Clicks the value of the row at row_y (panel coordinates at 100 %), replaces it by text, Enter.
    A busy program may take the keys before its edit has the focus: until the typed text shows in the
    row, the row is clicked and the text typed again."""
    left, top, width, _ = panel
    box = (left + 120, top + row_y - 10, left + width - 10, top + row_y + 10)
    for attempt in range(3):
        click(d, (left + 200, top + row_y))
        editing = d.settle(f"{name}-editing.png")
        d.x(["key", "--clearmodifiers", "ctrl+a"])
        d.x(["type", "--delay", "60", text])
        typed = d.settle(f"{name}-typed.png")
        if (np.abs(row_pixels(typed, box) - row_pixels(editing, box)).max(axis=2) > 48).any():
            break
        print(f"{name}: the typed text did not show (try {attempt + 1})", flush=True)
    d.x(["key", "Return"])
    d.idle()
    d.x(["mousemove", "700", "900"])
    d.settle(f"{name}-edited.png")
