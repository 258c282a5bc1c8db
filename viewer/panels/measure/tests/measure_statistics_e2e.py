#!/usr/bin/python3
"""The measure statistics tried as a new user would, on an X desktop (Xvfb, xdotool) on a copy of
example_2018.dwg: three lengths and two rectangle areas over the yellow trapezoid's corners, then the
statistics from the measure tab's "测量统计": the window stands 20 px inside the main window's right edge,
its copied totals (xclip reads them) equal the sums of the dimensions' distances and the shoelace areas
and perimeters ezdxf computes from the saved drawing; a click on an area row frames that measure in the
view (orange pixels appear); the spreadsheet export writes a new workbook that openpyxl reads with the
headers, values and totals; the drawing tables are placed with one click and the saved DXF holds their
cells; after closing, every layer's lock flag in the saved DXF is as it was. Screenshots (also of the
window and both filter popups): build/measure_statistics_e2e.

    measure_statistics_e2e.py <source root> <shared data folder>
"""
import math
import os
import re
import shutil
import subprocess
import sys

ROOT, DATA = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(ROOT, "measure", "tests"))
sys.path.insert(0, os.path.join(ROOT, "viewer", "tests"))
import desktop_session  # noqa: E402
import desktop_try  # noqa: E402
import measure_e2e as m  # noqa: E402
from screen_match import views  # noqa: E402

m.OUT = os.path.join(desktop_session.BUILD, "measure_statistics_e2e")
check = m.check

COUNT = "QZQJ_MeasureCountWnd_Cls"
REGION = "QZQJ_MeasureRegionCfgWnd_Cls"
RESULT = "QZQJ_MeasureResultWnd_Cls"
EXCEL = "QZQJ_ExportExcelCfgWnd_Cls"
COLOR_POPUP = "QZQJ_MCColorFilterWnd_Cls"
LAYER_POPUP = "QZQJ_MCLayerFilterWnd_Cls"
STATISTICS_BUTTON = (320, 96)
RECT_MODE = (237, 107)
RESULT_OK = (299, 171)
EXCEL_OK = (327, 269)
# Places inside the statistics window at 100 %, from its skin.
AREA_TAB = (153, 147)
FIRST_ROW = (150, 213)
COPY = (355, 477)
EXPORT_EXCEL = (337, 529)
EXPORT_TABLES = (237, 529)
COLOR_FILTER = (137, 107)
LAYER_FILTER = (309, 107)
CLOSE = (379, 21)


def geometry(d, window):
    values = dict(line.split("=", 1) for line in d.x(["getwindowgeometry", "--shell", window]).stdout.split())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def crop(png, box, name):
    from PIL import Image
    x, y, w, h = box
    out = os.path.join(m.OUT, name)
    Image.open(png).crop((x, y, x + w, y + h)).save(out)
    return out


def clipboard(d):
    return subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=d.env, capture_output=True,
                          text=True).stdout


def cyan_level(png, area):
    """The median green of the cyan pixels in the area (width, height, left, top)."""
    import numpy as np
    from PIL import Image
    w, h, x0, y0 = area
    a = np.asarray(Image.open(png).convert("RGB")).astype(int)[y0:y0 + h, x0:x0 + w]
    cyan = (a[:, :, 2] > 60) & (a[:, :, 1] > 60) & (a[:, :, 0] < 40)
    return float(np.median(a[cyan][:, 1])) if cyan.any() else 0.0


def lock_flags(doc):
    return {layer.dxf.name: layer.is_locked() for layer in doc.layers}


def measure_values(path):
    """The saved drawing's lengths (dimension distances) and the areas and perimeters of the area
    records' outlines, by ezdxf."""
    import ezdxf
    doc, dims, records = m.read_marks(path)
    lengths = [math.dist((dim.dxf.defpoint2.x, dim.dxf.defpoint2.y), (dim.dxf.defpoint3.x, dim.dxf.defpoint3.y)) for dim in dims]
    areas = []
    for name, record in records:
        if record.get("cstype") != "QzDbMeasureArea":
            continue
        outline = None
        for e in doc.blocks.get(name):
            if e.dxftype() == "LWPOLYLINE" and e.closed:
                outline = [(p[0], p[1]) for p in e.get_points()]
                break
        if outline:
            areas.append((abs(m.shoelace(outline)), m.perimeter(outline)))
    return doc, lengths, areas


