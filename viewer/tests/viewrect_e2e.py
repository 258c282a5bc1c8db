#!/usr/bin/python3
"""The frame window tried as a new user would on an X desktop (Xvfb, xdotool) with a private CUPS server
(an IPP Everywhere queue that keeps what it receives):

- "NorvoPlanora --func=viewrect" on the generated six-sheet drawing opens the frame window once the
  drawing is drawn; "全图识别" shows "1/6" (the page box against a kept picture) and a preview that matches
  the print engine's own preview of frame 1 (view_frame_reference);
- "框选识别", a drag around the two left sheets of the top row, and the reopened window shows "1/2";
- its PDF tab's output writes two PDFs beside the drawing, the success box comes, pdfinfo gives their
  paper and pdftoppm their pages close to the kit's picture of each of the two frames;
- the print dialog's "图框识别" opens the window on its print tab: "全图识别" and "打印" give the queue one
  job of six pages; the PDF export window's frame button opens the window too;
- the same on a copy of example_2018.dwg: its frames are the kernel's golden record, the window shows
  "1/n" and writes one PDF per frame close to the kit's picture of each.
The preview of frame 1 is compared where the reference view and the viewer's view agree on the plot
window: on the generated sheets (example_2018's saved view differs from the reference's screen).

    viewrect_e2e.py <source root> <shared data folder> <kit_titleblock_drawings> <view_frame_reference>

Screenshots: build/viewrect_e2e (every one is looked at when the try is changed)."""
import base64
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

ROOT, DATA, GENERATOR, REFERENCE = sys.argv[1:5]
sys.path.insert(0, os.path.join(ROOT, "viewer", "tests"))
# The print try's private CUPS server with its IPP Everywhere queue (that module sets its own output
# folder on import: this try's is set after it).
sys.argv = [sys.argv[0], ROOT, DATA]
from print_e2e import Cups  # noqa: E402
import desktop_session  # noqa: E402
from desktop_session import Desktop, check, geometry  # noqa: E402
import desktop_try  # noqa: E402
from screen_match import views  # noqa: E402

desktop_session.setup(ROOT, "viewrect_e2e")
BIN = desktop_session.BIN
RECORD = os.path.join(ROOT, "viewrect", "kernel", "tests", "golden", "shared_frames.txt")
FRAME_CLS = "QZCadViewRect_Cls"
MAIN_CLS = "NorvoPlanoraQev_Cls"

# Inside the frame window (1000 x 640 at 100 %), from its top left corner: the tabs, the two recognition
# commands, the output button, the page box below the preview and the preview area.
TAB_PRINT, TAB_PDF, TAB_IMAGE = (55, 62), (161, 62), (267, 62)
GLOBAL_DISCERN, RECT_DISCERN = (390, 66), (506, 66)
OUTPUT_BUTTON = (843, 611)
PAGE_BOX = (560, 542, 760, 578)
PREVIEW_AREA = (323, 92, 998, 537)
CLOSE_BUTTON = (977, 21)
# Inside the print dialog (880 x 620 at 100 %) and the PDF export window (860 x 580): their frame buttons.
PRINT_FRAME_BUTTON, EXPORT_FRAME_BUTTON = (703, 589), (669, 549)
# The tool bar's "转换" tab and its PDF menu with the whole-drawing entry (as export_pdf_image_e2e).
CONVERT_TAB, PDF_MENU, WHOLE_PDF_ENTRY = (405, 58), (767, 96), (830, 189)


def click_in(d, wid, p):
    x, y, _, _ = geometry(d, wid)
    target = (x + p[0], y + p[1])
    d.move(target)
    d.click(target)


def crop(png, wid, d, box, name):
    x, y, _, _ = geometry(d, wid)
    part = os.path.join(desktop_session.OUT, name)
    Image.open(png).crop((x + box[0], y + box[1], x + box[2], y + box[3])).save(part)
    return part


def ink(path, size=(120, 85)):
    """Where a picture is drawn: its drawn part cut out and reduced to a grid of inked cells. Ink is any
    pixel well off white in some channel, so that light colours count as black does."""
    rgb = np.asarray(Image.open(path).convert("RGB"))
    drawn = Image.fromarray(np.where(rgb.min(axis=2) < 200, 255, 0).astype(np.uint8))
    box = drawn.getbbox()
    if not box:
        return None
    return np.asarray(drawn.crop(box).resize(size, Image.BOX)) > 0


def similarity(a, b):
    """Inked cells in common over inked cells in either, each side allowed one cell of slack."""
    if a is None or b is None:
        return 0.0

    def grow(m):
        g = m.copy()
        g[1:, :] |= m[:-1, :]
        g[:-1, :] |= m[1:, :]
        g[:, 1:] |= m[:, :-1]
        g[:, :-1] |= m[:, 1:]
        return g
    hit = (a & grow(b)).sum() + (b & grow(a)).sum()
    return hit / float(a.sum() + b.sum())


