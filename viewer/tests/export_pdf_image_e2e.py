#!/usr/bin/python3
"""The PDF and picture exports tried as a new user would on an X desktop (Xvfb, xdotool) on a copy of
example_2018.dwg: "全局转PDF" from the tool bar's PDF menu opens the settings window with its page
preview; A3 and landscape are chosen, "确定", a name typed into the save dialog, the success box comes,
and pdfinfo reads an A3 landscape page. Then "局部选区转图片" on a window picked in the view writes a
picture of only that window (its proportions). Screenshots: build/export_pdf_image_e2e."""
import os
import shutil
import subprocess
import sys

ROOT, DATA = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(ROOT, "viewer", "tests"))
import desktop_session  # noqa: E402
from desktop_session import Desktop, check  # noqa: E402
import desktop_try  # noqa: E402

desktop_session.setup(ROOT, "export_pdf_image_e2e")
BIN = desktop_session.BIN
STEP = os.environ.get("NP_EXPORT_E2E_STEP", "")


# Where things are at 100 % on a 1600 x 1000 screen.
CONVERT_TAB = (405, 58)
PDF_MENU, IMAGE_MENU = (767, 96), (870, 96)
WHOLE_PDF_ENTRY = (830, 189)
REGION_IMAGE_ENTRY = (933, 161)
# A window around the square of the plan, picked from its top left to its bottom right.
PICK_CORNERS = ((560, 570), (700, 680))
# Inside the settings window (860 x 580), from its top left corner.
PAPER_COMBO, A3_ROW, LANDSCAPE, OK_BUTTON = (155, 291), (155, 441), (105, 355), (795, 549)
# Inside the save dialog.
DIALOG_NAME_FIELD, DIALOG_SAVE_BUTTON = (280, 420), (658, 468)


def geometry(d, wid):
    out = d.x(["getwindowgeometry", "--shell", wid]).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def click_in(d, wid, p):
    x, y, _, _ = geometry(d, wid)
    target = (x + p[0], y + p[1])
    d.move(target)
    d.idle()
    d.click(target)


def main():
    d = Desktop(96)
    viewer = None
    try:
        drawing = os.path.join(d.tmp, "example_2018.dwg")
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dwg"), drawing)
        os.chmod(drawing, 0o644)
        viewer = subprocess.Popen([BIN, drawing], env=d.env)
        if not check(d.wait_for_window("NorvoPlanoraQev_Cls", timeout=60) is not None, "no main window"):
            return
        d.settle("opened.png")
        d.move(CONVERT_TAB)
        d.click(CONVERT_TAB)
        d.settle("convert-tab.png")
        d.move(PDF_MENU)
        d.click(PDF_MENU)
        d.settle("pdf-menu.png")
        d.move(WHOLE_PDF_ENTRY)
        d.click(WHOLE_PDF_ENTRY)
        wnd = d.wait_for_window("QZQJ_ExportPdfCfgWnd_Cls", timeout=30)
        if not check(wnd is not None, "全局转PDF: no settings window"):
            d.shot("no-pdf-window.png")
            return
        d.settle("pdf-settings.png")
        click_in(d, wnd, PAPER_COMBO)
        d.settle("paper-list.png")
        if STEP == "explore":
            return
        click_in(d, wnd, A3_ROW)
        d.settle("paper-a3.png")
        click_in(d, wnd, LANDSCAPE)
        d.settle("landscape.png")
        click_in(d, wnd, OK_BUTTON)
        dialog = d.wait_for_window("NP_SkinFileDialog_Cls", timeout=60)
        if not check(dialog is not None, "确定: no file dialog"):
            d.shot("no-dialog.png")
            return
        d.settle("save-dialog.png")
        click_in(d, dialog, DIALOG_NAME_FIELD)
        d.x(["key", "--clearmodifiers", "ctrl+a"])
        d.x(["type", "--delay", "40", "sheet-a3"])
        d.settle("save-dialog-typed.png")
        click_in(d, dialog, DIALOG_SAVE_BUTTON)
        target = os.path.join(d.tmp, "sheet-a3.pdf")
        if check(desktop_try.wait_for_file(target, 60), "the PDF was not written"):
            box = d.wait_for_window("QZQJ_ExportSuccessBox_Cls", timeout=30)
            if check(box is not None, "no success box after the PDF export"):
                d.settle("pdf-success.png")
                d.key("alt+F4")
                d.wait_gone("QZQJ_ExportSuccessBox_Cls", 20)
            shutil.copyfile(target, os.path.join(desktop_session.OUT, "sheet-a3.pdf"))
            info = subprocess.run(["pdfinfo", target], capture_output=True, text=True, timeout=30).stdout
            size = [line for line in info.splitlines() if line.startswith("Page size:")]
            print(size, flush=True)
            check(size and "1190.55 x 841.89" in size[0], f"the PDF is not A3 landscape: {size}")

        # "局部选区转图片": a window picked around the square, exported as it stands.
        before = d.settle("before-image.png")
        d.move(IMAGE_MENU)
        d.click(IMAGE_MENU)
        d.settle_after_change(before, "image-menu.png")
        d.move(REGION_IMAGE_ENTRY)
        d.click(REGION_IMAGE_ENTRY)
        d.idle()
        first, second = PICK_CORNERS
        d.move(first)
        d.click(first)
        d.move(((first[0] + second[0]) // 2, (first[1] + second[1]) // 2))
        d.move(second)
        d.click(second)
        wnd = d.wait_for_window("QZQJ_ExportImgCfgWnd_Cls", timeout=30)
        if not check(wnd is not None, "局部选区转图片: no settings window after the pick"):
            d.shot("no-image-window.png")
            return
        d.settle("image-settings.png")
        click_in(d, wnd, OK_BUTTON)
        dialog = d.wait_for_window("NP_SkinFileDialog_Cls", timeout=60)
        if not check(dialog is not None, "确定: no file dialog for the picture"):
            return
        click_in(d, dialog, DIALOG_NAME_FIELD)
        d.x(["key", "--clearmodifiers", "ctrl+a"])
        d.x(["type", "--delay", "40", "part"])
        click_in(d, dialog, DIALOG_SAVE_BUTTON)
        picture = os.path.join(d.tmp, "part.jpg")
        if check(desktop_try.wait_for_file(picture, 60), "the picture was not written"):
            box = d.wait_for_window("QZQJ_ExportSuccessBox_Cls", timeout=30)
            if check(box is not None, "no success box after the picture export"):
                d.settle("image-success.png")
                d.key("alt+F4")
                d.wait_gone("QZQJ_ExportSuccessBox_Cls", 20)
            from PIL import Image
            shutil.copyfile(picture, os.path.join(desktop_session.OUT, "part.jpg"))
            w, h = Image.open(picture).size
            want = (second[0] - first[0]) / (second[1] - first[1])
            print(f"picture {w} x {h}, picked window {want:.3f} wide per high", flush=True)
            check(abs(w / h - want) < 0.05, f"the picture ({w} x {h}) is not of the picked window")
            # Only the square: its ink lies inside the picture, clear of the edges.
            ink = Image.open(picture).convert("L").point(lambda v: 255 if v > 60 else 0).getbbox()
            print(f"ink {ink}", flush=True)
            check(ink is not None and ink[0] > 0.05 * w and ink[2] < 0.95 * w and ink[1] > 0.05 * h
                  and ink[3] < 0.95 * h, f"the picture's ink {ink} is not the square alone")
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
    print("PDF and picture exports end to end: all checks passed", flush=True)
