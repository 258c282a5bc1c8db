#!/usr/bin/python3
"""The find text window tried as a new user would, on an X desktop (Xvfb, xdotool) with a copy of
example_2018.dwg: the text row's "查找文字" opens the window at the main window's top-right corner; a
word that ezdxf reads in the drawing, typed, fills the list and the counter with at least ezdxf's count;
Enter steps to the next match, and the screenshot shows the orange outline around it with the view
zoomed so that the match's smaller side is at least 30 pixels; a rectangle picked through the region
menu around the outlined match keeps only what lies inside; the close button ends the window and the
view's right-click menu "文字查找/替换" opens it again. Golden pictures of the window at 100 and 150
percent. Then, on a copy of example_2018.dxf: Ctrl+F opens the find entry window with the text window;
a word and its replacement typed, "全部替换" replaces every match and the drawing area matches the kit's
own rendering of the saved drawing; Ctrl+Z brings the old texts back and Ctrl+Y the new ones, each
saved with Ctrl+S and read by ezdxf; the entry window's shape tab starts the select-shape tool (the
cursor over the view changes). Golden pictures of the entry window at 100 and 150 percent.
Screenshots go to build/find-text."""
import os
import re
import shutil
import subprocess
import sys

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.normpath(os.path.join(HERE, "..", "..", "..", "tests")))
import desktop_session  # noqa: E402
from desktop_session import desktop_try  # noqa: E402
from desktop_session import Desktop, check, close_viewer, golden, start_viewer, wait_for_window, wait_gone  # noqa: E402
from desktop_session import compare, save_with_ctrl_s, white_box  # noqa: E402
from screen_match import views  # noqa: E402

ROOT, DATA = sys.argv[1], sys.argv[2]
desktop_session.setup(ROOT, "find-text")

WINDOW = "QZQJ_FindTextWnd_Cls"
TEXT_TAB = (349, 57)
FIND_TEXT = (687, 96)
WORD = "teksto"
# Inside the window at 100 %: the scope button, the close button, the first list row.
SCOPE_BUTTON = (318, 102)
CLOSE_BUTTON = (362, 21)
ORANGE = np.array([230, 81, 0])
ENTRY = "QZQJ_FindEntityWnd_Cls"
# Inside the text window at 100 %: the replace box, then (with the replace row shown) 全部替换.
REPLACE_BOX = (25, 102)
REPLACE_ALL = (330, 138)
NEW_WORD = "vorto"


def ezdxf_count(word):
    """Texts of the model that hold the word, ignoring case (texts, multi-line plain texts, visible
    attributes of references), as ezdxf reads the drawing's DXF twin."""
    script = (
        "import ezdxf, sys\n"
        "doc = ezdxf.readfile(sys.argv[1])\n"
        "w = sys.argv[2].upper()\n"
        "n = 0\n"
        "for e in doc.modelspace():\n"
        "    t = e.dxftype()\n"
        "    if t == 'TEXT': n += w in e.dxf.text.upper()\n"
        "    elif t == 'MTEXT': n += w in e.plain_text().upper()\n"
        "    elif t == 'INSERT':\n"
        "        n += sum(w in a.dxf.text.upper() for a in e.attribs if not a.is_invisible)\n"
        "print(n)\n")
    out = subprocess.run(["/usr/bin/python3", "-c", script, os.path.join(DATA, "drawings", "example_2018.dxf"), word],
                         capture_output=True, text=True, timeout=120)
    return int(out.stdout.strip() or -1)


def geometry(d, window):
    out = d.x(["getwindowgeometry", "--shell", window]).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values.get("X", 0)), int(values.get("Y", 0)), int(values.get("WIDTH", 0)), int(values.get("HEIGHT", 0))


def log_lines(d, pattern):
    return [m.groups() for m in re.finditer(pattern, d.log())]


def wait_log(d, pattern, count, timeout=30):
    """The groups of the count-th line that matches, once it is in the log."""
    found = desktop_try.wait_until(lambda: len(log_lines(d, pattern)) >= count, timeout, 0.2)
    lines = log_lines(d, pattern)
    return lines[count - 1] if found and len(lines) >= count else None