def main():
    d = m.Desktop()
    viewer = None
    try:
        drawing = os.path.join(d.tmp, "example_2018.dwg")
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dwg"), drawing)
        os.chmod(drawing, 0o644)
        viewer = subprocess.Popen([m.BIN, drawing], env=d.env)
        main_window = d.wait_for_window("NorvoPlanoraQev_Cls", timeout=60)
        if not check(main_window is not None, "no main window"):
            return
        d.settle("opened.png")
        areas_on_screen = views(d.log())
        if not check(bool(areas_on_screen), "the drawing was not drawn"):
            return
        w, h, x0, y0 = areas_on_screen[-1]
        aside = (x0 + 5, y0 + h - 5)

        def save_as_dxf(name):
            before = set(f for f in os.listdir(d.tmp) if f.endswith(".dxf"))
            desktop_session.choose_dxf_2018_in_save_as(d)
            d.key("ctrl+a")
            d.x(["type", "--delay", "40", name])
            d.idle()
            d.key("Return")
            return desktop_session.wait_for_saved_file(d, d.tmp, before)

        part = (int(w * 0.075), int(h * 0.24), x0 + int(w * 0.225), y0 + int(h * 0.38))
        picked = d.settle("picked.png")
        ys = m.pixels(picked, part, m.yellow)
        if not check(len(ys) > 50, "the yellow trapezoid is not on screen"):
            return
        ys = m.component(ys, max(ys))
        top_left = min(ys, key=lambda p: p[0] + p[1])
        top_right = max(ys, key=lambda p: p[0] - p[1])
        bottom_right = max(ys, key=lambda p: p[0] + p[1])
        bottom_left = min(ys, key=lambda p: p[0] - p[1])

        # Three lengths: the top edge, the right edge and a diagonal, each placed beside it.
        d.click(m.MEASURE_TAB)
        d.click(m.LENGTH_BUTTON)
        for a, b, place in ((top_left, top_right, (0, -40)), (top_right, bottom_right, (40, 0)),
                            (top_left, bottom_right, (0, 30))):
            d.snap_click(a)
            d.snap_click(b)
            d.click((b[0] + place[0], b[1] + place[1]))
        d.key("Escape")
        d.move(aside)

        # Two rectangle areas; each result box is closed with OK.
        d.click(m.AREA_BUTTON)
        region = d.wait_for_window(REGION, timeout=20)
        if not check(region is not None, "the area tool opened no region window"):
            return
        rleft, rtop, _, _ = geometry(d, region)
        d.click((rleft + RECT_MODE[0], rtop + RECT_MODE[1]))
        for a, b in ((top_left, bottom_right), (top_right, bottom_left)):
            d.snap_click(a)
            d.snap_click(b)
            box = d.wait_for_window(RESULT, timeout=20)
            if box is not None:
                bleft, btop, _, _ = geometry(d, box)
                d.click((bleft + RESULT_OK[0], btop + RESULT_OK[1]))
                d.wait_gone(RESULT, 10)
        d.key("Escape")
        d.move(aside)
        measured = save_as_dxf("measured")
        if not check(measured is not None, "the drawing with the measures was not saved"):
            return
        doc, lengths, areas = measure_values(measured)
        original_locks = lock_flags(doc)
        print(f"lengths {lengths}; areas and perimeters {areas}", flush=True)
        check(len(lengths) == 3, f"expected three length measures, found {len(lengths)}")
        check(len(areas) == 2, f"expected two area measures, found {len(areas)}")

        # The statistics from the tool bar, 20 px inside the main window's right edge.
        d.click(STATISTICS_BUTTON)
        window = d.wait_for_window(COUNT, timeout=20)
        if not check(window is not None, "the tool bar opened no statistics window"):
            d.shot("no-statistics.png")
            print(d.log()[-3000:])
            return
        left, top, width, height = geometry(d, window)
        mleft, mtop, mwidth, _ = geometry(d, main_window)
        check(mleft + mwidth - (left + width) == 20,
              f"the window is {mleft + mwidth - (left + width)} px inside the main window's right edge, not 20")
        shot = d.settle("1-statistics.png")
        crop(shot, (left, top, width, height), "1-statistics-window.png")
        # The other layers are locked and drawn faded: the drawing's cyan lines lose about half their light.
        view_part = (min(w, left - x0), h, x0, y0)
        before_cyan = cyan_level(picked, view_part)
        during_cyan = cyan_level(shot, view_part)
        print(f"cyan lines at {before_cyan} before, {during_cyan} with the window", flush=True)
        check(during_cyan <= 0.6 * before_cyan, f"the locked layers are not faded ({during_cyan} against {before_cyan})")

        def at(p):
            return (left + p[0], top + p[1])

        # The totals, copied.
        d.click(at(COPY))
        d.idle()
        clip = clipboard(d)
        print(f"clipboard {clip!r}", flush=True)
        found = re.fullmatch(r"总长度：([-0-9.e+]+)\r?\n总面积：([-0-9.e+]+)m² 总周长：([-0-9.e+]+)mm\s*", clip)
        if check(found is not None, f"the clipboard holds {clip!r}"):
            total_length, total_area, total_perimeter = (float(v) for v in found.groups())
            check(abs(total_length - sum(lengths)) <= 0.006, f"total length {total_length} against {sum(lengths)}")
            area_m2 = sum(a for a, _ in areas) / 1e6
            check(abs(total_area - area_m2) <= 0.006 + 1e-6 * area_m2, f"total area {total_area} against {area_m2}")
            perimeter = sum(p for _, p in areas)
            check(abs(total_perimeter - perimeter) <= 0.006 + 1e-6 * perimeter,
                  f"total perimeter {total_perimeter} against {perimeter}")

        # An area row: the frame appears around that measure in the view.
        d.click(at(AREA_TAB))
        d.idle()
        before = d.settle("2-area-tab.png")
        d.click(at(FIRST_ROW))
        framed = d.settle_after_change(before, "3-row-framed.png")
        orange = m.pixels(framed, (w, h, x0, y0), lambda r, g, b: (r > 200) & (abs(g - 81) < 40) & (b < 60))
        check(len(orange) > 30, f"no frame around the clicked measure ({len(orange)} orange pixels)")

        # The two filter popups, shown and cancelled.
        for button, cls, name in ((COLOR_FILTER, COLOR_POPUP, "4-colour-popup.png"),
                                  (LAYER_FILTER, LAYER_POPUP, "5-category-popup.png")):
            d.click(at(button))
            popup = d.wait_for_window(cls, timeout=10)
            if check(popup is not None, f"no {cls} popup"):
                shot = d.settle(name)
                crop(shot, geometry(d, popup), name.replace(".png", "-crop.png"))
                d.key("Escape")
                check(d.wait_gone(cls, 10), f"Esc left the {cls} popup open")

        # The spreadsheet: a new workbook beside the drawing.
        d.click(at(EXPORT_EXCEL))
        excel = d.wait_for_window(EXCEL, timeout=10)
        if check(excel is not None, "no spreadsheet window"):
            eleft, etop, _, _ = geometry(d, excel)
            d.click((eleft + EXCEL_OK[0], etop + EXCEL_OK[1]))
            d.wait_gone(EXCEL, 10)
            target = os.path.join(d.tmp, "measured_测量统计结果.xlsx")
            alternative = [os.path.join(d.tmp, f) for f in os.listdir(d.tmp) if f.endswith(".xlsx")]
            path = target if os.path.exists(target) else (alternative[0] if alternative else None)
            if check(path is not None, f"no workbook written in {os.listdir(d.tmp)}"):
                import openpyxl
                sheet = openpyxl.load_workbook(path).active
                rows = [[c.value for c in row] for row in sheet.iter_rows()]
                print(f"workbook rows {rows}", flush=True)
                header = rows[0][:8]
                check(header[:3] == ["序号", "长度(mm)", "分类"] and header[3] in (None, "") and
                      header[4:8] == ["序号", "面积(m²)", "周长(mm)", "分类"], f"the headers are {header}")
                check(len(rows) == 5, f"expected 1 header and 4 data rows, found {len(rows)}")
                if len(rows) == 5:
                    check(rows[4][0] == "总计" and abs(rows[4][1] - sum(lengths)) < 1e-6,
                          f"the length total row is {rows[4][:3]}")
                    check(rows[3][4] == "总计" and abs(rows[3][5] - sum(a for a, _ in areas) / 1e6) < 1e-6,
                          f"the area total row is {rows[3][4:8]}")
                    check(sorted(round(r[1], 6) for r in rows[1:4]) == sorted(round(v, 6) for v in lengths),
                          f"the lengths are {[r[1] for r in rows[1:4]]}")

        # The drawing tables: the window steps aside, one click places both.
        d.click(at(EXPORT_TABLES))
        check(desktop_try.wait_until(lambda: not d.x(["search", "--onlyvisible", "--class", COUNT]).stdout.strip(),
                                     10, 0.2), "the window did not step aside for the table tool")
        d.move((x0 + int(w * 0.6), y0 + int(h * 0.6)))
        d.click((x0 + int(w * 0.6), y0 + int(h * 0.6)))
        shown = desktop_try.wait_until(
            lambda: d.x(["search", "--onlyvisible", "--class", COUNT]).stdout.strip(), 10, 0.2)
        check(shown, "the window did not come back after the tables were placed")
        d.settle("6-tables.png")

        # Closing the window unlocks what it locked; the saved drawing holds the tables.
        d.click(at(CLOSE))
        check(d.wait_gone(COUNT, 10), "the close button left the window open")
        d.move(aside)
        saved = save_as_dxf("tables")
        if check(saved is not None, "the drawing with the tables was not saved"):
            import ezdxf
            after = ezdxf.readfile(saved)
            texts = [e.plain_text() for e in after.modelspace().query("MTEXT")]
            check("长度(mm)" in texts and "面积(m²)" in texts and texts.count("总计") >= 2,
                  f"the tables' cells are not in the drawing: {texts[-20:]}")
            check(lock_flags(after) == original_locks,
                  f"layer locks changed: {lock_flags(after)} against {original_locks}")
    finally:
        if viewer:
            viewer.kill()
            viewer.wait()
        d.close()


if __name__ == "__main__":
    if not os.path.exists(os.path.join(DATA, "drawings", "example_2018.dwg")):
        print("shared drawings missing: skipped")
        sys.exit(0)
    main()
    if m.failures:
        print(f"{len(m.failures)} check(s) failed", flush=True)
        sys.exit(1)
    print("measure statistics end to end: all checks passed", flush=True)
