#!/usr/bin/python3
""""布局转模型" tried as a person would on an X desktop (Xvfb, xdotool), on a copy of the program's sample
drawing (an A3 sheet with its frame, a note and the plan at 1:100 in a viewport): the sheet's tab, a right
click, the menu's "布局转模型", the file box's proposal saved as it stands. The written file must be a
DWG 2018 whose model space draws as the sheet did; opened in the viewer beside the first drawing and saved
from there as DXF, ezdxf must find the sheet's entities in its model space, the dimension's picture at the
sheet's scale and the title block's text, and GDAL's ogrinfo must list them within the sheet (its CAD
driver reads no DWG 2018, so it reads the DXF). Then, with the two drawings open, the compare command
must start the comparer's process with a parameter block whose signature holds. Screenshots go to
build/layout-to-model."""
import base64
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_session  # noqa: E402
from desktop_session import Desktop, check, close_viewer, compare, tab_centres, wait_for_window, white_box  # noqa: E402
from screen_match import dilate, ink, views  # noqa: E402

ROOT, DATA = sys.argv[1], sys.argv[2]
desktop_session.setup(ROOT, "layout-to-model")
SAMPLE = os.path.join(ROOT, "samples", "office_plan.dwg")
# The right click near the view's top left, so that the menu opens below and to the right of it.
CLICK = (300, 160)
# The menu's rows are 28 px high, the first one's middle 19 px below its top; "布局转模型" is the sixth.
LAYOUT_TO_MODEL_ROW = 5


def kit_picture(path, layout, tmp, name):
    out = os.path.join(tmp, name)
    r = subprocess.run([desktop_session.REFERENCE, path, "--reference-extents", layout, "800", "600", out],
                       capture_output=True, timeout=120)
    return ink(np.asarray(Image.open(out).convert("RGB")).astype(int)) if r.returncode == 0 else None


def draws_as_the_sheet(written, drawing):
    """The kit's picture of the written model, zoomed to its extents, against its picture of the sheet:
    the sheet's ink (the viewport's own border aside, which the written drawing no longer has) is there."""
    with tempfile.TemporaryDirectory() as tmp:
        model = kit_picture(written, "Model", tmp, "model.png")
        sheet = kit_picture(drawing, "Layout1", tmp, "sheet.png")
    if not check(model is not None and sheet is not None, "the kit cannot draw the written drawing or the sheet"):
        return
    shared = (model & dilate(sheet, 2)).sum() / max(1, model.sum())
    print(f"written model: {int(model.sum())} ink pixels, {shared:.3f} of them where the sheet has ink", flush=True)
    check(model.sum() > 1000 and shared > 0.97, "the written model does not draw as the sheet")


def ezdxf_sheet(path):
    """What ezdxf finds in the model space of our DXF: entity counts, the dimension picture's width and
    the title block's attribute texts."""
    code = ("import collections, ezdxf, sys\n"
            "from ezdxf import bbox\n"
            "d = ezdxf.readfile(sys.argv[1])\n"
            "m = d.modelspace()\n"
            "print(repr(dict(collections.Counter(e.dxftype() for e in m))))\n"
            "box = bbox.extents(d.blocks.get(m.query('DIMENSION')[0].dxf.geometry))\n"
            "print('%.1f' % (box.extmax.x - box.extmin.x))\n"
            "print('|'.join(a.dxf.text for i in m.query('INSERT') for a in i.attribs))\n")
    out = subprocess.run(["/usr/bin/python3", "-c", code, path], capture_output=True, text=True)
    if out.returncode != 0:
        print("ezdxf refused " + path + ": " + out.stderr[-400:], flush=True)
        return None
    counts, width, texts = out.stdout.splitlines()
    return eval(counts), float(width), texts  # a dict literal printed by the script above


def ogr_sheet(path):
    """GDAL's DXF driver on our DXF (its CAD driver reads no DWG after 2000): the extent of everything
    it lists, and its texts (the DXF of a 2018 drawing is UTF-8 whatever its code page says)."""
    out = subprocess.run(["ogrinfo", "-ro", "-al", "--config", "DXF_ENCODING", "UTF-8", path],
                         capture_output=True, text=True, timeout=120)
    if out.returncode != 0:
        print("ogrinfo refused " + path + ": " + out.stderr[-400:], flush=True)
        return None
    extent = re.search(r"Extent: \(([-\d.]+), ([-\d.]+)\) - \(([-\d.]+), ([-\d.]+)\)", out.stdout)
    texts = re.findall(r"^  Text \(String\) = (.*)$", out.stdout, re.M)
    return (tuple(float(v) for v in extent.groups()) if extent else None), texts


