#!/usr/bin/python3
"""A drawing larger than the memory a process may use: the render tool, run under a row of address-space
limits from too small to enough, either draws the picture or ends with the kit's "Out of memory" error
(exit 1) — never a crash, an abort or a bare exception, whichever allocation of the read or the drawing runs out.

    out_of_memory_test.py <kit_render_tool> <kit_large_drawings_benchmark> <work folder>
"""
import os
import shutil
import subprocess
import sys


def main():
    tool, generator, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    dxf, dwg = os.path.join(work, "lines.dxf"), os.path.join(work, "lines.dwg")
    # 200,000 lines and 20,000 texts from the large-drawing generator, written by our writers.
    subprocess.run([generator, "--child", "generate", "lines", dxf, dwg, "--scale", "0.2"], check=True)
    failures, out_of_memory, drawn = [], 0, 0
    for drawing in (dwg, dxf):
        for mb in range(300, 2100, 150):
            png = os.path.join(work, "out.png")
            if os.path.exists(png):
                os.remove(png)
            r = subprocess.run(["prlimit", f"--as={mb << 20}", tool, drawing, png, "400", "300"],
                               capture_output=True, text=True, timeout=600)
            what = f"{os.path.basename(drawing)} in {mb} MB: exit {r.returncode}"
            if r.returncode == 0:
                drawn += 1
                if not os.path.exists(png):
                    failures.append(what + " without a picture")
            elif r.returncode == 1:
                out_of_memory += "Out of memory" in r.stderr
                # The kit reports running out as its own error, from the read and from the drawing alike.
                if "terminate called" in r.stderr or "bad_alloc" in r.stderr:
                    failures.append(what + ": " + r.stderr[-300:])
            else:
                failures.append(what + ": " + r.stderr[-300:])
            print(what, r.stderr.strip()[-120:], flush=True)
    if not out_of_memory:
        failures.append("no limit gave the kit's out-of-memory error")
    if not drawn:
        failures.append("no limit was enough to draw the drawing")
    shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAILED: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
