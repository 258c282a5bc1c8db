#!/usr/bin/python3
"""The converter work mode in the real program as a new user meets it on an X desktop (a private Xvfb,
xdotool, screenshots looked at): the viewer opened on a copy of example_2018.dwg starts the converter
from its tool bar ("转换" tab, "转版本"); the converter shows the version panel listing the drawing. A
second start "--Project=Convert --Sub=chgver <copy of example_2013.dxf>" hands its file over and ends with
0; "开始转换" converts both to DWG R2018, and our reader gives each output the version AC1032 and its
source's entities. A start with "--Sub=tot3" brings the T3 panel up with its drawing; the "CAD转PDF" entry shows its notice;
Alt+F4 closes the converter. Started by hand at 150 %, the version panel shows and Alt+F4 ends it with 0.
Screenshots land in the output folder.

    convert_mode_e2e.py <source root> <shared data folder> <census program> <output folder>
"""
import glob
import os
import shutil
import subprocess
import sys
import time

ROOT, DATA, CENSUS, OUT = sys.argv[1:5]
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import desktop_try  # noqa: E402

CONVERTER = "NorvoCadConverter_Cls_Qev"
VIEWER = "NorvoPlanoraQev_Cls"
# The viewer's "转换" tab and its "转版本" entry at 100 % on a 1600 x 1000 screen.
CONVERT_TAB = (405, 58)
VERSION_ENTRY = (1036, 95)
# Inside the converter's window: the side list's "版本转换" and "转T3", the convert button.
VERSION_SIDE = (51, 189)
TOPDF_SIDE = (51, 70)
CONVERT_BUTTON = (931, 627)

failures = []


def check(ok, message):
    print(("ok: " if ok else "FAILED: ") + message, flush=True)
    if not ok:
        failures.append(message)
    return ok


def census(path):
    """Version and entity counts of a drawing's model space, read by our reader."""
    out = subprocess.run([CENSUS, "--census", path], capture_output=True, text=True, timeout=300).stdout
    lines = out.splitlines()
    version = lines[0].split(" ", 1)[1] if lines and lines[0].startswith("version ") else None
    counts = dict((l.rsplit(" ", 1)[0], int(l.rsplit(" ", 1)[1])) for l in lines[1:] if " " in l)
    return version, counts


def geometry(desk, window):
    out = desk.x(["getwindowgeometry", "--shell", window]).stdout
    values = dict(l.split("=", 1) for l in out.split() if "=" in l)
    return int(values.get("X", 0)), int(values.get("Y", 0))


