"""What the viewer's X desktop tests share: a private Xvfb with its own settings folders and debug log,
xdotool, screenshots that wait for the screen to settle, the comparison of the drawing area with the
kit's own rendering, and loose golden pictures. Failures are collected, not raised, so that one run
reports every check."""
import os
import shutil
import struct
import subprocess
import sys
import time

import numpy as np
from PIL import Image

from screen_match import match, views

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import desktop_try  # noqa: E402

ROOT = None
BUILD = BIN = REFERENCE = OUT = GOLDEN = None
failures = []


def setup(root, out_name):
    """Points the helpers at a source tree, the build folder CTest names (its private program folder,
    with the debug log on) and that build folder's output folder out_name."""
    global ROOT, BUILD, BIN, REFERENCE, OUT, GOLDEN
    ROOT = root
    BUILD = desktop_try.build_dir(root)
    BIN = desktop_try.private_program(BUILD)
    REFERENCE = os.path.join(BUILD, "tests", "view_demo")
    OUT = os.path.join(BUILD, out_name)
    GOLDEN = os.path.join(root, "viewer", "tests", "golden")


def check(ok, message):
    if not ok:
        failures.append(message)
        print("FAILED: " + message, flush=True)
    return ok


class Desktop(desktop_try.XServer):
    """A private 1600 x 1000 X server at a font DPI; screenshots by name in the output folder."""

    def __init__(self, dpi):
        super().__init__(1600, 1000, dpi, prefix="np-viewer-")

    def log(self):
        try:
            return open(self.env["NP_DEBUG_OUTPUT"], encoding="utf-8", errors="replace").read()
        except OSError:
            return ""

    def shot(self, name):
        return self.screenshot(os.path.join(OUT, name))

    def settle(self, name, timeout=30):
        return self.settled_screenshot(None, timeout, take=lambda: self.shot(name))

    def settle_after_change(self, before, name, timeout=30, box=None):
        """Waits for the screen (or its box (left, top, right, bottom), where a small popup comes up) to
        differ from the screenshot before (a busy program may take a while to act on a click), then for it
        to settle."""
        def part(png):
            pixels = np.asarray(Image.open(png).convert("RGB")).astype(int)
            return pixels if box is None else pixels[box[1]:box[3], box[0]:box[2]]
        old = part(before)

        def changed():
            now = part(self.shot(name))
            return now.shape != old.shape or (np.abs(now - old).max(axis=2) > 48).mean() > 0.01
        desktop_try.wait_until(changed, timeout, 0.3)
        return self.settle(name, timeout)


def geometry(d, window):
    """An X window's left, top, width and height."""
    out = d.x(["getwindowgeometry", "--shell", window]).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values.get("X", 0)), int(values.get("Y", 0)), int(values.get("WIDTH", 0)), int(values.get("HEIGHT", 0))


def click(d, point, button="1"):
    """Onto the point first (the program sees the move), then the click, each taken before the next."""
    d.x(["mousemove", "--sync", str(point[0]), str(point[1])])
    d.idle()
    d.x(["click", button])
    d.idle()


def at(origin, offset):
    return origin[0] + offset[0], origin[1] + offset[1]


def compare(png, drawing, layout, area, label, min_ink=20):
    kit_ink, recall, precision = match(png, drawing, layout, area, REFERENCE)
    print(f"{label}: {area}: {kit_ink} kit ink pixels, recall {recall:.3f} precision {precision:.3f}", flush=True)
    check(kit_ink >= min_ink and recall > 0.95 and precision > 0.95, f"{label}: differs from the kit's rendering")


