#!/usr/bin/python3
"""The viewer as a new user meets it on an X desktop (a private Xvfb, xdotool, screenshots looked at):
a fresh profile and a cold font cache (fontconfig's cache folder empty, so the first start builds it),
the machine kept busy meanwhile. On a copy of the sample drawing samples/office_plan.dwg (its dimension
style scales by 100) a wall is measured (length) and a room (area): the measure text on screen is
between 10 and 40 pixels tall; a single-line text "审核意见：门宽不足 Door 900" is placed with the
default font and stays visible after placing; the drawing is saved as DXF through the Save As dialog
(its open type list shot); ezdxf reads the measures' sizes and the text back; no child the viewer
started is left defunct, the compare process included; desktop-file-validate accepts the desktop
entry. Screenshots: build/first_use_e2e."""
import multiprocessing
import os
import shutil
import subprocess
import sys
import time

import numpy as np
from PIL import Image

ROOT = sys.argv[1]
sys.path.insert(0, os.path.join(ROOT, "viewer", "tests"))
import desktop_session  # noqa: E402
from desktop_session import check, views  # noqa: E402

desktop_session.setup(ROOT, "first_use_e2e")
BIN = desktop_session.BIN

# Where the bars and the Save As dialog put their controls at 100 % on a 1600 x 1000 screen.
MEASURE_TAB = (126, 58)
TEXT_TAB = (349, 58)
PAN_BUTTON = (129, 96)
LENGTH_BUTTON = (409, 96)
AREA_BUTTON = (564, 96)
SINGLE_TEXT_BUTTON = (380, 96)
TOOLS_TAB = (461, 58)
COMPARE_BUTTON = (510, 96)
TEXT = "审核意见：门宽不足 Door 900"


def busy(stop_at):
    while time.time() < stop_at:
        pass


def rgb(png):
    return np.asarray(Image.open(png).convert("RGB")).astype(int)


def green(a):
    """The measures' colour (index 3) on the dark drawing background."""
    return (a[:, :, 1] > 160) & (a[:, :, 0] < 120) & (a[:, :, 2] < 120)


def changed(before, after, box):
    x0, y0, x1, y1 = box
    d = np.abs(rgb(after)[y0:y1, x0:x1] - rgb(before)[y0:y1, x0:x1]).sum(axis=2)
    return int((d > 90).sum())


