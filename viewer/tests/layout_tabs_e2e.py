#!/usr/bin/python3
"""The document panel of a drawing with two paper layouts tried as a person would on an X desktop (Xvfb,
xdotool), at 100 % and 150 %: the layout bar lists the layouts ezdxf lists ("模型" first), a click on
each tab shows that layout as the kit draws it, a click on "模型" brings the model back. At 100 % the
drawing is then saved as DXF and as DWG through the main menu's save-as dialog (names typed with their
extension): ezdxf reads the DXF with the entity counts of the original's DXF twin (types the kit keeps
without knowing them come back as proxy entities), and both read back in the kit with the original's
picture. The tabs are found on the screen from their captions'
ink, not from sizes known beforehand."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_session  # noqa: E402
from desktop_session import Desktop, check, close_viewer, compare, golden, tab_centres, wait_for_window  # noqa: E402
from screen_match import dilate, ink, match, views  # noqa: E402

ROOT, DATA = sys.argv[1], sys.argv[2]
desktop_session.setup(ROOT, "layout_tabs")
DRAWING = os.path.join(DATA, "drawings", "example_2018.dwg")
TWIN = os.path.join(DATA, "drawings", "example_2018.dxf")


def ezdxf_layouts(path):
    out = subprocess.run(["/usr/bin/python3", "-c",
                          "import ezdxf,sys; print('\\n'.join(ezdxf.readfile(sys.argv[1]).layout_names_in_taborder()))",
                          path], capture_output=True, text=True)
    return out.stdout.split() if out.returncode == 0 else None


def ezdxf_counts(path):
    """{entity type: count} of the model space as ezdxf reads it, or None when ezdxf refuses the file."""
    code = ("import collections,ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); "
            "print(repr(dict(collections.Counter(e.dxftype() for e in d.modelspace()))))")
    out = subprocess.run(["/usr/bin/python3", "-c", code, path], capture_output=True, text=True)
    if out.returncode != 0:
        print("ezdxf refused " + path + ": " + out.stderr[-300:], flush=True)
        return None
    return eval(out.stdout)  # a dict literal printed by the line above


def same_counts(saved, twin):
    """The saved DXF has the twin's entities: every type the kit writes as itself in the twin's number,
    and the types it keeps without knowing them (written back as proxy entities) as many as the twin has
    of the types missing. Returns the kept types."""
    if saved is None or twin is None:
        return check(False, "ezdxf could not read the saved DXF or the twin")
    kept = {t: n for t, n in twin.items() if t not in saved}
    proxies = saved.get("ACAD_PROXY_ENTITY", 0)
    own = {t: n for t, n in saved.items() if t != "ACAD_PROXY_ENTITY"}
    print(f"saved DXF: {sum(saved.values())} entities, the twin {sum(twin.values())}; kept as proxies: {kept}",
          flush=True)
    check(sum(saved.values()) == sum(twin.values()), "the saved DXF has another number of entities")
    check(all(twin.get(t) == n for t, n in own.items()), f"the saved DXF differs by type: {own} / {twin}")
    check(sum(kept.values()) == proxies, f"{proxies} proxies stand for {kept}")


def against_kit(png, drawing, layout, area, label):
    """The screen's drawing area against the kit's picture of the layout; an empty sheet (a layout with
    nothing on it) must stay empty on the screen too."""
    kit_ink, recall, precision = match(png, drawing, layout, area, desktop_session.REFERENCE)
    if kit_ink == 0:
        w, h, x, y = area
        shown = int(ink(np.asarray(Image.open(png).convert("RGB"))[y:y + h, x:x + w].astype(int)).sum())
        print(f"{label}: the kit draws an empty sheet, the screen has {shown} ink pixels", flush=True)
        check(shown < 20, f"{label}: ink on the screen where the kit draws nothing")
        return
    print(f"{label}: {kit_ink} kit ink pixels, recall {recall:.3f} precision {precision:.3f}", flush=True)
    check(recall > 0.95 and precision > 0.95, f"{label}: differs from the kit's rendering")


def same_picture(a, b, label):
    """The kit's pictures of two drawings' model space at one size cover each other."""
    with tempfile.TemporaryDirectory() as tmp:
        pics = []
        for i, path in enumerate((a, b)):
            out = os.path.join(tmp, f"{i}.png")
            r = subprocess.run([desktop_session.REFERENCE, path, "--reference-extents", "Model", "800", "600", out],
                               capture_output=True, timeout=120)
            if not check(r.returncode == 0, f"{label}: the kit cannot draw {path}"):
                return
            pics.append(ink(np.asarray(Image.open(out).convert("RGB")).astype(int)))
    covered = (pics[0] & dilate(pics[1], 1)).sum() / max(1, pics[0].sum())
    back = (pics[1] & dilate(pics[0], 1)).sum() / max(1, pics[1].sum())
    print(f"{label}: {covered:.3f} / {back:.3f} of the ink shared", flush=True)
    check(pics[0].sum() > 100 and covered > 0.99 and back > 0.99, f"{label}: the saved drawing draws differently")


def run(percent, expected):
    d = Desktop(96 * percent // 100)
    try:
        drawing = os.path.join(d.tmp, "example_2018.dwg")
        shutil.copyfile(DRAWING, drawing)
        viewer = subprocess.Popen([desktop_session.BIN, drawing], env=d.env)
        window = wait_for_window(d)
        if not check(window is not None, f"{percent}%: no main window"):
            viewer.kill()
            return
        shot = d.settle(f"model-{percent}.png")
        areas = views(d.log())
        if not check(len(areas) >= 1, f"{percent}%: the drawing was not drawn"):
            viewer.kill()
            return
        area = areas[-1]
        compare(shot, drawing, "Model", area, f"{percent}% model")
        centres = tab_centres(shot, percent, area)
        # The list button, "模型" and one tab per paper layout.
        check(len(centres) == len(expected) + 1,
              f"{percent}%: {len(centres) - 1} captions in the layout bar, ezdxf lists {expected}")
        golden(shot, f"layout-bar-{percent}.png", (0, area[3] + area[1], area[0] // 2, area[3] + area[1] + int(28 * percent / 100)))
        previous = shot
        # Each paper layout, with the model in between so that every click changes the screen.
        tabs = dict(zip(expected, centres[1:]))
        for name in [n for layout in expected[1:] for n in (layout, expected[0])]:
            if not check(name in tabs, f"{percent}%: no tab found for {name}"):
                continue
            d.x(["mousemove", "--sync", str(tabs[name][0]), str(tabs[name][1]), "click", "1"])
            png = d.settle_after_change(previous, f"{name}-{percent}.png")
            against_kit(png, drawing, name, views(d.log())[-1], f"{percent}% tab {name}")
            previous = png
        if percent == 100:
            dxf = desktop_session.save_as(d, percent, "saved_copy.dxf")
            if dxf:
                same_counts(ezdxf_counts(dxf), ezdxf_counts(TWIN))
                same_picture(drawing, dxf, "saved DXF")
            dwg = desktop_session.save_as(d, percent, "saved_copy.dwg")
            if dwg:
                check(open(dwg, "rb").read(6).startswith(b"AC10"), "the saved DWG is no DWG file")
                same_picture(drawing, dwg, "saved DWG")
        check(close_viewer(d, viewer, window) == 0, f"{percent}%: Alt+F4 did not end the viewer cleanly")
    finally:
        d.close()


def main():
    if not os.path.exists(DRAWING):
        print("shared drawings missing: skipped")
        return 0
    expected = ezdxf_layouts(TWIN)
    if not expected:
        print("ezdxf could not list the layouts")
        return 1
    return desktop_session.run_logged(lambda: [run(p, expected) for p in (100, 150)], "layout tabs")


if __name__ == "__main__":
    sys.exit(main())
