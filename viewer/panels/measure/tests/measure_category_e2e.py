#!/usr/bin/python3
"""The measure category manager tried as a new user would, on an X desktop (Xvfb, xdotool) on a copy of
example_2018.dwg: with the length tool running, "btnMeasureLayerMge" of the measure window opens the
manager; a new category is added, named 墙体 with Enter, given a preset colour through its swatch with
"一起修改", made current and the manager closed; the measure window's box then shows 墙体; a length
measured afterwards and the drawing saved as DXF read back in ezdxf on a layer of the chosen colour whose
"QZPLANORA" XData JSON has "mlname" 墙体; "btnHideAllMLayer" and a save leave every measure layer off.
Screenshots: build/measure_category_e2e.

    measure_category_e2e.py <source root> <shared data folder>
"""
import json
import os
import shutil
import subprocess
import sys

ROOT, DATA = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(ROOT, "measure", "tests"))
sys.path.insert(0, os.path.join(ROOT, "viewer", "tests"))
import desktop_session  # noqa: E402
import measure_e2e as m  # noqa: E402
from screen_match import views  # noqa: E402

m.OUT = os.path.join(desktop_session.BUILD, "measure_category_e2e")
check = m.check

NORMAL = "QZQJ_MeasureNormalCfgWnd_Cls"
MANAGER = "QZQJ_MeasureLayerMgeWnd_Cls"
CHOOSER = "QZQJ_MeasureLayerSelClrWnd_Cls"
CONFIRM = "QZQJ_NormalConfirmBox_Cls"
# Places at 100 % from the skins' top left corners.
LAYER_MGE = (270, 67)             # the measure window's category button
NEW = (67, 59)                    # the manager's 新建分类
HIDE_ALL = (171, 59)
ROW_Y = 179 + 14                  # middle of the first row; rows are 28 px apart
SWATCH_X, CURRENT_X = 168, 268
CLOSE = (362, 18)
PRESET4 = (21 + 16 + 3 * 40, 73)  # btnColor4, the blue one
CHOOSER_OK = (311, 137)
BLUE = (22, 119, 255)


def geometry(d, window):
    values = dict(line.split("=", 1) for line in d.x(["getwindowgeometry", "--shell", window]).stdout.split())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def at(box, p):
    return (box[0] + p[0], box[1] + p[1])


def measure_layers(doc):
    """Name to (layer, JSON record) of the layers carrying the program's measure record."""
    out = {}
    for layer in doc.layers:
        if layer.has_xdata("QZPLANORA"):
            text = [v for code, v in layer.get_xdata("QZPLANORA") if code == 1000]
            if text:
                out[layer.dxf.name] = (layer, json.loads(text[0].replace("^J", "\n")))
    return out


