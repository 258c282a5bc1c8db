#!/usr/bin/python3
"""The typed entries of the properties panel tried as a new user would, on an X desktop (Xvfb, xdotool),
on a copy of the shared drawing's DXF twin, one selection at a time with the modify tool: a window round
the multi-line text sets its contents to a text with a "\\P" break, a pick of the "bloko" block reference
its X scale to 2, a pick of the filled hatch its transparency to 128, a pick of a linear dimension its
"文字大小" to 3.5; Ctrl+S. ezdxf reads the MTEXT with exactly the typed text, the INSERT with xscale 2,
the hatch with group 440 = 0x02000080 and the dimension with the overrides dimtxt, dimgap, dimexe and
dimexo 3.5, the DIMSTYLE table as before and every other entity unchanged, and the view matches the
kit's own rendering of the saved drawing; four Ctrl+Z take the four edits back. Then a circle drawn
with the edit bar's tool gets the radius 5 through the panel (the drawing has no circle of its own), an
area measure drawn with the measure bar over the yellow trapezoid gets red texts through the panel, and
an arrow leader drawn with its tool gets "%%c20" as its second text. Screenshots go to
build/entityattr_types.

    entityattr_types_e2e.py <source root> <shared data folder>
"""
import os
import shutil
import sys

import ezdxf

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tests"))
sys.path.insert(0, HERE)
import desktop_session  # noqa: E402
from desktop_session import Desktop, check, close_viewer, compare  # noqa: E402
from screen_match import views  # noqa: E402
from entityattr_session import (AREA_BUTTON, ARROW_LEADER, DIM, DIM_PICK, DIMENSION_TAB, EDIT_TAB,  # noqa: E402
                                 HATCH, HATCH_PICK, INSERT, INSERT_PICK, LEADER_BEND, LEADER_HEAD, LEADER_PICK,
                                 MEASURE_TAB, MODIFY, MTEXT, MTEXT_WINDOW, PAN_BUTTON, PANEL_CLS, TRAPEZOID_HANDLE,
                                 TYPED, DIM_VARS, Screen, area_marks, click, dimstyles, edit_row, leaders,
                                 panel_geometry, saved, snap_click)

ROOT, DATA = sys.argv[1], sys.argv[2]
desktop_session.setup(ROOT, "entityattr_types")



def state(path):
    """Handle to what the try may change, for every model-space entity."""
    out = {}
    for e in ezdxf.readfile(path).modelspace():
        t = e.dxftype()
        if t == "MTEXT":
            out[e.dxf.handle] = (t, e.text)
        elif t == "INSERT":
            out[e.dxf.handle] = (t, round(e.dxf.xscale, 9), round(e.dxf.yscale, 9))
        elif t == "DIMENSION":
            ovr = e.override()
            out[e.dxf.handle] = (t, tuple(ovr.get(v, None) for v in DIM_VARS))
        elif t == "HATCH":
            out[e.dxf.handle] = (t, e.dxf.get("transparency", None))
        else:
            out[e.dxf.handle] = (t, e.dxf.get("color", None) if e.dxf.is_supported("color") else None)
    return out


def select_and_edit(d, window, to_screen, picks, row_y, text, name):
    """The modify tool, the picks (a window of two corners or one point), the panel's row edited, Esc."""
    click(d, EDIT_TAB)
    click(d, MODIFY)
    for p in picks:
        click(d, to_screen(p))
    d.x(["mousemove", "700", "900"])
    panel = panel_geometry(d)
    d.settle(f"{name}-panel.png")
    if not check(panel is not None, f"{name}: no properties panel after the selection"):
        return
    edit_row(d, panel, row_y, text, name)
    d.x(["windowfocus", "--sync", window])
    d.x(["key", "Escape"])
    d.idle()
    check(d.wait_gone(PANEL_CLS, 30), f"{name}: the panel stayed after Esc")


