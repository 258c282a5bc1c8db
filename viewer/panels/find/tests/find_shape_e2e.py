#!/usr/bin/python3
"""The find-shape window tried as a new user would, on an X desktop (Xvfb, xdotool) with a copy of
example_2018.dwg: Ctrl+F opens the find entry window, its shape tab starts the select-shape tool, a click
on a block reference (placed on the screen by ezdxf's coordinates of it and of the drawing's frame,
which is found on the screen) opens the find-shape window at the main
window's top-right corner with the preview of the block and a count equal to ezdxf's count of the
block's references on shown layers; Enter steps to the next reference, outlined in orange in the
screenshot; 添加记录 adds a record and 查看记录 lists it in the records window; its Excel export, with
the settings window's proposed file, writes a workbook that openpyxl reads with the header, the
record and the summary in 宋体 10 pt. Golden pictures of both windows at 100 and 150 percent.
Screenshots go to build/find-shape."""
import os
import re
import shutil
import subprocess
import sys

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.normpath(os.path.join(HERE, "..", "..", "..", "tests")))
import desktop_session  # noqa: E402
from desktop_session import desktop_try  # noqa: E402
from desktop_session import Desktop, check, close_viewer, golden, start_viewer, wait_for_window  # noqa: E402
from screen_match import views  # noqa: E402

ROOT, DATA = sys.argv[1], sys.argv[2]
desktop_session.setup(ROOT, "find-shape")

WINDOW = "QZQJ_FindShapeWnd_Cls"
RECORDS = "QZQJ_FindShapeRecWnd_Cls"
EXCEL = "QZQJ_ExportExcelCfgWnd_Cls"
ENTRY = "QZQJ_FindEntityWnd_Cls"
ORANGE = np.array([230, 81, 0])
# Inside the find-shape window at 100 %: the preview panel, 添加记录, 查看记录.
PREVIEW = (23, 70, 109, 140)
ADD_RECORD = (173, 139)
SHOW_RECORDS = (363, 139)
# Inside the records window at 100 %: 导出Excel.
EXPORT_EXCEL = (367, 509)

# The world rectangle of the drawing's largest closed four-point polyline (its frame) and the insertion
# points of one block's references in model space, as ezdxf reads the DXF twin; and that block's
# references on shown layers (on, thawed, not Defpoints, not invisible), as ezdxf counts them.
PLACES = (
    "import ezdxf, sys\n"
    "doc = ezdxf.readfile(sys.argv[1])\n"
    "best = None\n"
    "for e in doc.modelspace().query('LWPOLYLINE'):\n"
    "    p = list(e.get_points('xy'))\n"
    "    xs, ys = [q[0] for q in p], [q[1] for q in p]\n"
    "    box = (min(xs), min(ys), max(xs), max(ys))\n"
    "    if e.closed and len(p) == 4 and (best is None or (box[2] - box[0]) * (box[3] - box[1]) > (best[2] - best[0]) * (best[3] - best[1])):\n"
    "        best = box\n"
    "print('FRAME %r %r %r %r' % best)\n"
    "for e in doc.modelspace().query('INSERT'):\n"
    "    if e.dxf.name == sys.argv[2]:\n"
    "        print('AT %r %r' % (e.dxf.insert.x, e.dxf.insert.y))\n")
COUNT = (
    "import ezdxf, sys\n"
    "doc = ezdxf.readfile(sys.argv[1])\n"
    "hidden = {l.dxf.name.lower() for l in doc.layers if l.is_off() or l.is_frozen()} | {'defpoints'}\n"
    "n = 0\n"
    "for blk in doc.blocks:\n"
    "    for e in blk.query('INSERT'):\n"
    "        n += e.dxf.name == sys.argv[2] and e.dxf.layer.lower() not in hidden and not e.dxf.get('invisible', 0)\n"
    "print(n)\n")
BLOCK = "CIRKLO_PUNKTOJ"


def python(script, *args):
    out = subprocess.run(["/usr/bin/python3", "-c", script] + list(args), capture_output=True, text=True,
                         timeout=120)
    return out.stdout.strip() if out.returncode == 0 else None