def compare_processes(found, stop):
    """Collects the command lines of this try's compare processes while they run (they end soon: until the
    compare window exists the compare work mode renders both drawings once and ends). Other tests running
    side by side start compare processes of their own programs, which are not this try's."""
    own = os.path.dirname(desktop_session.BIN)
    while not stop.is_set():
        for pid in os.listdir("/proc"):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    args = f.read().decode("utf-8", "replace").split("\0")
            except OSError:
                continue
            if "--Project=Compare" in args and os.path.dirname(args[0]) == own:
                found[pid] = args
        time.sleep(0.005)


def verified_block(value):
    """The fields of a --param value whose signature holds, or None."""
    fields = json.loads(base64.b64decode(value))

    def folded(path):
        return "".join(c.lower() if "A" <= c <= "Z" else c for c in path)
    text = "".join(folded(fields[k]) for k in ("SrcCadFile1", "RealCadFile1", "SrcCadFile2", "RealCadFile2"))
    text += "%d%d%d" % (int(fields["Cad1Wnd"]), int(fields["Cad2Wnd"]), int(fields["Time"]))
    sign = hashlib.md5((text + "QzCadCmpParamSign2019Rv").encode("utf-8")).hexdigest()
    return fields if fields.get("Sign") == sign else None


def compare_launch(d, active, other):
    """With two drawings open: 工具, "图纸对比", the launch window's OK; the comparer's process starts with
    a parameter block naming the active drawing first, its neighbour second, and temporary copies."""
    d.x(["mousemove", "--sync", "461", "58", "click", "1"])
    d.idle()
    d.x(["mousemove", "--sync", "512", "96", "click", "1"])
    launch = wait_for_window(d, "QZQJ_CadCmpSelFileWnd_Cls", 30)
    if not check(launch is not None, "图纸对比 opened no launch window"):
        return
    d.idle()
    d.shot("7-compare-launch.png")
    geometry = d.x(["getwindowgeometry", "--shell", launch]).stdout
    pos = dict(line.split("=") for line in geometry.split() if "=" in line)
    found, stop = {}, threading.Event()
    watcher = threading.Thread(target=compare_processes, args=(found, stop))
    watcher.start()
    d.x(["mousemove", "--sync", str(int(pos["X"]) + 364), str(int(pos["Y"]) + 270)])
    d.idle()
    d.x(["click", "1"])
    deadline = time.time() + 60
    while "Work mode [Compare]" not in d.log() and time.time() < deadline:
        time.sleep(0.2)
    d.idle()
    stop.set()
    watcher.join()
    d.shot("8-compare-started.png")
    check("Work mode [Compare]" in d.log(), "no compare process started")
    blocks = [a[len("--param="):] for args in found.values() for a in args if a.startswith("--param=")]
    if not check(len(blocks) == 1, f"the compare process's command line was not seen: {list(found.values())}"):
        return
    fields = verified_block(blocks[0])
    if not check(fields is not None, "the --param block's signature does not hold"):
        return
    print(f"compare started with {fields['SrcCadFile1']} and {fields['SrcCadFile2']}", flush=True)
    # A drawing saved under another name may come back with a Windows separator before its name.
    named = [os.path.normpath(fields[k].replace("\\", "/")) for k in ("SrcCadFile1", "SrcCadFile2")]
    check(named == [active, other], "the block does not name the active drawing and its neighbour")
    check(fields["RealCadFile1"] != fields["RealCadFile2"] and fields["RealCadFile1"] not in (active, other),
          "the block does not name temporary copies")