def click(d, point, button="1"):
    d.x(["mousemove", "--sync", str(point[0]), str(point[1]), "click", button])
    d.idle()


def outline_box(png, hole):
    """The bounding box (left, top, right, bottom) of the outline's orange on the screen, leaving out
    the window's rectangle hole; None without orange."""
    a = np.asarray(Image.open(png).convert("RGB")).astype(int)
    mask = np.abs(a - ORANGE).max(axis=2) < 40
    hx, hy, hw, hh = hole
    mask[max(0, hy - 8):hy + hh + 8, max(0, hx - 8):hx + hw + 8] = False
    mask[:116, :] = False
    ys, xs = np.nonzero(mask)
    if len(xs) < 20:
        return None
    return int(xs.min()), int(ys.min()), int(xs.max()), int(ys.max())


def list_rows_with_text(png, window, rows):
    """How many of the first rows of the list show text (dark pixels in their text column)."""
    x, y, w, h = window
    a = np.asarray(Image.open(png).convert("RGB")).astype(int)
    shown = 0
    for i in range(rows):
        top = y + 154 + 29 * i
        strip = a[top + 6:top + 23, x + 60:x + w - 30]
        shown += int((strip.max(axis=2) < 120).sum() > 10)
    return shown


def run():
    d = Desktop(96)
    try:
        drawing = os.path.join(d.tmp, "example_2018.dwg")
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dwg"), drawing)
        viewer, window = start_viewer(d, drawing, timeout=120)
        if not check(window is not None, "no main window"):
            viewer.kill()
            return
        before = d.settle("0-opened.png")
        click(d, TEXT_TAB)
        click(d, FIND_TEXT)
        find = wait_for_window(d, WINDOW, timeout=30)
        if not check(find is not None, "the tool bar's 查找文字 opened no window"):
            viewer.kill()
            return
        opened = d.settle_after_change(before, "1-opened.png")
        fx, fy, fw, fh = geometry(d, find)
        mx, my, mw, mh = geometry(d, window)
        print(f"find window at {fx},{fy} {fw}x{fh}; main window {mx},{my} {mw}x{mh}", flush=True)
        check(abs((mx + mw) - (fx + fw) - 5) <= 2, "the window is not 5 px inside the main window's right edge")
        check(fy > my + 100, "the window is not below the view's top")

        # A word ezdxf reads in the drawing: the list and the counter fill as it is typed.
        wanted = ezdxf_count(WORD)
        check(wanted >= 2, f"ezdxf counts {wanted} texts with '{WORD}'")
        d.x(["type", "--delay", "80", WORD])
        d.idle()
        found = wait_log(d, r"Find text: (\d+) matches\n", len(WORD))
        matches = int(found[0]) if found else 0
        print(f"'{WORD}': {matches} matches, ezdxf counts {wanted}", flush=True)
        check(matches >= wanted, f"'{WORD}': {matches} matches, fewer than ezdxf's {wanted}")
        typed = d.settle_after_change(opened, "2-typed.png")
        rows = list_rows_with_text(typed, (fx, fy, fw, fh), min(matches, 10))
        check(rows == min(matches, 10), f"{rows} list rows show text, not {min(matches, 10)}")
        golden(typed, "findtextwnd-screen-100.png", (fx, fy, fx + fw, fy + fh))

        # Enter steps to the second match: outlined in orange, zoomed to at least 30 px.
        selections = len(log_lines(d, r"Find text: match (\d+)/(\d+)\n"))
        d.x(["key", "Return"])
        d.idle()
        check(wait_log(d, r"Find text: match (\d+)/(\d+)\n", selections + 1) == ("2", str(matches)),
              "Enter did not make the second match current")
        stepped = d.settle_after_change(typed, "3-enter.png")
        box = outline_box(stepped, (fx, fy, fw, fh))
        print(f"outline box {box}", flush=True)
        if check(box is not None, "no orange outline in the view after Enter"):
            check(min(box[2] - box[0], box[3] - box[1]) >= 30, f"the outlined match is smaller than 30 px: {box}")

        # The region menu: pick a rectangle around the outlined match; only what is inside stays.
        if box:
            scope = (fx + SCOPE_BUTTON[0], fy + SCOPE_BUTTON[1])
            click(d, scope)
            menu = d.settle("4-menu.png")
            popup = white_box(menu, scope[0] - 60, scope[1] + 8, scope[0] + 300, scope[1] + 200, 40)
            check(popup is not None, "the scope button opened no menu")
            if popup:
                click(d, (popup[0] + 40, popup[1] + 6 + 28 + 14))
                left, top, right, bottom = box[0] - 20, box[1] - 20, box[2] + 20, box[3] + 20
                click(d, (left, top))
                d.x(["mousemove", "--sync", str((left + right) // 2), str((top + bottom) // 2)])
                d.idle()
                d.x(["mousemove", "--sync", str(right), str(bottom)])
                d.idle()
                click(d, (right, bottom))
                inside = wait_log(d, r"Find text: (\d+) matches in the rectangle\n", 1)
                kept = int(inside[0]) if inside else -1
                print(f"rectangle keeps {kept} of {matches}", flush=True)
                check(1 <= kept < matches, f"the rectangle keeps {kept} of {matches} matches")
                d.settle("5-rectangle.png")

        # The close button ends the window; the right-click menu opens it again.
        click(d, (fx + CLOSE_BUTTON[0], fy + CLOSE_BUTTON[1]))
        check(wait_gone(d, WINDOW), "the close button did not end the window")
        spot = (300, 300)
        d.x(["mousemove", "--sync", str(spot[0]), str(spot[1])])
        d.idle()
        d.x(["click", "3"])
        d.idle()
        menu = d.shot("6-context-menu.png")
        popup = white_box(menu, spot[0] - 10, spot[1] - 10, spot[0] + 300, spot[1] + 800, 300)
        if check(popup is not None, "no right-click menu"):
            # 全屏, CAD图彩色显示, 视口管理, 视图模式, 旋转屏幕, 布局转模型, a line, 删除, 修改, 复制, 剪切,
            # 粘贴, a line, 移动, 缩放, 旋转, 打散, a line, then 文字查找/替换.
            y = popup[1] + 19 + 15 * 28 + 3 * 9
            click(d, (popup[0] + 60, y))
            check(wait_for_window(d, WINDOW, timeout=20) is not None, "文字查找/替换 opened no window")
            d.settle("7-again.png")
        check(close_viewer(d, viewer, window) == 0, "Alt+F4 did not end the viewer cleanly")
    finally:
        d.close()


def look(percent):
    d = Desktop(96 * percent // 100)
    try:
        drawing = os.path.join(d.tmp, "example_2018.dwg")
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dwg"), drawing)
        viewer, window = start_viewer(d, drawing, timeout=120)
        if not check(window is not None, f"{percent}%: no main window"):
            viewer.kill()
            return
        before = d.settle(f"{percent}-opened.png")
        k = percent / 100
        click(d, (int(TEXT_TAB[0] * k), int(TEXT_TAB[1] * k)))
        row = d.settle(f"{percent}-text-row.png")
        # The text row's buttons move with the scale: find "查找文字" by the window it opens.
        button = (int(FIND_TEXT[0] * k), int(FIND_TEXT[1] * k)) if percent == 100 else find_button(row, k)
        click(d, button)
        find = wait_for_window(d, WINDOW, timeout=30)
        if check(find is not None, f"{percent}%: the window did not open"):
            # Typed once the window is drawn and its box has the focus, or the first keys are lost.
            d.settle(f"{percent}-window-opened.png")
            d.x(["type", "--delay", "80", WORD])
            d.idle()
            wait_log(d, r"Find text: (\d+) matches\n", len(WORD))
            x, y, w, h = geometry(d, find)
            shown = d.settle_after_change(before, f"{percent}-window.png")
            golden(shown, f"findtextwnd-screen-{percent}.png", (x, y, x + w, y + h))
        check(close_viewer(d, viewer, window) == 0, f"{percent}%: Alt+F4 did not end the viewer cleanly")
    finally:
        d.close()


def find_button(png, k):
    """The centre of the text row's fourth button (单行文字, 多行文字, 修改文字, 查找文字) at scale k: the
    row's buttons are the runs of non-background pixels along the row's middle."""
    a = np.asarray(Image.open(png).convert("RGB")).astype(int)
    y = int(96 * k)
    line = a[y - int(8 * k):y + int(8 * k), :, :].min(axis=0)
    dark = (line.max(axis=1) < 140)
    # Icons and labels are dark; buttons are separated by gaps wider than 14 px (scaled).
    runs, start, gap = [], None, 0
    for x, on in enumerate(dark):
        if on:
            if start is None:
                start = x
            last, gap = x, 0
        elif start is not None:
            gap += 1
            if gap > int(14 * k):
                runs.append((start, last))
                start = None
    if start is not None:
        runs.append((start, last))
    centres = [((a + b) // 2) for a, b in runs if b - a > int(30 * k)]
    # 全图, 平移, 单行文字, 多行文字, 修改文字, 查找文字.
    return (centres[5], y) if len(centres) > 5 else (int(FIND_TEXT[0] * k), y)


def texts_in(path):
    """The texts of the model of a DXF (texts, multi-line plain texts, attributes) as ezdxf reads them."""
    script = (
        "import ezdxf, sys\n"
        "doc = ezdxf.readfile(sys.argv[1])\n"
        "for e in doc.modelspace():\n"
        "    t = e.dxftype()\n"
        "    if t == 'TEXT': print(e.dxf.text)\n"
        "    elif t == 'MTEXT': print(e.plain_text().replace(chr(10), ' '))\n"
        "    elif t == 'INSERT':\n"
        "        for a in e.attribs: print(a.dxf.text)\n")
    out = subprocess.run(["/usr/bin/python3", "-c", script, path], capture_output=True, text=True, timeout=120)
    return out.stdout if out.returncode == 0 else None


def holding(texts, word):
    return sum(word.upper() in line.upper() for line in (texts or "").splitlines())


def replace_try():
    d = Desktop(96)
    try:
        drawing = os.path.join(d.tmp, "example_2018.dxf")
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dxf"), drawing)
        viewer, window = start_viewer(d, drawing, timeout=120)
        if not check(window is not None, "replace: no main window"):
            viewer.kill()
            return
        area = views(d.log())[-1]
        before = d.settle("r0-opened.png")
        d.x(["windowfocus", "--sync", window])
        d.x(["mousemove", "--sync", str(area[2] + 200), str(area[3] + 200)])
        d.idle()
        d.x(["key", "--clearmodifiers", "ctrl+f"])
        entry = wait_for_window(d, ENTRY, timeout=30)
        find = wait_for_window(d, WINDOW, timeout=30)
        if not check(entry is not None and find is not None, "Ctrl+F opened no entry window with its text window"):
            viewer.kill()
            return
        d.settle_after_change(before, "r1-ctrl-f.png")
        ex, ey, ew, eh = geometry(d, entry)
        mx, my, _, _ = geometry(d, window)
        check(ex - mx == 8, f"the entry window is {ex - mx} px from the main window's left, not 8")
        old_count = holding(texts_in(drawing), WORD)
        fx, fy, fw, fh = geometry(d, find)
        click(d, (fx + 60, fy + 40))  # the find text box
        d.x(["type", "--delay", "80", WORD])
        d.idle()
        wait_log(d, r"Find text: (\d+) matches\n", len(WORD))
        click(d, (fx + REPLACE_BOX[0], fy + REPLACE_BOX[1]))
        d.x(["type", "--delay", "80", NEW_WORD])
        d.idle()
        shot = d.settle("r2-typed.png")
        fx, fy, fw, fh = geometry(d, find)
        golden(shot, "findtextwnd-replace-screen-100.png", (fx, fy, fx + fw, fy + fh))
        click(d, (fx + REPLACE_ALL[0], fy + REPLACE_ALL[1]))
        d.settle("r3-replaced.png")
        # The windows go, the drawing area is compared with the kit's rendering of the saved drawing.
        click(d, (fx + CLOSE_BUTTON[0], fy + CLOSE_BUTTON[1]))
        wait_gone(d, WINDOW)
        click(d, (ex + ew - 22, ey + eh // 2))
        wait_gone(d, ENTRY)

        def saved(name):
            save_with_ctrl_s(d, window, drawing, name)
            png = d.settle(f"{name}.png")
            kept = os.path.join(desktop_session.OUT, f"{name}.dxf")
            shutil.copyfile(drawing, kept)
            compare(png, kept, "Model", area, name)
            return texts_in(kept)

        new_texts = saved("r4-replaced")
        print(f"'{WORD}' in {old_count} texts before, {holding(new_texts, WORD)} after; "
              f"'{NEW_WORD}' in {holding(new_texts, NEW_WORD)}", flush=True)
        check(old_count >= 2 and holding(new_texts, WORD) == 0, f"'{WORD}' is still in the saved drawing")
        check(holding(new_texts, NEW_WORD) >= old_count, f"'{NEW_WORD}' is not where '{WORD}' was")
        d.x(["windowfocus", "--sync", window])
        d.x(["key", "--clearmodifiers", "ctrl+z"])
        d.idle()
        undone = saved("r5-undo")
        check(holding(undone, WORD) == old_count and holding(undone, NEW_WORD) == 0,
              "Ctrl+Z did not bring every old text back")
        d.x(["windowfocus", "--sync", window])
        d.x(["key", "--clearmodifiers", "ctrl+y"])
        d.idle()
        redone = saved("r6-redo")
        check(holding(redone, WORD) == 0 and holding(redone, NEW_WORD) >= old_count, "Ctrl+Y did not replace again")

        # The shape tab of the entry window starts the select-shape tool: its prompt shows over the view
        # (screenshots carry no cursor); Esc over the view ends it.
        d.x(["windowfocus", "--sync", window])
        d.x(["key", "--clearmodifiers", "ctrl+f"])
        entry = wait_for_window(d, ENTRY, timeout=30)
        if check(entry is not None, "Ctrl+F did not open the entry window again"):
            ex, ey, ew, eh = geometry(d, entry)
            plain = d.settle("r7-before-shape.png")
            click(d, (ex + 8 + 108 + 8 + 54, ey + eh // 2))
            picking = d.settle_after_change(plain, "r8-shape-tool.png")

            def prompt_shown(png):
                a = np.asarray(Image.open(png).convert("RGB")).astype(int)
                cx, top = area[2] + area[0] // 2, area[3]
                band = a[top + 6:top + 24, cx - 150:cx + 150]
                return (band.min(axis=2) > 240).mean() > 0.6
            check(prompt_shown(picking) and not prompt_shown(plain), "the shape tab did not start the select-shape tool")
            inside = (area[2] + area[0] // 3, area[3] + area[1] // 2)
            d.x(["mousemove", "--sync", str(inside[0]), str(inside[1])])
            d.idle()
            d.x(["key", "Escape"])
            d.idle()
            ended = d.settle_after_change(picking, "r9-shape-ended.png")
            check(not prompt_shown(ended), "Esc did not end the select-shape tool")
        check(close_viewer(d, viewer, window) == 0, "replace: Alt+F4 did not end the viewer cleanly")
    finally:
        d.close()


def entry_look(percent):
    d = Desktop(96 * percent // 100)
    try:
        drawing = os.path.join(d.tmp, "example_2018.dwg")
        shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dwg"), drawing)
        viewer, window = start_viewer(d, drawing, timeout=120)
        if not check(window is not None, f"entry {percent}%: no main window"):
            viewer.kill()
            return
        d.settle(f"e{percent}-opened.png")
        d.x(["windowfocus", "--sync", window])
        d.x(["key", "--clearmodifiers", "ctrl+f"])
        entry = wait_for_window(d, ENTRY, timeout=30)
        if check(entry is not None, f"entry {percent}%: Ctrl+F opened nothing"):
            wait_for_window(d, WINDOW, timeout=30)
            x, y, w, h = geometry(d, entry)
            golden(d.settle(f"e{percent}-entry.png"), f"findentitywnd-screen-{percent}.png", (x, y, x + w, y + h))
        check(close_viewer(d, viewer, window) == 0, f"entry {percent}%: Alt+F4 did not end the viewer cleanly")
    finally:
        d.close()


steps = [run, lambda: look(100), lambda: look(150), replace_try, lambda: entry_look(100), lambda: entry_look(150)]
if os.environ.get("NP_FIND_E2E_REPLACE_ONLY"):
    steps = steps[3:]
sys.exit(desktop_session.run_logged(lambda: [step() for step in steps], "find text"))
