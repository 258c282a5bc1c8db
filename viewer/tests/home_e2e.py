#!/usr/bin/python3
"""The home page as a person meets it on an X desktop (Xvfb, xdotool), at 100 % and 150 %: drawings opened
earlier are on the recent page after a start without a drawing, each card's picture (made by the real
thumbnail worker) matches the kit's own rendering of its drawing at 160 x 100; the local drawings panel
browses a folder of copies of the shared drawings and a click opens example_2018.dwg in a tab; a star
click adds a favourite that a second process of the record store lists. Screenshots are kept under
build/home_e2e and compared loosely with the golden pictures in viewer/tests/golden."""
import os
import re
import shutil
import subprocess
import sys
import time

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_match import dilate, ink, views  # noqa: E402
import desktop_session  # noqa: E402
from viewer_desktop_test import BIN, DATA, REFERENCE, Desktop, check, compare, failures, golden  # noqa: E402

FIXTURE = os.path.join(desktop_session.BUILD, "tests", "cadfile", "np_cad_file_fixture")
RECENT = ["sample_2018.dwg", "example_2013.dwg", "example_r14.dwg"]


def natural(name):
    return [(0, int(p), "") if p.isdigit() else (1, 0, p.lower()) for p in re.split(r"(\d+)", name) if p]


def wait_window(d, timeout=60):
    deadline = time.time() + timeout
    while time.time() < deadline:
        out = d.x(["search", "--onlyvisible", "--class", "NorvoPlanoraQev_Cls"]).stdout.split()
        if out:
            return out[0]
        time.sleep(0.2)
    return None


def close(d, viewer, window):
    d.x(["windowfocus", "--sync", window])
    d.x(["key", "--clearmodifiers", "alt+F4"])
    try:
        viewer.wait(timeout=30)
    except subprocess.TimeoutExpired:
        viewer.kill()
        viewer.wait()


def click(d, x, y):
    d.x(["mousemove", "--sync", str(int(x)), str(int(y))])
    d.idle()
    d.x(["click", "1"])
    d.idle()


def columns(width, card, gap):
    """Columns and gap of the card grid for a list width (the grid's own rule)."""
    if width < gap + 2 * card:
        return 1, 0
    e = width // (card + 1)
    g = (width - e * card) // (e - 1)
    while g < gap and e >= 2:
        e -= 1
        g = (width - e * card) // (e - 1) if e > 1 else 0
    return e, (width - e * card) // (e - 1)


def card_match(png, drawing, box):
    x, y, w, h = box
    screen = np.asarray(Image.open(png).convert("RGB"))[y + 2:y + h - 2, x + 2:x + w - 2].astype(int)
    ref = os.path.join(os.path.dirname(png), "kit-" + os.path.basename(drawing) + f"-{w}.png")
    if not os.path.exists(ref):
        subprocess.run([REFERENCE, drawing, "--reference-extents", "Model", str(w), str(h), ref], check=True,
                       timeout=120)
    kit = np.asarray(Image.open(ref).convert("RGB"))[2:h - 2, 2:w - 2].astype(int)
    shown, wanted = ink(screen), ink(kit)
    recall = (wanted & dilate(shown)).sum() / max(1, wanted.sum())
    precision = (shown & dilate(wanted)).sum() / max(1, shown.sum())
    return wanted.sum() > 20 and recall > 0.9 and precision > 0.9, recall, precision


def compare_cards(d, png, cards, percent, timeout=30):
    """The cards load their pictures after the page is shown; a busy machine can leave the screen still
    for a moment before they arrive, so the screen is taken again until every card matches or time is up."""
    deadline = time.time() + timeout
    while True:
        results = [card_match(png, drawing, box) for drawing, box in cards]
        if all(r[0] for r in results) or time.time() > deadline:
            break
        time.sleep(1)
        png = d.shot(f"home-recent-{percent}.png")
    for (drawing, box), (ok, recall, precision) in zip(cards, results):
        label = f"{percent}% {os.path.basename(drawing)}"
        print(f"{label}: card {box}: recall {recall:.3f} precision {precision:.3f}", flush=True)
        check(ok, f"{label}: the card differs from the kit's rendering")


