#!/usr/bin/python3
"""The text edit forms as a person uses them on an X desktop (Xvfb, xdotool, xclip) on a copy of
example_2018.dwg: "修改文字" on the single-line text "teksto simpla" and on the small multi-line text
"Teksto granda nur por testi." opens their forms (font, height, colour and text shown, kept as
screenshots; the multi-line form's fields are checked against the drawing's values by their pixels);
Chinese text pasted into them and a symbol picked from the Ω menu with the mouse come back into the
drawing: "欧米伽" as its character in the single-line text, "一级钢" as its code "\\U+0082" in the
multi-line one, with a pasted line break as a paragraph. The drawing saved as DXF is read by ezdxf.
Screenshots of the forms: build/text_forms_e2e."""
import os
import re
import shutil
import subprocess
import sys
import time

ROOT, DATA = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(ROOT, "viewer", "tests"))
from screen_match import views  # noqa: E402
import desktop_session  # noqa: E402
from viewer_desktop_test import Desktop as ViewerDesktop  # noqa: E402

BIN = desktop_session.BIN
OUT = os.path.join(desktop_session.BUILD, "text_forms_e2e")
failures = []

# Where things are at 100 % on a 1600 x 1000 screen, with the drawing at its saved view.
TEXT_TAB = (349, 58)
MODIFY_TEXT_BUTTON = (583, 96)
SINGLE_TEXT = (666, 486)  # "teksto simpla"
MULTI_TEXT = (715, 249)  # a glyph of "Teksto granda nur por testi.", the first of its three lines
SAVE_AS_BUTTON = (1449, 58)
TYPE_COMBO = (1037, 670)
DXF_2018_ENTRY = (1037, 872)
NAME_FIELD = (720, 670)
OMEGA = "\u03a9"


def check(ok, message):
    if not ok:
        failures.append(message)
        print("FAILED: " + message, flush=True)
    return ok


class Desktop(ViewerDesktop):
    def __init__(self):
        super().__init__(96)

    def shot(self, name):
        os.makedirs(OUT, exist_ok=True)
        path = os.path.join(OUT, name)
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True)
        return path

    def window(self, cls, timeout=8):
        deadline = time.time() + timeout
        while time.time() < deadline:
            out = self.x(["search", "--onlyvisible", "--class", cls]).stdout.split()
            if out:
                return out[0]
            time.sleep(0.2)
        return None

    def geometry(self, wid):
        out = self.x(["getwindowgeometry", "--shell", wid]).stdout
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def paste(self, text):
        subprocess.run(["xclip", "-selection", "clipboard"], input=text.encode("utf-8"), env=self.env,
                       check=True, timeout=10)
        self.idle()
        self.key("ctrl+v")


def edit_form(d, target, cls, name, text_field, omega_button, omega_item, ok_button, pasted="测试文字",
              on_open=None):
    """With the modify-text tool running, opens the form of the text at target, replaces its text with
    pasted Chinese, adds the symbol from the Ω menu by the mouse and confirms. The form's controls are
    given relative to its window; on_open(screenshot, left, top) checks the opened form."""
    d.move((target[0] + 10, target[1] + 10))
    d.move(target)
    wid = None
    for _ in range(3):
        d.click(target)
        wid = d.window(cls, timeout=20)
        if wid:
            break
    if not check(wid is not None, f"the {name} form did not open"):
        d.shot(f"{name}-not-opened.png")
        return
    d.idle()
    x, y, _, _ = d.geometry(wid)
    opened = d.shot(f"{name}-opened.png")
    if on_open:
        on_open(opened, x, y)
    at = lambda p: (x + p[0], y + p[1])  # noqa: E731
    d.click(at(text_field))
    d.key("ctrl+a")
    d.paste(pasted)
    d.key("End")
    d.click(at(omega_button))
    d.move(at((omega_item[0], omega_item[1] - 30)))
    d.click(at(omega_item))
    d.shot(f"{name}-edited.png")
    d.click(at(ok_button))
    check(d.wait_gone(cls, 30), f"the {name} form stayed open after OK")


