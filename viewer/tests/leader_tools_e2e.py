#!/usr/bin/python3
"""The multi-leader and the construction-note leader tried as a new user would, on an X desktop (Xvfb,
xdotool) with a copy of example_2018.dwg: both tools from the home row's second "更多" menu, each window
opening just below the view's hint bar and looking as kept; in the multi-leader's window the fixed angle
switched on and "45" picked, a leader drawn with its elbow off the diagonal; in the construction note's
window two lines typed, one under the other, and the note placed; the drawing saved as DXF. ezdxf finds
the multi-leader's block with its lines at multiples of 45 degrees (one of them slanted) and the note's
block with both lines in order. Screenshots go to build/leadertools."""
import math
import os
import shutil
import sys

import ezdxf

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_session  # noqa: E402
from desktop_session import (  # noqa: E402
    at, check, click, close_viewer, Desktop, geometry, golden, save_as_named)
from screen_match import views  # noqa: E402

ROOT, DATA = sys.argv[1], sys.argv[2]
desktop_session.setup(ROOT, "leadertools")

# The home row's second "更多" (after the cloud) at 100 % on a 1600 x 1000 screen, and its menu's
# "引出标注" and "做法标注" entries.
MORE_MARKUP = (868, 96)
MLEADER_ITEM, NOTE_ITEM = (895, 133), (895, 161)
MENU_BOX = (830, 110, 940, 270)
MLEADER = "QZQJ_DrawMLeaderDimCfgWnd_Cls"
NOTE = "QZQJ_DrawLTLeaderDimCfgWnd_Cls"
# Inside the multi-leader's window: the fixed angle's check box and its list; inside the construction
# note's window: the note's edit.
FIXED_ANGLE_CHECK, FIXED_ANGLE_LIST, ANGLE_45 = (85, 290), (222, 290), (170, 347)
NOTE_EDIT = (182, 121)
NOTE_LINES = ["Layer-A 20mm", "Layer-B 5mm"]


def open_tool(d, item, cls, shot, view_top):
    """The tool from the menu; its settings window's top left, or None. The window sits just below the
    view's hint bar and looks as kept."""
    before = d.settle(shot + "-before.png")
    click(d, MORE_MARKUP)
    d.settle_after_change(before, shot + "-menu.png", box=MENU_BOX)
    click(d, item)
    window = d.wait_for_window(cls, timeout=30)
    if not check(window is not None, f"the menu entry opened no {cls}"):
        return None
    shown = d.settle(shot + "-window.png")
    x, y, w, h = geometry(d, window)
    below = y - view_top
    print(f"{cls} at {x},{y} {w}x{h}, {below} px below the view's top", flush=True)
    check(8 < below < 80, f"{cls} is {below} px below the view's top, not just below the hint bar")
    golden(shown, f"{shot[shot.index('-') + 1:]}cfg-screen-100.png", (x, y, x + w, y + h))
    return x, y


def leader_blocks(doc):
    """(texts, lines) of each block the program recorded as one of its leaders."""
    return [([m.plain_text(split=True) for m in block.query("MTEXT")],
             [(line.dxf.start, line.dxf.end) for line in block.query("LINE")])
            for block in desktop_session.recorded_blocks(doc, "QzDbLeaderDimension")]


def angle_of(start, end):
    return math.degrees(math.atan2(end[1] - start[1], end[0] - start[0])) % 180.0


def run():
    d = Desktop(96)
    try:
        viewer, window, _ = desktop_session.start_viewer_on_copy(d, DATA, "example_2018.dwg", "leaders.dwg")
        if viewer is None:
            return

        # The multi-leader with the fixed angle at 45 degrees.
        view_top = views(d.log())[-1][3]
        origin = open_tool(d, MLEADER_ITEM, MLEADER, "1-mleader", view_top)
        if origin is None:
            return
        click(d, at(origin, FIXED_ANGLE_CHECK))
        shown = d.settle("2-fixed-angle-on.png")
        click(d, at(origin, FIXED_ANGLE_LIST))
        list_box = (origin[0] + 150, origin[1] + 305, origin[0] + 300, origin[1] + 410)
        d.settle_after_change(shown, "3-angle-list.png", box=list_box)
        click(d, at(origin, ANGLE_45))
        d.settle("4-angle-45.png")
        # The arrow's tip, then an elbow off the diagonal: the leader keeps 45 degrees all the same.
        click(d, (900, 600))
        d.x(["mousemove", "--sync", "1080", "470"])
        d.idle()
        click(d, (1080, 470))
        d.settle("5-mleader-elbow.png")
        click(d, (1080, 470), "3")
        d.settle("6-mleader-placed.png")
        d.x(["key", "Escape"])
        check(d.wait_gone(MLEADER, 30), "Esc left the multi-leader's window open")
        d.settle("7-mleader-ended.png")

        # The construction note on two lines.
        origin = open_tool(d, NOTE_ITEM, NOTE, "8-note", view_top)
        if origin is None:
            return
        click(d, at(origin, NOTE_EDIT))
        d.x(["key", "--clearmodifiers", "ctrl+a"])
        d.x(["type", "--delay", "60", NOTE_LINES[0]])
        d.x(["key", "Return"])
        d.x(["type", "--delay", "60", NOTE_LINES[1]])
        d.settle("9-note-typed.png")
        click(d, (900, 780))
        click(d, (1100, 700))
        d.settle("10-note-placed.png")
        d.x(["key", "Escape"])
        check(d.wait_gone(NOTE, 30), "Esc left the construction note's window open")
        d.settle("11-note-ended.png")

        dxf = os.path.join(d.tmp, "leaders.dxf")
        if check(save_as_named(d, dxf), "Save As DXF wrote nothing"):
            shutil.copyfile(dxf, os.path.join(desktop_session.OUT, "leaders.dxf"))
            found = leader_blocks(ezdxf.readfile(dxf))
            print(f"leader blocks (texts, lines): {found}", flush=True)
            mleaders = [lines for texts, lines in found if texts == [["上"], ["下"]]]
            if check(len(mleaders) == 1, f"{len(mleaders)} multi-leaders with the texts 上 and 下, not 1"):
                angles = [angle_of(a, b) for a, b in mleaders[0]]
                print(f"multi-leader line angles: {angles}", flush=True)
                off = [a for a in angles if min(a % 45.0, 45.0 - a % 45.0) > 0.01]
                check(bool(angles) and not off, f"multi-leader lines off the multiples of 45 degrees: {off}")
                check(any(abs(a - 45.0) < 0.01 or abs(a - 135.0) < 0.01 for a in angles),
                      f"no slanted leader line at 45 degrees: {angles}")
            notes = [texts for texts, _ in found if any(NOTE_LINES[0] in t for t in texts)]
            check(len(notes) == 1, f"{len(notes)} construction notes with the typed text, not 1")
            check(bool(notes) and notes[0] == [NOTE_LINES], f"the note's texts are not the two lines in order: {notes}")
        close_viewer(d, viewer, window)
    finally:
        d.close()


if __name__ == "__main__":
    sys.exit(desktop_session.run_logged(run, "multi-leader and construction-note tools"))