def reference(d, drawing, folder):
    """The frames view_frame_reference finds, with its preview and kit pictures in folder."""
    out = subprocess.run([REFERENCE, drawing, folder, "1350", "890"], env=d.env, capture_output=True, text=True,
                         timeout=600)
    print(out.stderr, flush=True)
    frames = [tuple(float(v) for v in m) for m in
              re.findall(r"^frame \d+ (\S+) (\S+) (\S+) (\S+)$", out.stdout, re.M)]
    check(out.returncode == 0, f"{os.path.basename(drawing)}: the reference pictures were not all made")
    return frames


def same_frames(found, wanted, label):
    ok = len(found) == len(wanted) and all(abs(a - b) <= 0.01 for f, w in zip(found, wanted) for a, b in zip(f, w))
    check(ok, f"{label}: frames {found}, wanted {wanted}")


def recorded_frames(name):
    lines = open(RECORD, encoding="utf-8").read().splitlines()
    start = lines.index(next(line for line in lines if line.startswith(name + ":")))
    out = []
    for line in lines[start + 1:]:
        m = re.match(r"  \(([-\d.]+), ([-\d.]+)\)-\(([-\d.]+), ([-\d.]+)\)", line)
        if not m:
            break
        out.append(tuple(float(v) for v in m.groups()))
    return out


def start_with_frame_window(d, drawing):
    """The viewer started with the open action "viewrect": (process, main window, frame window)."""
    data = base64.b64encode(json.dumps({"input_file": drawing}).encode()).decode()
    viewer = subprocess.Popen([BIN, "--WorkMode=start", "--func=viewrect", f"--Data={data}"], env=d.env)
    main = d.wait_for_window(MAIN_CLS, timeout=90)
    frame = d.wait_for_window(FRAME_CLS, timeout=180)
    if check(frame is not None, f"{os.path.basename(drawing)}: --func=viewrect opened no frame window"):
        check(bool(views(d.log())), "the frame window came before the drawing was drawn")
    return viewer, main, frame


def discern(d, frame, label, shown):
    """"全图识别" and the preview of the first frame; the screenshot once the page box shows shown."""
    click_in(d, frame, GLOBAL_DISCERN)
    return wait_page(d, frame, label, shown)


def wait_page(d, frame, label, shown):
    """The screenshot once the page box is the kept picture of "1/n" (n = shown) and the screen settled."""
    name = f"page-1of{shown}.png"
    kept = os.path.join(desktop_session.GOLDEN, "viewrect-" + name)

    def page_shows():
        png = d.shot(f"{label}-waiting.png")
        part = crop(png, frame, d, PAGE_BOX, f"{label}-page.png")
        a = np.asarray(Image.open(part).convert("RGB")).astype(int)
        if not os.path.exists(kept):
            # No kept picture yet (it is written below and looked at): the page box has its text.
            return (a.max(axis=2) < 100).sum() > 20
        b = np.asarray(Image.open(kept).convert("RGB")).astype(int)
        return a.shape == b.shape and (np.abs(a - b).max(axis=2) > 48).mean() < 0.01
    desktop_try.wait_until(page_shows, 180, 0.5)
    png = d.settle(f"{label}-preview.png")
    desktop_session.golden(crop(png, frame, d, PAGE_BOX, f"{label}-page.png"), "viewrect-" + name)
    return png


def preview_matches(d, frame, png, picture, label):
    part = crop(png, frame, d, PREVIEW_AREA, f"{label}-preview-area.png")
    score = similarity(ink(part), ink(picture))
    print(f"{label}: preview against the print engine's preview: similarity {score:.2f}", flush=True)
    check(score > 0.8, f"{label}: the preview differs from the print engine's preview ({score:.2f})")


# The pick's hint bar lies over the top of the drawing area; the drawing, zoomed to its extents, keeps
# clear of it.
HINT_ROWS = 50


def drawing_box(png, area):
    """The screen box (left, top, right, bottom) of the drawn ink in the drawing area below the hint."""
    w, h, x, y = area
    pixels = np.asarray(Image.open(png).convert("RGB"))[y + HINT_ROWS:y + h, x:x + w].astype(int)
    background = pixels[2, 2]
    ys, xs = np.nonzero(np.abs(pixels - background).max(axis=2) > 48)
    return x + xs.min(), y + HINT_ROWS + ys.min(), x + xs.max(), y + HINT_ROWS + ys.max()


