#!/usr/bin/python3
"""The converter work mode in the real program as a new user meets it on an X desktop (a private Xvfb,
xdotool, screenshots looked at): the viewer opened on a copy of example_2018.dwg starts the converter
from its tool bar ("转换" tab, "转版本"); the converter shows the version panel listing the drawing. A
second start "--Project=Convert --Sub=chgver <copy of example_2013.dxf>" hands its file over and ends with
0. Another X program (xdnd_drop, a drag source speaking XDND) drops copies of sample_2018.dwg and
example_2013.dxf, then a folder together with three drawings (the folder's own drawing stays out), then a
drawing whose path is over 300 characters long; "开始转换" converts all of them to DWG R2018, and our reader
gives each output the version AC1032 and its source's entities. A start with "--Sub=tot3" brings the T3
panel up with its drawing, and one with "--Project=convert" in lower case reaches the running converter and
changes nothing; the "CAD转PDF" entry converts its waiting drawings to PDF; Alt+F4 closes the converter. Started by
hand at 150 %, the version panel shows and Alt+F4 ends it with 0. With the tests' signed plug-in installed
as the sibling viewer's, its window sits exactly over its area of the title bar and Alt+F4 unloads it and
ends with 0; with a plug-in that does not match its signed statement, the converter ends by itself with 0
without loading it. Screenshots land in the output folder.

    convert_mode_e2e.py <source root> <shared data folder> <census program> <output folder>
"""
import base64
import hashlib
import json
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
# The tests' plug-in shows a window of this colour and size (online/tests/plugin/TestPlugin.cpp).
PLUGIN_RGB = (0xE0, 0x40, 0x20)
PLUGIN_SIZE = (40, 20)
# The converter's title bar at 100 %: its height, and the window buttons' frame with its margins at its right.
TITLE_HEIGHT = 40
BUTTONS_RIGHT_SPAN = 4 + 88 + 8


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


def size(desk, window):
    out = desk.x(["getwindowgeometry", "--shell", window]).stdout
    values = dict(l.split("=", 1) for l in out.split() if "=" in l)
    return int(values.get("WIDTH", 0)), int(values.get("HEIGHT", 0))


