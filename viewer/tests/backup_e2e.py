#!/usr/bin/python3
"""Automatic backups tried as a new user would, on an X desktop (Xvfb, xdotool), with a copy of
example_2018.dwg: the backup interval set to 1 minute in the settings window (帮助, 设置, 备份), a line
drawn with 直线; about 61 s after the change a copy appears under the backup folder;
the main menu's 备份恢复 opens the records window listing the drawing; a double click on the copy
restores it beside the drawing and opens it in a new tab, whose drawing area must match the kit's
rendering of that copy. Screenshots go to build/backup."""
import glob
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_session  # noqa: E402
from desktop_session import Desktop, check, close_viewer, compare, start_viewer, wait_for_window  # noqa: E402
from screen_match import views  # noqa: E402

ROOT, DATA = sys.argv[1], sys.argv[2]
desktop_session.setup(ROOT, "backup")

# Where the controls are on a 1600 x 1000 screen at 100 %: the main window fills it.
HELP_TAB = (529, 58)
SETTINGS = (935, 96)
HOME_TAB = (70, 58)
LINE_TOOL = (1033, 96)
MENU = (21, 58)
FIRST_TAB = (125, 19)
RESTORE_ENTRY = (75, 320)
# Inside the settings window: the backup page, the interval's "-", OK.
BACKUP_PAGE = (41, 231)
INTERVAL_DEC = (275, 115)
SETTINGS_OK = (527, 469)
# Inside the records window: the middle of the first copy's row.
FIRST_COPY = (375, 146)


def geometry(d, window):
    out = d.x(["getwindowgeometry", "--shell", window]).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values.get("X", 0)), int(values.get("Y", 0)), int(values.get("WIDTH", 0)), int(values.get("HEIGHT", 0))


def click(d, point, repeat=1):
    args = ["mousemove", "--sync", str(point[0]), str(point[1]), "click"]
    if repeat > 1:
        args += ["--repeat", str(repeat), "--delay", "80"]
    d.x(args + ["1"])
    d.idle()


def copies(root):
    return sorted(p for p in glob.glob(os.path.join(root, "**", "Backup", "**", "example_2018_*.dwg"), recursive=True))


def run():
    d = Desktop(96)
    try:
        drawing = os.path.join(d.tmp, "work", "example_2018.dwg")
        os.makedirs(os.path.dirname(drawing))
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dwg"), drawing)
        viewer, window = start_viewer(d, drawing, timeout=120)
        if not check(window is not None and views(d.log()), "the drawing was not shown"):
            viewer.kill()
            return
        d.settle("0-opened.png")

        # The interval: 5 minutes down to 1 in the settings window.
        click(d, HELP_TAB)
        click(d, SETTINGS)
        settings = wait_for_window(d, "QZQJ_SettingWnd_Cls", timeout=30)
        if not check(settings is not None, "the settings window did not open"):
            viewer.kill()
            return
        sx, sy, _, _ = geometry(d, settings)
        click(d, (sx + BACKUP_PAGE[0], sy + BACKUP_PAGE[1]))
        for _ in range(4):
            click(d, (sx + INTERVAL_DEC[0], sy + INTERVAL_DEC[1]))
        d.settle("1-interval.png")
        click(d, (sx + SETTINGS_OK[0], sy + SETTINGS_OK[1]))
        d.wait_gone("QZQJ_SettingWnd_Cls", 30)

        # A line drawn: the first change since the drawing was opened.
        click(d, HOME_TAB)
        click(d, LINE_TOOL)
        w, h, x, y = views(d.log())[-1]
        click(d, (x + w // 5, y + h * 4 // 5))
        click(d, (x + w * 4 // 5, y + h // 5))
        d.x(["key", "Escape"])
        changed = time.monotonic()
        d.settle("2-line.png")

        # The one wait of about a minute, for the copy. The hint "正在自动备份中..." stands only while the
        # view hands its drawing over (a moment), so the wait watches the backup folder, not the screen.
        desktop_session.desktop_try.wait_until(lambda: copies(d.tmp), 100, 0.25)
        found = copies(d.tmp)
        after = time.monotonic() - changed
        print(f"copy after {after:.1f} s: {found}", flush=True)
        if not check(found, "no backup copy appeared"):
            viewer.kill()
            return
        check(55 <= after <= 75, f"the copy came {after:.1f} s after the change, not about 61 s")
        log = d.log()
        check("Backup cad file fail" not in log and "Backup db fail" not in log, "the log reports a failed backup")
        d.settle("4-backed-up.png")

        # The records window from the main menu lists the drawing; a double click restores its copy.
        click(d, MENU)
        click(d, RESTORE_ENTRY)
        records = wait_for_window(d, "QZQJ_BackupRecWnd_Cls", timeout=30)
        if not check(records is not None, "the records window did not open"):
            viewer.kill()
            return
        rx, ry, rw, rh = geometry(d, records)
        # Its look is kept by the window's own golden pictures: here the rows carry today's date.
        d.settle("5-records.png")
        click(d, (rx + FIRST_COPY[0], ry + FIRST_COPY[1]), repeat=2)
        d.wait_gone("QZQJ_BackupRecWnd_Cls", 30)
        restored = os.path.join(os.path.dirname(drawing), os.path.basename(found[-1]))
        if not check(desktop_session.desktop_try.wait_for_file(restored, 30), f"{restored} was not restored"):
            viewer.kill()
            return
        # The restored copy opens in a second tab and is drawn.
        desktop_session.desktop_try.wait_until(lambda: len(views(d.log())) > 2, 60, 0.3)
        png = d.settle("6-restored.png")
        compare(png, restored, "Model", views(d.log())[-1], "restored copy")
        # The changed drawing is saved in its own tab, so Alt+F4 ends the viewer without a question.
        click(d, FIRST_TAB)
        desktop_session.save_with_ctrl_s(d, window, drawing)
        check(close_viewer(d, viewer, window) == 0, "Alt+F4 did not end the viewer cleanly")
    finally:
        d.close()


if __name__ == "__main__":
    sys.exit(desktop_session.run_logged(run, "backup"))
