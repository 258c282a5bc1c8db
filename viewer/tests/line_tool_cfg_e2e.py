#!/usr/bin/python3
"""The line tools' settings windows tried as a new user would, on an X desktop (Xvfb, xdotool) with a copy
of example_2018.dwg: the line tool from the tool bar opens its window 8 px from the main window's left and
4 px below the view's top, and moving the main window moves it by as much; red and 0.30 mm are picked in
it (the lineweight question answered by switching lineweights on) and a line drawn; then the polyline
tool, "当前视图1.00毫米" as start width and a polyline whose last segment is an arc (key A while drawing,
which checks the window's arc box); saved as DXF, ezdxf finds the line red at 0.30 mm, $CECOLOR 1, the
polyline's first start width as the window set it and its bulge on the arc only; the view, zoomed to the whole
drawing, matches the kit's rendering of the saved file. Screenshots go to build/linecfg."""
import os
import re
import shutil
import sys

import ezdxf
import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_session  # noqa: E402
from desktop_session import (  # noqa: E402
    at, check, click, close_viewer, compare, Desktop, geometry, golden, start_viewer)
from screen_match import views  # noqa: E402

ROOT, DATA = sys.argv[1], sys.argv[2]
desktop_session.setup(ROOT, "linecfg")

# The tool bar's buttons at 100 % on a 1600 x 1000 screen.
LINE_TOOL, POLYLINE_TOOL = (1031, 96), (1125, 96)
# In the Save As dialog of this drawing, the type list's "DXF(ASCII)文件[R2018-R2022]" entry.
DXF_ASCII_2018 = (980, 655)
SINGLE_LINE = "QZQJ_DrawSingleLineCfgWnd_Cls"
POLYLINE = "QZQJ_DrawPolylineCfgWnd_Cls"
QUESTION = "QZQJ_NormalConfirmBox_Cls"
# Inside the single line window: the colour and lineweight boxes, and in their lists red and 0.30 mm.
COLOUR_BOX, RED = (154, 101), (107, 181)
WEIGHT_BOX, WEIGHT_030 = (154, 177), (150, 473)
# Inside the question: "开启线宽".
SWITCH_ON = (338, 140)
# Inside the polyline window: the start width box's arrow, a point inside its list, and with the list
# scrolled to its end the entry "当前视图1.00毫米" (the seventh from the bottom).
START_WIDTH_ARROW, IN_LIST, PRESET_100 = (253, 291), (170, 400), (150, 395)


def save_as_dxf(d, path):
    """Save As from the tool bar, the DXF 2018 type, the name typed, Enter; True once the file is there."""
    d.click(desktop_session.SAVE_AS_BUTTON)
    if not check(d.wait_for_window("NP_SkinFileDialog_Cls", timeout=60) is not None, "Save As: no dialog"):
        return False
    shown = d.settle("save-as-dialog.png")
    d.click(desktop_session.TYPE_COMBO)
    d.settle_after_change(shown, "save-as-types.png")
    d.click(DXF_ASCII_2018)
    d.settle("save-as-type-chosen.png")
    d.click(desktop_session.NAME_FIELD)
    d.x(["key", "--clearmodifiers", "ctrl+a"])
    d.x(["type", "--delay", "40", os.path.splitext(os.path.basename(path))[0]])
    d.settle("save-as-named.png")
    d.x(["key", "Return"])
    written = desktop_session.desktop_try.wait_for_file(path, desktop_session.SAVE_SECONDS)
    desktop_session.wait_gone(d, "QZQJ_CadSaveProgressWnd_Cls", desktop_session.SAVE_SECONDS)
    d.idle()
    return written