def geometry(d, window):
    out = d.x(["getwindowgeometry", "--shell", window]).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values.get("X", 0)), int(values.get("Y", 0)), int(values.get("WIDTH", 0)), int(values.get("HEIGHT", 0))


def log_lines(d, pattern):
    return [m.groups() for m in re.finditer(pattern, d.log())]


def wait_log(d, pattern, count, timeout=30):
    found = desktop_try.wait_until(lambda: len(log_lines(d, pattern)) >= count, timeout, 0.2)
    lines = log_lines(d, pattern)
    return lines[count - 1] if found and len(lines) >= count else None


def click(d, point, button="1"):
    d.x(["mousemove", "--sync", str(point[0]), str(point[1]), "click", button])
    d.idle()


def longest_runs(mask):
    """The longest run of set pixels in each row of a mask."""
    best = np.zeros(mask.shape[0], dtype=int)
    run = np.zeros(mask.shape[0], dtype=int)
    for col in range(mask.shape[1]):
        run = np.where(mask[:, col], run + 1, 0)
        best = np.maximum(best, run)
    return best


def shape_point(d, png, area):
    """A screen point on the ring of the first reference of the block: the drawing's frame found on the
    screen (the longest straight rows and columns of ink) maps ezdxf's world coordinates to pixels."""
    out = python(PLACES, os.path.join(DATA, "drawings", "example_2018.dxf"), BLOCK)
    if not out:
        return None
    frame = [float(v) for v in out.splitlines()[0].split()[1:]]
    places = [tuple(float(v) for v in line.split()[1:]) for line in out.splitlines()[1:]]
    w, h, x, y = area
    a = np.asarray(Image.open(png).convert("RGB"))[y:y + h, x:x + w].astype(int)
    mask = a.max(axis=2) > 60
    rows = np.nonzero(longest_runs(mask) > w // 4)[0]
    cols = np.nonzero(longest_runs(mask.T) > h // 4)[0]
    if len(rows) < 2 or len(cols) < 2 or not places:
        return None
    # The frame's top and bottom edges and its right edge (a line further left may pass for the left
    # one): the scale is the same both ways.
    top, bottom, right = rows.min(), rows.max(), cols.max()
    sx = sy = (bottom - top) / (frame[3] - frame[1])
    left = right - (frame[2] - frame[0]) * sx
    print(f"frame on the screen {left:.0f},{top}-{right},{bottom}: {sy:.5f} pixels per unit", flush=True)
    # The ring of a CIRKLO_PUNKTOJ reference: a circle of radius 130 about its insertion point.
    wx, wy = places[0][0] + 130.049, places[0][1]
    return x + int(round(left + (wx - frame[0]) * sx)), y + int(round(top + (frame[3] - wy) * sy))


def outline_box(png, hole):
    """The bounding box of the outline's orange on the screen outside the window's rectangle."""
    a = np.asarray(Image.open(png).convert("RGB")).astype(int)
    mask = np.abs(a - ORANGE).max(axis=2) < 40
    hx, hy, hw, hh = hole
    mask[max(0, hy - 8):hy + hh + 8, max(0, hx - 8):hx + hw + 8] = False
    mask[:116, :] = False
    ys, xs = np.nonzero(mask)
    if len(xs) < 20:
        return None
    return int(xs.min()), int(ys.min()), int(xs.max()), int(ys.max())


def open_find_shape(d, window, percent, tag):
    """Ctrl+F, the shape tab, a click on a reference: the find-shape window (or None)."""
    k = percent / 100
    area = views(d.log())[-1]
    before = d.settle(f"{tag}0-opened.png")
    point = shape_point(d, before, area)
    if not check(point is not None, f"{tag}: the block's references are not on the screen"):
        return None, None
    d.x(["windowfocus", "--sync", window])
    d.x(["mousemove", "--sync", str(area[2] + area[0] // 2), str(area[3] + area[1] // 2)])
    d.idle()
    d.x(["key", "--clearmodifiers", "ctrl+f"])
    entry = wait_for_window(d, ENTRY, timeout=30)
    if not check(entry is not None, f"{tag}: Ctrl+F opened no find entry window"):
        return None, None
    ex, ey, ew, eh = geometry(d, entry)
    d.settle(f"{tag}1-entry.png")
    click(d, (ex + int((8 + 108 + 8 + 54) * k), ey + eh // 2))
    d.x(["mousemove", "--sync", str(point[0] + 3), str(point[1] + 3)])
    d.idle()
    d.x(["mousemove", "--sync", str(point[0]), str(point[1])])
    d.idle()
    d.settle(f"{tag}2-hover.png")
    click(d, point)
    found = wait_for_window(d, WINDOW, timeout=30)
    check(found is not None, f"{tag}: the click on the reference at {point} opened no find-shape window")
    return found, point


def run():
    d = Desktop(96)
    try:
        drawing = os.path.join(d.tmp, "example_2018.dwg")
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dwg"), drawing)
        viewer, window = start_viewer(d, drawing, timeout=120)
        if not check(window is not None, "no main window"):
            viewer.kill()
            return
        found, point = open_find_shape(d, window, 100, "")
        if not found:
            viewer.kill()
            return
        shown = d.settle("3-window.png")
        fx, fy, fw, fh = geometry(d, found)
        mx, my, mw, mh = geometry(d, window)
        print(f"find-shape window at {fx},{fy} {fw}x{fh}; main window {mx},{my} {mw}x{mh}", flush=True)
        check(abs((mx + mw) - (fx + fw) - 5) <= 6, "the window is not at the main window's right edge")
        # The count against ezdxf's.
        searched = wait_log(d, r'Find shape: (\d+) references of "([^"]*)"\n', 1)
        wanted = python(COUNT, os.path.join(DATA, "drawings", "example_2018.dxf"), BLOCK)
        print(f"the search: {searched}; ezdxf counts {wanted} references of {BLOCK}", flush=True)
        check(searched is not None and searched[1] == BLOCK, f"the picked block is not {BLOCK}: {searched}")
        check(searched is not None and wanted is not None and int(searched[0]) == int(wanted),
              f"{searched} references found, ezdxf counts {wanted}")
        count = int(searched[0]) if searched else 0
        check(wait_log(d, r"Find shape: result (\d+)/(\d+)\n", 1) == ("1", str(count)), "the counter is not 1/n")
        # The preview shows the block: the panel is not one colour.
        a = np.asarray(Image.open(shown).convert("RGB")).astype(int)
        panel = a[fy + PREVIEW[1]:fy + PREVIEW[3], fx + PREVIEW[0]:fx + PREVIEW[2]]
        colours = len(np.unique(panel.reshape(-1, 3), axis=0))
        check(colours > 3, f"the preview panel shows {colours} colours only")
        golden(shown, "findshapewnd-screen-100.png", (fx, fy, fx + fw, fy + fh))
        first = outline_box(shown, (fx, fy, fw, fh))
        check(first is not None, "the picked reference is not outlined")
        # Enter, once the window has the focus (a click on its title): the second reference, outlined.
        click(d, (fx + fw // 2, fy + 20))
        d.x(["key", "Return"])
        d.idle()
        check(wait_log(d, r"Find shape: result (\d+)/(\d+)\n", 2) == ("2", str(count)), "Enter did not step to 2/n")
        stepped = d.settle_after_change(shown, "4-enter.png")
        box = outline_box(stepped, (fx, fy, fw, fh))
        print(f"outline after Enter: {box}, before: {first}", flush=True)
        # The outline stays where the view centres each reference; the drawing moved under it.
        check(box is not None, "no orange outline around the second reference")
        a, b = (np.asarray(Image.open(p).convert("RGB")).astype(int)[120:fy + fh, :fx - 10] for p in (shown, stepped))
        check((np.abs(a - b).max(axis=2) > 48).mean() > 0.001, "the view did not move to the second reference")
        # A record, then the records window lists it.
        click(d, (fx + ADD_RECORD[0], fy + ADD_RECORD[1]))
        check(wait_log(d, r'Find shape: record "([^"]*)" with (\d+) added\n', 1) == (BLOCK, str(count)),
              "添加记录 added no record")
        d.settle("5-added.png")
        click(d, (fx + SHOW_RECORDS[0], fy + SHOW_RECORDS[1]))
        records = wait_for_window(d, RECORDS, timeout=30)
        if check(records is not None, "查看记录 opened no records window"):
            rx, ry, rw, rh = geometry(d, records)
            listed = d.settle("6-records.png")
            golden(listed, "findshaperecwnd-screen-100.png", (rx, ry, rx + rw, ry + rh))
            a = np.asarray(Image.open(listed).convert("RGB")).astype(int)
            row = a[ry + 90:ry + 160, rx + 120:rx + 300]
            check((row.max(axis=2) < 120).sum() > 30, "the records window lists no record")
            click(d, (rx + EXPORT_EXCEL[0], ry + EXPORT_EXCEL[1]))
            excel = wait_for_window(d, EXCEL, timeout=30)
            if check(excel is not None, "导出Excel opened no settings window"):
                xx, xy, xw, xh = geometry(d, excel)
                d.settle("7-excel-settings.png")
                click(d, (xx + xw - 20 - 80 - 12 - 40, xy + xh - 16 - 14))
                target = os.path.join(d.tmp, "example_2018_图形统计结果.xlsx")
                check(desktop_try.wait_for_file(target, 60), f"no workbook at {target}")
                d.settle("8-exported.png")
                read = python(
                    "import openpyxl, sys\n"
                    "s = openpyxl.load_workbook(sys.argv[1]).worksheets[-1]\n"
                    "for r in s.iter_rows():\n"
                    "    print('|'.join('' if c.value is None else str(c.value) for c in r))\n"
                    "print(sorted({(c.font.name, c.font.sz) for r in s.iter_rows() for c in r if c.value is not None}))\n",
                    target)
                print(f"the workbook as openpyxl reads it:\n{read}", flush=True)
                check(read is not None and read.startswith(
                    f"序号|名称|数量(个)\n1|{BLOCK}|{count}\n共1种|汇总|共{count}个\n"), "the workbook does not hold the record")
                check(read is not None and read.endswith("[('宋体', 10.0)]"), "the workbook's cells are not 宋体 10 pt")
        check(close_viewer(d, viewer, window) == 0, "Alt+F4 did not end the viewer cleanly")
    finally:
        d.close()


def look(percent):
    d = Desktop(96 * percent // 100)
    try:
        drawing = os.path.join(d.tmp, "example_2018.dwg")
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dwg"), drawing)
        viewer, window = start_viewer(d, drawing, timeout=120)
        if not check(window is not None, f"{percent}%: no main window"):
            viewer.kill()
            return
        k = percent / 100
        found, _ = open_find_shape(d, window, percent, f"{percent}-")
        if found:
            wait_log(d, r"Find shape: result (\d+)/(\d+)\n", 1)
            fx, fy, fw, fh = geometry(d, found)
            golden(d.settle(f"{percent}-window.png"), f"findshapewnd-screen-{percent}.png", (fx, fy, fx + fw, fy + fh))
            click(d, (fx + int(ADD_RECORD[0] * k), fy + int(ADD_RECORD[1] * k)))
            wait_log(d, r'Find shape: record "([^"]*)" with (\d+) added\n', 1)
            click(d, (fx + int(SHOW_RECORDS[0] * k), fy + int(SHOW_RECORDS[1] * k)))
            records = wait_for_window(d, RECORDS, timeout=30)
            if check(records is not None, f"{percent}%: 查看记录 opened no records window"):
                rx, ry, rw, rh = geometry(d, records)
                golden(d.settle(f"{percent}-records.png"), f"findshaperecwnd-screen-{percent}.png",
                       (rx, ry, rx + rw, ry + rh))
                d.x(["key", "Escape"])
                d.idle()
                check(d.wait_gone(RECORDS, 20), f"{percent}%: Esc did not close the records window")
        check(close_viewer(d, viewer, window) == 0, f"{percent}%: Alt+F4 did not end the viewer cleanly")
    finally:
        d.close()


steps = [run, lambda: look(150)]
sys.exit(desktop_session.run_logged(lambda: [step() for step in steps], "find shape"))