def run():
    d = Desktop(96)
    try:
        drawing = os.path.join(d.tmp, "plan.dwg")
        shutil.copyfile(SAMPLE, drawing)
        viewer, window = desktop_session.start_viewer(d, drawing)
        if not check(window is not None and views(d.log()), "the viewer did not show the drawing"):
            viewer.kill()
            return
        shot = d.settle("0-model.png")
        area = views(d.log())[-1]
        tabs = tab_centres(shot, 100, area)
        if not check(len(tabs) >= 3, f"no sheet tab in the layout bar: {tabs}"):
            viewer.kill()
            return
        d.x(["mousemove", "--sync", str(tabs[2][0]), str(tabs[2][1]), "click", "1"])
        sheet = d.settle_after_change(shot, "1-sheet.png")
        compare(sheet, drawing, "Layout1", views(d.log())[-1], "the sheet")

        d.x(["mousemove", str(CLICK[0]), str(CLICK[1])])
        d.idle()
        d.x(["click", "3"])
        d.idle()
        menu = d.shot("2-menu.png")
        box = white_box(menu, CLICK[0] - 10, CLICK[1] - 10, CLICK[0] + 300, CLICK[1] + 800, 300)
        if not check(box is not None, "no menu opened at the right click"):
            viewer.kill()
            return
        row = (box[0] + 60, box[1] + 19 + LAYOUT_TO_MODEL_ROW * 28)
        d.x(["mousemove", str(row[0]), str(row[1])])
        d.idle()
        d.shot("3-menu-row.png")
        d.x(["click", "1"])

        dialog = wait_for_window(d, "NP_SkinFileDialog_Cls")
        if not check(dialog is not None, "布局转模型 opened no file box"):
            viewer.kill()
            return
        d.idle()
        d.shot("4-file-box.png")
        geometry = d.x(["getwindowgeometry", "--shell", dialog]).stdout
        pos = dict(line.split("=") for line in geometry.split() if "=" in line)
        # The proposal stands: onto the save button, a moment, then the press.
        d.x(["mousemove", "--sync", str(int(pos["X"]) + 658), str(int(pos["Y"]) + 468)])
        d.idle()
        d.x(["click", "1"])
        written = os.path.join(d.tmp, "plan_Layout1.dwg")
        deadline = time.time() + 60
        while not os.path.exists(written) and time.time() < deadline:
            time.sleep(0.3)
        d.idle()
        d.shot("5-written.png")
        if not check(os.path.exists(written), f"nothing written beside the drawing: {os.listdir(d.tmp)}"):
            viewer.kill()
            return
        check(open(written, "rb").read(6) == b"AC1032", "the written file is no DWG 2018")
        leftovers = [f for f in os.listdir(d.tmp) if f.startswith(".") or f.endswith(".tmp")]
        check(not leftovers, f"temporary files left: {leftovers}")
        draws_as_the_sheet(written, drawing)
        # The box telling of the result goes with its close button before the next drawing comes.
        box = d.wait_for_window("QZQJ_ExportSuccessBox_Cls", timeout=30)
        if check(box is not None, "no success box after the layout was written"):
            d.shot("5-success-box.png")
            geometry = d.x(["getwindowgeometry", "--shell", box]).stdout
            pos = dict(line.split("=") for line in geometry.split() if "=" in line)
            close = (int(pos["X"]) + int(pos["WIDTH"]) - 21, int(pos["Y"]) + 20)
            d.move(close)
            d.idle()
            d.click(close)
            check(d.wait_gone("QZQJ_ExportSuccessBox_Cls", 20), "the success box did not close")
        d.idle()

        # The written drawing opened beside the first one, and saved from the viewer as DXF.
        drawn = len(views(d.log()))
        handover = subprocess.Popen([desktop_session.BIN, written], env=d.env)
        deadline = time.time() + 60
        while len(views(d.log())) <= drawn and time.time() < deadline:
            time.sleep(0.3)
        opened = d.settle("6-written-open.png")
        check(handover.wait(timeout=60) == 0, "the second start did not hand the drawing over")
        check(len(views(d.log())) > drawn, "the written drawing was not shown")
        compare(opened, written, "Model", views(d.log())[-1], "the written drawing on the screen")
        dxf = desktop_session.save_as(d, 100, "plan_Layout1.dxf")
        if dxf:
            seen = ezdxf_sheet(dxf)
            if check(seen is not None, "ezdxf cannot read our DXF of the written drawing"):
                counts, width, texts = seen
                print(f"ezdxf: {counts}; dimension picture {width} wide; attributes {texts}", flush=True)
                check(counts.get("VIEWPORT", 0) == 0, "a viewport came into the model")
                check(counts.get("DIMENSION") == 1 and counts.get("INSERT") == 1 and counts.get("HATCH") == 1,
                      "the sheet's dimension, title block or hatch is missing")
                check(counts.get("LINE", 0) == 8 and counts.get("ARC", 0) == 2, "walls or doors are missing")
                check(abs(width - 120) < 1, "the dimension's picture is not at the sheet's scale")
                check(texts == "办公室平面图", "the title block lost its text")
            if shutil.which("ogrinfo"):
                extent, texts = ogr_sheet(dxf) or (None, [])
                print(f"ogrinfo: extent {extent}, {len(texts)} texts", flush=True)
                check(extent is not None and extent[0] >= 9.9 and extent[2] <= 410.1 and extent[3] <= 287.1,
                      "ogrinfo finds something outside the sheet's frame")
                check("12000" in texts and "办公室平面图" in texts, "ogrinfo misses the dimension's or title's text")
        # The written drawing, saved as DXF, is the active one; the sheet's drawing is its left neighbour.
        compare_launch(d, dxf or written, drawing)
        check(close_viewer(d, viewer, window) == 0, "Alt+F4 did not end the viewer cleanly")
    finally:
        d.close()


def main():
    return desktop_session.run_logged(run, "layout to model")


if __name__ == "__main__":
    sys.exit(main())
