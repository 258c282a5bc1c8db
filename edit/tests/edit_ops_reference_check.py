#!/usr/bin/python3
"""The moved and turned entities of the shared drawing, as the drawing saved after the edits holds
them, against ezdxf's reading of the original DXF twin moved and turned the same way.

    edit_ops_reference_check.py <edit_tests> <example_2018.dxf> <work dir>
"""
import math
import os
import subprocess
import sys

import ezdxf


def points(e):
    if e.dxftype() == "LINE":
        return [tuple(e.dxf.start)[:2], tuple(e.dxf.end)[:2]]
    if e.dxftype() == "LWPOLYLINE":
        return [(p[0], p[1]) for p in e.get_points()]
    if e.dxftype() in ("CIRCLE", "ARC"):
        return [tuple(e.dxf.center)[:2]]
    if e.dxf.hasattr("insert"):
        return [tuple(e.dxf.insert)[:2]]
    return None


def main():
    tests, dxf, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    out = os.path.join(work, "ops")
    env = dict(os.environ, NP_EDIT_REFERENCE_OUT=out)
    subprocess.run([tests, "--gtest_filter=EditOperationTest.MoveAndRotateOnTheSharedDrawing"], env=env, check=True)
    rows = [line.split() for line in open(out + ".txt")]
    dx, dy = (float(v) for v in rows[0][1:3])
    cx, cy = (float(v) for v in rows[1][1:3])
    before = ezdxf.readfile(dxf).entitydb
    after = ezdxf.readfile(out + ".dxf").entitydb
    checked = 0
    for kind, handle in rows[2:]:
        old, new = before.get(handle.upper()), after.get(handle.upper())
        if old is None or new is None:
            sys.exit(f"entity {handle} is missing from a drawing")
        expected, got = points(old), points(new)
        if expected is None:
            continue
        expected = [(x + dx, y + dy) for x, y in expected]
        if kind == "moved-turned":
            expected = [(cx - (y - cy), cy + (x - cx)) for x, y in expected]
        for (ex, ey), (gx, gy) in zip(expected, got):
            if math.hypot(ex - gx, ey - gy) > 1e-6:
                sys.exit(f"{handle}: expected ({ex}, {ey}), the saved drawing has ({gx}, {gy})")
        checked += 1
    if checked == 0:
        sys.exit("nothing to check")
    print(f"{checked} moved entities where ezdxf puts them")


if __name__ == "__main__":
    main()
