#!/usr/bin/python3
"""The output progress window as a new user tries it on an X desktop (Xvfb, xdotool), started from the
small test window of the frame outputs: "输出" recognises the frames and runs the output behind the
progress window. PDF runs on a generated drawing of six sheets and on a copy of example_2018.dwg write one
PDF per frame whose page, rendered by pdftoppm, matches the kit's own picture of that frame's window,
on the configured paper (pdfinfo). On a generated drawing of 500 sheets the window shows "正在转换，请稍候... (0%)" (kept as
screenshots at 100 % and 150 %), then "取消" (at 100 %) or Alt+F4 (at 150 %) ends the run after the frame
being written: the files listed are exactly those on disk, fewer than 500, and nothing failed. On a copy
of example_2018.dwg the run finishes with one file per frame of the kernel's golden record, each holding
that frame's corners.

    output_progress_e2e.py <source root> <shared data folder> <viewrect_output_demo> <output folder>
"""
import os
import re
import shutil
import subprocess
import sys
import threading

ROOT, DATA, DEMO, OUT = sys.argv[1:5]
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import desktop_try  # noqa: E402

CLASS = "QZQJ_VROutputProgressWnd_Cls"
failures = []


def check(ok, message):
    print(("ok: " if ok else "FAILED: ") + message, flush=True)
    if not ok:
        failures.append(message)
    return ok


class Demo:
    """The demo program and the lines it prints, read as they come."""

    def __init__(self, args, env):
        self.proc = subprocess.Popen([DEMO] + args, env=env, stdout=subprocess.PIPE, text=True)
        self.lines = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.append(line.rstrip("\n"))

    def at(self, name):
        for line in self.lines:
            parts = line.split()
            if len(parts) == 4 and parts[0] == "at" and parts[1] == name:
                return int(parts[2]), int(parts[3])
        return None

    def wait_at(self, name, timeout=120):
        return desktop_try.wait_until(lambda: self.at(name), timeout, 0.1)

    def finish(self, timeout=300):
        try:
            self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.reader.join(timeout=10)
        result = next((l for l in self.lines if l.startswith("result ")), None)
        files = [l[5:] for l in self.lines if l.startswith("file ")]
        frames = next((int(l.split()[1]) for l in self.lines if l.startswith("frames ")), None)
        return result, files, frames


def window_size(desk, wid):
    out = desk.x(["getwindowgeometry", "--shell", wid]).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values["WIDTH"]), int(values["HEIGHT"])


