#!/usr/bin/env python3
"""Tries the drawing view as a person would on a private Xvfb: the demo window opens a drawing, its
screenshot is compared with the kit's own bitmap of the same layout at that size; xdotool resizes the
window and presses the keys that switch to each paper layout and back, and every step is compared
again. Screenshots go to the output folder.

    view_e2e.py <view_demo> <drawing> <out folder>
"""
import os
import select
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import xshot  # noqa: E402

TITLE = 32


def wait_line(proc, prefix, timeout=30):
    end = time.time() + timeout
    buf = b""
    while time.time() < end:
        r, _, _ = select.select([proc.stdout], [], [], 0.2)
        if r:
            line = proc.stdout.readline()
            if not line:
                break
            if line.decode().startswith(prefix):
                return line.decode().strip()
    raise RuntimeError("no line " + prefix)


def check(demo, drawing, display, out, layout, w, h, step):
    ref = os.path.join(out, "%s-reference.png" % step)
    subprocess.run([demo, drawing, "--reference", layout, str(w), str(h), ref], check=True)
    time.sleep(0.5)
    shot = xshot.grab(display, 0, TITLE, w, h)
    path = os.path.join(out, "%s-screen.png" % step)
    xshot.write_png(path, shot)
    diff = xshot.differing(shot, xshot.read_png(ref))
    print("%-24s layout %-10s %dx%d differing pixels: %d" % (step, layout, w, h, diff))
    return diff == 0


def main():
    demo, drawing, out = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    display = ":%d" % (90 + os.getpid() % 50)
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    env = dict(os.environ, DISPLAY=display)
    ok = True
    try:
        proc = subprocess.Popen([demo, drawing, "--size", "800", "560"], stdout=subprocess.PIPE, env=env)
        first = wait_line(proc, "rendered")
        layout = first.split()[1]
        ok &= check(demo, drawing, display, out, layout, 800, 560, "1-open")
        wid = subprocess.run(["xdotool", "search", "--name", "NorvoPlanora view"], env=env,
                             capture_output=True, text=True).stdout.split()[0]
        subprocess.run(["xdotool", "windowsize", wid, "640", str(420 + TITLE)], env=env, check=True)
        time.sleep(1.0)
        subprocess.run(["xdotool", "key", "--window", wid, "0"], env=env, check=True)
        line = wait_line(proc, "rendered")
        ok &= check(demo, drawing, display, out, line.split()[1], 640, 420, "2-resized")
        for i, key in enumerate(["1", "2", "0"]):
            subprocess.run(["xdotool", "key", "--window", wid, key], env=env, check=True)
            line = wait_line(proc, "rendered")
            ok &= check(demo, drawing, display, out, line.split()[1], 640, 420, "%d-key-%s" % (3 + i, key))
        subprocess.run(["xdotool", "key", "--window", wid, "q"], env=env)
        proc.wait(timeout=10)
    finally:
        xvfb.terminate()
    print("PASS" if ok else "FAIL")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
