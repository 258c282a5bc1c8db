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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import desktop_try  # noqa: E402

TITLE = 32


def wait_line(proc, prefix, timeout=60):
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


def check(demo, drawing, display, out, layout, w, h, step, extents=False, mono=False):
    ref = os.path.join(out, "%s-reference.png" % step)
    mode = "--reference-mono" if mono else ("--reference-extents" if extents else "--reference")
    subprocess.run([demo, drawing, mode, layout, str(w), str(h), ref], check=True)
    expected = xshot.read_png(ref)
    # The server composes on its own time, the more so on a busy machine: look again for a while.
    end = time.time() + 10
    while True:
        shot = xshot.grab(display, 0, TITLE, w, h)
        diff = xshot.differing(shot, expected)
        if diff == 0 or time.time() > end:
            break
        time.sleep(0.25)
    path = os.path.join(out, "%s-screen.png" % step)
    xshot.write_png(path, shot)
    print("%-24s layout %-10s %dx%d differing pixels: %d" % (step, layout, w, h, diff))
    return diff == 0


def ink_bounds(rows):
    xs = [x for row in rows for x, p in enumerate(row) if p != (255, 255, 255)]
    return (min(xs), max(xs)) if xs else (None, None)


def find_window(env, timeout=20):
    """The demo's window id; under load the server may list it a while after the first picture."""
    end = time.time() + timeout
    while True:
        ids = subprocess.run(["xdotool", "search", "--name", "NorvoPlanora view"], env=env,
                             capture_output=True, text=True).stdout.split()
        if ids or time.time() > end:
            return ids[0] if ids else None
        time.sleep(0.25)


def quit_demo(proc, wid, env, timeout=90):
    """"q" to the demo's window until it has ended (a loaded machine can lose a key sent to a window
    that is busy drawing); its exit code, or None at the deadline."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        subprocess.run(["xdotool", "key", "--window", wid, "q"], env=env, stderr=subprocess.DEVNULL)
        try:
            return proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            continue
    return None


def hint_check(demo, drawing, display, env, out, golden_dir, percent):
    """The prompt bar at a UI scale: whole, centred, and as the golden picture shows it."""
    w, h = 900, 500
    proc = subprocess.Popen([demo, drawing, "--size", str(w), str(h), "--scale", str(percent)],
                            stdout=subprocess.PIPE, env=env)
    ok = True
    try:
        wait_line(proc, "rendered")
        wid = find_window(env)
        subprocess.run(["xdotool", "key", "--window", wid, "h"], env=env, check=True)
        shown = wait_line(proc, "hint shown").split()
        x, y, bw, bh = (int(v) for v in shown[2:6])
        vx, vy, vw, vh = (int(v) for v in shown[7:11])
        size_ok = (bw, bh) == (460 * percent // 100, 28 * percent // 100)
        placed = abs((x - vx) - (vx + vw - (x + bw))) <= 1 and y - vy == (3 * percent + 50) // 100
        print("hint bar at %d%%: %dx%d at %d,%d of the view's %dx%d at %d,%d" % (percent, bw, bh, x, y, vw, vh, vx, vy))
        golden = os.path.join(golden_dir, "hint-%d.png" % percent)
        expected = xshot.read_png(golden) if os.path.exists(golden) else None
        # Looked at again for a while: the server composes on its own time.
        end = time.time() + (10 if expected is not None else 1)
        while True:
            rows = xshot.grab(display, x, y, bw, bh)
            if (expected is not None and xshot.differing(rows, expected) == 0) or time.time() > end:
                break
            time.sleep(0.25)
        path = os.path.join(out, "hint-%d.png" % percent)
        xshot.write_png(path, rows)
        left, right = ink_bounds(rows)
        centred = left is not None and left > 0 and right < bw - 1 and abs(left - (bw - 1 - right)) <= 2
        if os.environ.get("NP_UPDATE_GOLDEN") == "1":
            xshot.write_png(golden, rows)
        same = os.path.exists(golden) and xshot.differing(rows, xshot.read_png(golden)) == 0
        print("hint bar at %d%%: ink %s..%s of %d, centred %s, golden %s" % (percent, left, right, bw, centred, same))
        ok = centred and same and size_ok and placed
        quit_demo(proc, wid, env)
    finally:
        if proc.poll() is None:
            proc.kill()
    return ok


def main():
    demo, drawing, out = sys.argv[1:4]
    golden_dir = sys.argv[4] if len(sys.argv) > 4 else os.path.join(os.path.dirname(__file__), "golden")
    os.makedirs(out, exist_ok=True)
    desk = desktop_try.XServer(1280, 1024, prefix="np-view-e2e-")
    display, env = desk.display, desk.env
    ok = True
    try:
        proc = subprocess.Popen([demo, drawing, "--size", "800", "560"], stdout=subprocess.PIPE, env=env)
        first = wait_line(proc, "rendered")
        layout = first.split()[1]
        ok &= check(demo, drawing, display, out, layout, 800, 560, "1-open")
        wid = find_window(env)
        subprocess.run(["xdotool", "windowsize", wid, "640", str(420 + TITLE)], env=env, check=True)
        desk.idle()
        subprocess.run(["xdotool", "key", "--window", wid, "0"], env=env, check=True)
        line = wait_line(proc, "rendered")
        ok &= check(demo, drawing, display, out, line.split()[1], 640, 420, "2-resized")
        step = 3
        for key in ["e", "1", "2", "0"]:
            subprocess.run(["xdotool", "key", "--window", wid, key], env=env, check=True)
            line = wait_line(proc, "rendered")
            ok &= check(demo, drawing, display, out, line.split()[1], 640, 420, "%d-key-%s" % (step, key),
                        extents=key == "e")
            step += 1
            if key != "e":
                # The same layout zoomed to its extents, against the kit's offline rendering.
                subprocess.run(["xdotool", "key", "--window", wid, "e"], env=env, check=True)
                line = wait_line(proc, "rendered")
                ok &= check(demo, drawing, display, out, line.split()[1], 640, 420,
                            "%d-key-%s-extents" % (step, key), extents=True)
                step += 1
        # Black on white, and back.
        subprocess.run(["xdotool", "key", "--window", wid, "m"], env=env, check=True)
        line = wait_line(proc, "rendered")
        ok &= check(demo, drawing, display, out, line.split()[1], 640, 420, "%d-black-on-white" % step, mono=True)
        subprocess.run(["xdotool", "key", "--window", wid, "m"], env=env, check=True)
        line = wait_line(proc, "rendered")
        ok &= check(demo, drawing, display, out, line.split()[1], 640, 420, "%d-colours-back" % (step + 1),
                    extents=True)
        quit_demo(proc, wid, env)
        for percent in (100, 150):
            ok &= hint_check(demo, drawing, display, env, out, golden_dir, percent)
    finally:
        desk.close()
    print("PASS" if ok else "FAIL")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
