#!/usr/bin/python3
"""The generated six-sheet drawing with title-block frames tried as a new user would on an X desktop
(Xvfb, xdotool): the viewer started on its DWG shows the model space as the kit draws it (the fixture's
SHX fonts beside the drawing); a click on the "布局1" tab shows that paper layout as the kit draws it; Ctrl+O
with the path of a copy of example_2018.dwg typed into the open dialog opens it in a second tab, drawn as
the kit draws it. The tabs are found on the screen from their captions' ink."""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_session  # noqa: E402
from desktop_session import (Desktop, check, close_viewer, compare, open_by_dialog, tab_centres,  # noqa: E402
                             wait_for_window)
from screen_match import views  # noqa: E402

ROOT, DATA, GENERATOR = sys.argv[1], sys.argv[2], sys.argv[3]
desktop_session.setup(ROOT, "titleblock_e2e")
SECOND = os.path.join(DATA, "drawings", "example_2018.dwg")


def wait_views(d, count, timeout=60):
    deadline = time.time() + timeout
    while len(views(d.log())) < count and time.time() < deadline:
        time.sleep(0.2)
    return views(d.log())


def run():
    d = Desktop(96)
    try:
        folder = os.path.join(d.tmp, "sheets")
        made = subprocess.run([GENERATOR, folder], capture_output=True, text=True)
        if not check(made.returncode == 0, "the title-block drawings could not be written: " + made.stderr):
            return
        drawing = os.path.join(folder, "sheets.dwg")
        viewer = subprocess.Popen([desktop_session.BIN, drawing], env=d.env)
        window = wait_for_window(d)
        if not check(window is not None, "no main window"):
            viewer.kill()
            return
        areas = wait_views(d, 1)
        shot = d.settle("sheets-model.png")
        if not check(len(areas) >= 1, "the six-sheet drawing was not drawn"):
            viewer.kill()
            return
        area = views(d.log())[-1]
        compare(shot, drawing, "Model", area, "six sheets, model")
        centres = tab_centres(shot, 100, area)
        # The list button, "模型", "布局1", "布局2".
        if check(len(centres) == 4, f"{len(centres)} captions in the layout bar, not the list button and three tabs"):
            d.x(["mousemove", "--sync", str(centres[2][0]), str(centres[2][1]), "click", "1"])
            png = d.settle_after_change(shot, "sheets-layout1.png")
            compare(png, drawing, "布局1", views(d.log())[-1], "six sheets, 布局1")
        second = os.path.join(d.tmp, "example_2018.dwg")
        shutil.copyfile(SECOND, second)
        before = len(views(d.log()))
        if open_by_dialog(d, window, second):
            wait_views(d, before + 1)
            png = d.settle("second-tab.png")
            compare(png, second, "Model", views(d.log())[-1], "example_2018 in the second tab")
        check(close_viewer(d, viewer, window) == 0, "Alt+F4 did not end the viewer cleanly")
    finally:
        d.close()


def main():
    if not os.path.exists(SECOND):
        print("shared drawings missing: skipped")
        return 0
    return desktop_session.run_logged(run, "title-block drawings")


if __name__ == "__main__":
    sys.exit(main())
