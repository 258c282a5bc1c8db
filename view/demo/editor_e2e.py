#!/usr/bin/env python3
"""Tries the editor of the drawing view as a person would on a private Xvfb: the demo window opens a
drawing; xdotool gives a left drag, a middle drag, wheel notches, a zoom window picked with two clicks
and a middle double click. After each step the screenshot is compared with the kit's own bitmap of
the view as the viewport record now holds it (the demo writes it on the key R), and the world point
under the cursor is checked where the step must keep it there. Screenshots go to the output folder.

    editor_e2e.py <view_demo> <drawing> <out folder>
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import xshot  # noqa: E402
from view_e2e import TITLE, desktop_try, find_window, wait_line  # noqa: E402

W, H = 800, 560


class Session:
    def __init__(self, demo, drawing, out):
        self.out = out
        self.desk = desktop_try.XServer(1280, 1024, prefix="np-editor-e2e-")
        self.display, self.env = self.desk.display, self.desk.env
        self.proc = subprocess.Popen([demo, drawing, "--size", str(W), str(H), "--live-reference",
                                      os.path.join(out, "reference-")], stdout=subprocess.PIPE, env=self.env)
        wait_line(self.proc, "rendered")
        self.wid = find_window(self.env)

    def xdo(self, *args):
        return subprocess.run(["xdotool"] + list(args), env=self.env, check=True, capture_output=True,
                              text=True).stdout

    def move(self, x, y):
        self.xdo("mousemove", str(x), str(y + TITLE))

    def drag(self, button, start, end, steps=6):
        self.move(*start)
        self.xdo("mousedown", str(button))
        for i in range(1, steps + 1):
            self.desk.idle()
            self.move(start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)
        self.desk.idle()
        self.xdo("mouseup", str(button))

    def reference(self):
        """The kit's bitmap of the viewport record and the world point under the cursor."""
        self.desk.idle()
        self.xdo("key", "--window", self.wid, "r")
        parts = wait_line(self.proc, "reference").split()
        if parts[1] != "ok":
            raise RuntimeError("the demo could not render the reference")
        return parts[2], (float(parts[3]), float(parts[4]))

    def check(self, step):
        ref, world = self.reference()
        path = os.path.join(self.out, "%s-reference.png" % step)
        os.replace(ref, path)
        reference = xshot.read_png(path)
        # A busy machine may still be painting the last frame: look again for a while before judging.
        for _ in range(10):
            shot = xshot.grab(self.display, 0, TITLE, W, H)
            diff = xshot.differing(shot, reference)
            if diff == 0:
                break
            time.sleep(0.3)
        xshot.write_png(os.path.join(self.out, "%s-screen.png" % step), shot)
        print("%-22s differing pixels: %d" % (step, diff))
        return diff == 0, world

    def close(self):
        try:
            if self.proc.poll() is None:
                # The demo may be gone before xdotool hears back; its exit code tells.
                subprocess.run(["xdotool", "key", "--window", self.wid, "q"], env=self.env, capture_output=True)
            self.proc.wait(timeout=90)
            print("demo exit code", self.proc.returncode)
        finally:
            self.desk.close()


def same_point(a, b, tolerance):
    return abs(a[0] - b[0]) <= tolerance and abs(a[1] - b[1]) <= tolerance


def main():
    demo, drawing, out = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    s = Session(demo, drawing, out)
    ok = True
    try:
        ok &= s.check("1-open")[0]
        s.move(400, 280)
        s.xdo("click", "--repeat", "2", "--delay", "80", "2")
        ok &= s.check("2-middle-double-click")[0]
        # A world length of about one pixel, from two points a pixel apart.
        s.move(400, 280)
        _, a = s.reference()
        s.move(401, 280)
        _, b = s.reference()
        pixel = max(abs(b[0] - a[0]), abs(b[1] - a[1]))

        for step, button, start, end in (("3-left-drag", 1, (300, 200), (420, 330)),
                                         ("4-middle-drag", 2, (500, 300), (380, 220))):
            s.move(*start)
            _, grabbed = s.reference()
            s.drag(button, start, end)
            good, under = s.check(step)
            kept = same_point(under, grabbed, 1.5 * pixel)
            print("%-22s grabbed point under the cursor: %s" % (step, kept))
            ok &= good and kept

        s.move(460, 300)
        _, before = s.reference()
        for notch in range(3):
            s.xdo("click", "4")
            s.desk.idle()
        good, after = s.check("5-wheel")
        kept = same_point(after, before, 2 * pixel)
        print("%-22s world point under the cursor kept: %s" % ("5-wheel", kept))
        ok &= good and kept

        s.xdo("key", "--window", s.wid, "z")
        print(wait_line(s.proc, "tool"))
        # A window around the corner of the outline now near the top of the view.
        s.move(340, 5)
        s.xdo("click", "1")
        s.desk.idle()
        s.move(520, 120)
        # A point on each side of the rectangle from (340, 5) to (520, 120), away from the drawing.
        edges = [(340, 60), (520, 60), (380, 5), (380, 120)]
        for _ in range(10):
            time.sleep(0.3)
            rubber = xshot.grab(s.display, 0, TITLE, W, H)
            shown = all(any(rubber[y + dy][x + dx] != (0, 0, 0) for dx in (-1, 0, 1) for dy in (-1, 0, 1))
                        for x, y in edges)
            if shown:
                break
        xshot.write_png(os.path.join(out, "6-zoom-window-rubber.png"), rubber)
        print("%-22s rubber rectangle on the screen edges: %s" % ("6-zoom-window", shown))
        ok &= shown
        s.xdo("click", "1")
        ok &= s.check("6-zoom-window")[0]

        s.move(400, 280)
        s.xdo("click", "--repeat", "2", "--delay", "80", "2")
        ok &= s.check("7-middle-double-click")[0]
    finally:
        s.close()
    print("PASS" if ok else "FAIL")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
