#!/usr/bin/python3
"""The properties panel over a selection of several types at once, tried as a new user would on an X
desktop (Xvfb, xdotool), on a copy of the shared drawing's DXF twin. The modify tool gathers a window
round the multi-line text, clicks on a block reference, the filled hatch and a linear dimension, and an
ellipse that a Shift click takes out again. The panel lists "全部" and the four types; the colour set
to red on "全部" reaches all four, and each type's own row is edited from its entry of the same
selection (the text's contents, the block's X scale, the hatch's transparency, the dimension's text
size). After Ctrl+S ezdxf reads exactly those changes, the ellipse and every other entity as before, and
the view matches the kit's rendering of the saved drawing; eight Ctrl+Z (four colour writes, four
edits) give the drawing back. Then an area measure and an arrow leader, drawn with their tools, are
picked together and edited each from its entry (see annotations_part). Screenshots go to
build/entityattr_mixed.

    entityattr_mixed_e2e.py <source root> <shared data folder>
"""
import math
import os
import shutil
import sys

import ezdxf

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tests"))
sys.path.insert(0, HERE)
import desktop_session  # noqa: E402
from desktop_session import Desktop, check, close_viewer, compare, golden  # noqa: E402
from entityattr_session import (AREA_BUTTON, ARROW_LEADER, DIM, DIM_PICK, DIMENSION_TAB, EDIT_TAB,  # noqa: E402
                                 HATCH, HATCH_PICK, INSERT, INSERT_PICK, LEADER_BEND, LEADER_HEAD, LEADER_PICK,
                                 MEASURE_TAB, MODIFY, MTEXT, MTEXT_WINDOW, PAN_BUTTON, PANEL_CLS, TRAPEZOID_HANDLE,
                                 TYPED, DIM_VARS, Screen, area_marks, click, dimstyles, edit_row, leaders,
                                 panel_geometry, saved, snap_click)
from screen_match import views  # noqa: E402

ROOT, DATA = sys.argv[1], sys.argv[2]
desktop_session.setup(ROOT, "entityattr_mixed")

# The ellipse clicked by mistake.
ELLIPSE = "170"
# The entries of the type list: "全部", then the types in the order their first entity came (the
# ellipse's entry, empty once the ellipse was taken out, stays last).
ENTRIES = ["全部", "MTEXT", "INSERT", "HATCH", "DIMENSION", "ELLIPSE"]
# Where the panel's parts lie at 100 %, from its top left corner: the type list, its first entry and
# the height of an entry, the colour box and the red row of its list (ByLayer, ByBlock, red ...).
TYPE_LIST, FIRST_ENTRY, ENTRY_H = 63, 81, 24
COLOUR = (200, 124)
RED = COLOUR[1] + 11 + 4 + ENTRY_H * 2 + ENTRY_H // 2
# Each type's own row, below the five common rows, with what is typed into it.
OWN_ROWS = {"MTEXT": (285, TYPED), "INSERT": (285, "2"), "HATCH": (262, "128"), "DIMENSION": (308, "3.5")}


def state(path):
    """Handle to (type, colour, layer, what the type's own row changes) of every model-space entity."""
    out = {}
    for e in ezdxf.readfile(path).modelspace():
        t = e.dxftype()
        own = None
        if t == "MTEXT":
            own = e.text
        elif t == "INSERT":
            own = (round(e.dxf.xscale, 9), round(e.dxf.yscale, 9))
        elif t == "DIMENSION":
            ovr = e.override()
            own = tuple(ovr.get(v, None) for v in DIM_VARS)
        elif t == "HATCH":
            own = e.dxf.get("transparency", None)
        colour = e.dxf.get("color", 256) if e.dxf.is_supported("color") else None
        layer = e.dxf.get("layer", None) if e.dxf.is_supported("layer") else None
        out[e.dxf.handle] = (t, colour, layer, own)
    return out


def on_ellipse(path, handle):
    """A point of the ellipse between two ends of its axes: off its grips, where a click picks it."""
    p = next(iter(ezdxf.readfile(path).entitydb[handle].vertices([3 * math.pi / 4])))
    return (p.x, p.y)


def shift_click(d, p):
    """A click with Shift held, as a hand gives it: Shift down, onto the point, the click, Shift up."""
    d.x(["keydown", "shift"])
    d.idle()
    click(d, p)
    d.x(["keyup", "shift"])
    d.idle()


