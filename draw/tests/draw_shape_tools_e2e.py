#!/usr/bin/python3
"""The shape tools as a new user tries them on an X desktop (Xvfb, xdotool) on a copy of example_2018.dwg,
each started from the tool bar: a three-point circle through three corners of the drawing's cyan square
(picked with end-point snap), a polyline with a straight and an arc segment ("A" switches), a rectangular
revision cloud, a half translucent colour fill of the square (its corners and a snap back to the first,
the opacity as an earlier session left it), and a PNG picture
chosen in the open dialog. The drawing saved as DXF loads in ezdxf with the circle through the square's
corners, the polyline's bulge, the cloud on the dimension markup layer, the translucent SOLID hatch and an
OLE2FRAME; the kit draws the picture again from the saved file, and the screen matches the kit's own
rendering of it. Screenshots: build/draw_shapes_e2e."""
import math
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import draw_session as s  # noqa: E402
from draw_session import check, pixels  # noqa: E402

# Buttons of the edit row, the circle menu's three-point entry, the home row's cloud and the tools row's
# picture entry, at 100 %.
CIRCLE_MENU = (592, 96)
CIRCLE_3PT_ENTRY = (637, 216)
POLYLINE_BUTTON = (301, 96)
FILL_BUTTON = (796, 96)
CLOUD_BUTTON = (787, 96)
PICTURE_BUTTON = (1036, 96)
OPEN_NAME_FIELD = (720, 670)


def cyan(r, g, b):
    return (r < 80) & (g > 180) & (b > 180)


def red(r, g, b):
    return (r > 200) & (g < 60) & (b < 60)


def picture_file(folder):
    """A 200 x 100 PNG, red on the left half, blue on the right, written with PIL."""
    a = np.zeros((100, 200, 3), dtype=np.uint8)
    a[:, :100] = (255, 0, 0)
    a[:, 100:] = (0, 0, 255)
    path = os.path.join(folder, "marke.png")
    Image.fromarray(a).save(path)
    return path