def drop(desk, window, paths):
    """paths dropped on the window's middle by another X program, over XDND, once the converter is idle."""
    desk.idle(timeout=60)
    left, top = geometry(desk, window)
    width, height = size(desk, window)
    tool = os.path.join(desktop_try.build_dir(ROOT), "tests", "xdnd_drop")
    out = subprocess.run([tool, str(int(window)), str(left + width // 2), str(top + height // 2)] + paths,
                         env=desk.env, capture_output=True, text=True, timeout=120)
    desk.idle(timeout=60)
    return check(out.returncode == 0, f"the converter takes the drop of {len(paths)} entries ({out.stdout.strip()})")


def close_with_alt_f4(desk, window, process, what):
    desk.x(["windowfocus", "--sync", window])
    desk.key("alt+F4")
    try:
        code = process.wait(timeout=60)
    except subprocess.TimeoutExpired:
        code = None
    check(code == 0, f"{what} with 0 ({code})")


def new_dwgs(folder, before):
    return sorted(p for p in set(glob.glob(os.path.join(folder, "*.dwg"))) - before if os.path.getsize(p) > 0)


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

        # Drops from another program land in the shown panel: two drawings; a folder with three drawings
        # (the folder's own drawing stays out); one path over 300 characters long.
        dropped = os.path.join(work, "dropped")
        three = os.path.join(work, "three")
        inner = os.path.join(three, "inner")
        deep = os.path.join(work, "l" * 120, "m" * 120)
        for folder in (dropped, inner, deep):
            os.makedirs(folder)
        sources_of = {work: {"example_2018": copies["example_2018.dwg"], "example_2013": copies["example_2013.dxf"]}}
        sources_of[dropped] = {}
        for name in ("sample_2018.dwg", "example_2013.dxf"):
            shutil.copy(os.path.join(DATA, "drawings", name), os.path.join(dropped, name))
            sources_of[dropped][os.path.splitext(name)[0]] = os.path.join(dropped, name)
        sources_of[three] = {}
        for stem, name in (("a", "sample_2018.dwg"), ("b", "example_2018.dwg"), ("c", "example_2013.dxf")):
            target = os.path.join(three, stem + os.path.splitext(name)[1])
            shutil.copy(os.path.join(DATA, "drawings", name), target)
            sources_of[three][stem] = target
        shutil.copy(os.path.join(DATA, "drawings", "sample_2018.dwg"), os.path.join(inner, "inside.dwg"))
        long_path = os.path.join(deep, "n" * 60 + ".dwg")
        shutil.copy(os.path.join(DATA, "drawings", "sample_2018.dwg"), long_path)
        sources_of[deep] = {"n" * 60: long_path}
        check(len(long_path) > 300, f"the long path has {len(long_path)} characters")
        drop(desk, window, [os.path.join(dropped, "sample_2018.dwg"), os.path.join(dropped, "example_2013.dxf")])
        drop(desk, window, [inner] + [sources_of[three][stem] for stem in ("a", "b", "c")])
        drop(desk, window, [long_path])
        desk.settled_screenshot(os.path.join(OUT, "chgver_dropped.png"))

        before = {folder: set(glob.glob(os.path.join(folder, "*.dwg"))) for folder in list(sources_of) + [inner]}
        expected = sum(len(v) for v in sources_of.values())
        desk.click((left + CONVERT_BUTTON[0], top + CONVERT_BUTTON[1]))
        outputs = desktop_try.wait_until(
            lambda: sum(len(new_dwgs(f, before[f])) for f in sources_of) >= expected, timeout=300, interval=0.5)
        desk.idle(timeout=60)
        desk.settled_screenshot(os.path.join(OUT, "chgver_converted.png"))
        check(bool(outputs), f"all {expected} drawings are converted")
        check(not new_dwgs(inner, before[inner]), "the dropped folder's own drawing was not taken")
        for folder, stems in sources_of.items():
            outputs = new_dwgs(folder, before[folder])
            check(len(outputs) == len(stems), f"{len(stems)} outputs beside the sources in {folder[-40:]}: {outputs}")
            for output in outputs:
                name = os.path.basename(output)
                source = next((path for stem, path in stems.items() if name.startswith(stem)), None)
                if not check(source is not None, f"{name} is the output of a source there"):
                    continue
                version, counts = census(output)
                _, original = census(source)
                check(version == "AC1032", f"{name} reads back as {version}")
                check(counts == original and sum(counts.values()) > 0,
                      f"{name} keeps its source's {sum(original.values())} entities ({sum(counts.values())})")

        t3_copy = os.path.join(work, "t3_copy.dwg")
        shutil.copy(sources["example_2018.dwg"], t3_copy)
        third = subprocess.run([program, "--WorkMode=start", "--Project=Convert", "--Sub=tot3", t3_copy],
                               env=desk.env, timeout=120)
        check(third.returncode == 0, f"a start on the T3 panel hands over and ends with 0 ({third.returncode})")
        shown = desktop_try.pixels(desk.settled_screenshot(os.path.join(OUT, "tot3.png")))
        # The same work mode in lower case reaches the running converter, which changes nothing.
        lower = subprocess.run([program, "--WorkMode=start", "--Project=convert", "--Sub=chgver", t3_copy],
                               env=desk.env, timeout=120)
        check(lower.returncode == 0, f"a start with the project in lower case hands over and ends ({lower.returncode})")
        after = desktop_try.pixels(desk.settled_screenshot(os.path.join(OUT, "tot3_after_lower_case.png")))
        check(desktop_try.same_picture(shown, after), "the lower-case hand-over changes nothing on the screen")
        # The drawing-to-PDF panel lists the drawings handed over while it waited, and converts them into
        # one-page PDFs beside them that poppler reads and draws.
        pdfs_before = set(glob.glob(os.path.join(work, "*.pdf")))
        desk.click((left + TOPDF_SIDE[0], top + TOPDF_SIDE[1]))
        shot = desk.settled_screenshot(os.path.join(OUT, "topdf_listed.png"))
        print("looked-at screenshot: " + shot)
        desk.click((left + CONVERT_BUTTON[0], top + CONVERT_BUTTON[1]))
        wanted = [os.path.join(work, stem + ".pdf") for stem in ("example_2013", "t3_copy")]
        written = desktop_try.wait_until(lambda: all(os.path.exists(p) for p in wanted), timeout=300, interval=0.5)
        desk.idle(timeout=60)
        desk.settled_screenshot(os.path.join(OUT, "topdf_converted.png"))
        new_pdfs = sorted(set(glob.glob(os.path.join(work, "*.pdf"))) - pdfs_before)
        check(bool(written), f"the handed-over drawings become PDFs beside them: {new_pdfs}")
        for pdf in new_pdfs:
            info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, timeout=60).stdout
            pages = next((l.split()[-1] for l in info.splitlines() if l.startswith("Pages:")), "")
            check(pages == "1", f"{os.path.basename(pdf)}: pdfinfo reads one page ({pages})")
            page_png = os.path.join(OUT, os.path.basename(pdf) + "-page")
            drawn = subprocess.run(["pdftoppm", "-png", "-r", "30", "-singlefile", pdf, page_png],
                                   capture_output=True, timeout=120).returncode == 0
            ink_box = None
            if drawn:
                from PIL import Image
                ink_box = Image.open(page_png + ".png").convert("L").point(lambda v: 255 if v < 200 else 0).getbbox()
            check(drawn and ink_box is not None, f"{os.path.basename(pdf)}: pdftoppm draws the drawing ({ink_box})")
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
    with_plugin(sources, matching=True)
    with_plugin(sources, matching=False)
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
        close_with_alt_f4(desk, window, converter, "Alt+F4 ends the converter")
    finally:
        if converter.poll() is None:
            converter.kill()
            converter.wait()
        desk.close()


def install_plugin(desk, matching):
    """The tests' plug-in installed as the sibling viewer's, with its signed statement, a key the program is
    told to trust, and the viewer's install path in the program's registry. With matching false the library
    has one byte more than the statement says. The environment to start the converter with."""
    from cryptography.hazmat.primitives import serialization
    from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey
    install = os.path.join(desk.tmp, "Pixmere")
    library = os.path.join(install, "Utils", "Plugin", "PluginSDK64.so")
    os.makedirs(os.path.dirname(library))
    shutil.copy(os.path.join(desktop_try.build_dir(ROOT), "tests", "plugins", "online_test_plugin_good.so"), library)
    data = open(library, "rb").read()
    key = Ed25519PrivateKey.generate()
    text = f"NORVOPLANORA-ARCHIVE-V1\nPluginSDK64.so\n{len(data)}\n{hashlib.sha256(data).hexdigest()}\n"
    with open(library + ".sig", "w") as f:
        json.dump({"size": len(data), "sha256": hashlib.sha256(data).hexdigest(),
                   "sign": base64.b64encode(key.sign(text.encode())).decode()}, f)
    if not matching:
        with open(library, "ab") as f:
            f.write(b"\0")
    os.makedirs(desk.env["NP_REGISTRY_DIR"], exist_ok=True)
    quoted = install.replace("\\", "\\\\").replace('"', '\\"')
    with open(os.path.join(desk.env["NP_REGISTRY_DIR"], "machine.reg"), "w") as f:
        f.write("NorvoPlanora registry 1\n"
                '["SOFTWARE\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\App Paths\\\\Pixmere.exe"]\n'
                f'"Path"=1:"{quoted}"\n')
    public = key.public_key().public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)
    marker = os.path.join(desk.tmp, "plugin-marker.txt")
    return dict(desk.env, NP_ARCHIVE_VERIFY_KEY=base64.b64encode(public).decode(), NP_TEST_PLUGIN_SHOW="1",
                NP_TEST_PLUGIN_MARKER=marker), marker