def choose_entry(d, panel, name, entries=ENTRIES):
    """The type list opened and the entry of that name picked (not the one shown: the list stays open
    on a click on that); the list's picture while open."""
    left, top, width, _ = panel
    click(d, (left + width // 2, top + TYPE_LIST))
    shown = d.settle(f"types-open-for-{name}.png")
    index = entries.index(name)
    click(d, (left + width // 2, top + FIRST_ENTRY + ENTRY_H * index + ENTRY_H // 2))
    d.x(["mousemove", "700", "900"])
    d.settle(f"entry-{name}.png")
    return shown


def main():
    d = Desktop(96)
    try:
        drawing = os.path.join(d.tmp, "example.dxf")
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dxf"), drawing)
        before = state(drawing)
        styles = dimstyles(drawing)
        print("the selected entities before:", {h: before[h] for h in (MTEXT, INSERT, HATCH, DIM, ELLIPSE)}, flush=True)
        viewer, window = desktop_session.start_viewer(d, drawing)
        if not check(window is not None and views(d.log()), "the viewer did not show the drawing"):
            if viewer:
                viewer.kill()
            return
        to_screen = Screen(drawing, views(d.log())[-1])

        # One selection: the window round the text, a click on each of the three others, and an ellipse
        # clicked by mistake that a Shift click takes out again.
        click(d, EDIT_TAB)
        click(d, MODIFY)
        for p in MTEXT_WINDOW + (INSERT_PICK, HATCH_PICK, DIM_PICK):
            click(d, to_screen(p))
        d.x(["mousemove", "700", "900"])
        panel = panel_geometry(d)
        d.settle("1-four-selected.png")
        if not check(panel is not None, "no properties panel after the selection"):
            close_viewer(d, viewer, window)
            return
        click(d, to_screen(on_ellipse(drawing, ELLIPSE)))
        d.x(["mousemove", "700", "900"])
        d.settle("2-ellipse-added.png")
        shift_click(d, to_screen(on_ellipse(drawing, ELLIPSE)))
        d.x(["mousemove", "700", "900"])
        d.settle("3-ellipse-taken-out.png")
        panel = panel_geometry(d)
        if not check(panel is not None, "the panel went after the Shift click"):
            close_viewer(d, viewer, window)
            return
        left, top, width, height = panel
        print(f"the panel at {panel}", flush=True)

        # The panel shows "全部" first; its colour set to red.
        click(d, (left + COLOUR[0], top + COLOUR[1]))
        d.settle("4-colours.png")
        click(d, (left + COLOUR[0], top + RED))
        d.x(["mousemove", "700", "900"])
        d.settle("5-all-red.png")

        # Each type's own row from its entry of the same selection; the list holds "全部" and the types.
        for name in ENTRIES[1:5]:
            listed = choose_entry(d, panel, name)
            if name == "MTEXT":
                golden(listed, "entityattr-mixed-types.png",
                       (left, top, left + width, top + FIRST_ENTRY + ENTRY_H * len(ENTRIES)))
            row_y, text = OWN_ROWS[name]
            edit_row(d, panel, row_y, text, f"6-{name.lower()}")
        d.x(["windowfocus", "--sync", window])
        d.x(["key", "Escape"])
        d.idle()
        check(d.wait_gone(PANEL_CLS, 30), "the panel stayed after Esc")

        if saved(d, window, drawing):
            after = state(drawing)
            wanted = {
                MTEXT: ("MTEXT", 1, before[MTEXT][2], TYPED),
                INSERT: ("INSERT", 1, before[INSERT][2], (2.0, before[INSERT][3][1])),
                HATCH: ("HATCH", 1, before[HATCH][2], 0x02000080),
                DIM: ("DIMENSION", 1, before[DIM][2], (3.5, 3.5, 3.5, 3.5)),
            }
            for handle, value in wanted.items():
                check(after.get(handle) == value, f"{value[0]} {handle} is {after.get(handle)}, not {value}")
            check(after.get(ELLIPSE) == before[ELLIPSE], f"the ellipse taken out of the selection is {after.get(ELLIPSE)}")
            check(dimstyles(drawing) == styles, "the dimension styles changed")
            others = [h for h in before if h not in wanted and after.get(h) != before[h]]
            check(not others, f"other entities changed: {others[:10]}")
            d.x(["mousemove", "700", "900"])
            desktop_session.wait_hint_gone(d)
            png = d.settle("7-saved.png")
            compare(png, drawing, "Model", views(d.log())[-1], "the drawing edited in one selection")

        # Four colour writes and four edits: eight steps back.
        for _ in range(8):
            d.x(["windowfocus", "--sync", window])
            d.x(["key", "--clearmodifiers", "ctrl+z"])
            d.idle()
        if saved(d, window, drawing):
            undone = state(drawing)
            changed = [(h, undone.get(h)) for h in before if undone.get(h) != before[h]]
            check(not changed, f"after eight Ctrl+Z still changed: {changed[:10]}")
        d.settle("8-undone.png")
        check(close_viewer(d, viewer, window) == 0, "the viewer did not end cleanly")
    finally:
        d.close()


# The program's own annotations selected together: "全部", the area measure, the arrow leader.
ANNOTATIONS = ["全部", "MEASURE", "LEADER"]
# The measure's "文字颜色" (below the block's five common rows and its "标注颜色"), the leader's "文本2"
# (below the five common rows, the four of "标注属性" and "文本1").
MEASURE_TEXT_COLOUR, LEADER_TEXT2 = 285, 400


def annotations(path):
    """(area measures, arrow leaders' texts, colours of the block references of both) in the drawing."""
    doc = ezdxf.readfile(path)
    prefixes = ("CMeasureAreaDragger_", "CDrawCstmLeaderDimDragger_")
    colours = sorted((e.dxf.name.split("_")[0], e.dxf.get("color", 256))
                     for e in doc.modelspace().query("INSERT") if e.dxf.name.startswith(prefixes))
    return area_marks(path), leaders(path), colours


def annotations_part():
    """An area measure over the yellow trapezoid and an arrow leader, drawn with the tool bars' tools,
    then picked together with the modify tool: the panel lists "全部" and both; the measure's text
    colour set to red from its entry and the leader's "文本2" to "%%c20" from its own, in the same
    selection. ezdxf reads the measure's texts red with its record as it was, the leader's second text
    changed and its first one not; two Ctrl+Z take both back."""
    d = Desktop(96)
    try:
        drawing = os.path.join(d.tmp, "annotations.dxf")
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dxf"), drawing)
        viewer, window = desktop_session.start_viewer(d, drawing)
        if not check(window is not None and views(d.log()), "annotations: the viewer did not show the drawing"):
            if viewer:
                viewer.kill()
            return
        to_screen = Screen(drawing, views(d.log())[-1])
        trapezoid = [(p[0], p[1]) for p in ezdxf.readfile(drawing).entitydb[TRAPEZOID_HANDLE].get_points()]
        click(d, MEASURE_TAB)
        click(d, AREA_BUTTON)
        for corner in trapezoid:
            snap_click(d, to_screen(corner))
        d.x(["key", "Return"])
        desktop_session.answer_measure_result(d, "annotations")
        click(d, PAN_BUTTON)
        click(d, DIMENSION_TAB)
        click(d, ARROW_LEADER)
        click(d, LEADER_HEAD)
        click(d, LEADER_BEND)
        d.x(["key", "Escape"])
        d.idle()
        d.x(["mousemove", "700", "900"])
        d.settle("a1-drawn.png")
        if not saved(d, window, drawing):
            return
        marks, texts, colours = annotations(drawing)
        if not check(len(marks) == 1 and texts == [["上", "下"]], f"annotations: drawn {marks} and {texts}"):
            return
        name, record, mark_colours = marks[0]
        check(bool(mark_colours) and 1 not in mark_colours, f"annotations: the measure's texts are {mark_colours}")

        # The measure's result text in the middle of the corners, then the leader's line.
        middle = (sum(p[0] for p in trapezoid) / 4, sum(p[1] for p in trapezoid) / 4)
        click(d, EDIT_TAB)
        click(d, MODIFY)
        click(d, to_screen(middle))
        click(d, LEADER_PICK)
        d.x(["mousemove", "700", "900"])
        panel = panel_geometry(d)
        d.settle("a2-panel.png")
        if not check(panel is not None, "annotations: no properties panel after the picks"):
            return
        left, top, width, _ = panel
        listed = choose_entry(d, panel, "MEASURE", ANNOTATIONS)
        golden(listed, "entityattr-mixed-annotations.png",
               (left, top, left + width, top + FIRST_ENTRY + ENTRY_H * len(ANNOTATIONS)))
        colour = (left + COLOUR[0], top + MEASURE_TEXT_COLOUR)
        click(d, colour)
        d.settle("a3-colours.png")
        click(d, (colour[0], colour[1] + RED - COLOUR[1]))
        d.x(["mousemove", "700", "900"])
        d.settle("a4-red.png")
        choose_entry(d, panel, "LEADER", ANNOTATIONS)
        edit_row(d, panel, LEADER_TEXT2, "%%c20", "a5-leader")
        d.x(["windowfocus", "--sync", window])
        d.x(["key", "Escape"])
        d.idle()
        if saved(d, window, drawing):
            now_marks, now_texts, now_colours = annotations(drawing)
            check([m[0] for m in now_marks] == [name], f"annotations: the measures are now {now_marks}")
            if now_marks:
                check(now_marks[0][1] == record, f"annotations: the measure's record changed: {now_marks[0][1]}")
                check(now_marks[0][2] == [1] * len(mark_colours), f"annotations: its text colours are {now_marks[0][2]}")
            check(now_texts == [["上", "%%c20"]], f"annotations: the leader's texts are {now_texts}")
            check(now_colours == colours, f"annotations: the block references' colours are {now_colours}")
        for _ in range(2):
            d.x(["windowfocus", "--sync", window])
            d.x(["key", "--clearmodifiers", "ctrl+z"])
            d.idle()
        if saved(d, window, drawing):
            check(annotations(drawing) == (marks, texts, colours),
                  f"annotations: after two Ctrl+Z the drawing holds {annotations(drawing)}")
        check(close_viewer(d, viewer, window) == 0, "annotations: the viewer did not end cleanly")
    finally:
        d.close()


def run_all():
    main()
    annotations_part()


sys.exit(desktop_session.run_logged(run_all, "entityattr_mixed_e2e"))