def pick_rectangle(d, png, world_box, corners):
    """Clicks the two world corners of the window rectangle onto the screen, the drawing's world box
    (x0, y0, x1, y1) being drawn over the ink box of the screen."""
    area = views(d.log())[-1]
    left, top, right, bottom = drawing_box(png, area)
    x0, y0, x1, y1 = world_box
    sx, sy = (right - left) / (x1 - x0), (bottom - top) / (y1 - y0)
    points = [(int(round(left + (wx - x0) * sx)), int(round(top + (y1 - wy) * sy))) for wx, wy in corners]
    d.move(points[0])
    d.click(points[0])
    d.move(((points[0][0] + points[1][0]) // 2, (points[0][1] + points[1][1]) // 2))
    d.move(points[1])
    d.click(points[1])


def wait_for_files(folder, stem, count, before, timeout=300):
    def written():
        return sorted(f for f in set(os.listdir(folder)) - set(before) if f.startswith(stem) and f.endswith(".pdf"))
    desktop_try.wait_until(lambda: len(written()) >= count, timeout, 0.5)
    return [os.path.join(folder, f) for f in written()]


def page_matches(pdf, picture, label):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, timeout=60).stdout
    size = [line for line in info.splitlines() if line.startswith("Page size:")]
    print(f"{label}: {size}", flush=True)
    check("Pages:           1" in info, f"{label}: not one page")
    check(size and "(A4)" in size[0], f"{label}: not on A4 paper ({size})")
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["pdftoppm", "-r", "100", "-png", "-singlefile", pdf, os.path.join(tmp, "p")], check=True,
                       timeout=120)
        page = os.path.join(desktop_session.OUT, f"{label}.png")
        shutil.copyfile(os.path.join(tmp, "p.png"), page)
    score = similarity(ink(page), ink(picture))
    print(f"{label}: against the kit's picture of its frame: similarity {score:.2f}", flush=True)
    # The PDF draws the Chinese texts in the program's fonts where the kit's picture draws outlines of
    # its own: text cells differ, lines and title blocks do not.
    check(score > 0.7, f"{label}: the page differs from the kit's picture of its frame ({score:.2f})")


def output_pdfs(d, frame, folder, stem, pictures, label):
    """The PDF tab's output: one PDF per frame beside the drawing, each page against its kit picture, and
    the success box."""
    click_in(d, frame, TAB_PDF)
    d.settle(f"{label}-pdf-tab.png")
    before = os.listdir(folder)
    click_in(d, frame, OUTPUT_BUTTON)
    pdfs = wait_for_files(folder, stem, len(pictures), before)
    check(len(pdfs) == len(pictures), f"{label}: {len(pdfs)} PDFs written, {len(pictures)} wanted")
    box = d.wait_for_window("QZQJ_ExportSuccessBox_Cls", timeout=120)
    if check(box is not None, f"{label}: no success box after the PDF output"):
        check(d.find_window(FRAME_CLS) is None, f"{label}: the frame window stayed behind the success box")
        shown = d.settle(f"{label}-success.png")
        # Its message, and the open-file action only when one file was written (kept and looked at).
        x, y, w, h = geometry(d, box)
        desktop_session.golden(shown, f"viewrect-success-{min(len(pictures), 2)}.png", box=(x, y, x + w, y + h))
        d.x(["windowactivate", "--sync", box])
        d.key("alt+F4")
        d.wait_gone("QZQJ_ExportSuccessBox_Cls", 30)
    for k, (pdf, picture) in enumerate(zip(pdfs, pictures), 1):
        page_matches(pdf, picture, f"{label}-page{k}")