def check_multi_form(png, x, y):
    """The multi-line form shows the text's height, its font and its lines in the layer's colour (cyan):
    the fields' ink and the editor's cyan pixels."""
    from PIL import Image
    import numpy as np
    img = np.asarray(Image.open(png).convert("RGB")).astype(int)
    editor = img[y + 181:y + 358, x + 21:x + 559]
    cyan = (editor[:, :, 0] < 90) & (editor[:, :, 1] > 160) & (editor[:, :, 2] > 160)
    rows = np.nonzero(cyan.any(axis=1))[0]
    lines = int(np.count_nonzero(np.diff(rows) > 3)) + 1 if rows.size else 0
    check(lines == 3, f"the multi-line form's editor shows {lines} cyan lines, not the text's three")
    for label, box in (("height", (62, 102, 200, 130)), ("font", (62, 62, 240, 88))):
        x0, y0, x1, y1 = box
        ink = (img[y + y0:y + y1, x + x0:x + x1].max(axis=2) < 120).sum()
        check(ink > 20, f"the multi-line form's {label} field is empty")


def main():
    d = Desktop()
    viewer = None
    try:
        drawing = os.path.join(d.tmp, "example_2018.dwg")
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dwg"), drawing)
        os.chmod(drawing, 0o644)
        viewer = subprocess.Popen([BIN, drawing], env=d.env)
        if not check(d.window("NorvoPlanoraQev_Cls", timeout=60) is not None, "no main window"):
            return
        d.settle("opened.png")
        if not check(bool(views(d.log())), "the drawing was not drawn"):
            return
        d.click(TEXT_TAB)
        d.click(MODIFY_TEXT_BUTTON)  # the tool stays for the next text
        # Positions inside the forms at 100 %, from their windows' top left corners.
        edit_form(d, SINGLE_TEXT, "QZQJ_SingleTextCfgWnd_Cls", "single", text_field=(200, 193),
                  omega_button=(381, 75), omega_item=(440, 372), ok_button=(398, 268))
        # The symbol menu of the multi-line form is pushed up to stay on the screen: "一级钢" lies at
        # the form's top.
        edit_form(d, MULTI_TEXT, "QZQJ_MulLineTextCfgWnd_Cls", "multi", text_field=(280, 300),
                  omega_button=(486, 75), omega_item=(500, 4), ok_button=(518, 389),
                  pasted="测试文字\n第二行", on_open=check_multi_form)

        before = set(f for f in os.listdir(d.tmp) if f.endswith(".dxf"))
        desktop_session.choose_dxf_2018_in_save_as(d)
        d.key("Return")
        saved = desktop_session.wait_for_saved_file(d, d.tmp, before)
        if not check(saved is not None, "the drawing was not saved as DXF"):
            return
        d.idle()
        import ezdxf
        doc = ezdxf.readfile(saved)
        texts = {round(e.dxf.height): e.dxf.text for e in doc.modelspace().query("TEXT")}
        print(f"single-line texts by height: {texts}", flush=True)
        single = texts.get(100, "")
        check(single.startswith("测试文字"), f"the single-line text is {single!r}")
        check(single.endswith(OMEGA) or single.endswith("\\U+03A9"), f"no omega at the end of {single!r}")
        mtexts = {e.dxf.handle: e for e in doc.modelspace().query("MTEXT")}
        multi = mtexts.get("179")
        if check(multi is not None, "the multi-line text is gone"):
            contents = re.sub(r"\\[Cc]\d+;", "", multi.text)
            print(f"multi-line text contents: {multi.text!r}", flush=True)
            check(contents == "测试文字\\P第二行\\U+0082", f"the multi-line text is {multi.text!r}")
            check(round(multi.dxf.char_height) == 50, f"the multi-line text's height is {multi.dxf.char_height}")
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
    if failures:
        print(f"{len(failures)} check(s) failed", flush=True)
        sys.exit(1)
    print("text forms end to end: all checks passed", flush=True)
