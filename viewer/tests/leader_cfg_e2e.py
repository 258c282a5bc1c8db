#!/usr/bin/python3
"""The arrow leader's settings window tried as a new user would, on an X desktop (Xvfb, xdotool) with a
copy of example_2018.dwg: the arrow leader tool from the tool bar opens its window just below the view's
hint bar; "20" typed as the upper text, the diameter code put before it with the tool row's button, the
leader placed with two clicks and the drawing saved as DXF: ezdxf finds the leader's block with its first
MTEXT holding "%%c20" and, on the block, the program's record of the kind "QzDbLeaderDimension". Screenshots go to
build/leadercfg."""
import os
import re
import shutil
import sys

import ezdxf

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_session  # noqa: E402
from desktop_session import (  # noqa: E402
    at, check, click, close_viewer, compare, Desktop, geometry, golden)
from screen_match import views  # noqa: E402

ROOT, DATA = sys.argv[1], sys.argv[2]
desktop_session.setup(ROOT, "leadercfg")

# The tool bar's arrow leader button at 100 % on a 1600 x 1000 screen.
LEADER_TOOL = (714, 96)
LEADER = "QZQJ_DrawLeaderDimCfgWnd_Cls"
# Inside the window: the upper text and the tool row's diameter button.
TOP_TEXT, DIAMETER = (187, 101), (124, 63)


def run():
    d = Desktop(96)
    try:
        viewer, window, _ = desktop_session.start_viewer_on_copy(d, DATA, "example_2018.dwg", "leader.dwg")
        if viewer is None:
            return
        area = views(d.log())[-1]
        d.settle("0-opened.png")
        click(d, LEADER_TOOL)
        cfg = d.wait_for_window(LEADER, timeout=30)
        if not check(cfg is not None, "the arrow leader tool opened no settings window"):
            return
        shown = d.settle("1-leader-window.png")
        x, y, w, h = geometry(d, cfg)
        below = y - area[3]
        print(f"leader window at {x},{y} {w}x{h}, {below} px below the view's top", flush=True)
        check(8 < below < 80, f"the leader window is {below} px below the view's top, not just below the hint bar")
        golden(shown, "leadercfg-screen-100.png", (x, y, x + w, y + h))

        click(d, at((x, y), TOP_TEXT))
        d.x(["key", "--clearmodifiers", "ctrl+a"])
        d.x(["type", "--delay", "60", "20"])
        d.x(["key", "Home"])
        d.settle("2-typed.png")
        click(d, at((x, y), DIAMETER))
        d.settle("3-diameter.png")
        click(d, (1100, 420))
        click(d, (1300, 320))
        d.settle("4-placed.png")
        d.x(["key", "Escape"])
        d.wait_gone(LEADER, 30)
        d.settle("5-ended.png")

        dxf = os.path.join(d.tmp, "leader.dxf")
        if check(desktop_session.save_as_named(d, dxf), "Save As DXF wrote nothing"):
            shutil.copyfile(dxf, os.path.join(desktop_session.OUT, "leader.dxf"))
            doc = ezdxf.readfile(dxf)
            found = [[m.text for m in block.query("MTEXT")]
                     for block in desktop_session.recorded_blocks(doc, "QzDbLeaderDimension")]
            print(f"leader blocks and their texts: {found}", flush=True)
            check(len(found) == 1, f"{len(found)} leaders of the kind QzDbLeaderDimension, not 1")
            check(bool(found) and bool(found[0]) and found[0][0] == "%%c20",
                  f"the leader's first text is not %%c20: {found}")
        close_viewer(d, viewer, window)
    finally:
        d.close()


if __name__ == "__main__":
    sys.exit(desktop_session.run_logged(run, "arrow leader settings window"))