def child_windows(desk, window):
    """(id, x, y, width, height) of the window's children, x and y inside the window."""
    out = subprocess.run(["xwininfo", "-children", "-id", str(window)], env=desk.env, capture_output=True,
                         text=True).stdout
    children = []
    for line in out.splitlines():
        parts = line.split()
        if parts and parts[0].startswith("0x") and "+" in line:
            geometry_text = [p for p in parts if "x" in p and "+" in p and not p.startswith("0x")]
            if geometry_text:
                size_text, x, y = geometry_text[-1].split("+")[:3]
                w, h = size_text.split("x")
                children.append((int(parts[0], 16), int(x), int(y), int(w), int(h)))
    return children


def with_plugin(sources, matching):
    """The converter with the tests' plug-in installed: its window over the title bar's plug-in area, or
    (not matching its statement) never loaded and the converter ended by itself with 0."""
    label = "signed plug-in" if matching else "plug-in unlike its statement"
    desk = desktop_try.XServer(1600, 1000, prefix="np-convert-mode-plugin-")
    program = desktop_try.private_program(desktop_try.build_dir(ROOT))
    env, marker = install_plugin(desk, matching)
    copy = os.path.join(desk.tmp, "example_2018.dwg")
    shutil.copy(sources["example_2018.dwg"], copy)
    converter = subprocess.Popen([program, "--WorkMode=start", "--Project=Convert", "--Sub=chgver", copy], env=env)
    try:
        if not matching:
            try:
                code = converter.wait(timeout=120)
            except subprocess.TimeoutExpired:
                code = None
            check(code == 0, f"with a {label} the converter ends by itself with 0 ({code})")
            check(desk.find_window(cls=CONVERTER) is None, f"with a {label} no converter window is left")
            loaded = os.path.exists(marker) and "loaded" in open(marker).read()
            check(not loaded, f"a {label} is never loaded")
            return
        window = desk.wait_for_window(cls=CONVERTER, timeout=120)
        if not check(window is not None, f"the converter shows with the {label}"):
            return
        left, top = geometry(desk, window)
        width, _ = size(desk, window)
        placed = desktop_try.wait_until(
            lambda: [c for c in child_windows(desk, window) if (c[3], c[4]) == PLUGIN_SIZE], timeout=60)
        if not check(bool(placed), f"the {label}'s window is in the converter's window ({child_windows(desk, window)})"):
            return
        desk.idle(timeout=30)
        placed = [c for c in child_windows(desk, window) if (c[3], c[4]) == PLUGIN_SIZE][0]
        _, x, y, w, h = placed
        x, y = left + x, top + y
        expected_x = left + width - BUTTONS_RIGHT_SPAN - w
        expected_y = top + (TITLE_HEIGHT - h) // 2
        check((x, y) == (expected_x, expected_y),
              f"the plug-in's window sits over its title-bar area at {(x, y)} (expected {(expected_x, expected_y)})")
        shot = desk.settled_screenshot(os.path.join(OUT, "chgver_with_plugin.png"))
        picture = desktop_try.pixels(shot)
        red = (picture[:, :, 0] == PLUGIN_RGB[0]) & (picture[:, :, 1] == PLUGIN_RGB[1]) & \
            (picture[:, :, 2] == PLUGIN_RGB[2])
        rows, columns = red.nonzero()
        shown = (int(columns.min()), int(rows.min()), int(columns.max()) + 1 - int(columns.min()),
                 int(rows.max()) + 1 - int(rows.min())) if len(rows) else None
        check(shown == (x, y, w, h), f"the screen shows the plug-in's window whole there ({shown})")
        close_with_alt_f4(desk, window, converter, f"Alt+F4 ends the converter with the {label}")
        lines = open(marker).read().split() if os.path.exists(marker) else []
        check(lines == ["loaded", "unloaded"], f"the {label} was loaded once and unloaded at the close ({lines})")
    finally:
        if converter.poll() is None:
            converter.kill()
            converter.wait()
        desk.close()


if __name__ == "__main__":
    sys.exit(main())
