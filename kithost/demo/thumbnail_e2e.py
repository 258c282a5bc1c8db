#!/usr/bin/env python3
"""Tries the thumbnail manager as a person would on a private Xvfb: the demo window asks for the
thumbnails of every shared drawing (copies in a temporary folder), real workers make them, and each
row on screen must equal the picture the worker rendered with the kit; a click on the first row's
remove button empties that row and its picture file goes; a second run of the demo finds the other
thumbnails in the records without starting a worker for them. Copies named "ä.dwg" and "Ä.dwg" show
that a case difference of a non-ASCII letter makes two drawings on the X11 backend too.

    thumbnail_e2e.py <thumbnail_demo> <program> <drawings folder> <out folder>
"""
import os
import select
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import desktop_try  # noqa: E402

ROW_H, THUMB_W, THUMB_H = 130, 160, 120


def wait_line(proc, prefix, timeout):
    end = time.time() + timeout
    while time.time() < end:
        r, _, _ = select.select([proc.stdout], [], [], 0.2)
        if r:
            line = proc.stdout.readline()
            if not line:
                break
            if line.decode().startswith(prefix):
                return line.decode().strip()
    raise RuntimeError("no line " + prefix)


def row_rect(i):
    return 10, 10 + ROW_H * i, THUMB_W, THUMB_H


def to_rows(raw, w, h):
    return [[tuple(raw[3 * (j * w + i): 3 * (j * w + i) + 3]) for i in range(w)] for j in range(h)]


def read_png(path):
    """Rows of (r, g, b) of a PNG file, through ImageMagick."""
    raw = subprocess.run(["convert", path, "-alpha", "off", "-depth", "8", "rgb:-"], capture_output=True,
                         check=True).stdout
    return to_rows(raw, THUMB_W, THUMB_H)


def grab_row(display, i, save=None):
    x, y, w, h = row_rect(i)
    env = dict(os.environ, DISPLAY=display)
    # The X server composes on its own time: take the picture again for a while until it settles.
    last = None
    for _ in range(20):
        raw = subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "-depth", "8",
                              "rgb:-"], env=env, capture_output=True, check=True).stdout
        if raw == last:
            break
        last = raw
        time.sleep(0.1)
    if save:
        subprocess.run(["convert", "-size", "%dx%d" % (w, h), "-depth", "8", "rgb:-", save], input=last, check=True)
    return to_rows(last, w, h)


def differing(a, b):
    return sum(1 for ra, rb in zip(a, b) for pa, pb in zip(ra, rb) if max(abs(p - q) for p, q in zip(pa, pb)) > 2)


def main():
    demo, program, drawings, out = sys.argv[1:5]
    os.makedirs(out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="np_thumb_e2e_")
    copies = os.path.join(work, "drawings")
    data = os.path.join(work, "data")
    os.makedirs(copies)
    names = sorted(n for n in os.listdir(drawings) if n.endswith((".dwg", ".dxf")))
    for n in names:
        shutil.copy(os.path.join(drawings, n), copies)
    # Two names that differ only in the case of a non-ASCII letter are two drawings to the manager, also
    # under the locale the X11 backend sets: two rows, two workers, two records.
    for n in ("\u00e4.dwg", "\u00c4.dwg"):
        shutil.copy(os.path.join(drawings, "example_2013.dwg"), os.path.join(copies, n))
    names = sorted(n for n in os.listdir(copies))
    height = 40 + ROW_H * len(names)
    desk = desktop_try.XServer(1280, height, prefix="np-thumbnail-e2e-")
    display, env = desk.display, desk.env
    ok = True
    try:
        proc = subprocess.Popen([demo, copies, data, program], stdout=subprocess.PIPE, env=env)
        ready = wait_line(proc, "ready", 600)
        print(ready)
        if ready != "ready workers=%d" % len(names):
            print("FAIL: expected one worker per drawing")
            ok = False
        db = sqlite3.connect(os.path.join(data, "DB", "cadfilerecords.db"))
        pictures = {os.path.basename(f): p for f, p in db.execute("select File, ImgPath from thumimg")}
        db.close()
        first_png = None
        for i, n in enumerate(names):
            shot = grab_row(display, i, os.path.join(out, "row%02d.png" % i))
            if n not in pictures:
                print("row %d %s: no picture recorded" % (i, n))
                continue
            if i == 0:
                first_png = pictures[n]
            ref = read_png(pictures[n])
            diff = differing(shot, ref)
            print("row %d %s: %d of %d pixels differ from the worker's picture" % (i, n, diff, THUMB_W * THUMB_H))
            ok &= diff == 0
        wid = subprocess.run(["xdotool", "search", "--name", "Thumbnails"], env=env, capture_output=True,
                             text=True, check=True).stdout.split()[0]
        subprocess.run(["xdotool", "mousemove", "--window", wid, "240", "70", "click", "1"], env=env, check=True)
        wait_line(proc, "removed 0", 30)
        shot = grab_row(display, 0, os.path.join(out, "row00-removed.png"))
        empty = all(px == (255, 255, 255) for r in shot for px in r)
        print("row 0 after remove: %s" % ("empty" if empty else "NOT empty"))
        ok &= empty
        gone = first_png is not None and bool(desktop_try.wait_until(lambda: not os.path.exists(first_png), 30))
        print("row 0 picture file deleted: %s" % gone)
        ok &= gone
        proc.terminate()
        proc.wait()

        proc = subprocess.Popen([demo, copies, data, program], stdout=subprocess.PIPE, env=env)
        ready = wait_line(proc, "ready", 300)
        print("second run: " + ready)
        # Only the removed row needs a worker again.
        ok &= ready == "ready workers=1"
        for i in range(1, len(names)):
            if names[i] not in pictures or differing(grab_row(display, i), read_png(pictures[names[i]])):
                print("second run row %d differs" % i)
                ok = False
        proc.terminate()
        proc.wait()
    finally:
        desk.close()
        shutil.rmtree(work, ignore_errors=True)
    print("OK" if ok else "FAILED")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
