#!/usr/bin/python3
"""Imported files in the viewer as a person opens them, on a private Xvfb: the viewer starts with a
drawing, Ctrl+O brings the open dialog, the path of a PDF (made by matplotlib), of a DWF we wrote and of
a DWFx package is typed into it, and each opens in a tab of its own; then the PDF is dropped on the
window from another X client, as a file manager drops it. Each picture is held against the kit's own
bitmap of the imported drawing at the view's size; the screenshots are kept.

    import_e2e.py <source root> <shared data folder> <output folder>
"""
import os
import shutil
import subprocess
import sys
import time

ROOT, DATA, OUT = sys.argv[1], sys.argv[2], sys.argv[3]
sys.path.insert(0, os.path.join(ROOT, "viewer", "tests"))
from screen_match import match, views  # noqa: E402

sys.path.insert(0, os.path.join(ROOT, "scripts"))
import desktop_try  # noqa: E402

BUILD = desktop_try.build_dir(ROOT)
# The view writes where it drew only with the debug marker beside the program: a private program folder.
BIN = desktop_try.private_program(BUILD)
TOOL = os.path.join(BUILD, "tests", "import_tool")
REFERENCE = os.path.join(BUILD, "tests", "view_demo")
DROP = os.path.join(BUILD, "tests", "xdnd_drop")
failures = []


def check(ok, message):
    print(("ok: " if ok else "FAILED: ") + message, flush=True)
    if not ok:
        failures.append(message)


def main():
    os.makedirs(OUT, exist_ok=True)
    desk = desktop_try.XServer(1600, 1000, prefix="np-import-e2e-")
    tmp, env = desk.tmp, desk.env

    def x(*args):
        return subprocess.run(["xdotool"] + list(args), env=env, capture_output=True, text=True)

    def shot(name):
        return desk.settled_screenshot(os.path.join(OUT, name))

    def log():
        try:
            return open(env["NP_DEBUG_OUTPUT"], encoding="utf-8", errors="replace").read()
        except OSError:
            return ""

    viewer = None
    try:
        for _ in range(100):
            if x("getdisplaygeometry").returncode == 0:
                break
            time.sleep(0.1)
        # The files a user would open: a matplotlib PDF, a DWF of ours, a DWFx package.
        subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "kit", "pdfimport", "tests", "make_real_pdfs.py"),
                        os.path.join(tmp, "pdfs"), os.path.join(DATA, "drawings")], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        files = [os.path.join(tmp, "figure.pdf"), os.path.join(tmp, "example.dwf"), os.path.join(tmp, "sheet.dwfx")]
        shutil.copyfile(os.path.join(tmp, "pdfs", "figure.pdf"), files[0])
        subprocess.run([TOOL, "dwf", os.path.join(DATA, "drawings", "example_2018.dwg"), files[1]], check=True, env=env)
        subprocess.run([TOOL, "dwfx", files[2]], check=True)

        first = os.path.join(tmp, "office_plan.dwg")
        shutil.copyfile(os.path.join(ROOT, "samples", "office_plan.dwg"), first)
        viewer = subprocess.Popen([BIN, first], env=env)
        window = desk.wait_for_window("NorvoPlanoraQev_Cls", timeout=60)
        check(window is not None, "the viewer's main window shows")
        if not window:
            return
        shot("import-start.png")
        for path, how in [(f, "typed") for f in files] + [(files[0], "dropped")]:
            name = os.path.basename(path)
            drawn = len(views(log()))
            x("windowactivate", "--sync", window)
            if how == "typed":
                x("key", "--window", window, "ctrl+o")
                # A loaded machine may take a while to show the dialog: typing before it is there goes
                # to the drawing.
                dialog = desk.wait_for_window("NP_SkinFileDialog_Cls", timeout=60)
                check(dialog is not None, f"{name}: the open dialog shows")
                shot(f"import-{name}-dialog.png")
                # The file-name field of the open dialog, in the middle of a 1600 x 1000 screen.
                desk.click((700, 670))
                x("type", "--delay", "15", path)
                desk.key("Return")
                check(desk.wait_gone("NP_SkinFileDialog_Cls", 60), f"{name}: the open dialog closes")
            else:
                name = "dropped-" + name
                dropped = subprocess.run([DROP, window, "800", "500", path], env=env, capture_output=True, text=True)
                print(dropped.stdout.strip(), flush=True)
                check(dropped.returncode == 0, f"{name}: the window takes the drop")
            desktop_try.wait_until(lambda: len(views(log())) > drawn, 60, 0.3)
            png = shot(f"import-{name}.png")
            areas = views(log())
            check(len(areas) > drawn, f"{name}: a view drew the imported drawing")
            if len(areas) <= drawn:
                continue
            dwg = os.path.join(tmp, name + ".dwg")
            subprocess.run([TOOL, "import", path, dwg], check=True, env=env)
            kit_ink, recall, precision = match(png, dwg, "Model", areas[-1], REFERENCE)
            print(f"{name}: kit ink {kit_ink}, recall {recall:.3f}, precision {precision:.3f}", flush=True)
            check(kit_ink > 500 and recall > 0.9 and precision > 0.9, f"{name}: the tab shows the kit's picture")
    finally:
        if viewer:
            viewer.kill()
            viewer.wait()
        # Ended, not killed: the server removes its lock file.
        desk.close()


main()
if failures:
    print("%d failure(s)" % len(failures))
    sys.exit(1)
print("all passed")
