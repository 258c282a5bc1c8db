#!/usr/bin/python3
"""A new user's first steps in the viewer on an X desktop (Xvfb, xdotool), on a copy of example_2018.dwg:
zoom in and zoom window from the zoom button's menu, "全部冻结" of the layer row, then undo, redo and save
of the selector bar. After each step the drawing area must match the kit's own rendering of the same
view and layer state: the view writes its camera into the drawing's viewport record, so the drawing is
saved (Ctrl+S) and the saved file rendered by the kit. The file saved last must reload with the layers
the viewer showed. Screenshots go to build/steps."""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_session  # noqa: E402
from desktop_session import Desktop, check, close_viewer, compare, golden, wait_for_window, wait_gone  # noqa: E402
from screen_match import views  # noqa: E402

ROOT, DATA = sys.argv[1], sys.argv[2]
desktop_session.setup(ROOT, "steps")

# Where the controls are on a 1600 x 1000 screen at 100 %: the main window fills it.
LAYER_TAB = (237, 57)
ZOOM_ARROW = (187, 95)
ZOOM_MENU = {"zoom in": (200, 190), "window": (200, 162)}
FREEZE_ALL = (1332, 95)
SELECTOR = {"save": (1417, 58), "redo": (1514, 58), "undo": (1546, 58)}


def layers(drawing):
    out = subprocess.run([desktop_session.REFERENCE, drawing, "--layers"], capture_output=True, text=True,
                         timeout=60)
    return dict(line.split("\t", 1) for line in out.stdout.splitlines()) if out.returncode == 0 else None


class Steps:
    def __init__(self, d, drawing, window):
        self.d, self.drawing, self.window = d, drawing, window
        self.area = views(d.log())[-1]

    def click(self, point):
        self.d.x(["mousemove", "--sync", str(point[0]), str(point[1]), "click", "1"])
        self.d.idle()

    def save(self, by_button=False):
        before = os.stat(self.drawing).st_mtime_ns
        if by_button:
            self.click(SELECTOR["save"])
        else:
            self.d.x(["windowfocus", "--sync", self.window])
            self.d.x(["key", "--clearmodifiers", "ctrl+s"])
        desktop_session.desktop_try.wait_for_file(self.drawing, desktop_session.SAVE_SECONDS, newer_than=before)
        wait_gone(self.d, "QZQJ_CadSaveProgressWnd_Cls")
        return os.stat(self.drawing).st_mtime_ns != before

    def settled(self, name):
        # The operate hint of a command (or of the save before) stays a while over the drawing; the
        # picture is taken after.
        desktop_session.wait_hint_gone(self.d)
        return self.d.settle(name)

    def against_kit(self, name, by_button=False, min_ink=20):
        png = self.settled(f"{name}.png")
        check(self.save(by_button), f"{name}: the drawing was not saved")
        kept = os.path.join(desktop_session.OUT, f"{name}.dwg")
        shutil.copyfile(self.drawing, kept)
        compare(png, kept, "Model", self.area, name, min_ink)
        return kept


def run():
    d = Desktop(96)
    try:
        drawing = os.path.join(d.tmp, "example_2018.dwg")
        original = os.path.join(DATA, "drawings", "example_2018.dwg")
        shutil.copyfile(original, drawing)
        viewer = subprocess.Popen([desktop_session.BIN, drawing], env=d.env)
        window = wait_for_window(d)
        if not check(window is not None, "no main window"):
            viewer.kill()
            return
        first = d.settle("opened.png")
        if not check(len(views(d.log())) >= 1, "the drawing was not drawn"):
            viewer.kill()
            return
        s = Steps(d, drawing, window)
        compare(first, drawing, "Model", s.area, "opened")
        s.click(LAYER_TAB)

        s.click(ZOOM_ARROW)
        s.click(ZOOM_MENU["zoom in"])
        s.against_kit("1-zoom-in")

        s.click(ZOOM_ARROW)
        s.click(ZOOM_MENU["window"])
        x, y, w, h = s.area[2], s.area[3], s.area[0], s.area[1]
        s.click((x + w * 2 // 5, y + h * 2 // 5))
        s.click((x + w * 3 // 5, y + h * 3 // 5))
        # The tool waits for the next window; Esc ends it and takes its prompt off the drawing.
        d.x(["key", "Escape"])
        # Whatever the window made of the view, the screen must show what the kit draws for it.
        s.against_kit("2-zoom-window")

        s.click(FREEZE_ALL)
        frozen = layers(s.against_kit("3-freeze-all", min_ink=0))
        check(frozen is not None and any(v.startswith("frozen") for v in frozen.values()),
              "freeze all froze nothing")

        s.click(SELECTOR["undo"])
        thawed = layers(s.against_kit("4-undo"))
        check(thawed is not None and not any(v.startswith("frozen") for v in thawed.values()),
              "undo left layers frozen")

        s.click(SELECTOR["redo"])
        s.against_kit("5-redo", min_ink=0)

        # The last save is the selector bar's button; the file read again has the layers as shown.
        saved = layers(s.against_kit("6-save", by_button=True, min_ink=0))
        check(saved == frozen, f"the saved layers {saved} differ from the frozen state {frozen}")
        check(set(saved or {}) == set(layers(original) or {}), "the saved drawing lost or gained layers")

        check(close_viewer(d, viewer, window) == 0, "Alt+F4 did not end the viewer cleanly")
    finally:
        d.close()


def bars(percent):
    """Golden pictures of the home row, the layer row and the open main menu."""
    d = Desktop(96 * percent // 100)
    try:
        drawing = os.path.join(d.tmp, "example_2018.dwg")
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dwg"), drawing)
        viewer = subprocess.Popen([desktop_session.BIN, drawing], env=d.env)
        window = wait_for_window(d)
        if not check(window is not None, f"{percent}%: no main window"):
            viewer.kill()
            return
        k = percent / 100
        bar = (0, 0, 1600, int(116 * k))
        golden(d.settle(f"home-row-{percent}.png"), f"toolrow-home-{percent}.png", bar)
        d.x(["mousemove", "--sync", str(int(237 * k)), str(int(57 * k)), "click", "1"])
        golden(d.settle(f"layer-row-{percent}.png"), f"toolrow-layer-{percent}.png", bar)
        d.x(["mousemove", "--sync", str(int(22 * k)), str(int(57 * k)), "click", "1"])
        golden(d.settle(f"main-menu-{percent}.png"), f"mainmenu-{percent}.png",
               (0, 0, int(420 * k), int(420 * k)))
        d.x(["key", "Escape"])
        check(close_viewer(d, viewer, window) == 0, f"{percent}%: Alt+F4 did not end the viewer cleanly")
    finally:
        d.close()


def main():
    if not os.path.exists(os.path.join(DATA, "drawings", "example_2018.dwg")):
        print("shared drawings missing: skipped")
        return 0
    return desktop_session.run_logged(lambda: [run(), bars(100), bars(150)], "viewer steps")


if __name__ == "__main__":
    sys.exit(main())