def main():
    d = Desktop(96)
    try:
        drawing = os.path.join(d.tmp, "example.dxf")
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dxf"), drawing)
        before = state(drawing)
        styles = dimstyles(drawing)
        viewer, window = desktop_session.start_viewer(d, drawing)
        check(window is not None and views(d.log()), "the viewer did not show the drawing")
        if not window or not views(d.log()):
            viewer.kill()
            return
        to_screen = Screen(drawing, views(d.log())[-1])
        # Rows of the entries' own groups, below the five common rows: the multi-line text's contents,
        # the block's X scale, the hatch's transparency.
        select_and_edit(d, window, to_screen, MTEXT_WINDOW, 285, TYPED, "1-mtext")
        select_and_edit(d, window, to_screen, [INSERT_PICK], 285, "2", "2-insert")
        select_and_edit(d, window, to_screen, [HATCH_PICK], 262, "128", "3-hatch")
        # The dimension's "文字大小", below its two colours.
        select_and_edit(d, window, to_screen, [DIM_PICK], 308, "3.5", "4-dimension")
        if saved(d, window, drawing):
            after = state(drawing)
            check(after[MTEXT] == ("MTEXT", TYPED), f"the text holds {after[MTEXT]}")
            check(after[INSERT] == ("INSERT", 2.0, before[INSERT][2]), f"the block reference is {after[INSERT]}")
            check(after[HATCH] == ("HATCH", 0x02000080), f"the hatch is {after[HATCH]}")
            check(after[DIM] == ("DIMENSION", (3.5, 3.5, 3.5, 3.5)), f"the dimension's overrides are {after[DIM]}")
            check(dimstyles(drawing) == styles, "the dimension styles changed")
            others = [h for h in before if h not in (MTEXT, INSERT, HATCH, DIM) and after.get(h) != before[h]]
            check(not others, f"other entities changed: {others[:10]}")
            # What the view shows now is what the kit draws of the saved drawing, once the save's hint
            # has left the view.
            d.x(["mousemove", "700", "900"])
            desktop_session.wait_hint_gone(d)
            png = d.settle("4-saved.png")
            compare(png, drawing, "Model", views(d.log())[-1], "the edited drawing")
        for _ in range(4):
            d.x(["windowfocus", "--sync", window])
            d.x(["key", "--clearmodifiers", "ctrl+z"])
            d.idle()
        if saved(d, window, drawing):
            undone = state(drawing)
            changed = [h for h in before if undone.get(h) != before[h]]
            check(not changed, f"after four Ctrl+Z still changed: {[(h, undone.get(h)) for h in changed][:10]}")
        d.settle("5-undone.png")
        check(close_viewer(d, viewer, window) == 0, "the viewer did not end cleanly")
    finally:
        d.close()


def shoelace(points):
    return abs(sum(a[0] * b[1] - b[0] * a[1] for a, b in zip(points, points[1:] + points[:1]))) / 2


