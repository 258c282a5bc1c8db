"""What the compare mode's process tests share: the run's log lines, the pictures its test switch wrote,
and their comparison with the kit's plain rendering of the same view and with ezdxf's drawing add-on
rendering of the DXF twins."""
import os
import re
import subprocess

import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "viewer", "tests"))
from screen_match import dilate  # noqa: E402

VIEW = re.compile(r"Compare: picture (\d) of request \d+, (\d+) x (\d+), view at \(([-\d.]+), ([-\d.]+)\), "
                  r"([-\d.]+) x ([-\d.]+)")


def views(log):
    """{picture index: (width, height, cx, cy, field width, field height)} of the run's log."""
    out = {}
    for m in VIEW.finditer(log):
        out[int(m.group(1))] = tuple(int(v) for v in m.group(2, 3)) + tuple(float(v) for v in m.group(4, 5, 6, 7))
    return out


def ink(path):
    return np.asarray(Image.open(path).convert("RGB")).astype(int).max(axis=2) > 40


def overlap(a, b, steps):
    """The share of a's ink that lies within steps pixels of b's."""
    return float((a & dilate(b, steps)).sum()) / max(1, int(a.sum()))


def kit_reference(tool, drawing, view, out):
    w, h, cx, cy, fw, fh = view
    subprocess.run([tool, drawing, str(w), str(h), out, repr(cx), repr(cy), repr(fw), repr(fh)], check=True,
                   timeout=300, capture_output=True)
    return ink(out)


def ezdxf_reference(dxf, view, out):
    """ezdxf's drawing add-on on matplotlib: the model space at the same plan view, on black."""
    w, h, cx, cy, fw, fh = view
    script = (
        "import sys, ezdxf, matplotlib\n"
        "matplotlib.use('Agg')\n"
        "import matplotlib.pyplot as plt\n"
        "from ezdxf.addons.drawing import Frontend, RenderContext\n"
        "from ezdxf.addons.drawing.matplotlib import MatplotlibBackend\n"
        "doc = ezdxf.readfile(sys.argv[1])\n"
        "w, h, cx, cy, fw, fh = [float(v) for v in sys.argv[3:9]]\n"
        "fig = plt.figure(figsize=(w / 100, h / 100), dpi=100)\n"
        "ax = fig.add_axes([0, 0, 1, 1])\n"
        "ax.set_facecolor('black'); fig.patch.set_facecolor('black')\n"
        "Frontend(RenderContext(doc), MatplotlibBackend(ax)).draw_layout(doc.modelspace(), finalize=False)\n"
        "ax.set_xlim(cx - fw / 2, cx + fw / 2); ax.set_ylim(cy - fh / 2, cy + fh / 2); ax.set_axis_off()\n"
        "fig.savefig(sys.argv[2], dpi=100, facecolor='black')\n")
    subprocess.run(["/usr/bin/python3", "-c", script, dxf, out] + [str(v) for v in view], check=True, timeout=600,
                   capture_output=True)
    return ink(out)


def check_pictures(check, folder, log, pairs, tool, tmp):
    """Each picture against the kit's plain rendering of its drawing at the run's view (closely) and
    ezdxf's rendering of the DXF twin (loosely). pairs: [(index, drawing, dxf twin)]."""
    found = views(log)
    for index, drawing, dxf in pairs:
        picture = os.path.join(folder, f"compare-{index}.png")
        if not check(os.path.exists(picture) and index in found, f"no first picture of drawing {index}"):
            continue
        ours = ink(picture)
        kit = kit_reference(tool, drawing, found[index], os.path.join(tmp, f"kit-{index}.png"))
        both = min(overlap(ours, kit, 1), overlap(kit, ours, 1))
        print(f"drawing {index}: {int(ours.sum())} ink pixels, {int(kit.sum())} in the kit's picture, "
              f"similarity {both:.3f}", flush=True)
        check(ours.sum() > 1000 and both > 0.95, f"drawing {index}: the picture is not the kit's drawing")
        if dxf:
            other = ezdxf_reference(dxf, found[index], os.path.join(tmp, f"ezdxf-{index}.png"))
            shared = overlap(other, ours, 3)
            print(f"drawing {index}: {shared:.3f} of ezdxf's {int(other.sum())} ink pixels lie on ours", flush=True)
            check(shared > 0.6, f"drawing {index}: the picture does not overlap ezdxf's rendering")