def run(percent):
    s = percent / 100
    d = Desktop(96 * percent // 100)
    try:
        docs = os.path.join(d.tmp, "Documents")
        os.makedirs(os.path.join(d.env["XDG_CONFIG_HOME"]), exist_ok=True)
        with open(os.path.join(d.env["XDG_CONFIG_HOME"], "user-dirs.dirs"), "w") as f:
            f.write(f'XDG_DOCUMENTS_DIR="{docs}"\nXDG_DESKTOP_DIR="{os.path.join(d.tmp, "Desktop")}"\n')
        copies = os.path.join(docs, "drawings")
        os.makedirs(copies)
        names = sorted((n for n in os.listdir(os.path.join(DATA, "drawings")) if n.endswith(".dwg")), key=natural)
        for n in names:
            shutil.copyfile(os.path.join(DATA, "drawings", n), os.path.join(copies, n))

        # Drawings opened earlier: one from the command line, two handed over by later starts.
        opened = [os.path.join(copies, n) for n in RECENT]
        viewer = subprocess.Popen([BIN, opened[0]], env=d.env)
        window = wait_window(d)
        check(window is not None, f"{percent}%: no main window")
        if not window:
            viewer.kill()
            return
        for path in opened[1:]:
            subprocess.run([BIN, path], env=d.env, timeout=60)
        deadline = time.time() + 60
        while len(views(d.log())) < len(opened) and time.time() < deadline:
            time.sleep(0.2)
        close(d, viewer, window)

        # A start without a drawing shows the recent page; the cards get their pictures.
        viewer = subprocess.Popen([BIN, "--WorkMode=start"], env=d.env)
        window = wait_window(d)
        check(window is not None, f"{percent}%: no main window without a drawing")
        if not window:
            viewer.kill()
            return
        thumbs = os.path.join(d.env["XDG_DATA_HOME"], "NorvoPlanoraDataQev", "ThumImg")
        deadline = time.time() + 120
        while time.time() < deadline and len([f for f in os.listdir(thumbs) if f.endswith(".png")]
                                              if os.path.isdir(thumbs) else []) < len(opened):
            time.sleep(0.5)
        d.x(["mousemove", "--sync", "1500", "900"])
        png = d.settle(f"home-recent-{percent}.png")
        golden(png, f"home-{percent}.png")
        card_w, card_h, thumb_h = round(160 * s), round(128 * s), round(100 * s)
        left, top = round(200 * s) + round(20 * s), round(40 * s) + round(64 * s) + round(52 * s) + round(16 * s)
        list_w = 1600 - round(200 * s) - round(20 * s) - round(24 * s)
        cols, gap = columns(list_w, card_w, round(52 * s))
        extra = (list_w - cols * card_w) % (cols - 1) if cols > 2 else 0
        # Newest first: the last drawing opened is the first card.
        cards = []
        for i, path in enumerate(reversed(opened)):
            col = i % cols
            x = left + col * (card_w + gap) + min(col, extra)
            y = top + (i // cols) * (card_h + round(16 * s))
            cards.append((path, (x, y, card_w, thumb_h)))
        compare_cards(d, png, cards, percent)

        # A star on the first card: the record store says so to a second process.
        first_x, first_y = left, top
        d.x(["mousemove", "--sync", str(first_x + card_w // 2), str(first_y + thumb_h // 2)])
        d.idle()
        click(d, first_x + card_w - round(6 * s) - round(12 * s), first_y + round(6 * s) + round(12 * s))
        db = os.path.join(d.env["XDG_DATA_HOME"], "NorvoPlanoraDataQev", "DB")
        listed = subprocess.run([FIXTURE, db, "qz_cad_file_mananger_mutex", "qz_cad_file_mananger_share_buf", "list"],
                                env=d.env, capture_output=True, text=True, timeout=60).stdout
        check(f"1\t{opened[-1]}" in listed, f"{percent}%: the second process does not list the favourite: {listed!r}")

        # The local drawings: the documents folder at the root, the folder of copies, example_2018.dwg.
        click(d, round(100 * s), round(40 * s) + round(64 * s) + round(2 * 44 * s) + round(20 * s))
        png = d.shot(f"home-local-root-{percent}.png")
        pixels = np.asarray(Image.open(png).convert("RGB")).astype(int)
        row_h = round(48 * s)
        list_top = round(40 * s) + round(64 * s) + round(12 * s) + round(44 * s) + round(4 * s) + round(32 * s)
        icon_x = round(200 * s) + round(12 * s) + round(8 * s)
        rows = 0
        while True:
            y = list_top + rows * row_h
            cell = pixels[y + row_h // 4:y + 3 * row_h // 4, icon_x:icon_x + round(20 * s)]
            if y + row_h > 1000 or cell.size == 0 or cell.min() > 200:
                break
            rows += 1
        check(rows >= 3, f"{percent}%: the root lists {rows} rows")
        documents_row = rows - 2
        row_y = lambda r: list_top + r * row_h + row_h // 2  # noqa: E731
        click(d, round(400 * s), row_y(documents_row))
        click(d, round(400 * s), row_y(0))
        png = d.shot(f"home-local-copies-{percent}.png")
        target = names.index("example_2018.dwg")
        before = len(views(d.log()))
        click(d, round(400 * s), row_y(target))
        deadline = time.time() + 60
        while len(views(d.log())) <= before and time.time() < deadline:
            time.sleep(0.2)
        png = d.settle(f"home-opened-{percent}.png")
        check(len(views(d.log())) > before, f"{percent}%: a click on example_2018.dwg opened no drawing")
        if len(views(d.log())) > before:
            compare(png, os.path.join(copies, "example_2018.dwg"), "Model", views(d.log())[-1],
                    f"{percent}% example_2018.dwg opened from the local panel")
        close(d, viewer, window)
    finally:
        d.close()


def main():
    if not os.path.exists(os.path.join(DATA, "drawings", "example_2018.dwg")):
        print("shared drawings missing: skipped")
        return 0
    for percent in (100, 150):
        run(percent)
    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    print("home page on the desktop: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