def measure_part():
    """An area measure drawn with the measure bar over the yellow trapezoid (its record's area the
    shoelace area), picked with the modify tool: its text colour set to red in the panel, which ezdxf
    reads in every multi-line text of its block with the record unchanged; one Ctrl+Z takes it back."""
    d = Desktop(96)
    try:
        drawing = os.path.join(d.tmp, "measure.dxf")
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dxf"), drawing)
        viewer, window = desktop_session.start_viewer(d, drawing)
        if not check(window is not None and views(d.log()), "measure: the viewer did not show the drawing"):
            if viewer:
                viewer.kill()
            return
        to_screen = Screen(drawing, views(d.log())[-1])
        TRAPEZOID = [(p[0], p[1]) for p in ezdxf.readfile(drawing).entitydb[TRAPEZOID_HANDLE].get_points()]
        click(d, MEASURE_TAB)
        click(d, AREA_BUTTON)
        for corner in TRAPEZOID:
            snap_click(d, to_screen(corner))
        d.x(["key", "Return"])
        desktop_session.answer_measure_result(d, "measure")
        click(d, PAN_BUTTON)
        d.x(["mousemove", "700", "900"])
        d.settle("6-measured.png")
        if not saved(d, window, drawing):
            return
        marks = area_marks(drawing)
        if not check(len(marks) == 1, f"measure: {len(marks)} area measures"):
            return
        name, record, colours = marks[0]
        area = record["csdata"]["area"]
        print(f"measure: area {area} against the shoelace area {shoelace(TRAPEZOID)}", flush=True)
        check(abs(area - shoelace(TRAPEZOID)) <= 1e-6 * shoelace(TRAPEZOID), f"measure: area {area}")
        check(bool(colours) and 1 not in colours, f"measure: its texts are already red: {colours}")

        # The measure's result text in the middle of the corners picks the measure; its "文字颜色" (below
        # the block's five common rows and its "标注颜色") to red.
        middle = (sum(p[0] for p in TRAPEZOID) / 4, sum(p[1] for p in TRAPEZOID) / 4)
        click(d, EDIT_TAB)
        click(d, MODIFY)
        click(d, to_screen(middle))
        d.x(["mousemove", "700", "900"])
        panel = panel_geometry(d)
        d.settle("7-measure-panel.png")
        if not check(panel is not None, "measure: no properties panel after the pick"):
            return
        left, top, _, _ = panel
        colour = (left + 200, top + 285)
        click(d, colour)
        d.settle("8-colours.png")
        click(d, (colour[0], colour[1] + 15 + 24 * 2 + 12))
        d.x(["mousemove", "700", "900"])
        d.settle("9-red.png")
        d.x(["windowfocus", "--sync", window])
        d.x(["key", "Escape"])
        d.idle()
        if saved(d, window, drawing):
            marks = area_marks(drawing)
            check(len(marks) == 1 and marks[0][0] == name, f"measure: the blocks are now {[m[0] for m in marks]}")
            if marks:
                check(marks[0][1] == record, f"measure: the record changed: {marks[0][1]}")
                check(marks[0][2] == [1] * len(colours), f"measure: its text colours are {marks[0][2]}")
        d.x(["windowfocus", "--sync", window])
        d.x(["key", "--clearmodifiers", "ctrl+z"])
        d.idle()
        if saved(d, window, drawing):
            marks = area_marks(drawing)
            check(marks and marks[0][2] == colours, f"measure: after Ctrl+Z its text colours are {marks and marks[0][2]}")
        check(close_viewer(d, viewer, window) == 0, "measure: the viewer did not end cleanly")
    finally:
        d.close()


def leader_part():
    """An arrow leader drawn with its tool (its texts "上" and "下" as the tool offers them), picked with
    the modify tool: its "文本2" set to "%%c20" in the panel, which ezdxf reads as the block's second
    multi-line text with the first one unchanged; one Ctrl+Z takes it back."""
    d = Desktop(96)
    try:
        drawing = os.path.join(d.tmp, "leader.dxf")
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dxf"), drawing)
        viewer, window = desktop_session.start_viewer(d, drawing)
        if not check(window is not None and views(d.log()), "leader: the viewer did not show the drawing"):
            if viewer:
                viewer.kill()
            return
        click(d, DIMENSION_TAB)
        click(d, ARROW_LEADER)
        click(d, LEADER_HEAD)
        click(d, LEADER_BEND)
        d.x(["key", "Escape"])
        d.idle()
        d.x(["mousemove", "700", "900"])
        d.settle("10-leader.png")
        if not saved(d, window, drawing):
            return
        drawn = leaders(drawing)
        if not check(drawn == [["上", "下"]], f"leader: the leaders drawn hold {drawn}"):
            return
        click(d, EDIT_TAB)
        click(d, MODIFY)
        click(d, LEADER_PICK)
        d.x(["mousemove", "700", "900"])
        panel = panel_geometry(d)
        d.settle("11-leader-panel.png")
        if not check(panel is not None, "leader: no properties panel after the pick"):
            return
        # "文本2": below the five common rows, the four of "标注属性" and "文本1".
        edit_row(d, panel, 400, "%%c20", "12-leader")
        d.x(["windowfocus", "--sync", window])
        d.x(["key", "Escape"])
        d.idle()
        if saved(d, window, drawing):
            check(leaders(drawing) == [["上", "%%c20"]], f"leader: its texts are now {leaders(drawing)}")
        d.x(["windowfocus", "--sync", window])
        d.x(["key", "--clearmodifiers", "ctrl+z"])
        d.idle()
        if saved(d, window, drawing):
            check(leaders(drawing) == [["上", "下"]], f"leader: after Ctrl+Z its texts are {leaders(drawing)}")
        check(close_viewer(d, viewer, window) == 0, "leader: the viewer did not end cleanly")
    finally:
        d.close()


