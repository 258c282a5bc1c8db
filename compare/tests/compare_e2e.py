#!/usr/bin/python3
"""The drawing compare tried as a new user would on an X desktop (a private Xvfb, xdotool, screenshots):
copies of the shared drawings example_2018.dwg and example_2013.dwg open in the viewer, 工具, "图纸对比" and
the launch window's OK start the compare process, which loads both drawings, draws each once and ends
with 0 (the compare window is not part of this build yet). Its test switch writes the renderers' first
pictures: each matches the kit's plain rendering of its drawing at the same view in one colour on black,
and overlaps ezdxf's drawing add-on rendering of the DXF twin; the log names both drawings. Screenshots
go to build/compare-e2e."""
import os
import re
import shutil
import subprocess
import sys
import time

ROOT, DATA = sys.argv[1], sys.argv[2]
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(ROOT, "viewer", "tests"))
import desktop_session  # noqa: E402
from desktop_session import Desktop, check, close_viewer, views, wait_for_window  # noqa: E402
import desktop_try  # noqa: E402
import compare_pictures  # noqa: E402

desktop_session.setup(ROOT, "compare-e2e")
TOOL = os.path.join(desktop_session.BUILD, "tests", "compare_reference_picture")
TOOLS_TAB = (461, 58)
COMPARE_BUTTON = (512, 96)
RUN_LINE = re.compile(r"Work mode \[Compare\]: \[(.*)\] against \[(.*)\]")


def run():
    d = Desktop(96)
    viewer = None
    try:
        pictures = os.path.join(d.tmp, "pictures")
        os.makedirs(pictures)
        d.env["NP_COMPARE_PICTURE_DIR"] = pictures
        originals = {name: os.path.join(DATA, "drawings", name) for name in ("example_2018", "example_2013")}
        copies = {name: os.path.join(d.tmp, name + ".dwg") for name in originals}
        for name in originals:
            shutil.copyfile(originals[name] + ".dwg", copies[name])
        viewer, window = desktop_session.start_viewer(d, copies["example_2018"])
        if not check(window is not None and views(d.log()), "the viewer did not show the first drawing"):
            return
        shown = len(views(d.log()))
        # The second drawing handed to the running viewer, as a file manager would.
        subprocess.run([desktop_session.BIN, copies["example_2013"]], env=d.env, timeout=60)
        check(desktop_try.wait_until(lambda: len(views(d.log())) > shown, 60, 0.2),
              "the viewer did not show the second drawing")
        d.settle("1-two-drawings.png")

        d.x(["mousemove", "--sync", str(TOOLS_TAB[0]), str(TOOLS_TAB[1]), "click", "1"])
        d.idle()
        d.x(["mousemove", "--sync", str(COMPARE_BUTTON[0]), str(COMPARE_BUTTON[1]), "click", "1"])
        launch = wait_for_window(d, "QZQJ_CadCmpSelFileWnd_Cls", 30)
        if not check(launch is not None, "图纸对比 opened no launch window"):
            return
        d.idle()
        d.shot("2-compare-launch.png")
        geometry = d.x(["getwindowgeometry", "--shell", launch]).stdout
        pos = dict(line.split("=") for line in geometry.split() if "=" in line)
        d.x(["mousemove", "--sync", str(int(pos["X"]) + 364), str(int(pos["Y"]) + 270)])
        d.idle()
        d.x(["click", "1"])
        ended = desktop_try.wait_until(lambda: "Work mode [Compare] ends with" in d.log(), 180, 0.2)
        d.idle()
        d.shot("3-compare-done.png")
        log = d.log()
        if not check(ended, "the compare process did not run to its end"):
            print(log[-2000:], flush=True)
            return
        check("Work mode [Compare] ends with 0" in log, "the compare process did not end with 0")
        check("Work mode [Compare] is not part of this build" not in log, "the compare work mode is missing")
        m = RUN_LINE.search(log)
        if not check(m is not None, "the log does not name the compared drawings"):
            return
        named = [os.path.normpath(p.replace("\\", "/")) for p in m.groups()]
        print(f"compared {named[0]} with {named[1]}", flush=True)
        check(sorted(named) == sorted(copies.values()), f"the log names {named}, not the two open drawings")
        by_path = {path: name for name, path in copies.items()}
        pairs = [(i + 1, path, originals[by_path[path]] + ".dxf") for i, path in enumerate(named) if path in by_path]
        compare_pictures.check_pictures(check, pictures, log, pairs, TOOL, d.tmp)
        check(viewer.poll() is None, "the viewer ended with the compare process")
        close_viewer(d, viewer, window)
        viewer = None
    finally:
        if viewer:
            viewer.kill()
            viewer.wait()
        d.close()


if __name__ == "__main__":
    if not os.path.exists(os.path.join(DATA, "drawings", "example_2018.dwg")):
        print(f"skipped: the shared drawings are not in {DATA}", flush=True)
        sys.exit(0)
    run()
    if desktop_session.failures:
        print(f"{len(desktop_session.failures)} check(s) failed", flush=True)
        sys.exit(1)
    print("compare end to end: all checks passed", flush=True)
