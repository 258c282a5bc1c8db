#!/usr/bin/env python3
"""The PDF pages two builds' kit_render_tool make of every shared drawing and sample, drawn by pdftoppm at
72 dots to the inch, aliased and anti-aliased, side by side: how many pixels differ (beyond 8 in a channel
when anti-aliased), against the tests' limit of 1 in 2,000. Not a test:
    compare_pdf_pictures.py BEFORE_TOOL AFTER_TOOL [DATA_DIR]
"""
import glob
import os
import subprocess
import sys
import tempfile


def page(pdf, smooth, work):
    base = os.path.join(work, "page")
    args = ["pdftoppm", "-r", "72", "-singlefile"] + ([] if smooth else ["-aa", "no", "-aaVector", "no"])
    said = subprocess.run(args + [pdf, base], capture_output=True, text=True).stderr.strip()
    with open(base + ".ppm", "rb") as f:
        data = f.read()
    os.remove(base + ".ppm")
    _, width, height, _, pixels = data.split(maxsplit=4)
    return int(width), int(height), pixels, said


def differing(a, b, tolerance):
    return sum(1 for i in range(0, len(a), 3)
               if max(abs(a[i] - b[i]), abs(a[i + 1] - b[i + 1]), abs(a[i + 2] - b[i + 2])) > tolerance)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    before, after = sys.argv[1], sys.argv[2]
    data = sys.argv[3] if len(sys.argv) > 3 else os.path.join(os.path.dirname(__file__), "../../../../shared/data")
    root = os.path.join(os.path.dirname(__file__), "../../..")
    drawings = sorted(glob.glob(os.path.join(data, "drawings", "*.d[wx][gf]")) +
                      glob.glob(os.path.join(data, "drawings", "entities-*", "*.d[wx][gf]")) +
                      glob.glob(os.path.join(root, "samples", "*.d[wx][gf]")))
    worst = {False: 0.0, True: 0.0}
    with tempfile.TemporaryDirectory() as work:
        for drawing in drawings:
            files = []
            for tool, name in ((before, "before.pdf"), (after, "after.pdf")):
                out = os.path.join(work, name)
                done = subprocess.run([tool, drawing, out, "842", "595"], capture_output=True)
                files.append(out if done.returncode == 0 else None)
            if None in files:
                print(f"{os.path.basename(drawing):32} not drawn by {'before' if files[0] is None else 'after'}")
                continue
            row = []
            for smooth in (False, True):
                w, h, a, _ = page(files[0], smooth, work)
                _, _, b, said = page(files[1], smooth, work)
                n = differing(a, b, 8 if smooth else 0) if len(a) == len(b) else w * h
                worst[smooth] = max(worst[smooth], n / (w * h))
                row.append(f"{'smooth' if smooth else 'aliased'} {n:6d}{' OVER' if n * 2000 > w * h else '     '}")
                if said:
                    row.append("poppler: " + said[:120])
            print(f"{os.path.relpath(drawing, data) if drawing.startswith(data) else os.path.basename(drawing):32} "
                  + "  ".join(row))
    print(f"worst share of pixels differing: aliased {worst[False]:.5f}, smooth {worst[True]:.5f} "
          f"(limit {1 / 2000:.5f})")


if __name__ == "__main__":
    main()
