"""What the properties panel's desktop tries share: world to screen at a drawing's saved view, a click
as a hand gives it, the panel's place on screen and a row of it edited by typing, Ctrl+S, the places
in the shared drawing and on the tool bars the tries use, and the area measures and arrow leaders of a
saved drawing as ezdxf reads them."""
import json
import os
import time

import desktop_session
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
# The contents typed for the multi-line text, with a paragraph break; the dimension variables a text
# size writes.
TYPED = "第一行\\P第二行"
DIM_VARS = ("dimtxt", "dimgap", "dimexe", "dimexo")


def dimstyles(path):
    return sorted((s.dxf.name,) + tuple(s.dxf.get(v, None) for v in DIM_VARS)
                  for s in ezdxf.readfile(path).dimstyles)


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

    def differs(a, b):
        return (np.abs(row_pixels(a, box) - row_pixels(b, box)).max(axis=2) > 48).any()

    for attempt in range(3):
        click(d, (left + 200, top + row_y))
        editing = d.settle(f"{name}-editing.png")
        # Ctrl+A must have selected the old value before the new one is typed (under load it can
        # reach the panel before its edit takes the keys, and the text is then typed after the old).
        for _ in range(5):
            d.x(["key", "--clearmodifiers", "ctrl+a"])
            if differs(d.settle(f"{name}-selected.png"), editing):
                break
            d.idle()
        d.x(["type", "--delay", "60", text])
        typed = d.settle(f"{name}-typed.png")
        if differs(typed, editing):
            break
        print(f"{name}: the typed text did not show (try {attempt + 1})", flush=True)
    d.x(["key", "Return"])
    d.idle()
    d.x(["mousemove", "700", "900"])
    d.settle(f"{name}-edited.png")


def saved(d, window, drawing):
    """Ctrl+S on the main window; True (else a failure noted) once the drawing was written, the save
    window gone and the program idle."""
    stamp = os.stat(drawing).st_mtime_ns
    d.x(["windowfocus", "--sync", window])
    d.x(["key", "--clearmodifiers", "ctrl+s"])
    desktop_session.desktop_try.wait_for_file(drawing, desktop_session.SAVE_SECONDS, newer_than=stamp)
    d.wait_gone("QZQJ_CadSaveProgressWnd_Cls", desktop_session.SAVE_SECONDS)
    d.idle()
    return desktop_session.check(os.stat(drawing).st_mtime_ns != stamp, "Ctrl+S did not save")


MEASURE_TAB, AREA_BUTTON, PAN_BUTTON = (126, 58), (564, 96), (129, 96)
# The yellow trapezoid, a closed polyline of four corners.
TRAPEZOID_HANDLE = "8F"


def area_marks(path):
    """(block name, parsed record, colours of its multi-line texts) of every area measure."""
    doc = ezdxf.readfile(path)
    out = []
    for block in doc.blocks:
        if not block.name.startswith("CMeasureAreaDragger_"):
            continue
        xdata = block.block_record.get_xdata("QZPLANORA")
        # The record ends with a line feed, which DXF keeps as "^J".
        record = json.loads([v for code, v in xdata if code == 1000][0].replace("^J", "\n"))
        out.append((block.name, record, [e.dxf.get("color", 256) for e in block.query("MTEXT")]))
    return out


def snap_click(d, p):
    """A click two pixels off a corner, after the approach a hand makes, for end-point snap to pull."""
    d.x(["mousemove", str(p[0] + 12), str(p[1] + 12)])
    d.idle()
    d.x(["mousemove", str(p[0] + 2), str(p[1] + 2)])
    d.idle()
    d.x(["click", "1"])
    d.idle()


DIMENSION_TAB, ARROW_LEADER = (181, 58), (418, 96)
# An empty part of the view: the leader's head and its bend, and a point on its line between them.
LEADER_HEAD, LEADER_BEND, LEADER_PICK = (1150, 760), (1250, 680), (1200, 720)


def leaders(path):
    """The multi-line texts of every arrow leader's block, in block order."""
    doc = ezdxf.readfile(path)
    return [[e.text for e in b.query("MTEXT")] for b in doc.blocks if b.name.startswith("CDrawCstmLeaderDimDragger_")]