def golden(png, name, box=None, area=None):
    """Loose comparison with a kept picture: the window chrome must not move or change colour. With a
    box (left, top, right, bottom) only that part of the screenshot is kept and compared. With the
    drawing area (w, h, x, y) the drawing itself must match closely: the pixels that differ there stay
    under a twentieth of the golden picture's ink, so a drawing shown at another zoom or place fails
    even though it covers little of the screen."""
    if box:
        part = os.path.join(OUT, "part-" + name)
        Image.open(png).crop(box).save(part)
        png = part
    kept = os.path.join(GOLDEN, name)
    if os.environ.get("NP_UPDATE_GOLDEN") == "1" or not os.path.exists(kept):
        os.makedirs(GOLDEN, exist_ok=True)
        shutil.copyfile(png, kept)
        print(f"golden picture written: {kept}", flush=True)
        return
    a = np.asarray(Image.open(png).convert("RGB")).astype(int)
    b = np.asarray(Image.open(kept).convert("RGB")).astype(int)
    check(a.shape == b.shape, f"{name}: size {a.shape} instead of {b.shape}")
    if a.shape != b.shape:
        return
    differs = np.abs(a - b).max(axis=2) > 48
    print(f"{name}: {differs.mean():.4f} of the pixels differ from the golden picture", flush=True)
    check(differs.mean() < 0.01, f"{name}: differs from the golden picture")
    if area:
        w, h, x, y = area
        view = b[y:y + h, x:x + w]
        background = view.reshape(-1, 3)[0]
        ink = int((np.abs(view - background).max(axis=2) > 48).sum())
        changed = int(differs[y:y + h, x:x + w].sum())
        print(f"{name}: {changed} pixels of the drawing differ, its ink is {ink} pixels", flush=True)
        check(ink > 0 and changed <= ink // 20, f"{name}: the drawing differs from the golden picture")


# How long a save may take before a try gives up on it (a deadline, not a pause).
SAVE_SECONDS = 240
# The operation hint ("保存成功！" and the like) over the view: it stays three seconds by the program's own
# timer (longer on a loaded machine), then the view repaints.
HINT_CLS = "QZQJ_OperateHintBox_Cls"


def wait_hint_gone(d, expected=False, timeout=60):
    """Once the programs have acted on the input before, no operation hint is left over the view. With
    expected (a hint the step must show, as a save's), the hint is first waited for, since it may come up
    only after the step's own window closed. True when no hint is left by the deadline."""
    d.idle()
    if expected:
        d.wait_for_window(HINT_CLS, timeout=20)
    gone = d.wait_gone(HINT_CLS, timeout)
    d.idle()
    return gone


def wait_for_window(d, cls="NorvoPlanoraQev_Cls", timeout=60):
    return d.wait_for_window(cls, timeout=timeout)


def wait_gone(d, cls, timeout=30):
    return d.wait_gone(cls, timeout)


def start_viewer(d, drawing, timeout=60):
    """The viewer started on a drawing: (process, main window or None), once the drawing was drawn."""
    viewer = subprocess.Popen([BIN, drawing], env=d.env)
    window = wait_for_window(d, timeout=timeout)
    desktop_try.wait_until(lambda: views(d.log()), timeout, 0.2)
    return viewer, window


def start_viewer_on_copy(d, data, name, copy_name):
    """The viewer started on a copy (copy_name in the desktop's folder) of the shared drawing name:
    (process, main window, the copy's path), the process None when the drawing was not shown."""
    drawing = os.path.join(d.tmp, copy_name)
    shutil.copyfile(os.path.join(data, "drawings", name), drawing)
    viewer, window = start_viewer(d, drawing)
    if not check(window is not None and views(d.log()), "the viewer did not show the drawing"):
        viewer.kill()
        return None, None, drawing
    return viewer, window, drawing


def recorded_blocks(doc, kind):
    """The blocks (as ezdxf reads them) of model space's references whose block carries the program's
    "QZPLANORA" record of the kind named, in the references' order."""
    found = []
    for insert in doc.modelspace().query("INSERT"):
        # The program's record lies on the block the reference shows.
        block_record = doc.blocks[insert.dxf.name].block_record
        if not block_record.has_xdata("QZPLANORA"):
            continue
        record = "".join(str(value) for _, value in block_record.get_xdata("QZPLANORA"))
        if kind in record:
            found.append(doc.blocks[insert.dxf.name])
    return found


def save_with_ctrl_s(d, window, drawing, label="Ctrl+S"):
    """Ctrl+S on the main window; waits for the file to change, the save window to close and the
    transient "saved" hint over the view to go."""
    before = os.stat(drawing).st_mtime_ns
    d.x(["windowfocus", "--sync", window])
    d.x(["key", "--clearmodifiers", "ctrl+s"])
    check(desktop_try.wait_for_file(drawing, SAVE_SECONDS, newer_than=before), f"{label} did not save")
    wait_gone(d, "QZQJ_CadSaveProgressWnd_Cls", SAVE_SECONDS)
    wait_hint_gone(d, expected=True)


def close_viewer(d, viewer, window):
    """Alt+F4 on the main window; the viewer's exit code (killed after 90 s: a loaded machine can take
    long to end it). What happened is printed, for the failure the caller reports."""
    d.x(["windowfocus", "--sync", window])
    d.x(["key", "--clearmodifiers", "alt+F4"])
    try:
        viewer.wait(timeout=90)
    except subprocess.TimeoutExpired:
        print("the viewer was still running 90 s after Alt+F4; open windows: " +
              d.x(["search", "--onlyvisible", "--name", "."]).stdout.replace("\n", " "), flush=True)
        viewer.kill()
        viewer.wait()
    if viewer.returncode != 0:
        print(f"the viewer ended with {viewer.returncode}; the end of its log:\n" + d.log()[-1500:], flush=True)
        for frame in crash_frames(d.tmp):
            print("  " + frame, flush=True)
    return viewer.returncode


def crash_frames(folder):
    """The crashing thread's frames, as function and source line, from the crash dumps the program
    wrote under folder (its data folder's "Dump"), so that a crash seen once in a loaded run says where."""
    frames = []
    for top, _, names in os.walk(folder):
        if os.path.basename(top) != "Dump":
            continue
        for name in names:
            try:
                data = open(os.path.join(top, name), "rb").read()
            except OSError:
                continue
            pos, addresses, modules = 48, [], []
            while pos + 16 <= len(data):
                kind, _, length = struct.unpack_from("<IIQ", data, pos)
                body = data[pos + 16:pos + 16 + length]
                if kind == 2:
                    addresses = list(struct.unpack_from(f"<{len(body) // 8}Q", body))
                elif kind == 4:
                    modules = body.decode(errors="replace").splitlines()
                pos += 16 + length
            for address in addresses:
                frames.append(symbolise(address, modules))
    return frames


def symbolise(address, modules):
    """'function at file:line' for an address of the crashed process, from its executable mappings."""
    for line in modules:
        parts = line.split()
        if len(parts) < 6:
            continue
        start, end = (int(x, 16) for x in parts[0].split("-"))
        if start <= address < end:
            offset = address - start + int(parts[2], 16)
            out = subprocess.run(["addr2line", "-f", "-C", "-i", "-e", parts[5], hex(offset)],
                                 capture_output=True, text=True)
            where = " / ".join(out.stdout.split("\n")[:4]).strip(" /")
            return f"{hex(address)} {os.path.basename(parts[5])}: {where}"
    return hex(address)


def wait_for_saved_file(d, folder, before, suffix=".dxf", timeout=SAVE_SECONDS):
    """The file a save wrote into folder (one ending in suffix, not among the names before), once the
    save window has gone and the programs are idle; None when none came. A save writes a temporary file
    of the same suffix first and renames it at the end, so the new files are looked at again then."""
    def found():
        return sorted(f for f in set(os.listdir(folder)) - set(before) if f.lower().endswith(suffix))
    deadline = time.monotonic() + timeout
    while True:
        desktop_try.wait_until(lambda: found() and d.find_window("QZQJ_CadSaveProgressWnd_Cls") is None,
                               max(0.0, deadline - time.monotonic()), 0.3)
        d.idle()
        names = found()
        if names and d.find_window("QZQJ_CadSaveProgressWnd_Cls") is None or time.monotonic() >= deadline:
            return os.path.join(folder, names[0]) if names else None


def save_as(d, percent, name):
    """Main menu, 另存为, the name typed over the proposed one, 保存; the path of the file written."""
    k = percent / 100
    target = os.path.join(d.tmp, name)
    # The menu drops down once the click was taken (its window comes up from a timer: the picture
    # changing says when).
    before = d.shot(f"save-as-{name}-before.png")
    d.x(["mousemove", "--sync", str(int(22 * k)), str(int(57 * k)), "click", "1"])
    d.settle_after_change(before, f"save-as-{name}-menu.png")
    d.x(["mousemove", "--sync", str(int(67 * k)), str(int(191 * k)), "click", "1"])
    dialog = d.wait_for_window("NP_SkinFileDialog_Cls", timeout=60)
    if not check(dialog is not None, f"save as {name}: no file dialog"):
        return None
    d.settle(f"save-as-{name}-dialog.png")
    geometry = d.x(["getwindowgeometry", "--shell", dialog]).stdout
    pos = dict(line.split("=") for line in geometry.split() if "=" in line)
    left, top = int(pos["X"]), int(pos["Y"])
    d.x(["mousemove", "--sync", str(left + int(280 * k)), str(top + int(420 * k)), "click", "1"])
    d.idle()
    d.x(["key", "--clearmodifiers", "ctrl+a"])
    d.x(["type", "--delay", "40", name])
    d.settle(f"save-as-{name}-typed.png")
    # As a person does: onto the button (it lights up), then the press.
    d.x(["mousemove", "--sync", str(left + int(658 * k)), str(top + int(468 * k))])
    d.idle()
    d.x(["click", "1"])
    # A save on a fully loaded machine can take minutes.
    desktop_try.wait_for_file(target, SAVE_SECONDS)
    wait_gone(d, "QZQJ_CadSaveProgressWnd_Cls", SAVE_SECONDS)
    if not check(os.path.exists(target), f"save as {name}: nothing written"):
        d.shot(f"save-as-{name}-failed.png")
    leftovers = [f for f in os.listdir(d.tmp) if f.startswith(".") or f.endswith(".tmp")]
    check(not leftovers, f"save as {name}: temporary files left: {leftovers}")
    return target if os.path.exists(target) else None


# Where Save As and its dialog put their parts at 100 % on a 1600 x 1000 screen.
SAVE_AS_BUTTON, TYPE_COMBO, DXF_2018_ENTRY, NAME_FIELD = (1449, 58), (1037, 670), (1037, 872), (720, 670)


def choose_dxf_2018_in_save_as(d, type_entry=DXF_2018_ENTRY):
    """Save As from the tool bar, then "DXF(ASCII) 2018" (or the type at type_entry) in the dialog's type
    list, and the name field clicked: each step once the one before has shown (the dialog mapped and
    drawn, the list dropped down). True when the dialog came."""
    d.click(SAVE_AS_BUTTON)
    if not check(d.wait_for_window("NP_SkinFileDialog_Cls", timeout=60) is not None, "Save As: no dialog"):
        return False
    shown = d.settle("save-as-dialog.png")
    d.click(TYPE_COMBO)
    d.settle_after_change(shown, "save-as-types.png")
    d.click(type_entry)
    d.settle("save-as-type-chosen.png")
    d.click(NAME_FIELD)
    return True


def save_as_dxf(d, path):
    """Save As through the program's window at 100 % on a 1600 x 1000 screen: type "DXF(ASCII) 2018", the
    name the window proposes (beside the drawing), Enter; waits for the file. True when it was written."""
    if not choose_dxf_2018_in_save_as(d):
        return False
    d.x(["key", "Return"])
    written = desktop_try.wait_for_file(path, SAVE_SECONDS)
    wait_gone(d, "QZQJ_CadSaveProgressWnd_Cls", SAVE_SECONDS)
    d.idle()
    return written


# In the Save As dialog of a drawing shown at 100 % on a 1600 x 1000 screen, the type list's
# "DXF(ASCII)文件[R2018-R2022]" entry when the list drops down over the drawing.
DXF_ASCII_2018_ENTRY = (980, 655)


def save_as_named(d, path, type_entry=DXF_ASCII_2018_ENTRY):
    """Save As from the tool bar, the type at type_entry, the name of path typed over the proposed one,
    Enter; True once the file is there."""
    if not choose_dxf_2018_in_save_as(d, type_entry):
        return False
    d.x(["key", "--clearmodifiers", "ctrl+a"])
    d.x(["type", "--delay", "40", os.path.splitext(os.path.basename(path))[0]])
    d.settle("save-as-named.png")
    d.x(["key", "Return"])
    written = desktop_try.wait_for_file(path, SAVE_SECONDS)
    wait_gone(d, "QZQJ_CadSaveProgressWnd_Cls", SAVE_SECONDS)
    d.idle()
    return written


def run_logged(body, name):
    """Runs body (the viewer's debug log is on: its marker lies in the private program folder) and
    reports the collected failures as an exit code."""
    body()
    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    print(f"{name}: all checks passed")
    return 0


def run_logged_with_ezdxf(body, name):
    """run_logged for a try whose drawings ezdxf writes: skipped with a message when it is missing."""
    if subprocess.run(["/usr/bin/python3", "-c", "import ezdxf"], capture_output=True).returncode != 0:
        print("ezdxf missing: skipped")
        return 0
    return run_logged(body, name)


def longest_run(line):
    padded = np.concatenate([[0], line.astype(int), [0]])
    edges = np.flatnonzero(np.diff(padded))
    runs = list(zip(edges[::2], edges[1::2]))
    return max(runs, key=lambda r: r[1] - r[0]) if runs else (0, 0)


def white_box(png, x0, y0, x1, y1, tall=80):
    """A menu box (white) inside the search window: its left margin is the first column with a long
    white run, its top margin row gives the width. Left, top, right, bottom; None when there is none."""
    a = np.asarray(Image.open(png).convert("RGB")).astype(int)[y0:y1, x0:x1]
    white = a.min(axis=2) > 245
    for c in range(white.shape[1]):
        top, bottom = longest_run(white[:, c])
        if bottom - top >= tall:
            start, end = longest_run(white[top + 2, c:])
            return x0 + c, y0 + top, x0 + c + end, y0 + bottom
    return None


def tab_centres(png, percent, area):
    """Centres of the captions in the layout bar below the drawing area, left to right (the list
    button's icon first): runs of columns with dark ink, split where a gap wider than a few pixels lies."""
    w, h, x, y = area
    k = percent / 100
    top, bottom = y + h + 2, y + h + int(28 * k)
    bar = np.asarray(Image.open(png).convert("RGB"))[top:bottom, x:x + w // 2].astype(int)
    dark = (bar.max(axis=2) < 140).any(axis=0)
    runs, start, gap = [], None, 0
    for i, on in enumerate(list(dark) + [False] * 20):
        if on:
            if start is None:
                start = i
            gap, end = 0, i
        elif start is not None:
            gap += 1
            if gap > int(10 * k):
                runs.append((start, end))
                start = None
    return [(x + (a + b) // 2, (top + bottom) // 2) for a, b in runs]


def open_by_dialog(d, window, path):
    """Ctrl+O on the main window, the path typed into the dialog's name field, Enter. True when the
    dialog came and went."""
    d.x(["windowfocus", "--sync", window])
    d.x(["key", "--clearmodifiers", "ctrl+o"])
    dialog = d.wait_for_window("NP_SkinFileDialog_Cls", timeout=60)
    if not check(dialog is not None, "Ctrl+O: no open dialog"):
        return False
    d.settle("open-dialog.png")
    geometry = d.x(["getwindowgeometry", "--shell", dialog]).stdout
    pos = dict(line.split("=") for line in geometry.split() if "=" in line)
    d.x(["mousemove", "--sync", str(int(pos["X"]) + 280), str(int(pos["Y"]) + 420), "click", "1"])
    d.idle()
    d.x(["key", "--clearmodifiers", "ctrl+a"])
    d.x(["type", "--delay", "40", path])
    d.settle("open-dialog-typed.png")
    d.x(["key", "--clearmodifiers", "Return"])
    return check(d.wait_gone("NP_SkinFileDialog_Cls", 30), "the open dialog stayed open")


def answer_measure_result(d, label):
    """The result box a finished area or perimeter measure shows: its "确定" pressed (from the box's top
    left corner at 100 %), and the box gone. True when it came and went."""
    box = d.wait_for_window("QZQJ_MeasureResultWnd_Cls", timeout=20)
    if not check(box is not None, f"{label}: no result box after the measure"):
        return False
    geometry = d.x(["getwindowgeometry", "--shell", box]).stdout
    values = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
    ok = (int(values["X"]) + 299, int(values["Y"]) + 171)
    d.move(ok)
    d.idle()
    d.click(ok)
    return check(d.wait_gone("QZQJ_MeasureResultWnd_Cls", 10), f"{label}: the result box stayed after OK")