def cancel_run(desk, scale, by_button):
    tag = f"{scale}%"
    out = os.path.join(desk.tmp, f"out{scale}")
    os.makedirs(out)
    hold = os.path.join(desk.tmp, f"hold{scale}")
    demo = Demo(["--scale", str(scale), "--frame-ms", "40", "--hold", hold, "--sheets", "500", out], desk.env)
    start = demo.wait_at("btnStart")
    if not check(start is not None, f"{tag}: the test window showed its start button"):
        demo.proc.kill()
        return
    desk.click(start)
    wid = desk.wait_for_window(cls=CLASS, timeout=300)
    cancel = demo.wait_at("btnCancel", timeout=60)
    if not check(wid is not None and cancel is not None, f"{tag}: the progress window showed"):
        demo.proc.kill()
        return
    width, height = window_size(desk, wid)
    check((width, height) == (400 * scale // 100, 160 * scale // 100), f"{tag}: the window is {width} x {height}")
    shot = desk.settled_screenshot(os.path.join(OUT, f"output-progress-{scale}.png"))
    print(f"screenshot {shot}", flush=True)
    # The first frame goes on; the user waits for a few files, then cancels.
    open(hold, "w").close()
    txt = lambda: [n for n in os.listdir(out) if n.endswith(".txt")]  # noqa: E731
    check(desktop_try.wait_until(lambda: len(txt()) >= 3, 120, 0.05), f"{tag}: frames were written")
    if by_button:
        desk.x(["mousemove", cancel[0], cancel[1]])
        desk.x(["click", 1])
    else:
        desk.x(["windowactivate", "--sync", wid])
        desk.x(["key", "alt+F4"])
    result, files, frames = demo.finish()
    check(frames == 500, f"{tag}: 500 frames recognised ({frames})")
    m = re.fullmatch(r"result (\d+) cancel (\d+) failed (\d+) files (\d+)", result or "")
    if not check(m is not None, f"{tag}: the run ended ({result})"):
        return
    r, c, f, n = map(int, m.groups())
    how = "取消" if by_button else "Alt+F4"
    check(r == 2 and c == 1 and f == 0, f"{tag}: {how} ended the run as cancelled, not failed ({result})")
    check(3 <= n < 500, f"{tag}: the run stopped early with {n} files")
    on_disk = sorted(os.path.join(out, name) for name in txt())
    check(sorted(files) == on_disk, f"{tag}: the files listed are the files written (the current frame finished)")
    check(desk.wait_gone(CLASS), f"{tag}: the progress window went")


def finished_run(desk):
    source = os.path.join(DATA, "drawings", "example_2018.dwg")
    if not os.path.exists(source):
        print("skip: shared drawings missing", flush=True)
        return
    golden = open(os.path.join(ROOT, "viewrect", "kernel", "tests", "golden", "shared_frames.txt")).read()
    block = re.search(r"^example_2018\.dwg: (\d+) frames\n((?:  .*\n)*)", golden, re.M)
    expected = [tuple(map(float, re.findall(r"-?\d+\.\d+", line))) for line in block.group(2).splitlines()]
    check(len(expected) == int(block.group(1)), "the golden record lists its frames")
    work = os.path.join(desk.tmp, "drawing")
    os.makedirs(work)
    copy = os.path.join(work, "example_2018.dwg")
    shutil.copyfile(source, copy)
    demo = Demo([copy, work], desk.env)
    start = demo.wait_at("btnStart")
    if not check(start is not None, "example_2018: the test window showed"):
        demo.proc.kill()
        return
    desk.click(start)
    result, files, frames = demo.finish()
    check(frames == len(expected), f"example_2018: the golden record's {len(expected)} frames ({frames})")
    check(result == f"result 2 cancel 0 failed 0 files {len(expected)}", f"example_2018: the run finished ({result})")
    names = sorted(os.path.basename(f) for f in files)
    want = ["example_2018.txt"] if len(expected) == 1 else [f"example_2018({k}).txt" for k in range(1, len(expected) + 1)]
    check(names == sorted(want) if expected else names == [], f"example_2018: files named after the drawing {names}")
    for path, frame in zip(sorted(files), expected):
        corners = tuple(map(float, open(path).read().split()))
        check(all(abs(a - b) < 1e-2 for a, b in zip(corners, frame)) and len(corners) == 4,
              f"example_2018: {os.path.basename(path)} holds the frame's corners {corners}")


def ink(path, size=(120, 85)):
    """Where a picture is drawn: its drawn part cut out and reduced to a grid of inked cells."""
    import numpy as np
    from PIL import Image
    drawn = Image.open(path).convert("L").point(lambda v: 255 if v < 200 else 0)
    box = drawn.getbbox()
    if not box:
        return None
    # A cell is inked when any pixel in it is: thin lines count at any resolution.
    return np.asarray(drawn.crop(box).resize(size, Image.BOX)) > 0


def similarity(a, b):
    """Inked cells in common over inked cells in either, each side allowed one cell of slack."""
    import numpy as np
    if a is None or b is None:
        return 0.0
    def grow(m):
        g = m.copy()
        g[1:, :] |= m[:-1, :]
        g[:-1, :] |= m[1:, :]
        g[:, 1:] |= m[:, :-1]
        g[:, :-1] |= m[:, 1:]
        return g
    hit = (a & grow(b)).sum() + (b & grow(a)).sum()
    return hit / float(a.sum() + b.sum())


def pdf_run(desk, name, args, expected_frames, stem):
    tag = name
    out = os.path.join(desk.tmp, "pdf-" + name)
    ref = os.path.join(desk.tmp, "ref-" + name)
    os.makedirs(out)
    os.makedirs(ref)
    demo = Demo(["--pdf", "--reference", ref] + args + [out], desk.env)
    start = demo.wait_at("btnStart")
    if not check(start is not None, f"{tag}: the test window showed"):
        demo.proc.kill()
        return
    desk.click(start)
    result, files, frames = demo.finish()
    check(frames == expected_frames, f"{tag}: {expected_frames} frames recognised ({frames})")
    check(result == f"result 2 cancel 0 failed 0 files {expected_frames}", f"{tag}: the run finished ({result})")
    want = [stem + ".pdf"] if expected_frames == 1 else [f"{stem}({k}).pdf" for k in range(1, expected_frames + 1)]
    check([os.path.basename(f) for f in files] == want, f"{tag}: one PDF per frame named after the drawing")
    for k, path in enumerate(files, 1):
        info = subprocess.run(["pdfinfo", path], capture_output=True, text=True).stdout
        check("Pages:           1" in info and "(A4)" in info, f"{tag}: {os.path.basename(path)} is one A4 page")
        page = os.path.join(out, f"page{k}")
        subprocess.run(["pdftoppm", "-r", "100", "-png", "-singlefile", path, page], check=True)
        score = similarity(ink(page + ".png"), ink(os.path.join(ref, f"frame{k}.png")))
        shutil.copyfile(page + ".png", os.path.join(OUT, f"{name}-page{k}.png"))
        shutil.copyfile(os.path.join(ref, f"frame{k}.png"), os.path.join(OUT, f"{name}-kit{k}.png"))
        check(score > 0.85, f"{tag}: page {k} matches the kit's picture of its frame (similarity {score:.2f})")


def main():
    os.makedirs(OUT, exist_ok=True)
    for scale, by_button in ((100, True), (150, False)):
        desk = desktop_try.XServer(1600, 1000, dpi=96 * scale // 100, prefix=f"np-vrout{scale}-")
        try:
            cancel_run(desk, scale, by_button)
            if scale == 100:
                finished_run(desk)
                pdf_run(desk, "sheets6", ["--sheets", "6"], 6, "sheets6")
                if os.path.exists(os.path.join(DATA, "drawings", "example_2018.dwg")):
                    work = os.path.join(desk.tmp, "example")
                    os.makedirs(work)
                    copy = os.path.join(work, "example_2018.dwg")
                    shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dwg"), copy)
                    pdf_run(desk, "example_2018", [copy], 1, "example_2018")
        finally:
            desk.close()
    if failures:
        print(f"{len(failures)} failures", flush=True)
        sys.exit(1)


if __name__ == "__main__":
    main()
