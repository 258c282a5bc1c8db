#!/usr/bin/python3
"""Damaged DWG drawings opened as a new user would, on an X desktop (Xvfb, xdotool): a copy of
example_2018.dwg cut at three quarters (a download broken off), a copy of example_r14.dwg with bytes
changed half way in and a copy of example_2007.dwg cut at nine tenths (its maps, written last, lost). The strict read refuses both; the viewer opens what the recovering read keeps of
them, drawn as the kit renders the same damaged file, and no load-failure box comes. The damaged copies
are made here from the shared drawings. Screenshots go to build/damaged-dwg."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_session  # noqa: E402
from desktop_session import Desktop, check, close_viewer, compare  # noqa: E402
from screen_match import views  # noqa: E402

ROOT, DATA = sys.argv[1], sys.argv[2]
desktop_session.setup(ROOT, "damaged-dwg")

# (shared drawing, share of the file kept, bytes changed half way in)
CASES = [("example_2018.dwg", 0.75, 0), ("example_r14.dwg", 1.0, 16), ("example_2007.dwg", 0.9, 0)]


def damaged_copy(folder, name, keep, changed):
    with open(os.path.join(DATA, "drawings", name), "rb") as f:
        data = bytearray(f.read())
    del data[int(len(data) * keep):]
    middle = len(data) // 2
    for i in range(middle, middle + changed):
        data[i] ^= 0x5A
    path = os.path.join(folder, "damaged " + name)
    with open(path, "wb") as f:
        f.write(data)
    return path


def run():
    for name, keep, changed in CASES:
        d = Desktop(96)
        try:
            drawing = damaged_copy(d.tmp, name, keep, changed)
            viewer, window = desktop_session.start_viewer(d, drawing)
            if not check(window is not None and views(d.log()), f"{name}: the viewer did not show the drawing"):
                # What the viewer said of the drawing, beside the screen it left.
                d.shot(f"{os.path.splitext(name)[0]}-failed.png")
                print("\n".join(line for line in d.log().splitlines()
                                if "cad" in line.lower() or "recover" in line.lower())[-3000:], flush=True)
                viewer.kill()
                continue
            png = d.settle(f"{os.path.splitext(name)[0]}.png")
            compare(png, drawing, "Model", views(d.log())[-1], f"damaged {name}")
            code = close_viewer(d, viewer, window)
            check(code == 0, f"{name}: Alt+F4 ended the viewer with {code}")
        finally:
            d.close()


def main():
    if not os.path.exists(os.path.join(DATA, "drawings", "example_2018.dwg")):
        print("shared drawings missing: skipped")
        return 0
    return desktop_session.run_logged(run, "damaged DWG")


if __name__ == "__main__":
    sys.exit(main())
