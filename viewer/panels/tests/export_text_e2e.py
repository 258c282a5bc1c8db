#!/usr/bin/python3
"""The text export as a person uses it on an X desktop (Xvfb, xdotool, xclip) on a copy of
example_2018.dwg: "提取文字" on the text tab opens the export window filled with the layout's texts;
"复制" puts them on the clipboard, and each line is a text that ezdxf finds in the drawing, each shown
single-line text among them; "保存" with a typed name writes the file (the byte order mark, then the
lines with CR LF), read back here byte by byte; the success box's "打开文件夹" asks the desktop's file
manager (a stand-in on PATH) to show the file selected. Screenshots: build/export_text_e2e."""
import os
import re
import shutil
import subprocess
import sys
import time

ROOT, DATA = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(ROOT, "viewer", "tests"))
import desktop_session  # noqa: E402
from desktop_session import Desktop, check  # noqa: E402
import desktop_try  # noqa: E402

desktop_session.setup(ROOT, "export_text_e2e")
BIN = desktop_session.BIN

# Where things are at 100 % on a 1600 x 1000 screen.
TEXT_TAB = (349, 58)
EXTRACT_TEXT_BUTTON = (790, 96)
EXTRACT_TEXT_MENU, REGION_ENTRY = (844, 96), (900, 161)
# A window around the single-line text "teksto simpla" only.
REGION_CORNERS = ((600, 470), (745, 502))
# Inside the windows, from their top left corners.
COPY_BUTTON = (395, 429)
SAVE_BUTTON = (495, 429)
CLOSE_BUTTON = (538, 20)
DIALOG_NAME_FIELD, DIALOG_SAVE_BUTTON = (280, 420), (658, 468)
OPEN_FOLDER_BUTTON = (235, 149)


def geometry(d, wid):
    out = d.x(["getwindowgeometry", "--shell", wid]).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values["X"]), int(values["Y"])


def click_in(d, wid, p):
    x, y = geometry(d, wid)
    target = (x + p[0], y + p[1])
    # As a person does: onto the button (it lights up), then the press.
    d.move(target)
    d.idle()
    d.click(target)


def clipboard(d):
    out = subprocess.run(["xclip", "-selection", "clipboard", "-o"], env=d.env, capture_output=True, timeout=10)
    return out.stdout.decode("utf-8", errors="replace")