def main():
    d = m.Desktop()
    viewer = None
    try:
        drawing = os.path.join(d.tmp, "example_2018.dwg")
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dwg"), drawing)
        os.chmod(drawing, 0o644)
        viewer = subprocess.Popen([m.BIN, drawing], env=d.env)
        if not check(d.wait_for_window("NorvoPlanoraQev_Cls", timeout=60) is not None, "no main window"):
            return
        d.settle("opened.png")
        areas = views(d.log())
        if not check(bool(areas), "the drawing was not drawn"):
            return
        w, h, x0, y0 = areas[-1]
        aside = (x0 + 5, y0 + h - 5)

        def save_as_dxf(name):
            before = set(f for f in os.listdir(d.tmp) if f.endswith(".dxf"))
            desktop_session.choose_dxf_2018_in_save_as(d)
            d.key("ctrl+a")
            d.x(["type", "--delay", "40", name])
            d.idle()
            d.key("Return")
            return desktop_session.wait_for_saved_file(d, d.tmp, before)

        d.click(m.MEASURE_TAB)
        d.click(m.LENGTH_BUTTON)
        normal = d.wait_for_window(NORMAL, timeout=20)
        if not check(normal is not None, "the length tool opened no measure window"):
            return
        nbox = geometry(d, normal)
        d.click(at(nbox, LAYER_MGE))
        manager = d.wait_for_window(MANAGER, timeout=20)
        if not check(manager is not None, "the category button opened no manager"):
            return
        mbox = geometry(d, manager)
        d.settle("1-manager.png")
        d.click(at(mbox, NEW))
        # The new row's name box must hold the focus before the first key, or that key is lost.
        d.idle()
        d.settle("2-new-category.png")
        # The new name is selected for typing: the user types over it and presses Enter.
        d.x(["type", "--delay", "80", "墙体"])
        d.idle()
        d.key("Return")
        d.settle("3-renamed.png")
        row = (mbox[0], mbox[1] + ROW_Y + 28)
        d.click((row[0] + SWATCH_X, row[1]))
        chooser = d.wait_for_window(CHOOSER, timeout=20)
        if not check(chooser is not None, "the swatch opened no colour chooser"):
            return
        cbox = geometry(d, chooser)
        d.click(at(cbox, PRESET4))
        d.idle()
        d.settle("4-chooser.png")
        d.click(at(cbox, CHOOSER_OK))
        confirm = d.wait_for_window(CONFIRM, timeout=20)
        if check(confirm is not None, "no question after the recolour"):
            fbox = geometry(d, confirm)
            d.settle("5-together.png")
            d.click((fbox[0] + fbox[2] - 1 - 20 - 40, fbox[1] + fbox[3] - 1 - 16 - 14))
            d.wait_gone(CONFIRM, 10)
        d.click((row[0] + CURRENT_X, row[1]))
        d.idle()
        d.settle("6-current.png")
        d.click(at(mbox, CLOSE))
        check(d.wait_gone(MANAGER, 10), "the manager stayed open")
        d.move(aside)
        shot = d.settle("7-measure-window.png")
        m_crop = os.path.join(m.OUT, "7-measure-window-crop.png")
        from PIL import Image
        Image.open(shot).crop((nbox[0], nbox[1], nbox[0] + nbox[2], nbox[1] + nbox[3])).save(m_crop)

        # A length on the new category.
        part = (int(w * 0.075), int(h * 0.24), x0 + int(w * 0.225), y0 + int(h * 0.38))
        ys = m.pixels(shot, part, m.yellow)
        if not check(len(ys) > 50, "the yellow trapezoid is not on screen"):
            return
        ys = m.component(ys, max(ys))
        top_left = min(ys, key=lambda p: p[0] + p[1])
        top_right = max(ys, key=lambda p: p[0] - p[1])
        d.snap_click(top_left)
        d.snap_click(top_right)
        d.click((top_right[0], top_right[1] - 40))
        d.move(aside)
        d.settle("8-length.png")
        saved = save_as_dxf("category")
        if check(saved is not None, "the drawing was not saved as DXF"):
            import ezdxf
            doc = ezdxf.readfile(saved)
            layers = measure_layers(doc)
            wall = [(name, layer, rec) for name, (layer, rec) in layers.items() if rec.get("mlname") == "墙体"]
            print(f"measure layers {[(n, r.get('mlname')) for n, (_, r) in layers.items()]}", flush=True)
            if check(len(wall) == 1, "no measure layer with mlname 墙体"):
                name, layer, _ = wall[0]
                rgb = layer.rgb
                print(f"墙体 is layer {name} with colour {rgb} / {layer.dxf.color}", flush=True)
                check(rgb is not None and tuple(rgb) == BLUE, f"the category's colour is {rgb}, not {BLUE}")
                dims = [e for e in doc.modelspace().query("DIMENSION") if e.dxf.layer == name]
                check(len(dims) == 1, f"expected the new length on 墙体, found {len(dims)} dimensions there")

        # Hide all, then a save: every measure layer is off.
        d.click(at(nbox, LAYER_MGE))
        manager = d.wait_for_window(MANAGER, timeout=20)
        if check(manager is not None, "the manager did not open again"):
            mbox = geometry(d, manager)
            d.click(at(mbox, HIDE_ALL))
            d.settle("9-hidden.png")
            d.click(at(mbox, CLOSE))
            d.wait_gone(MANAGER, 10)
        d.key("Escape")
        d.move(aside)
        saved = save_as_dxf("hidden")
        if check(saved is not None, "the drawing was not saved after hiding"):
            import ezdxf
            layers = measure_layers(ezdxf.readfile(saved))
            states = {n: layer.is_off() for n, (layer, _) in layers.items()}
            print(f"measure layers off: {states}", flush=True)
            check(states and all(states.values()), f"not every measure layer is off: {states}")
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
    print("measure categories end to end: all checks passed", flush=True)
