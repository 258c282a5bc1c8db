#!/usr/bin/python3
"""The viewer as a person uses it on an X desktop (Xvfb, xdotool): a drawing opened from the command
line, a second start that hands its drawing over, a click on a layout tab, Ctrl+S, a drawing dropped from
another X program, a start with sample_2018.dwg handing it over, Alt+F4; at 100 % and 150 %. Each
picture of the drawing must match the kit's own rendering; the screenshots are kept under build/desktop
and compared loosely with the golden pictures in viewer/tests/golden."""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_session  # noqa: E402
from desktop_session import Desktop, check, close_viewer, compare, golden, save_with_ctrl_s  # noqa: E402
from desktop_try import wait_until  # noqa: E402
from screen_match import views  # noqa: E402

ROOT, DATA = sys.argv[1], sys.argv[2]
# Tries that build on this one's desktop keep their screenshots in a folder named after themselves.
desktop_session.setup(ROOT, "desktop" if __name__ == "__main__" else
                      os.path.splitext(os.path.basename(sys.argv[0]))[0])
BIN = desktop_session.BIN
REFERENCE = desktop_session.REFERENCE
DROP = os.path.join(desktop_session.BUILD, "tests", "xdnd_drop")
failures = desktop_session.failures


def shows_new_drawing(d, drawn, drawing, shot, label):
    """Waits for a view beyond the drawn ones and compares it with the kit's rendering of drawing."""
    wait_until(lambda: len(views(d.log())) > drawn, 60, 0.2)
    png = d.settle(shot)
    areas = views(d.log())
    check(len(areas) > drawn, f"{label}: the drawing was not drawn")
    if len(areas) > drawn:
        compare(png, drawing, "Model", areas[-1], label)


def run(percent):
    d = Desktop(96 * percent // 100)
    try:
        first = os.path.join(d.tmp, "example_2018.dwg")
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dwg"), first)
        second = os.path.join(d.tmp, "office_plan.dwg")
        shutil.copyfile(os.path.join(ROOT, "samples", "office_plan.dwg"), second)
        viewer = subprocess.Popen([BIN, first], env=d.env)
        window = d.wait_for_window("NorvoPlanoraQev_Cls", timeout=90)
        check(window is not None, f"{percent}%: no main window")
        if not window:
            viewer.kill()
            return
        png = d.settle(f"example-{percent}.png")
        areas = views(d.log())
        check(len(areas) >= 1, f"{percent}%: the drawing was not drawn")
        if areas:
            compare(png, first, "Model", areas[-1], f"{percent}% example")
        golden(png, f"viewer-example-{percent}.png", area=areas[-1] if areas else None)

        # A second start hands its drawing over and ends; the first viewer opens it in a second tab.
        handover = subprocess.run([BIN, second], env=d.env, timeout=60)
        check(handover.returncode == 0, f"{percent}%: the second start ended with {handover.returncode}")
        shows_new_drawing(d, 1, second, f"handover-{percent}.png", f"{percent}% handed over")

        # Ctrl+S saves the shown drawing over itself; the file reads back.
        # The save window closes once the job is done (until then the main window takes no clicks); the
        # save's "保存成功！" hint stays three seconds over the drawing; the picture is taken after.
        save_with_ctrl_s(d, window, second, f"{percent}%: Ctrl+S")
        saved = d.settle(f"saved-{percent}.png")
        with tempfile.TemporaryDirectory() as tmp:
            r = subprocess.run([REFERENCE, second, "--reference", "Model", "400", "300", os.path.join(tmp, "a.png")])
            check(r.returncode == 0, f"{percent}%: the saved drawing does not read back")
        # Read back by the kit, the saved file draws as the screen shows it.
        compare(saved, second, "Model", views(d.log())[-1], f"{percent}% saved and read back")
        leftovers = [f for f in os.listdir(d.tmp) if f.endswith(".dwg") and f not in ("example_2018.dwg", "office_plan.dwg")]
        check(not leftovers, f"{percent}%: temporary files left: {leftovers}")

        # A click on the paper layout's tab shows that layout.
        scale = percent / 100
        bar_y = int(1000 - 14 * scale)
        tab_x = int((40 + 56 + 30) * scale)
        d.x(["mousemove", "--sync", str(tab_x), str(bar_y), "click", "1"])
        png = d.settle_after_change(saved, f"layout-{percent}.png")
        compare(png, second, "Layout1", views(d.log())[-1], f"{percent}% layout tab")
        golden(png, f"viewer-layout-{percent}.png")

        # A drawing dragged from another X program (a file manager) and dropped on the window opens in a
        # third tab.
        dropped = os.path.join(d.tmp, "dropped.dwg")
        shutil.copyfile(first, dropped)
        drawn = len(views(d.log()))
        drop = subprocess.run([DROP, window, "800", "500", dropped], env=d.env, capture_output=True, text=True,
                              timeout=60)
        check(drop.returncode == 0, f"{percent}%: the window did not take the drop ({drop.stdout.strip()})")
        shows_new_drawing(d, drawn, dropped, f"dropped-{percent}.png", f"{percent}% dropped")

        # A second start with one of the shared drawings hands it over too.
        shared = os.path.join(d.tmp, "sample_2018.dwg")
        shutil.copyfile(os.path.join(DATA, "drawings", "sample_2018.dwg"), shared)
        drawn = len(views(d.log()))
        handover = subprocess.run([BIN, shared], env=d.env, timeout=60)
        check(handover.returncode == 0, f"{percent}%: the start with sample_2018 ended with {handover.returncode}")
        shows_new_drawing(d, drawn, shared, f"sample-{percent}.png", f"{percent}% sample_2018 handed over")

        code = close_viewer(d, viewer, window)
        check(code == 0, f"{percent}%: Alt+F4 ended the viewer with {code}")
    finally:
        d.close()


def main():
    if not os.path.exists(os.path.join(DATA, "drawings", "example_2018.dwg")):
        print("shared drawings missing: skipped")
        return 0
    return desktop_session.run_logged(lambda: [run(percent) for percent in (100, 150)], "viewer desktop")


if __name__ == "__main__":
    sys.exit(main())
