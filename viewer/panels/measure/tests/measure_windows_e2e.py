#!/usr/bin/python3
"""The measure settings windows and the result box tried as a new user would, on an X desktop (Xvfb,
xdotool) on a copy of example_2018.dwg: the length tool from the tool bar opens the measure window 4 px
below the view's top; two clicks on its precision plus give four decimals; a length between two snapped
corners of the yellow trapezoid, saved as DXF, reads back in ezdxf with a four-decimal dimension text equal
to the distance of the vertices; the area tool opens the region window, its rectangle mode measures a
rectangle and the result box shows the area text, which the clipboard holds unchanged; "不再提示" and OK
leave "isshowmeasureresultwnd=0" in the viewer ini and the next area shows no box; "应用到全图标注" shows
its success hint and every dimension of the saved DXF carries the precision as its own override.
Screenshots: build/measure_windows_e2e.

    measure_windows_e2e.py <source root> <shared data folder>
"""
import math
import os
import re
import shutil
import subprocess
import sys
import time

ROOT, DATA = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(ROOT, "measure", "tests"))
sys.path.insert(0, os.path.join(ROOT, "viewer", "tests"))
import desktop_session  # noqa: E402
import desktop_try  # noqa: E402
import measure_e2e as m  # noqa: E402
from screen_match import views  # noqa: E402

m.OUT = os.path.join(desktop_session.BUILD, "measure_windows_e2e")
check = m.check

NORMAL = "QZQJ_MeasureNormalCfgWnd_Cls"
REGION = "QZQJ_MeasureRegionCfgWnd_Cls"
RESULT = "QZQJ_MeasureResultWnd_Cls"
# Places inside the windows at 100 %, from their skins: the precision plus button, the rectangle mode
# button, "应用到全图标注" with the length options shown; in the result box "不再提示" and OK.
PRECISION_PLUS = (271, 107)
RECT_MODE = (237, 107)
CHANGE_ALL = (81, 307)
NO_HINT = (29, 171)
RESULT_OK = (299, 171)


def geometry(d, window):
    values = dict(line.split("=", 1) for line in d.x(["getwindowgeometry", "--shell", window]).stdout.split())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def ini_value(d, key):
    for folder, _, files in os.walk(d.tmp):
        if "qjConfig.ini" in files:
            for line in open(os.path.join(folder, "qjConfig.ini"), encoding="utf-8", errors="replace"):
                if line.strip().lower().startswith(key + "="):
                    return line.strip().split("=", 1)[1]
    return None


def crop(png, box, name):
    from PIL import Image
    x, y, w, h = box
    out = os.path.join(m.OUT, name)
    Image.open(png).crop((x, y, x + w, y + h)).save(out)
    return out


