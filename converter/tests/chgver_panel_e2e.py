#!/usr/bin/python3
"""The DWG version change panel as a new user tries it on an X desktop (Xvfb, xdotool), in the test window
that hosts it until the converter's main window does: copies of every DWG and DXF of the shared drawings
are its start-up files; the version box is opened and "R2000-R2003" picked; "开始转换" converts them all.
Every row must end "转换成功", each output read back by our reader as AC1015 with the source's entities,
and ezdxf must load our DXF save of each output with the same number of entities; a row's open-folder
button asks the desktop's file manager (a stand-in on PATH) to show that very file. The same at 150 %
with a few files. Screenshots (with files, converting, finished; at 100 % and 150 %) land in the output
folder.

    chgver_panel_e2e.py <source root> <shared data folder> <chgver_panel_demo> <output folder>
"""
import os
import shutil
import subprocess
import sys
import time
import urllib.parse

ROOT, DATA, DEMO, OUT = sys.argv[1:5]
sys.path.insert(0, os.path.join(ROOT, "scripts"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_try  # noqa: E402
from panel_try import PanelDemo  # noqa: E402

failures = []


def check(ok, message):
    print(("ok: " if ok else "FAILED: ") + message, flush=True)
    if not ok:
        failures.append(message)
    return ok


def census(path):
    """Our reader's version and model-space entity counts of a drawing."""
    out = subprocess.run([DEMO, "--census", path], capture_output=True, text=True, timeout=300).stdout
    version, counts = None, {}
    for line in out.splitlines():
        name, value = line.rsplit(" ", 1)
        if name == "version":
            version = value
        else:
            counts[name] = int(value)
    return version, counts


def ezdxf_count(path):
    import ezdxf
    return len(ezdxf.readfile(path).modelspace())


def window_origin(desk):
    wid = desk.wait_for_window(name="版本转换", timeout=60)
    if not wid:
        return None
    out = desk.x(["getwindowgeometry", "--shell", wid]).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values["X"]), int(values["Y"])


def run(scale, sources, desk, asked):
    tag = str(scale)
    work = os.path.join(desk.tmp, "drawings" + tag)
    os.makedirs(work)
    copies = []
    for name in sources:
        target = os.path.join(work, name)
        shutil.copyfile(os.path.join(DATA, "drawings", name), target)
        copies.append(target)
    demo = PanelDemo(DEMO, ["--scale", tag] + copies, desk.env)
    try:
        origin = window_origin(desk)
        if not check(origin is not None, f"{tag}%: the window did not show"):
            return
        if not check(demo.wait(lambda: len(demo.rows) == len(copies) and "convert" in demo.at and
                               "version" in demo.at), f"{tag}%: the start-up files were not all listed"):
            return
        check(all(state == 0 for state, _ in demo.rows.values()), f"{tag}%: new rows wait for conversion")
        screen = lambda p: (origin[0] + p[0], origin[1] + p[1])  # noqa: E731
        desk.settled_screenshot(os.path.join(OUT, f"with-files-{tag}.png"))
        # The version box opens; the user picks R2000-R2003.
        desk.move(screen(demo.at["version"]))
        desk.click(screen(demo.at["version"]))
        if not check(demo.wait(lambda: len(demo.list) == 9, 30), f"{tag}%: the version list did not open"):
            return
        desk.settled_screenshot(os.path.join(OUT, f"version-list-{tag}.png"))
        desk.move(demo.list[3])
        desk.click(demo.list[3])
        desk.move(screen(demo.at["convert"]))
        # The press, and the picture at once, while the rows still convert (a small batch may be done by
        # then: the picture shows what the user saw).
        desk.x(["click", 1])
        desk.screenshot(os.path.join(OUT, f"converting-{tag}.png"))
        if not check(demo.wait(lambda: demo.finished == len(copies), 480), f"{tag}%: the batch did not finish"):
            return
        desk.settled_screenshot(os.path.join(OUT, f"finished-{tag}.png"))
        states = [demo.rows[i][0] for i in range(len(copies))]
        check(states == [2] * len(copies), f"{tag}%: every row ends 转换成功 (states {states})")
        outputs = [demo.rows[i][1] for i in range(len(copies))]
        for source, output in zip(copies, outputs):
            name = os.path.basename(source)
            if not check(output and os.path.exists(output), f"{name}: an output was written ({output})"):
                continue
            version, counts = census(output)
            check(version == "AC1015", f"{name}: our reader reads {os.path.basename(output)} as {version}")
            _, original = census(source)
            check(sum(counts.values()) == sum(original.values()),
                  f"{name}: {sum(counts.values())} entities read back, {sum(original.values())} in the source")
            dxf = output + ".check.dxf"
            if check(subprocess.run([DEMO, "--dxf", output, dxf], timeout=300).returncode == 0,
                     f"{name}: our DXF save of the output"):
                n = ezdxf_count(dxf)
                check(n == sum(counts.values()), f"{name}: ezdxf loads our DXF with {n} entities")
        # The first row's open-folder button names its file to the file manager.
        if check(demo.wait(lambda: "folder0" in demo.at, 30), f"{tag}%: the first row shows open-folder"):
            if os.path.exists(asked):
                os.remove(asked)
            desk.move(screen(demo.at["folder0"]))
            desk.click(screen(demo.at["folder0"]))
            if check(desktop_try.wait_for_file(asked, 20), f"{tag}%: the file manager was asked"):
                request = open(asked).read()
                uri = "file://" + urllib.parse.quote(outputs[0])
                check("ShowItems" in request and uri in request,
                      f"{tag}%: the request names {os.path.basename(outputs[0])}: {request!r}")
    finally:
        demo.close()


def main():
    os.makedirs(OUT, exist_ok=True)
    folder = os.path.join(DATA, "drawings")
    sources = sorted(n for n in os.listdir(folder)
                     if n.lower().endswith((".dwg", ".dxf")) and os.path.isfile(os.path.join(folder, n)))
    for scale, width, height, files in ((100, 1000, 700, sources), (150, 1400, 1000, sources[:3])):
        desk = desktop_try.XServer(width, height, prefix="np-chgver-e2e-")
        bus = os.path.join(desk.tmp, "bus")
        os.makedirs(bus)
        asked = os.path.join(desk.tmp, "asked-file-manager")
        with open(os.path.join(bus, "dbus-send"), "w") as f:
            f.write(f"#!/bin/sh\necho \"$@\" > '{asked}'\nexit 0\n")
        os.chmod(os.path.join(bus, "dbus-send"), 0o755)
        desk.env["PATH"] = bus + ":" + desk.env.get("PATH", os.environ.get("PATH", ""))
        try:
            for _ in range(100):
                if desk.x(["getdisplaygeometry"]).returncode == 0:
                    break
                time.sleep(0.1)
            run(scale, files, desk, asked)
        finally:
            desk.close()


if __name__ == "__main__":
    if not os.path.isdir(os.path.join(DATA, "drawings")):
        print("shared drawings missing: skipped")
        sys.exit(0)
    main()
    if failures:
        print(f"{len(failures)} check(s) failed", flush=True)
        sys.exit(1)
    print("version change panel end to end: all checks passed", flush=True)