CIRCLE_BUTTON = (567, 96)
# The circle drawn in an empty part of the view: its centre, a point of its outline, and the point of
# its outline opposite, where the modify tool picks it.
CIRCLE_CENTRE, CIRCLE_EDGE, CIRCLE_PICK = (1200, 710), (1240, 710), (1160, 710)


def circles(path):
    return {e.dxf.handle: round(e.dxf.radius, 9) for e in ezdxf.readfile(path).modelspace().query("CIRCLE")}


def circle_part():
    """A circle drawn with the edit bar's circle tool, picked with the modify tool: its "半径" set to 5
    in the panel, which ezdxf reads with every other entity unchanged; one Ctrl+Z takes it back."""
    d = Desktop(96)
    try:
        drawing = os.path.join(d.tmp, "circle.dxf")
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dxf"), drawing)
        viewer, window = desktop_session.start_viewer(d, drawing)
        if not check(window is not None and views(d.log()), "circle: the viewer did not show the drawing"):
            if viewer:
                viewer.kill()
            return
        click(d, EDIT_TAB)
        click(d, CIRCLE_BUTTON)
        click(d, CIRCLE_CENTRE)
        click(d, CIRCLE_EDGE)
        d.x(["key", "Escape"])
        d.idle()
        d.x(["mousemove", "700", "900"])
        d.settle("13-circle.png")
        if not saved(d, window, drawing):
            return
        drawn = circles(drawing)
        before = state(drawing)
        if not check(len(drawn) == 1, f"circle: the drawing holds the circles {drawn}"):
            return
        handle, radius = next(iter(drawn.items()))
        click(d, EDIT_TAB)
        click(d, MODIFY)
        click(d, CIRCLE_PICK)
        d.x(["mousemove", "700", "900"])
        panel = panel_geometry(d)
        d.settle("14-circle-panel.png")
        if not check(panel is not None, "circle: no properties panel after the pick"):
            return
        # "半径": the first row below the five common ones.
        edit_row(d, panel, 262, "5", "15-circle")
        d.x(["windowfocus", "--sync", window])
        d.x(["key", "Escape"])
        d.idle()
        if saved(d, window, drawing):
            check(circles(drawing) == {handle: 5.0}, f"circle: the circles are now {circles(drawing)}")
            after = state(drawing)
            others = [h for h in before if h != handle and after.get(h) != before[h]]
            check(not others, f"circle: other entities changed: {others[:10]}")
        d.x(["windowfocus", "--sync", window])
        d.x(["key", "--clearmodifiers", "ctrl+z"])
        d.idle()
        if saved(d, window, drawing):
            check(circles(drawing) == {handle: radius}, f"circle: after Ctrl+Z the circles are {circles(drawing)}")
        check(close_viewer(d, viewer, window) == 0, "circle: the viewer did not end cleanly")
    finally:
        d.close()


def run_all():
    main()
    circle_part()
    measure_part()
    leader_part()


sys.exit(desktop_session.run_logged(run_all, "entityattr_types_e2e"))