def dimension_text(doc, dim):
    """The text the dimension's picture shows."""
    block = doc.blocks.get(dim.dxf.geometry)
    for e in block or []:
        if e.dxftype() == "MTEXT":
            return e.plain_text()
        if e.dxftype() == "TEXT":
            return e.dxf.text
    return None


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
        areas = views(d.log())
        if not check(bool(areas), "the drawing was not drawn"):
            return
        w, h, x0, y0 = areas[-1]
        aside = (x0 + 5, y0 + h - 5)
        host_left = geometry(d, main_window)[0]

        def save_as_dxf(name):
            before = set(f for f in os.listdir(d.tmp) if f.endswith(".dxf"))
            desktop_session.choose_dxf_2018_in_save_as(d)
            d.key("ctrl+a")
            d.x(["type", "--delay", "40", name])
            d.idle()
            d.key("Return")
            return desktop_session.wait_for_saved_file(d, d.tmp, before)

        # The trapezoid's corners on screen, as the measuring try finds them.
        part = (int(w * 0.075), int(h * 0.24), x0 + int(w * 0.225), y0 + int(h * 0.38))
        ys = m.pixels(d.settle("picked.png"), part, m.yellow)
        if not check(len(ys) > 50, "the yellow trapezoid is not on screen"):
            return
        ys = m.component(ys, max(ys))
        top_left = min(ys, key=lambda p: p[0] + p[1])
        top_right = max(ys, key=lambda p: p[0] - p[1])
        bottom_right = max(ys, key=lambda p: p[0] + p[1])

        # The length tool: its window 8 px from the host's left and 4 px below the view's top.
        d.click(m.MEASURE_TAB)
        d.click(m.LENGTH_BUTTON)
        normal = d.wait_for_window(NORMAL, timeout=20)
        if not check(normal is not None, "the length tool opened no measure window"):
            d.shot("no-measure-window.png")
            print(d.log()[-3000:])
            return
        left, top, width, height = geometry(d, normal)
        print(f"measure window at {left},{top} {width}x{height}; view top {y0}, host left {host_left}", flush=True)
        check(top - y0 == 4, f"the measure window is {top - y0} px below the view's top, not 4")
        check(left - host_left == 8, f"the measure window is {left - host_left} px from the host's left, not 8")
        shot = d.settle("1-measure-window.png")
        crop(shot, (left, top, width, height), "1-measure-window-crop.png")
        before_precision = ini_value(d, "measureprecision")
        for _ in range(2):
            d.click((left + PRECISION_PLUS[0], top + PRECISION_PLUS[1]))
            time.sleep(0.6)  # two clicks a person gives, not one double click
        shot = d.settle("2-precision-4.png")
        crop(shot, (left, top, width, height), "2-precision-4-crop.png")
        check(ini_value(d, "measureprecision") == "4",
              f"precision stored as {ini_value(d, 'measureprecision')} (before {before_precision}), not 4")

        d.snap_click(top_left)
        d.snap_click(top_right)
        d.click((top_right[0], top_right[1] - 40))
        d.move(aside)
        d.settle("3-length.png")
        saved = save_as_dxf("length")
        if check(saved is not None, "the drawing was not saved as DXF after the length"):
            doc, dims, _ = m.read_marks(saved)
            if check(len(dims) == 1, f"expected one measure dimension, found {len(dims)}"):
                text = dimension_text(doc, dims[0])
                measured = dims[0].dxf.actual_measurement
                polylines = [e for e in doc.modelspace().query("LWPOLYLINE")
                             if e.dxf.layer == m.TRAPEZOID_LAYER and e.closed and len(e) == 4]
                expected = None
                for pl in polylines:
                    pts = [(p[0], p[1]) for p in pl.get_points()]
                    if abs(max(p[0] for p in pts) - 2792.304) < 0.01:
                        top_edge = sorted(pts, key=lambda p: -p[1])[:2]
                        expected = math.dist(top_edge[0], top_edge[1])
                print(f"dimension text {text!r}, measurement {measured}, vertices {expected}", flush=True)
                # The drawing's dimension style writes a decimal comma.
                four = text is not None and re.fullmatch(r"-?\d+[.,]\d{4}", text.strip()) is not None
                check(four, f"the dimension text {text!r} has not four decimals")
                check(four and expected is not None and
                      abs(float(text.strip().replace(",", ".")) - expected) <= 0.00005 + 1e-9 * expected,
                      f"the dimension text {text!r} is not the distance {expected}")

        # The area tool: the region window, its rectangle mode, a rectangle.
        d.click(m.AREA_BUTTON)
        region = d.wait_for_window(REGION, timeout=20)
        check(d.wait_gone(NORMAL, 10), "the length tool's window stayed after the area tool started")
        if not check(region is not None, "the area tool opened no region window"):
            return
        rleft, rtop, rwidth, rheight = geometry(d, region)
        d.click((rleft + RECT_MODE[0], rtop + RECT_MODE[1]))
        shot = d.settle("4-region-rectangle.png")
        crop(shot, (rleft, rtop, rwidth, rheight), "4-region-rectangle-crop.png")
        check(ini_value(d, "measureareamode") == "2", f"area mode stored as {ini_value(d, 'measureareamode')}")
        d.snap_click(top_left)
        d.snap_click(bottom_right)
        box = d.wait_for_window(RESULT, timeout=20)
        if not check(box is not None, "no result box after the rectangle"):
            return
        bleft, btop, bwidth, bheight = geometry(d, box)
        shot = d.settle("5-result-box.png")
        crop(shot, (bleft, btop, bwidth, bheight), "5-result-box-crop.png")
        clip = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=d.env, capture_output=True,
                              text=True).stdout
        print(f"clipboard {clip!r}", flush=True)
        check(clip.startswith("面积:") and "周长:" in clip, f"the clipboard holds {clip!r}")
        d.click((bleft + NO_HINT[0], btop + NO_HINT[1]))
        d.settle("6-no-hint.png")
        d.click((bleft + RESULT_OK[0], btop + RESULT_OK[1]))
        check(d.wait_gone(RESULT, 10), "the result box stayed after OK")
        check(ini_value(d, "isshowmeasureresultwnd") == "0",
              f"isshowmeasureresultwnd is {ini_value(d, 'isshowmeasureresultwnd')} in the ini after OK")

        # The next area shows no box.
        d.snap_click(top_right)
        d.click((bottom_right[0], bottom_right[1] + 60))
        shown = desktop_try.wait_until(lambda: d.find_window(RESULT), 4.0, 0.2)
        check(not shown, "a result box came after 不再提示")
        if shown:
            d.key("Escape")

        saved = save_as_dxf("areas")
        if check(saved is not None, "the drawing was not saved as DXF after the areas"):
            _, _, records = m.read_marks(saved)
            areas_found = [r for r in records if r[1].get("cstype") == "QzDbMeasureArea"]
            check(len(areas_found) == 2, f"expected two area records, found {len(areas_found)}")
            numbers = re.findall(r"面积:([0-9.]+)", clip)
            if numbers and areas_found:
                first = min(r[1]["csdata"]["area"] for r in areas_found)
                shown_area = float(numbers[0])
                print(f"clipboard area {shown_area} against the records {[r[1]['csdata']['area'] for r in areas_found]}",
                      flush=True)
                check(any(abs(shown_area - r[1]["csdata"]["area"] * k) <= 0.00051 * max(1.0, shown_area)
                          for r in areas_found for k in (1.0, 1e-6)),
                      f"the clipboard's area {shown_area} is none of the records' ({first})")

        # The whole drawing's dimensions take the precision.
        d.click(m.LENGTH_BUTTON)
        normal = d.wait_for_window(NORMAL, timeout=20)
        if not check(normal is not None, "the length tool opened no measure window the second time"):
            return
        left, top, width, height = geometry(d, normal)
        d.click((left + CHANGE_ALL[0], top + CHANGE_ALL[1]))
        d.settle("7-changed-all.png")
        check("修改全图标注失败" not in d.log(), "the change of all dimensions failed")
        d.key("Escape")
        d.move(aside)
        saved = save_as_dxf("changed-all")
        if check(saved is not None, "the drawing was not saved as DXF after the change of all dimensions"):
            import ezdxf
            doc = ezdxf.readfile(saved)
            dims = list(doc.modelspace().query("DIMENSION"))
            for layout in doc.layouts:
                if layout.name != "Model":
                    dims += list(layout.query("DIMENSION"))
            own = [dim.override().get("dimdec") for dim in dims]
            print(f"{len(dims)} dimensions with the precision overrides {own}", flush=True)
            check(dims and all(v == 4 for v in own), f"not every dimension carries dimdec 4: {own}")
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
    print("measure windows end to end: all checks passed", flush=True)