def main():
    d = Desktop(96)
    # The desktop's file manager answers on the bus: the stand-in records what it was asked.
    bus = os.path.join(d.tmp, "bus")
    os.makedirs(bus)
    asked = os.path.join(d.tmp, "asked-file-manager")
    with open(os.path.join(bus, "dbus-send"), "w") as f:
        f.write(f"#!/bin/sh\necho \"$@\" > '{asked}'\nexit 0\n")
    os.chmod(os.path.join(bus, "dbus-send"), 0o755)
    d.env["PATH"] = bus + ":" + d.env.get("PATH", os.environ.get("PATH", ""))
    viewer = None
    try:
        drawing = os.path.join(d.tmp, "example_2018.dwg")
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dwg"), drawing)
        os.chmod(drawing, 0o644)
        viewer = subprocess.Popen([BIN, drawing], env=d.env)
        if not check(d.wait_for_window("NorvoPlanoraQev_Cls", timeout=60) is not None, "no main window"):
            return
        d.settle("opened.png")
        d.click(TEXT_TAB)
        d.settle("text-tab.png")
        d.move(EXTRACT_TEXT_BUTTON)
        d.click(EXTRACT_TEXT_BUTTON)
        wnd = d.wait_for_window("QZQJ_ExportTextWnd_Cls", timeout=30)
        if not check(wnd is not None, "the text export window did not open"):
            d.shot("no-export-window.png")
            return
        d.settle("export-window.png")

        click_in(d, wnd, COPY_BUTTON)
        copied = desktop_try.wait_until(lambda: clipboard(d), timeout=10) or ""
        # One line per text, and a multi-line text's own lines as they are.
        lines = copied.replace("\r\n", "\n").split("\n") if copied else []
        print(f"{len(lines)} texts copied: {lines[:8]}", flush=True)
        check(len(lines) > 5, f"only {len(lines)} texts were copied")
        check("teksto simpla" in lines, "the single-line text 'teksto simpla' was not copied")
        check(not any(line.endswith("\r") for line in lines), "a copied line ends with a lone CR")

        # Every line is a text of the drawing, and every shown single-line text is there.
        import ezdxf
        twin = os.path.join(DATA, "drawings", "example_2018.dxf")
        if os.path.exists(twin):
            doc = ezdxf.readfile(twin)
            off = {layer.dxf.name for layer in doc.layers if layer.is_off()}
            found, singles = set(), set()
            for layout in [doc.modelspace()] + [b for b in doc.blocks]:
                for e in layout:
                    kind = e.dxftype()
                    if kind in ("TEXT", "ATTRIB", "ATTDEF"):
                        found.add(e.dxf.text)
                        if kind == "TEXT" and layout is doc.modelspace() and e.dxf.layer not in off and e.dxf.text:
                            singles.add(e.dxf.text)
                    elif kind == "MTEXT":
                        found.add(e.plain_text())
                    elif kind == "INSERT":
                        for a in e.attribs:
                            found.add(a.dxf.text)
            # The special-character codes of single-line texts come out as their characters.
            codes = {"%%d": "°", "%%D": "°", "%%p": "±", "%%P": "±", "%%c": "⌀", "%%C": "⌀"}
            for code, char in codes.items():
                found = {text.replace(code, char) for text in found}
            found = {re.sub(r"\\U\+([0-9A-Fa-f]{4})", lambda m: chr(int(m.group(1), 16)), text) for text in found}
            found = {line for text in found for line in text.replace("\r\n", "\n").split("\n")}
            strange = [line for line in lines if line not in found]
            check(not strange, f"texts ezdxf does not find in the drawing: {strange[:5]}")
            missing = sorted(singles - set(lines))
            check(not missing, f"shown single-line texts not exported: {missing[:5]}")

        click_in(d, wnd, SAVE_BUTTON)
        dialog = d.wait_for_window("NP_SkinFileDialog_Cls", timeout=60)
        if not check(dialog is not None, "保存: no file dialog"):
            return
        d.settle("save-dialog.png")
        click_in(d, dialog, DIALOG_NAME_FIELD)
        d.x(["key", "--clearmodifiers", "ctrl+a"])
        d.x(["type", "--delay", "40", "texts-all"])
        d.settle("save-dialog-typed.png")
        click_in(d, dialog, DIALOG_SAVE_BUTTON)
        target = os.path.join(d.tmp, "texts-all.txt")
        if check(desktop_try.wait_for_file(target, 60), "the text file was not written"):
            data = open(target, "rb").read()
            check(data.startswith(b"\xef\xbb\xbf"), "the text file does not start with the byte order mark")
            check(data[3:] == copied.encode("utf-8").replace(b"\r\n", b"\n").replace(b"\n", b"\r\n"),
                  "the text file does not hold the copied texts with CR LF line ends")
        box = d.wait_for_window("QZQJ_ExportSuccessBox_Cls", timeout=30)
        if check(box is not None, "no success box after the export"):
            d.settle("success-box.png")
            click_in(d, box, OPEN_FOLDER_BUTTON)
            if check(desktop_try.wait_for_file(asked, 20), "the file manager was not asked"):
                request = open(asked).read()
                check("ShowItems" in request and "texts-all.txt" in request,
                      f"the file manager was not asked to show the file: {request!r}")
            check(d.find_window("QZQJ_ExportSuccessBox_Cls") is not None, "the success box closed itself")
            d.key("alt+F4")
            d.wait_gone("QZQJ_ExportSuccessBox_Cls", 20)
        check(d.find_window("QZQJ_ExportTextWnd_Cls") is not None, "the export window closed after the export")
        click_in(d, wnd, CLOSE_BUTTON)
        check(d.wait_gone("QZQJ_ExportTextWnd_Cls", 20), "the export window did not close")
        closed = d.settle("closed.png")

        # "截图提取": the texts inside a window picked in the drawing.
        d.click(EXTRACT_TEXT_MENU)
        d.settle_after_change(closed, "region-menu.png")
        d.move(REGION_ENTRY)
        d.click(REGION_ENTRY)
        d.idle()
        first, second = REGION_CORNERS
        d.move(first)
        d.click(first)
        d.move(((first[0] + second[0]) // 2, (first[1] + second[1]) // 2))
        d.move(second)
        d.click(second)
        wnd = d.wait_for_window("QZQJ_ExportTextWnd_Cls", timeout=30)
        if check(wnd is not None, "the picked window's export did not open"):
            d.settle("export-region.png")
            subprocess.run(["xclip", "-selection", "clipboard", "-i", "/dev/null"], env=d.env, timeout=10)
            click_in(d, wnd, COPY_BUTTON)
            picked = desktop_try.wait_until(lambda: clipboard(d), timeout=10) or ""
            check(picked == "teksto simpla", f"the picked window exported {picked!r}")
            click_in(d, wnd, CLOSE_BUTTON)
            d.wait_gone("QZQJ_ExportTextWnd_Cls", 20)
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
    if desktop_session.failures:
        print(f"{len(desktop_session.failures)} check(s) failed", flush=True)
        sys.exit(1)
    print("text export end to end: all checks passed", flush=True)