def press_primary(d, name):
    """Clicks the middle of the lowest wide accent-blue button on screen; False when there is none."""
    a = rgb(d.shot(name))
    blue = (np.abs(a[:, :, 0] - 22) < 30) & (np.abs(a[:, :, 1] - 119) < 30) & (a[:, :, 2] > 220)
    rows = [y for y in range(a.shape[0]) if blue[y].sum() >= 40]
    runs = []
    for y in rows:
        if runs and y - runs[-1][-1] <= 1:
            runs[-1].append(y)
        else:
            runs.append([y])
    runs = [r for r in runs if len(r) >= 10]
    if not runs:
        return False
    ys, xs = np.nonzero(blue[runs[-1][0]:runs[-1][-1] + 1])
    d.click(((xs.min() + xs.max()) // 2, runs[-1][0] + (ys.min() + ys.max()) // 2))
    return True


class Desktop(desktop_session.Desktop):
    def __init__(self):
        super().__init__(96)
        # A cold font cache: fontconfig reads our own configuration, whose cache folder is empty.
        cache = os.path.join(self.tmp, "fc-cache")
        os.makedirs(cache)
        conf = os.path.join(self.tmp, "fonts.conf")
        with open(conf, "w", encoding="utf-8") as f:
            f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n'
                    "<fontconfig>\n  <dir>/usr/share/fonts</dir>\n"
                    f"  <cachedir>{cache}</cachedir>\n  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n"
                    "</fontconfig>\n")
        self.env.update(FONTCONFIG_FILE=conf, XDG_CACHE_HOME=os.path.join(self.tmp, "cache"),
                        HOME=os.path.join(self.tmp, "home"))
        os.makedirs(self.env["HOME"], exist_ok=True)

    def key(self, name):
        self.x(["key", "--clearmodifiers", name])
        self.idle()

    def type(self, text):
        self.x(["type", "--delay", "250", text])
        self.idle()


def defunct_children(pid):
    out = subprocess.run(["ps", "-o", "pid=,stat=,comm=", "--ppid", str(pid)], capture_output=True, text=True).stdout
    return [line for line in out.splitlines() if " Z" in line or "<defunct>" in line]


def measure_text_height(png, area, y_line):
    """The height in pixels of the green ink above a horizontal dimension line, in its middle part."""
    w, h, x0, y0 = area
    g = green(rgb(png))
    ys, xs = np.nonzero(g[y0:y0 + h, x0:x0 + w])
    if len(xs) == 0:
        return 0
    rows = {}
    for x, y in zip(xs, ys):
        rows.setdefault(y, []).append(x)
    line = max(rows, key=lambda y: len(rows[y]))
    span = rows[line]
    mid = (min(span) + max(span)) // 2
    text_rows = [y for y, row in rows.items() if y < line - 2 and any(abs(x - mid) < 60 for x in row)]
    return (max(text_rows) - min(text_rows) + 1) if text_rows else 0


def main():
    d = Desktop()
    stop_at = time.time() + 240
    load = [multiprocessing.Process(target=busy, args=(stop_at,), daemon=True) for _ in range(4)]
    for p in load:
        p.start()
    viewer = None
    try:
        drawing = os.path.join(d.tmp, "office_plan.dwg")
        shutil.copyfile(os.path.join(ROOT, "samples", "office_plan.dwg"), drawing)
        started = time.time()
        viewer = subprocess.Popen([BIN, drawing], env=d.env)
        window = desktop_session.wait_for_window(d, timeout=120)
        if not check(window is not None, "no main window"):
            return
        png = d.settle("opened.png", timeout=60)
        print(f"first picture after {time.time() - started:.1f} s on a cold font cache", flush=True)
        areas = views(d.log())
        if not check(bool(areas), "the drawing was not drawn"):
            return
        area = areas[-1]
        w, h, x0, y0 = area
        aside = (x0 + 5, y0 + h - 5)
        log = d.log()
        check("SubstituteFont:DovOvIvoUni.shx--Not find" not in log, "the default font is missing")

        # A length along a horizontal line of the plan, the dimension line placed above it.
        a, b = (x0 + int(w * 0.35), y0 + int(h * 0.55)), (x0 + int(w * 0.55), y0 + int(h * 0.55))
        d.click(MEASURE_TAB)
        d.click(LENGTH_BUTTON)
        d.click(a)
        d.click(b)
        d.move((b[0], b[1] - 40))
        d.click((b[0], b[1] - 40))
        d.click(PAN_BUTTON)
        d.move(aside)
        png = d.settle("length.png")
        height = measure_text_height(png, (w, int(h * 0.55) - 5, x0, y0), b[1] - 40)
        print(f"length measure text {height} px tall on screen", flush=True)
        check(10 <= height <= 40, f"the length measure's text is {height} px tall")

        # An area over four corners of a room, ended with Enter.
        d.click(AREA_BUTTON)
        corners = [(x0 + int(w * fx), y0 + int(h * fy)) for fx, fy in
                   ((0.62, 0.62), (0.78, 0.62), (0.78, 0.80), (0.62, 0.80))]
        for c in corners:
            d.click(c)
        d.key("Return")
        desktop_session.answer_measure_result(d, "area")
        d.click(PAN_BUTTON)
        d.move(aside)
        png = d.settle("area.png")

        # The single-line text with the default font, placed and still there after the pointer left.
        d.click(TEXT_TAB)
        d.click(SINGLE_TEXT_BUTTON)
        # Typed once the text window is up and drawn: keys sent before it has the focus are lost.
        check(d.wait_for_window("QZQJ_SingleTextCfgWnd_Cls", timeout=60) is not None, "no single-line text window")
        d.settle("text-window-open.png")
        d.type(TEXT)
        d.shot("text-window.png")
        if check(press_primary(d, "text-window-ok.png"), "no single-line text window"):
            place = (x0 + int(w * 0.30), y0 + int(h * 0.25))
            before = d.settle("before-text.png")
            d.move((place[0] + 15, place[1] + 10))
            d.move(place)
            preview = d.shot("text-preview.png")
            d.click(place)
            d.move(aside)
            after = d.settle("text-placed.png")
            box = (place[0] - 200, place[1] - 30, place[0] + 200, place[1] + 30)
            shown, kept = changed(before, preview, box), changed(before, after, box)
            print(f"text ink: {shown} pixels while following the cursor, {kept} after placing", flush=True)
            check(shown > 50, "the text's preview shows nothing")
            check(kept > 0.5 * shown, "the placed text is not drawn where its preview was")

        # Save As DXF through the dialog, its type list open on the way.
        before = set(f for f in os.listdir(d.tmp) if f.endswith(".dxf"))
        desktop_session.choose_dxf_2018_in_save_as(d)
        d.key("Return")
        saved = desktop_session.wait_for_saved_file(d, d.tmp, before)
        if check(saved is not None, "the drawing was not saved as DXF"):
            import ezdxf
            doc = ezdxf.readfile(saved)
            msp = doc.modelspace()
            dims = [e for e in msp.query("DIMENSION") if e.dxf.layer.startswith("MIREL") or e.has_xdata("ACAD")]
            sizes = []
            for dim in dims:
                ov = dim.override()
                scale = ov.get("dimscale", 1.0) or 1.0
                sizes.append((ov.get("dimtxt") * scale, ov.get("dimasz") * scale))
            print(f"measure sizes in the saved drawing (text, arrow): {sizes}", flush=True)
            check(bool(sizes), "no measure dimension in the saved drawing")
            texts = [t.dxf.text for t in msp.query("TEXT")]
            check(TEXT in texts, f"the placed text is not in the saved drawing: {texts[-3:]}")
            style = next((t.dxf.style for t in msp.query("TEXT") if t.dxf.text == TEXT), None)
            if style:
                s = doc.styles.get(style)
                print(f"text style {style}: {s.dxf.font} + {s.dxf.bigfont}", flush=True)
        d.move(aside)
        d.settle("saved.png")

        # The compare launch: a second drawing handed to the running viewer, the compare window, its
        # start; the compare process the viewer starts must not stay defunct once it has ended.
        second = os.path.join(d.tmp, "office_plan_b.dwg")
        shutil.copyfile(os.path.join(ROOT, "samples", "office_plan.dwg"), second)
        drawn = len(views(d.log()))
        subprocess.run([BIN, second], env=d.env, timeout=60)
        check(desktop_session.desktop_try.wait_until(lambda: len(views(d.log())) > drawn, 120, 0.3),
              "the second drawing was not shown")
        d.settle("second-drawing.png")
        d.click(TOOLS_TAB)
        d.click(COMPARE_BUTTON)
        d.wait_for_window("QZQJ_CadCmpSelFileWnd_Cls", timeout=60)
        d.settle("compare-launch.png")
        starts = d.log().count("Work mode [Compare]") + d.log().count("--Project=Compare")
        if check(press_primary(d, "compare-window.png"), "no compare window"):
            deadline = time.time() + 30
            while time.time() < deadline and d.log().count("Work mode [Compare]") + \
                    d.log().count("--Project=Compare") == starts:
                time.sleep(0.3)
            d.idle()
            d.shot("compare-started.png")
            check(d.log().count("Work mode [Compare]") + d.log().count("--Project=Compare") > starts,
                  "the compare process did not start")
        zombies = defunct_children(viewer.pid)
        print(f"children of the viewer: {subprocess.run(['ps', '-o', 'pid=,stat=,args=', '--ppid', str(viewer.pid)], capture_output=True, text=True).stdout!r}", flush=True)
        check(not zombies, f"defunct children of the viewer: {zombies}")
        entry = os.path.join(os.path.dirname(BIN), "NorvoPlanora.desktop")
        run = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        check(run.returncode == 0 and not run.stdout.strip(), f"desktop-file-validate: {run.stdout}")
    finally:
        if viewer:
            viewer.kill()
            viewer.wait()
        d.close()
        for p in load:
            p.terminate()


if __name__ == "__main__":
    marker = os.path.join(os.path.dirname(BIN), "debug.data")
    made = not os.path.exists(marker)
    if made:
        open(marker, "w").close()
    try:
        main()
    finally:
        if made and os.path.exists(marker):
            os.remove(marker)
    if desktop_session.failures:
        print(f"{len(desktop_session.failures)} check(s) failed", flush=True)
        sys.exit(1)
    print("first use end to end: all checks passed", flush=True)
