#!/usr/bin/env python3
"""Wall time of one thumbnail worker per shared drawing, whole process, as the thumbnail manager sees it.

Runs the reference worker (by default the viewer executable in its thumbnail work mode) and the lean
worker interleaved, several times each, and prints the medians side by side with the shared libraries
each one loads. No figure is asserted: this is for reading.

  thumbnail_startup.py --old build/bin/NorvoPlanora --new build/bin/NorvoPlanoraThumb [--runs 7]
                       [--drawings ../shared/data/drawings]
"""
import argparse
import base64
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time


def worker_args(exe, drawing, png):
    data = json.dumps({"input_file": drawing, "launcher_id": "", "position_id": ""})
    return [exe, "--WorkMode=start", "--Project=ThumImg",
            "--Data=" + base64.b64encode(data.encode()).decode(),
            "--img=" + png, "--width=256", "--height=192"]


def run_once(exe, drawing, png):
    if os.path.exists(png):
        os.remove(png)
    start = time.perf_counter()
    subprocess.run(worker_args(exe, drawing, png), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   check=False)
    elapsed = time.perf_counter() - start
    return elapsed * 1000.0, os.path.exists(png)


def shared_libraries(exe):
    out = subprocess.run(["ldd", exe], capture_output=True, text=True, check=False).stdout
    return sum(1 for line in out.splitlines() if "=>" in line or line.strip().startswith("/"))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--old", required=True)
    parser.add_argument("--new", required=True)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--drawings", default=os.path.join(here, "..", "..", "..", "shared", "data", "drawings"))
    args = parser.parse_args()
    folder = os.path.abspath(args.drawings)
    drawings = sorted(f for f in os.listdir(folder) if f.lower().endswith((".dwg", ".dxf")))
    if not drawings:
        print("no drawings in", folder)
        return 1
    print(f"shared libraries: old {shared_libraries(args.old)}, new {shared_libraries(args.new)}")
    print(f"{'drawing':<22} {'old ms':>8} {'new ms':>8}   (median of {args.runs}, interleaved)")
    with tempfile.TemporaryDirectory() as tmp:
        png = os.path.join(tmp, "thumb.png")
        olds, news = [], []
        for name in drawings:
            path = os.path.join(folder, name)
            times = {"old": [], "new": []}
            drawn = True
            for _ in range(args.runs):
                for key, exe in (("old", args.old), ("new", args.new)):
                    ms, ok = run_once(exe, path, png)
                    times[key].append(ms)
                    drawn = drawn and ok
            old, new = statistics.median(times["old"]), statistics.median(times["new"])
            olds.append(old)
            news.append(new)
            print(f"{name:<22} {old:8.1f} {new:8.1f}{'' if drawn else '   (no picture)'}")
        print(f"{'median of drawings':<22} {statistics.median(olds):8.1f} {statistics.median(news):8.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
