#!/usr/bin/python3
"""A drawing larger than the memory a process may use: the render tool, run under a row of address-space
limits from too small to enough, either writes the whole picture (PNG, SVG or PDF) or ends with the kit's
"Out of memory" error (exit 1) — never a crash, an abort or a bare exception, whichever allocation of the
read or the drawing runs out, and never a file cut short reported as written.

    out_of_memory_test.py <kit_render_tool> <kit_large_drawings_benchmark> <work folder>
"""
import os
import shutil
import subprocess
import sys

# What a whole file of each kind ends with (a picture cut short where memory ran out does not).
ENDINGS = {
    ".png": bytes.fromhex("0000000049454e44ae426082"),
    ".svg": b"</svg>",
    ".pdf": b"%%EOF",
}
# The vector files are checked on fewer limits: each takes a few times the picture's memory more.
LIMITS = {
    ".png": range(300, 2100, 150),
    ".svg": range(300, 2700, 300),
    ".pdf": range(300, 2700, 300),
}


def main():
    tool, generator, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    dxf, dwg = os.path.join(work, "lines.dxf"), os.path.join(work, "lines.dwg")
    # 200,000 lines and 20,000 texts from the large-drawing generator, written by our writers.
    subprocess.run([generator, "--child", "generate", "lines", dxf, dwg, "--scale", "0.2"], check=True)
    failures, out_of_memory, drawn = [], set(), set()
    for drawing in (dwg, dxf):
        for ext, limits in LIMITS.items():
            out = os.path.join(work, "out" + ext)
            for mb in limits:
                if os.path.exists(out):
                    os.remove(out)
                r = subprocess.run(["prlimit", f"--as={mb << 20}", tool, drawing, out, "400", "300"],
                                   capture_output=True, text=True, timeout=600)
                what = f"{os.path.basename(drawing)} to {ext} in {mb} MB: exit {r.returncode}"
                if r.returncode == 0:
                    drawn.add(ext)
                    if not os.path.exists(out):
                        failures.append(what + " without a picture")
                    else:
                        with open(out, "rb") as f:
                            if not f.read().rstrip().endswith(ENDINGS[ext]):
                                failures.append(what + f": {os.path.getsize(out)} bytes, cut short")
                elif r.returncode == 1:
                    if "Out of memory" in r.stderr:
                        out_of_memory.add(ext)
                    # The kit reports running out as its own error, from the read and from the drawing alike.
                    if "terminate called" in r.stderr or "bad_alloc" in r.stderr:
                        failures.append(what + ": " + r.stderr[-300:])
                else:
                    failures.append(what + ": " + r.stderr[-300:])
                print(what, r.stderr.strip()[-120:], flush=True)
    for ext in LIMITS:
        if ext not in out_of_memory:
            failures.append(f"no limit gave the kit's out-of-memory error for {ext}")
        if ext not in drawn:
            failures.append(f"no limit was enough to draw the drawing to {ext}")
    shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAILED: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