def sheets(d, cups):
    folder = os.path.join(d.tmp, "sheets")
    made = subprocess.run([GENERATOR, folder], capture_output=True, text=True)
    if not check(made.returncode == 0, "the title-block drawings could not be written: " + made.stderr):
        return
    drawing = os.path.join(folder, "sheets.dwg")
    record = json.load(open(os.path.join(folder, "sheets.json"), encoding="utf-8"))
    wanted = [tuple(f["rect"]) for f in record["layouts"][0]["frames"]]
    refs = os.path.join(d.tmp, "ref-sheets")
    same_frames(reference(d, drawing, refs), wanted, "six sheets (reference)")
    viewer, main, frame = start_with_frame_window(d, drawing)
    if not frame:
        viewer.kill()
        return
    try:
        d.settle("sheets-window.png")
        png = discern(d, frame, "sheets", 6)
        preview_matches(d, frame, png, os.path.join(refs, "preview1.png"), "sheets")

        # A rectangle around the two left sheets of the top row.
        click_in(d, frame, RECT_DISCERN)
        check(d.wait_gone(FRAME_CLS, 60), "框选识别: the frame window stayed open")
        shown = d.settle("sheets-pick.png")
        xs = [v for f in wanted for v in (f[0], f[2])]
        ys = [v for f in wanted for v in (f[1], f[3])]
        world = (min(xs), min(ys), max(xs), max(ys))
        right = (wanted[1][2] + wanted[2][0]) / 2
        below = (wanted[0][1] + max(f[3] for f in wanted[3:])) / 2
        pick_rectangle(d, shown, world, [(world[0] - 300, world[3] + 300), (right, below)])
        frame = d.wait_for_window(FRAME_CLS, timeout=60)
        if not check(frame is not None, "框选识别: the frame window did not come back after the pick"):
            return
        wait_page(d, frame, "sheets-rect", 2)
        output_pdfs(d, frame, folder, "sheets", [os.path.join(refs, f"frame{k}.png") for k in (1, 2)], "sheets-rect")

        # The print dialog's "图框识别": the frame window on its print tab, all six frames to the queue.
        d.x(["windowactivate", "--sync", main])
        d.key("ctrl+p")
        dialog = d.wait_for_window("QZQJ_CadPrintWnd_Cls", timeout=60)
        if check(dialog is not None, "Ctrl+P opened no print dialog"):
            d.settle("print-dialog.png")
            click_in(d, dialog, PRINT_FRAME_BUTTON)
            frame = d.wait_for_window(FRAME_CLS, timeout=60)
            if check(frame is not None, "图框识别 of the print dialog opened no frame window"):
                discern(d, frame, "print", 6)
                kept = len(cups.kept())
                click_in(d, frame, OUTPUT_BUTTON)
                got = desktop_try.wait_until(lambda: len(cups.kept()) > kept, 300)
                if check(got, "the queue kept no job of the frames"):
                    job = cups.kept()[-1]
                    shutil.copyfile(job, os.path.join(desktop_session.OUT, "print-job.pdf"))
                    info = subprocess.run(["pdfinfo", job], capture_output=True, text=True).stdout
                    print(info, flush=True)
                    check("Pages:           6" in info, "the frames' print job is not six pages")
                check(d.wait_gone(FRAME_CLS, 120), "the frame window stayed after the print")
                check(d.find_window("QZQJ_ExportSuccessBox_Cls") is None, "a box came after the print")

        # The PDF export window's frame button.
        d.x(["windowactivate", "--sync", main])
        before = d.settle("before-export.png")
        d.click(CONVERT_TAB)
        d.settle_after_change(before, "convert-tab.png")
        d.click(PDF_MENU)
        d.settle("pdf-menu.png")
        d.click(WHOLE_PDF_ENTRY)
        wnd = d.wait_for_window("QZQJ_ExportPdfCfgWnd_Cls", timeout=60)
        if check(wnd is not None, "全局转PDF: no settings window"):
            d.settle("pdf-settings.png")
            click_in(d, wnd, EXPORT_FRAME_BUTTON)
            frame = d.wait_for_window(FRAME_CLS, timeout=60)
            if check(frame is not None, "the export window's frame button opened no frame window"):
                d.settle("export-frame-window.png")
                click_in(d, frame, CLOSE_BUTTON)
                check(d.wait_gone(FRAME_CLS, 30), "btnCloseWnd left the frame window open")
    finally:
        desktop_session.close_viewer(d, viewer, main)


def example(d):
    source = os.path.join(DATA, "drawings", "example_2018.dwg")
    folder = os.path.join(d.tmp, "example")
    os.makedirs(folder)
    drawing = os.path.join(folder, "example_2018.dwg")
    shutil.copyfile(source, drawing)
    wanted = recorded_frames("example_2018.dwg")
    refs = os.path.join(d.tmp, "ref-example")
    same_frames(reference(d, drawing, refs), wanted, "example_2018 (reference)")
    viewer, main, frame = start_with_frame_window(d, drawing)
    if not frame:
        viewer.kill()
        return
    try:
        discern(d, frame, "example", len(wanted))
        output_pdfs(d, frame, folder, "example_2018",
                    [os.path.join(refs, f"frame{k}.png") for k in range(1, len(wanted) + 1)], "example")
    finally:
        desktop_session.close_viewer(d, viewer, main)


def main():
    if not all(shutil.which(t) for t in ("cupsd", "ippeveprinter", "dbus-daemon", "pdfinfo", "pdftoppm")):
        print("SKIPPED: the CUPS tools or poppler are not installed")
        return 0
    cups = Cups()
    d = Desktop(96)
    d.env["CUPS_SERVER"] = cups.socket
    try:
        sheets(d, cups)
        if os.path.exists(os.path.join(DATA, "drawings", "example_2018.dwg")):
            example(d)
        else:
            print("shared drawings missing: example_2018 skipped", flush=True)
    finally:
        d.close()
        cups.close()
    if desktop_session.failures:
        print(f"{len(desktop_session.failures)} check(s) failed", flush=True)
        return 1
    print("frame window: all checks passed", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