def run():
    d = Desktop(96)
    try:
        drawing = os.path.join(d.tmp, "lines.dwg")
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dwg"), drawing)
        viewer, window = start_viewer(d, drawing)
        if not check(window is not None and views(d.log()), "the viewer did not show the drawing"):
            viewer.kill()
            return
        area = views(d.log())[-1]
        d.settle("0-opened.png")

        click(d, LINE_TOOL)
        cfg = d.wait_for_window(SINGLE_LINE, timeout=30)
        if not check(cfg is not None, "the line tool opened no settings window"):
            return
        shown = d.settle("1-line-window.png")
        x, y, w, h = geometry(d, cfg)
        mx, my, _, _ = geometry(d, window)
        print(f"line window at {x},{y} {w}x{h}; main window at {mx},{my}; view at {area}", flush=True)
        check(x - mx == 8, f"the line window is {x - mx} px from the main window's left, not 8")
        check(y - area[3] == 4, f"the line window is {y - area[3]} px below the view's top, not 4")
        golden(shown, "linecfg-singleline-screen-100.png", (x, y, x + w, y + h))

        # The main window moved: the settings window goes along by as much, then both come back.
        d.x(["windowmove", window, str(mx + 40), str(my + 30)])
        desktop_try_wait = desktop_session.desktop_try.wait_until
        desktop_try_wait(lambda: geometry(d, cfg)[:2] != (x, y), 20, 0.2)
        nx, ny, _, _ = geometry(d, cfg)
        mx2, my2, _, _ = geometry(d, window)
        print(f"main window moved to {mx2},{my2}: the line window to {nx},{ny}", flush=True)
        check((nx - x, ny - y) == (mx2 - mx, my2 - my),
              f"the line window moved by {(nx - x, ny - y)}, the main window by {(mx2 - mx, my2 - my)}")
        d.x(["windowmove", window, str(mx), str(my)])
        desktop_try_wait(lambda: geometry(d, cfg)[:2] == (x, y), 20, 0.2)
        d.settle("2-moved-back.png")

        origin = (x, y)
        click(d, at(origin, COLOUR_BOX))
        d.settle("3-colours.png")
        click(d, at(origin, RED))
        d.settle("4-red.png")
        click(d, at(origin, WEIGHT_BOX))
        d.settle("5-weights.png")
        click(d, at(origin, WEIGHT_030))
        box = d.wait_for_window(QUESTION, timeout=30)
        if check(box is not None, "a lineweight with lineweights off brought no question"):
            d.settle("6-question.png")
            click(d, at(geometry(d, box)[:2], SWITCH_ON))
            d.wait_gone(QUESTION, 30)
        d.settle("7-picked.png")

        click(d, (1100, 400))
        click(d, (1400, 600))
        d.x(["key", "Escape"])
        d.wait_gone(SINGLE_LINE, 30)
        d.settle("8-line.png")

        click(d, POLYLINE_TOOL)
        poly = d.wait_for_window(POLYLINE, timeout=30)
        if not check(poly is not None, "the polyline tool opened no settings window"):
            return
        d.settle("9-polyline-window.png")
        porigin = geometry(d, poly)[:2]
        click(d, at(porigin, START_WIDTH_ARROW))
        d.settle("10-widths.png")
        d.x(["mousemove", "--sync", *map(str, at(porigin, IN_LIST))])
        for _ in range(20):
            d.x(["click", "5"])
        d.settle("11-widths-scrolled.png")
        click(d, at(porigin, PRESET_100))
        d.settle("12-width-picked.png")
        widths = re.findall(r"Polyline width 1 set to (\S+)", d.log())
        check(bool(widths), "the start width was not set")
        shown_width = float(widths[-1]) if widths else None
        print(f"start width set to {shown_width}", flush=True)

        for point in ((1100, 750), (1300, 800)):
            click(d, point)
        px, py, pw, ph = geometry(d, poly)
        window_box = (px, py, px + pw, py + ph)
        line_mode = np.asarray(Image.open(d.settle("12a-line-mode.png")).convert("RGB").crop(window_box)).astype(int)
        # A typed at the view switches the tool to arcs, and the tool checks the window's arc box.
        d.x(["key", "a"])
        d.idle()
        arc_mode = np.asarray(Image.open(d.settle("12b-arc-mode.png")).convert("RGB").crop(window_box)).astype(int)
        check((np.abs(arc_mode - line_mode).max(axis=2) > 48).any(), "key A changed nothing in the polyline window")
        click(d, (1450, 700))
        click(d, (1450, 700), "3")
        d.x(["key", "Escape"])
        d.wait_gone(POLYLINE, 30)
        d.settle("13-polyline.png")

        whole = d.settle("14-drawn.png")

        dxf = os.path.join(d.tmp, "lines.dxf")
        if check(save_as_dxf(d, dxf), "Save As DXF wrote nothing"):
            doc = ezdxf.readfile(dxf)
            msp = doc.modelspace()
            red = [e for e in msp.query("LINE") if e.dxf.color == 1 and e.dxf.lineweight == 30]
            last = [(e.dxf.color, e.dxf.lineweight, e.dxf.layer) for e in msp.query("LINE")][-3:]
            check(len(red) == 1, f"{len(red)} red lines of 0.30 mm in the saved drawing, not 1; the last lines: {last}")
            print(f"$CELWEIGHT {doc.header.get('$CELWEIGHT')}", flush=True)
            check(doc.header.get("$CECOLOR") == 1, f"$CECOLOR is {doc.header.get('$CECOLOR')}, not 1")
            polylines = [e for e in msp.query("LWPOLYLINE") if e.dxf.color == 1 and len(e) == 3]
            check(len(polylines) == 1, f"{len(polylines)} new three-point polylines, not 1")
            if polylines and shown_width is not None:
                first = polylines[0].get_points("xyseb")[0]
                print(f"the polyline's first start width: {first[2]}", flush=True)
                check(abs(first[2] - shown_width) <= 1e-6 * max(1.0, shown_width),
                      f"the polyline's first start width is {first[2]}, the window set {shown_width}")
                bulges = [round(v[4], 6) for v in polylines[0].get_points("xyseb")]
                check(bulges[0] == 0 and bulges[1] != 0, f"the bulges are {bulges}: the arc segment after key A is missing")
            d.settle("15-saved.png")
            compare(whole, dxf, "Model", area, "the whole drawing after both tools")
        close_viewer(d, viewer, window)
    finally:
        d.close()


if __name__ == "__main__":
    sys.exit(desktop_session.run_logged(run, "line tool settings windows"))
