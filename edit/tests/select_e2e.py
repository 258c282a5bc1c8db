#!/usr/bin/env python3
"""Tries selection and the edit tools in the program as a new user would, on a private Xvfb: a copy of
the shared drawing is opened at the view it was saved with; then, through the tool bar, a move of a
window-selected entity (the picture changes) and its undo (the picture comes back), a copy started
by Ctrl+C whose clipboard record another X program (xclip) reads, and "hide selected" on the yellow construction line
(its ink leaves the view). Screenshots go to the output folder.

    select_e2e.py <program> <drawing> <out folder>
"""
import os
import shutil
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "view", "demo"))
import xshot  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "scripts"))
import desktop_try  # noqa: E402

W, H = 1600, 1000
VIEW = (0, 120, W, 840)  # the drawing area below the tool bar, above the layout tabs
# Places in the program's window at 1600 x 1000.
EDIT_TAB, LAYER_TAB = (294, 58), (237, 58)
MOVE, UNDO, HIDE_SELECTED = (1365, 96), (1546, 58), (724, 96)
# In the view the drawing was saved with: a window around the cyan square alone, a base point inside it,
# a point of the yellow construction line away from everything else, and an empty place.
WINDOW = ((560, 570), (700, 690))
LEADER = (620, 620)
XLINE = (398, 806)
AWAY = (1200, 700)


class Session:
    def __init__(self, program, drawing, out):
        self.out = out
        # User and runtime folders of its own: the viewer hands its drawing to any instance it finds in a
        # shared runtime folder.
        self.desk = desktop_try.XServer(W, H, prefix="np-select-e2e-")
        self.display, self.env = self.desk.display, self.desk.env
        self.drawing = os.path.join(self.desk.tmp, "example.dwg")
        shutil.copyfile(drawing, self.drawing)
        os.chmod(self.drawing, 0o644)
        self.proc = subprocess.Popen([program, self.drawing], env=self.env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.xdo("search", "--sync", "--class", "NorvoPlanoraQev_Cls")
        self.stable()

    def xdo(self, *args):
        return subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, check=True,
                              capture_output=True, text=True, timeout=60).stdout

    def click(self, point, button=1):
        self.desk.move((point[0] - 2, point[1]))
        self.desk.click(point, button)

    def shot(self):
        return xshot.grab(self.display, *VIEW)

    def stable(self, wait=1.0):
        """The view once two looks a while apart agree (a busy machine may still be painting)."""
        last = self.shot()
        for _ in range(30):
            time.sleep(wait)
            now = self.shot()
            if xshot.differing(now, last) == 0:
                return now
            last = now
        return last

    def save(self, name, rows):
        xshot.write_png(os.path.join(self.out, name + ".png"), rows)

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.desk.close()


def yellow(rows):
    return sum(1 for row in rows for (r, g, b) in row if r > 200 and g > 200 and b < 60)


def main():
    program, drawing, out = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    if not shutil.which("xclip") or not os.path.isfile(program):
        print("xclip or the program is missing: nothing tried")
        return 0
    s = Session(program, drawing, out)
    failures = []
    try:
        s.xdo("mousemove", *AWAY)
        before = s.stable()
        s.save("1-before", before)

        # Move: a window around the leader, the right button finishes, base point, target point.
        s.click(EDIT_TAB)
        s.click(MOVE)
        s.click(WINDOW[0])
        s.click(WINDOW[1])
        s.click(AWAY, 3)
        s.click(LEADER)
        s.click((LEADER[0] + 100, LEADER[1] - 60))
        moved = s.stable()
        s.save("2-moved", moved)
        changed = xshot.differing(moved, before)
        print("move: %d pixels changed" % changed)
        if changed == 0:
            failures.append("the move changed nothing on the screen")

        # Away from the entities (no hover light stays), the tool ended, then the undo.
        s.desk.move(AWAY)
        s.desk.key("Escape")
        s.stable()
        s.click(UNDO)
        undone = s.stable()
        s.save("3-undone", undone)
        left = xshot.differing(undone, before)
        print("undo: %d pixels differ from before the move" % left)
        if left != 0:
            failures.append("the undo did not bring the picture back")

        # Copy by Ctrl+C: one click on the construction line, the right button finishes: the record goes
        # out.
        s.xdo("mousemove", *AWAY)
        s.desk.key("ctrl+c")
        s.click(XLINE)
        s.click(AWAY, 3)
        record = b""
        for _ in range(10):  # a busy machine may take a while to write the drawing and offer it
            time.sleep(1)
            record = subprocess.run(["xclip", "-selection", "clipboard", "-t", "AutoCAD.r22", "-o"], env=s.env,
                                    capture_output=True, timeout=20).stdout
            if len(record) == 1120:
                break
        print("clipboard record: %d bytes" % len(record))
        if len(record) != 1120:
            failures.append("another program read no 1120-byte record")
        else:
            path = record[0:520].decode("utf-16-le").split("\0")[0]
            sig = record[1040:1046].decode("utf-16-le")
            flag, = struct.unpack("<i", record[1048:1052])
            print("record names %s, signature %s, flag %d" % (path, sig, flag))
            if not os.path.isfile(path) or sig != "R15" or flag != 1:
                failures.append("the record does not name the written drawing as laid out")
        s.desk.key("Escape")

        # Hide the construction line's layer: its yellow ink leaves the view.
        ink = yellow(s.stable())
        s.click(LAYER_TAB)
        s.click(HIDE_SELECTED)
        s.click(XLINE)
        hidden = s.stable()
        s.save("4-hidden", hidden)
        after = yellow(hidden)
        print("yellow pixels: %d before, %d after hiding the layer" % (ink, after))
        if ink == 0 or after != 0:
            failures.append("the hidden layer's ink stayed")
    finally:
        s.close()
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
