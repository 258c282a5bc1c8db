#!/usr/bin/python3
"""Printing as a new user does it on an X desktop (Xvfb, xdotool) with a private CUPS server (an IPP
Everywhere printer served by ippeveprinter, which keeps what it receives) on a copy of example_2018.dwg:
Ctrl+P opens the print dialog with its preview; the queue, A4, landscape, black and white and the whole
drawing are chosen; "打印" runs the progress window and the kept job is a one-page A4 landscape PDF
(pdfinfo) with no coloured pixel; the raster choice gives a page of images (pdfimages), the kit's own bitmap rendering of
the same plot, which the vector page matches; a window picked through
"窗口(手动选区)" prints only that part; the built-in PDF printer writes the file named in the save dialog,
and cancelling that dialog shows no box and writes nothing. Screenshots: build/print_e2e."""
import glob
import os
import shutil
import socket
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

ROOT, DATA = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(ROOT, "viewer", "tests"))
import desktop_session  # noqa: E402
from desktop_session import Desktop, check  # noqa: E402
import desktop_try  # noqa: E402
from screen_match import dilate  # noqa: E402

desktop_session.setup(ROOT, "print_e2e")
BIN = desktop_session.BIN

# Inside the print dialog (880 x 620 at 100 %), from its top left corner.
PRINTER_BOX, AREA_BOX = (180, 71), (165, 259)
LANDSCAPE, BLACK_WHITE, SPEED = (177, 219), (177, 179), (177, 493)
PRINT_BUTTON = (815, 589)
MARGIN_BUTTON = (133, 299)
USE_PRINTER_MARGINS, MARGINS_OK = (94, 214), (338, 214)  # in the margin window (400 x 244)
LIST_ROW = 24  # the drop-down rows below a box, each 24 high
DIALOG_NAME_FIELD, DIALOG_SAVE_BUTTON, DIALOG_CANCEL_BUTTON = (280, 420), (658, 468), (566, 468)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Cups:
    """cupsd in the foreground with everything in a folder of its own, and the queue "Office" of an
    IPP Everywhere printer (the default destination)."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="np-print-e2e-cups-")
        os.chmod(self.dir, 0o755)
        for sub in ("spool", "spool/tmp", "cache", "state", "log", "run", "ipp", "ppd"):
            os.makedirs(os.path.join(self.dir, sub), mode=0o777)
            os.chmod(os.path.join(self.dir, sub), 0o777)
        self.socket = os.path.join(self.dir, "run", "cups.sock")
        d = self.dir
        with open(os.path.join(d, "cupsd.conf"), "w") as f:
            f.write(f"LogLevel info\nListen {self.socket}\nListen 127.0.0.1:{free_port()}\nBrowsing Off\n"
                    "DefaultAuthType None\nWebInterface No\nMaxJobs 0\nPreserveJobHistory Yes\n"
                    "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                    "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n")
        with open(os.path.join(d, "cups-files.conf"), "w") as f:
            f.write(f"ServerRoot {d}\nRequestRoot {d}/spool\nTempDir {d}/spool/tmp\nCacheDir {d}/cache\n"
                    f"StateDir {d}/state\nAccessLog {d}/log/access_log\nErrorLog {d}/log/error_log\n"
                    f"PageLog {d}/log/page_log\nFileDevice Yes\nSandboxing Relaxed\nSystemGroup root\n"
                    "DataDir /usr/share/cups\nServerBin /usr/lib/cups\n")
        self.env = dict(os.environ, CUPS_SERVER=self.socket)
        log = open(os.path.join(d, "log", "daemons.out"), "w")
        self.cupsd = subprocess.Popen(["cupsd", "-f", "-c", f"{d}/cupsd.conf", "-s", f"{d}/cups-files.conf"],
                                      stdout=log, stderr=log)
        desktop_try.wait_until(lambda: os.path.exists(self.socket), 60)
        bus = os.path.join(d, "run", "bus")
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", f"--address=unix:path={bus}"],
                                    stdout=log, stderr=log)
        desktop_try.wait_until(lambda: os.path.exists(bus), 60)
        port = free_port()
        self.ipp = subprocess.Popen(
            ["ippeveprinter", "-r", "off", "-p", str(port), "-d", f"{d}/ipp", "-k", "-f",
             "application/pdf,image/pwg-raster", "-n", "localhost", "-s", "60,60", "-2", "-m", "Office",
             "TestOffice"], env=dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=f"unix:path={bus}"), stdout=log, stderr=log)

        def answers():
            with socket.socket() as s:
                return s.connect_ex(("127.0.0.1", port)) == 0
        desktop_try.wait_until(answers, 60)
        for args in (["-p", "Office", "-E", "-v", f"ipp://127.0.0.1:{port}/ipp/print", "-m", "everywhere"],
                     ["-d", "Office"]):
            subprocess.run(["lpadmin"] + args, env=self.env, check=True, capture_output=True, timeout=60)

    def kept(self):
        return sorted(glob.glob(os.path.join(self.dir, "ipp", "*.pdf")))

    def close(self):
        for p in (self.ipp, self.bus, self.cupsd):
            p.terminate()
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(self.dir, ignore_errors=True)


def geometry(d, wid):
    out = d.x(["getwindowgeometry", "--shell", wid]).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values["X"]), int(values["Y"])


def click_in(d, wid, p):
    x, y = geometry(d, wid)
    target = (x + p[0], y + p[1])
    d.move(target)
    d.idle()
    d.click(target)


def pick_row(d, wid, box, row):
    """Opens a drop-down box and picks its row (0 first)."""
    click_in(d, wid, box)
    d.idle()
    x, y = geometry(d, wid)
    d.click((x + box[0], y + box[1] + 14 + 4 + LIST_ROW * row + LIST_ROW // 2))


def whole_drawing_within_printer_margins(d, wid, name):
    """全图, and the printer's own margins, so that the fitted drawing keeps clear of the edge the printer
    cannot print."""
    pick_row(d, wid, AREA_BOX, 1)
    click_in(d, wid, MARGIN_BUTTON)
    margins = d.wait_for_window("QZQJ_CadPrintMarginCfgWnd_Cls", timeout=30)
    if check(margins is not None, f"{name}: no margin window"):
        d.settle(f"{name}-margins.png")
        click_in(d, margins, USE_PRINTER_MARGINS)
        click_in(d, margins, MARGINS_OK)
        d.wait_gone("QZQJ_CadPrintMarginCfgWnd_Cls")


def open_dialog(d, name):
    d.key("ctrl+p")
    wid = d.wait_for_window("QZQJ_CadPrintWnd_Cls", timeout=60)
    if check(wid is not None, f"{name}: Ctrl+P opened no print dialog"):
        # The preview is in once the dialog's picture no longer changes.
        d.settle(f"{name}-dialog.png")
    return wid


def page_picture(pdf, dpi=100):
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["pdftoppm", "-r", str(dpi), "-png", "-singlefile", pdf, os.path.join(tmp, "p")],
                       check=True, timeout=120)
        return np.asarray(Image.open(os.path.join(tmp, "p.png")).convert("RGB")).astype(int)


def print_and_take(d, cups, wid, name):
    before = len(cups.kept())
    click_in(d, wid, PRINT_BUTTON)
    d.shot(f"{name}-printing.png")
    got = desktop_try.wait_until(lambda: len(cups.kept()) > before, 120)
    if not check(got, f"{name}: the printer kept no document"):
        return None
    desktop_try.wait_until(lambda: d.find_window("QZQJ_CadPrintProgressWnd_Cls") is None, 60)
    return cups.kept()[-1]


def ink_box(page):
    # Lines one printer dot wide come out light at this resolution: any pixel darker than the paper.
    mask = page.max(axis=2) < 220
    ys, xs = np.nonzero(mask)
    if len(xs) == 0:
        return None
    return xs.min(), ys.min(), xs.max() + 1, ys.max() + 1


def main():
    if not all(shutil.which(t) for t in ("cupsd", "ippeveprinter", "dbus-daemon", "pdfinfo", "pdfimages", "pdftoppm")):
        print("SKIPPED: the CUPS tools or poppler are not installed")
        return
    cups = Cups()
    d = Desktop(96)
    d.env["CUPS_SERVER"] = cups.socket
    viewer = None
    try:
        drawing = os.path.join(d.tmp, "example_2018.dwg")
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dwg"), drawing)
        os.chmod(drawing, 0o644)
        viewer = subprocess.Popen([BIN, drawing], env=d.env)
        if not check(d.wait_for_window("NorvoPlanoraQev_Cls", timeout=60) is not None, "no main window"):
            return
        d.settle("opened.png")

        # Vectors: the queue (the default), A4, landscape, black and white, the whole drawing.
        wid = open_dialog(d, "vector")
        if not wid:
            return
        click_in(d, wid, LANDSCAPE)
        click_in(d, wid, BLACK_WHITE)
        whole_drawing_within_printer_margins(d, wid, "vector")
        d.settle("vector-chosen.png")
        pdf = print_and_take(d, cups, wid, "vector")
        full = None
        if pdf:
            info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
            print(info, flush=True)
            check("Pages:           1" in info, "vector: not one page")
            check("841.89 x 595.27" in info or "842 x 595" in info, "vector: the page is not A4 landscape")
            page = page_picture(pdf)
            full = page
            coloured = (np.abs(page[:, :, 0] - page[:, :, 1]) > 24) | (np.abs(page[:, :, 1] - page[:, :, 2]) > 24)
            check(int(coloured.sum()) == 0, f"vector: {int(coloured.sum())} coloured pixels on a black and white page")
            check(ink_box(page) is not None, "vector: the page is blank")
            images = subprocess.run(["pdfimages", "-list", pdf], capture_output=True, text=True).stdout
            check(len(images.strip().splitlines()) <= 2, "vector: the page holds images")

        # Raster: the same page drawn as tiles of images.
        wid = open_dialog(d, "raster")
        if wid:
            # A new dialog starts from the view again: the same plot is chosen once more.
            whole_drawing_within_printer_margins(d, wid, "raster")
            click_in(d, wid, SPEED)
            d.settle("raster-chosen.png")
            pdf = print_and_take(d, cups, wid, "raster")
            if pdf:
                images = subprocess.run(["pdfimages", "-list", pdf], capture_output=True, text=True).stdout
                rows = images.strip().splitlines()[2:]
                print(f"raster: {len(rows)} images", flush=True)
                check(len(rows) > 0, "raster: the page holds no image")
                fonts = subprocess.run(["pdffonts", pdf], capture_output=True, text=True).stdout
                check(len(fonts.strip().splitlines()) <= 2, "raster: the page holds text")
                # The tiles are the kit's own bitmap rendering of the same plot: the vector page matches it.
                raster = page_picture(pdf)
                if check(ink_box(raster) is not None, "raster: the page is blank") and full is not None:
                    for label, picture in (("vector", full), ("raster", raster)):
                        Image.fromarray(picture.astype(np.uint8)).save(os.path.join(desktop_session.OUT, f"{label}-page.png"))
                    drawn, tiled = full.max(axis=2) < 220, raster.max(axis=2) < 220
                    recall = (tiled & dilate(drawn, 2)).sum() / max(1, tiled.sum())
                    precision = (drawn & dilate(tiled, 2)).sum() / max(1, drawn.sum())
                    print(f"vector page against the kit's bitmap: {int(tiled.sum())} ink pixels, recall {recall:.3f} "
                          f"precision {precision:.3f}", flush=True)
                    check(recall > 0.9 and precision > 0.9, "the vector page differs from the kit's bitmap rendering")

        # A window picked on the drawing: only that part, so the page differs from the whole drawing.
        wid = open_dialog(d, "window")
        if wid:
            pick_row(d, wid, AREA_BOX, 2)  # 窗口(手动选区)
            check(desktop_try.wait_until(lambda: d.find_window("QZQJ_CadPrintWnd_Cls") is None, 30),
                  "window: the dialog stayed open for the pick")
            d.settle("window-pick.png")
            # Around the pentagon and the ellipse at the left of the frame.
            d.click((170, 250))
            d.move((570, 440))
            d.click((570, 440))
            wid = d.wait_for_window("QZQJ_CadPrintWnd_Cls", timeout=60)
            if check(wid is not None, "window: the dialog did not come back after the pick"):
                d.settle("window-dialog.png")
                pdf = print_and_take(d, cups, wid, "window")
                if pdf and full is not None:
                    part = page_picture(pdf)
                    same = (np.abs(part - full).max(axis=2) > 40).mean()
                    print(f"window: {same:.3f} of the page differs from the whole drawing", flush=True)
                    print("\n".join(line for line in d.log().splitlines() if "Print window" in line), flush=True)
                    check(ink_box(part) is not None, "window: the page is blank")
                    check(same > 0.01, "window: the page shows the whole drawing")

        # The built-in PDF printer: its save dialog names the file; cancelled, nothing is written.
        for cancelled in (True, False):
            name = "pdf-cancel" if cancelled else "pdf"
            wid = open_dialog(d, name)
            if not wid:
                continue
            pick_row(d, wid, PRINTER_BOX, 2)  # Print to PDF, after None and Office
            d.settle(f"{name}-chosen.png")
            click_in(d, wid, PRINT_BUTTON)
            dialog = d.wait_for_window("NP_SkinFileDialog_Cls", timeout=60)
            if not check(dialog is not None, f"{name}: no save dialog"):
                continue
            d.settle(f"{name}-save-dialog.png")
            # The save dialog opens in the user's documents.
            target = os.path.join(d.env["HOME"], "Documents", "printed.pdf")
            if cancelled:
                click_in(d, dialog, DIALOG_CANCEL_BUTTON)
                desktop_try.wait_until(lambda: d.find_window("QZQJ_CadPrintProgressWnd_Cls") is None, 60)
                d.settle(f"{name}-after.png")
                check(d.find_window("QZQJ_NormalMsgBox_Cls") is None, "pdf-cancel: a box was shown")
                check(not os.path.exists(target), "pdf-cancel: a file was written")
            else:
                click_in(d, dialog, DIALOG_NAME_FIELD)
                d.x(["key", "--clearmodifiers", "ctrl+a"])
                d.x(["type", "--delay", "40", "printed"])
                click_in(d, dialog, DIALOG_SAVE_BUTTON)
                if check(desktop_try.wait_for_file(target, 120), "pdf: the chosen file was not written"):
                    desktop_try.wait_until(lambda: d.find_window("QZQJ_CadPrintProgressWnd_Cls") is None, 60)
                    info = subprocess.run(["pdfinfo", target], capture_output=True, text=True).stdout
                    check("Pages:           1" in info, "pdf: not one page")
                    check(ink_box(page_picture(target)) is not None, "pdf: the page is blank")
        d.shot("end.png")
    finally:
        if viewer:
            viewer.terminate()
            try:
                viewer.wait(20)
            except subprocess.TimeoutExpired:
                viewer.kill()
        d.close()
        cups.close()
    if desktop_session.failures:
        print(f"{len(desktop_session.failures)} checks failed", flush=True)
        sys.exit(1)
    print("all checks passed", flush=True)


if __name__ == "__main__":
    main()
