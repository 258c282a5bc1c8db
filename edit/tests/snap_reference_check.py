#!/usr/bin/python3
"""The snapped line ends of the shared drawing against ezdxf's reading of its DXF twin.

    snap_reference_check.py <edit_tests> <example_2018.dxf> <work dir>
"""
import os
import subprocess
import sys

import ezdxf


def main():
    tests, dxf, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    out = os.path.join(work, "snapped_ends.txt")
    env = dict(os.environ, NP_SNAP_REFERENCE_OUT=out)
    subprocess.run([tests, "--gtest_filter=SnapSharedDrawing.*"], env=env, check=True)
    ends = {}
    for e in ezdxf.readfile(dxf).modelspace().query("LINE"):
        ends[e.dxf.handle.upper()] = [tuple(e.dxf.start)[:2], tuple(e.dxf.end)[:2]]
    checked = 0
    with open(out) as f:
        for row in f:
            handle, x, y = row.split()
            x, y = float(x), float(y)
            if handle.upper() not in ends:
                sys.exit(f"line {handle} is not in the DXF")
            if not any(abs(x - px) < 1e-6 and abs(y - py) < 1e-6 for px, py in ends[handle.upper()]):
                sys.exit(f"snap ({x}, {y}) is no end of line {handle}: {ends[handle.upper()]}")
            checked += 1
    if checked == 0:
        sys.exit("no snapped end to check")
    print(f"{checked} snapped ends equal ezdxf's line ends")


if __name__ == "__main__":
    main()
