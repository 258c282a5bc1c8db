#!/usr/bin/python3
"""The text tools as a new user tries them on an X desktop (Xvfb, xdotool) on a copy of example_2018.dwg,
each started from the text row of the tool bar, with Chinese text typed into their windows: three
numbered single-line texts placed one click after another, one multi-line text, one of the numbered
texts changed through the text modification tool, and a table read from a spreadsheet that openpyxl
wrote. The drawing saved as DXF loads in ezdxf with those TEXT and MTEXT strings, and the screen (Chinese
glyphs included) matches the kit's own rendering of it. Screenshots: build/draw_texts_e2e."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import draw_session as s  # noqa: E402
from draw_session import check, pixels  # noqa: E402

# The text row's buttons at 100 %, the table menu's spreadsheet entry, the open dialog's name field and
# the single-line window's numbering box (the window stands centred over the main window).
SINGLE_TEXT_BUTTON = (380, 96)
MULTI_TEXT_BUTTON = (482, 96)
MODIFY_TEXT_BUTTON = (584, 96)
TABLE_MENU = (1062, 96)
TABLE_FILE_ENTRY = (1120, 133)
OPEN_NAME_FIELD = (720, 670)
NUMBERING_BOX = (599, 548)


def accent(r, g, b):
    """The primary button's blue."""
    return (abs(r - 22) < 30) & (abs(g - 119) < 30) & (b > 220)


def press_primary(d, name):
    """Clicks the middle of the accent-blue button of the window on screen; False when there is none."""
    png = d.shot(name)
    blue = pixels(png, (1600, 1000, 0, 0), accent)
    if not blue:
        return False
    # The button is the lowest run of at least ten wide blue rows (a ticked box is blue too but narrow,
    # and the layout tab's underline below is a single row).
    rows = {}
    for _, y in blue:
        rows[y] = rows.get(y, 0) + 1
    runs = []
    for y in sorted(y for y, n in rows.items() if n >= 40):
        if runs and y - runs[-1][-1] <= 1:
            runs[-1].append(y)
        else:
            runs.append([y])
    runs = [r for r in runs if len(r) >= 10]
    if not runs:
        return False
    button = [p for p in blue if runs[-1][0] <= p[1] <= runs[-1][-1]]
    xs, ys = [p[0] for p in button], [p[1] for p in button]
    d.click(((min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2))
    return True


def spreadsheet(folder):
    """A workbook of two columns and three rows, written by openpyxl."""
    import openpyxl
    book = openpyxl.Workbook()
    sheet = book.active
    for row in (["名称", "数量"], ["门", 12], ["窗", 30]):
        sheet.append(row)
    path = os.path.join(folder, "清单.xlsx")
    book.save(path)
    return path


def ink(r, g, b):
    return (r > 150) | (g > 150) | (b > 150)


def steps(d, area):
    w, h, x0, y0 = area

    def at(fx, fy):
        return (x0 + int(w * fx), y0 + int(h * fy))

    # Three numbered single-line texts: "编号" with numbering from 1, the number first.
    d.row("text")
    d.click(SINGLE_TEXT_BUTTON)
    d.type("编号")
    d.click(NUMBERING_BOX)
    d.shot("single-window.png")
    if not check(press_primary(d, "single-window-ok.png"), "no single-line text window"):
        return
    places = [at(0.70, 0.30), at(0.70, 0.36), at(0.70, 0.42)]
    for p in places:
        d.move((p[0] + 15, p[1] + 10))
        d.click(p)
    d.key("Escape")
    d.away(area)
    png = d.settle("numbered.png")
    for p in places:
        check(len(pixels(png, (160, 40, p[0] - 80, p[1] - 20), ink)) > 20, f"no text at {p}")

    # One multi-line text.
    d.click(MULTI_TEXT_BUTTON)
    d.type("多行文字")
    if not check(press_primary(d, "multi-window-ok.png"), "no multi-line text window"):
        return
    mplace = at(0.70, 0.55)
    d.move((mplace[0] + 15, mplace[1] + 10))
    d.click(mplace)
    d.away(area)
    d.settle("mtext.png")

    # The first numbered text changed: the modification tool, a click on it, "改" typed at its end.
    d.click(MODIFY_TEXT_BUTTON)
    d.move((places[0][0] + 10, places[0][1]))
    d.click(places[0])
    d.shot("modify-window.png")
    d.key("End")
    d.type("改")
    check(press_primary(d, "modify-window-ok.png"), "no text window for the picked text")
    d.key("Escape")
    d.away(area)
    d.settle("modified.png")

    # A table from a spreadsheet: the table menu's file entry, the open dialog, one click.
    book = spreadsheet(d.tmp)
    before = d.shot("before-table-menu.png")
    d.click(TABLE_MENU)
    # The menu drops down from a timer once the click was taken: the picture changing says when.
    d.settle_after_change(before, "table-menu.png")
    d.click(TABLE_FILE_ENTRY)
    # The name is typed once the dialog is up and drawn: keys sent before it has the focus are lost.
    check(d.wait_for_window("NP_SkinFileDialog_Cls", timeout=60) is not None, "the table menu opened no dialog")
    d.settle("table-open-dialog.png")
    d.click(OPEN_NAME_FIELD)
    d.key("ctrl+a")
    d.type(book)
    d.key("Return")
    tplace = at(0.66, 0.85)
    d.move((tplace[0] + 20, tplace[1] - 20))
    d.move(tplace)
    d.shot("table-follows.png")
    d.click(tplace)
    d.away(area)
    d.settle("table.png")

    saved = os.path.join(d.tmp, "example_2018(1).dxf")
    if not check(s.save_as_dxf(d, saved), "the drawing was not saved as DXF"):
        d.shot("save-as.png")
        return
    s.matches_kit(d, area, saved, "saved.png")

    import ezdxf
    doc = ezdxf.readfile(saved)
    msp = doc.modelspace()
    texts = [e.dxf.text for e in msp if e.dxftype() == "TEXT"]
    mtexts = [e.plain_text() for e in msp if e.dxftype() == "MTEXT"]
    print(f"texts {texts[-5:]}, multi-line texts {mtexts[-8:]}", flush=True)
    for wanted in ("1编号改", "2编号", "3编号"):
        check(wanted in texts, f"no text {wanted}")
    check("1编号" not in texts, "the changed text kept its old string")
    check(any(m.strip() == "多行文字" for m in mtexts), "no multi-line text 多行文字")
    for cell in ("名称", "数量", "门", "12", "窗", "30"):
        check(any(m.strip() == cell for m in mtexts), f"no table cell {cell}")


def main():
    s.try_in_viewer("draw_texts_e2e", steps)


if __name__ == "__main__":
    s.run(main, "text tools end to end")