def main():
    sources = {name: os.path.join(DATA, "drawings", name) for name in ("example_2018.dwg", "example_2013.dxf")}
    missing = [p for p in sources.values() if not os.path.exists(p)]
    if missing:
        print("skipped: shared drawings missing: " + ", ".join(missing))
        return 0
    os.makedirs(OUT, exist_ok=True)
    desk = desktop_try.XServer(1600, 1000, prefix="np-convert-mode-")
    program = desktop_try.private_program(desktop_try.build_dir(ROOT))
    work = os.path.join(desk.tmp, "work")
    os.makedirs(work)
    copies = {}
    for name, path in sources.items():
        copies[name] = os.path.join(work, name)
        shutil.copy(path, copies[name])
    viewer = subprocess.Popen([program, copies["example_2018.dwg"]], env=desk.env)
    converter_pid = None
    try:
        if not check(desk.wait_for_window(cls=VIEWER, timeout=120) is not None, "the viewer shows"):
            return 1
        desk.settled_screenshot(os.path.join(OUT, "viewer.png"))
        desk.click(CONVERT_TAB)
        desk.click(VERSION_ENTRY)
        window = desk.wait_for_window(cls=CONVERTER, timeout=120)
        if not check(window is not None, "the tool bar's 转版本 starts the converter"):
            return 1
        converter_pid = int(desk.x(["getwindowpid", window]).stdout.strip() or 0)
        left, top = geometry(desk, window)
        shot = desk.settled_screenshot(os.path.join(OUT, "chgver_from_viewer.png"))
        print("looked-at screenshot: " + shot)

        # A second start hands its drawing over to the running converter and ends at once.
        second = subprocess.run([program, "--WorkMode=start", "--Project=Convert", "--Sub=chgver",
                                 copies["example_2013.dxf"]], env=desk.env, timeout=120)
        check(second.returncode == 0, f"the second start hands over and ends with 0 ({second.returncode})")
        desk.settled_screenshot(os.path.join(OUT, "chgver_two_files.png"))

        before = set(glob.glob(os.path.join(work, "*.dwg")))
        desk.click((left + CONVERT_BUTTON[0], top + CONVERT_BUTTON[1]))
        outputs = desktop_try.wait_until(
            lambda: [p for p in set(glob.glob(os.path.join(work, "*.dwg"))) - before if os.path.getsize(p) > 0]
            if len(set(glob.glob(os.path.join(work, "*.dwg"))) - before) >= 2 else None, timeout=300, interval=0.5)
        desk.idle(timeout=60)
        desk.settled_screenshot(os.path.join(OUT, "chgver_converted.png"))
        check(bool(outputs) and len(outputs) == 2, f"both drawings are converted: {outputs}")
        for output in outputs or []:
            stem = os.path.basename(output)
            source = copies["example_2013.dxf"] if stem.startswith("example_2013") else copies["example_2018.dwg"]
            version, counts = census(output)
            _, original = census(source)
            check(version == "AC1032", f"{stem} reads back as {version}")
            check(counts == original and sum(counts.values()) > 0,
                  f"{stem} keeps its source's {sum(original.values())} entities ({sum(counts.values())})")

        t3_copy = os.path.join(work, "t3_copy.dwg")
        shutil.copy(sources["example_2018.dwg"], t3_copy)
        third = subprocess.run([program, "--WorkMode=start", "--Project=Convert", "--Sub=tot3", t3_copy],
                               env=desk.env, timeout=120)
        check(third.returncode == 0, f"a start on the T3 panel hands over and ends with 0 ({third.returncode})")
        desk.settled_screenshot(os.path.join(OUT, "tot3.png"))
        # Drawing to PDF is not in this build: its entry shows a notice in place of a panel.
        desk.click((left + TOPDF_SIDE[0], top + TOPDF_SIDE[1]))
        desk.settled_screenshot(os.path.join(OUT, "topdf_not_built.png"))
        desk.click((left + VERSION_SIDE[0], top + VERSION_SIDE[1]))
        desk.x(["windowfocus", "--sync", window])
        desk.key("alt+F4")
        check(desk.wait_gone(CONVERTER, timeout=60), "Alt+F4 closes the converter")
        check(desktop_try.wait_until(lambda: not os.path.exists(f"/proc/{converter_pid}/status")
                                     or "zombie" in open(f"/proc/{converter_pid}/status").read(), 60),
              "the converter's process ends")
    finally:
        viewer.kill()
        viewer.wait()
        desk.close()
    at_150(sources)
    return 1 if failures else 0


def at_150(sources):
    """Started by hand at 150 % on the version panel: the window fits, and Alt+F4 ends it with 0."""
    desk = desktop_try.XServer(1600, 1000, dpi=144, prefix="np-convert-mode-150-")
    program = desktop_try.private_program(desktop_try.build_dir(ROOT))
    work = os.path.join(desk.tmp, "work")
    os.makedirs(work)
    copy = os.path.join(work, "example_2013.dxf")
    shutil.copy(sources["example_2013.dxf"], copy)
    converter = subprocess.Popen([program, "--WorkMode=start", "--Project=Convert", "--Sub=ChgVer", copy],
                                 env=desk.env)
    try:
        window = desk.wait_for_window(cls=CONVERTER, timeout=120)
        if not check(window is not None, "the converter shows at 150 %"):
            return
        desk.settled_screenshot(os.path.join(OUT, "chgver_150.png"))
        desk.x(["windowfocus", "--sync", window])
        desk.key("alt+F4")
        try:
            code = converter.wait(timeout=60)
        except subprocess.TimeoutExpired:
            code = None
        check(code == 0, f"Alt+F4 ends the converter with 0 ({code})")
    finally:
        if converter.poll() is None:
            converter.kill()
            converter.wait()
        desk.close()


if __name__ == "__main__":
    sys.exit(main())