def steps(d, area):
    w, h, x0, y0 = area

    def part(fx0, fx1, fy0, fy1):
        return (int(w * (fx1 - fx0)), int(h * (fy1 - fy0)), x0 + int(w * fx0), y0 + int(h * fy0))

    # The cyan square below the drawing's middle: its corners on screen.
    png = d.settle("picked.png")
    square = pixels(png, part(0.34, 0.44, 0.52, 0.67), cyan)
    if not check(len(square) > 100, "the cyan square is not on screen"):
        return
    tl = min(square, key=lambda p: p[0] + p[1])
    br = max(square, key=lambda p: p[0] + p[1])
    tr = max(square, key=lambda p: p[0] - p[1])
    bl = min(square, key=lambda p: p[0] - p[1])
    print(f"square corners {tl} {tr} {br} {bl}", flush=True)

    # Three-point circle on three corners, each clicked two pixels off (the snap pulls it on).
    d.row("edit")
    d.click(CIRCLE_MENU)
    d.click(CIRCLE_3PT_ENTRY)
    for corner, off in ((tl, (-2, -2)), (tr, (2, -2)), (br, (2, 2))):
        d.move((corner[0] + off[0] * 5, corner[1] + off[1] * 5))
        d.click((corner[0] + off[0], corner[1] + off[1]))
    d.key("Escape")
    d.away(area)
    d.settle("circle.png")

    # A polyline right of the drawing's frame: a straight segment, then an arc after "A".
    p1, p2, p3 = (x0 + int(w * 0.68), y0 + int(h * 0.80)), (x0 + int(w * 0.76), y0 + int(h * 0.80)), \
        (x0 + int(w * 0.82), y0 + int(h * 0.70))
    d.click(POLYLINE_BUTTON)
    d.click(p1)
    d.click(p2)
    d.key("a")
    d.move((p3[0] - 20, p3[1] + 20))
    d.click(p3)
    d.key("Return")
    d.key("Escape")
    d.away(area)
    d.settle("polyline.png")

    # A rectangular cloud (the home row's markup cloud) above the polyline.
    d.row("home")
    d.click(CLOUD_BUTTON)
    d.shot("cloud-window.png")
    c1, c2 = (x0 + int(w * 0.66), y0 + int(h * 0.35)), (x0 + int(w * 0.80), y0 + int(h * 0.50))
    d.click(c1)
    d.move(((c1[0] + c2[0]) // 2, (c1[1] + c2[1]) // 2))
    d.click(c2)
    d.key("Escape")
    d.away(area)
    d.settle("cloud.png")

    # The fill: the square's four corners and a snap back to the first close the boundary.
    d.row("edit")
    d.click(FILL_BUTTON)
    for corner, off in ((tl, (-1, -1)), (tr, (1, -1)), (br, (1, 1)), (bl, (-1, 1)), (tl, (-1, -1))):
        d.move((corner[0] + off[0] * 4, corner[1] + off[1] * 4))
        d.click((corner[0] + off[0], corner[1] + off[1]))
    d.key("Escape")
    d.away(area)
    png = d.settle("fill.png")
    inside = np.asarray(Image.open(png).convert("RGB")).astype(int)[
        (tl[1] + br[1]) // 2 - 5:(tl[1] + br[1]) // 2 + 5, (tl[0] + br[0]) // 2 - 5:(tl[0] + br[0]) // 2 + 5]
    check(inside.max(axis=2).mean() > 40, "the square is not filled")

    # The picture: the tools row's entry, the open dialog, one click for its lower left corner.
    picture = picture_file(d.tmp)
    d.row("tools")
    d.click(PICTURE_BUTTON)
    # The name is typed once the dialog is up and drawn: keys sent before it has the focus are lost.
    check(d.wait_for_window("NP_SkinFileDialog_Cls", timeout=60) is not None, "the picture tool opened no dialog")
    d.settle("open-dialog.png")
    d.click(OPEN_NAME_FIELD)
    d.key("ctrl+a")
    d.x(["type", "--delay", "20", picture])
    d.key("Return")
    corner = (x0 + int(w * 0.66), y0 + int(h * 0.30))
    d.move((corner[0] + 30, corner[1] + 30))
    d.move(corner)
    d.shot("picture-follows.png")
    d.click(corner)
    d.away(area)
    png = d.settle("picture.png")
    shown = pixels(png, (200, 120, corner[0], corner[1] - 110), red)
    check(len(shown) > 1000, "the picture is not shown right of and above the click")

    saved = os.path.join(d.tmp, "example_2018(1).dxf")
    if not check(s.save_as_dxf(d, saved), "the drawing was not saved as DXF"):
        d.shot("save-as.png")
        return
    png = s.matches_kit(d, area, saved, "saved.png")

    import ezdxf
    doc = ezdxf.readfile(saved)
    msp = doc.modelspace()
    corners = [tuple(p)[:2] for e in msp if e.dxftype() == "LWPOLYLINE" for p in e.get_points("xy")]
    corners += [tuple(e.dxf.start)[:2] for e in msp if e.dxftype() == "LINE"]
    corners += [tuple(e.dxf.end)[:2] for e in msp if e.dxftype() == "LINE"]
    circles = [e for e in msp if e.dxftype() == "CIRCLE"]
    through = []
    for c in circles:
        cx, cy, r = c.dxf.center[0], c.dxf.center[1], c.dxf.radius
        on = {p for p in corners if abs(math.hypot(p[0] - cx, p[1] - cy) - r) < 1e-6 * max(1.0, r)}
        if len(on) >= 3:
            through.append((cx, cy, r))
    print(f"circles through three drawing corners: {through}", flush=True)
    check(bool(through), "no circle passes exactly through three corners of the drawing")

    dim_layer = "MIREL_DIMENSION"
    polys = [e for e in msp if e.dxftype() == "LWPOLYLINE"]
    bulged = [e for e in polys if e.dxf.layer != dim_layer and any(abs(b) > 1e-9 for *_, b in e.get_points("xyseb"))]
    check(bool(bulged), "no polyline with an arc segment")
    clouds = [e for e in polys if e.dxf.layer == dim_layer and e.closed and
              sum(1 for *_, b in e.get_points("xyseb") if abs(b) > 1e-9) >= 4]
    check(bool(clouds), f"no closed cloud with bulges on {dim_layer}")
    hatches = [e for e in msp if e.dxftype() == "HATCH" and e.dxf.pattern_name == "SOLID"]
    check(bool(hatches), "no SOLID hatch")
    if hatches:
        t = hatches[-1].dxf.get("transparency")
        print(f"the fill's transparency 0x{t or 0:08X}", flush=True)
        check(t == 0x0200007F, "the fill is not half translucent")
    frames = [e for e in msp if e.dxftype() == "OLE2FRAME"]
    check(len(frames) == 1, "no OLE2FRAME")

    # Our reader draws the picture again from the saved file.
    with tempfile.TemporaryDirectory() as tmp:
        ref = os.path.join(tmp, "kit.png")
        subprocess.run([s.REFERENCE, saved, "--reference", "Model", str(w), str(h), ref], check=True,
                       timeout=120)
        kit = np.asarray(Image.open(ref).convert("RGB")).astype(int)
        reds = red(kit[:, :, 0], kit[:, :, 1], kit[:, :, 2]).sum()
        print(f"red picture pixels in the kit's rendering of the saved file: {reds}", flush=True)
        check(reds > 1000, "the saved picture is not drawn again")


def main():
    # The fill's opacity as a user set it to half in an earlier session.
    s.try_in_viewer("draw_shapes_e2e", steps, settings={"hatchcntransp": 50})


if __name__ == "__main__":
    s.run(main, "shape tools end to end")
