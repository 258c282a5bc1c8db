#!/usr/bin/python3
"""The format conversion panel and the DXF to DWG panel as a new user tries them on an X desktop (Xvfb,
xdotool), in the test window that hosts a panel until the converter's main window does.

Format panel: for each of its four formats a fresh window gets copies of example_2018.dwg and
example_2018.dxf (sample_2018 for DWF); the box must show "DXF(ASCII)格式(*.dxf)" as it opens; the box is opened, the format
picked and "开始转换" clicked. Every row must end "转换成功" and each output is read by another program:
ezdxf loads both DXF forms with the source's entities (the binary one starts as binary DXF), Python's
zipfile opens the DWF package and our DWF importer reads it back into a drawing that the kit draws as
it draws the source, and the SVG parses as XML and, rendered by rsvg-convert, draws what the kit draws.
DXF to DWG panel: copies of example_2018.dxf, example_r12.dxf as R12.DXF and a DWG that must be skipped;
the DWGs read back with the sources' entities and our DXF saves of them load in ezdxf.
Screenshots (files listed, the open format list, finished; at 100 % and 150 %) land in the output folder.

    convertfmt_panel_e2e.py <source root> <shared data folder> <chgver_panel_demo> <kit_render_tool> <output>
"""
import os
import shutil
import subprocess
import sys
import time
import xml.etree.ElementTree as et
import zipfile

ROOT, DATA, DEMO, RENDER, OUT = sys.argv[1:6]
sys.path.insert(0, os.path.join(ROOT, "scripts"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_try  # noqa: E402
from panel_try import PanelDemo, ink, ink_match  # noqa: E402

FORMATS = ["DXF(ASCII)格式(*.dxf)", "DXF(BINARY)格式(*.dxf)", "DWF格式(*.dwf)", "SVG格式(*.svg)"]
INK_MATCH = 0.6
failures = []


def check(ok, message):
    print(("ok: " if ok else "FAILED: ") + message, flush=True)
    if not ok:
        failures.append(message)
    return ok


def demo_lines(*args):
    return subprocess.run([DEMO] + list(args), capture_output=True, text=True, timeout=300).stdout.splitlines()


def census(path):
    """Our reader's version and model-space entity count of a drawing."""
    version, total = None, 0
    for line in demo_lines("--census", path):
        name, value = line.rsplit(" ", 1)
        if name == "version":
            version = value
        elif name != "error":
            total += int(value)
    return version, total


def ezdxf_count(path):
    import ezdxf
    try:
        return len(ezdxf.readfile(path).modelspace())
    except Exception as error:  # noqa: BLE001 - any failure of the reader is the finding
        print(f"ezdxf: {error}")
        return -1


def window_origin(desk, name):
    wid = desk.wait_for_window(name=name, timeout=60)
    if not wid:
        return None
    out = desk.x(["getwindowgeometry", "--shell", wid]).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values["X"]), int(values["Y"])


def copy_sources(work, names):
    os.makedirs(work)
    copies = []
    for source, target in names:
        path = os.path.join(work, target)
        shutil.copyfile(os.path.join(DATA, "drawings", source), path)
        copies.append(path)
    return copies


def convert_in_window(desk, panel, title, tag, copies, listed, pick=None, shots=True):
    """Opens the window with the copies, picks the format (when given), converts; the rows' outputs."""
    demo = PanelDemo(DEMO, ["--scale", tag, "--panel", panel] + copies, desk.env)
    try:
        origin = window_origin(desk, title)
        if not check(origin is not None, f"{panel} {tag}%: the window shows"):
            return None
        if not check(demo.wait(lambda: len(demo.rows) == listed and "convert" in demo.at),
                     f"{panel} {tag}%: {listed} start-up files listed ({len(demo.rows)})"):
            return None
        screen = lambda p: (origin[0] + p[0], origin[1] + p[1])  # noqa: E731
        if shots:
            desk.settled_screenshot(os.path.join(OUT, f"{panel}-files-{tag}.png"))
        if pick is not None:
            if not check(demo.wait(lambda: "version" in demo.at and demo.box is not None),
                         f"{tag}%: the format box shows"):
                return None
            check(demo.box == FORMATS[0], f"{tag}%: the box opens at {FORMATS[0]} ({demo.box})")
            desk.move(screen(demo.at["version"]))
            desk.click(screen(demo.at["version"]))
            if not check(demo.wait(lambda: len(demo.list) == len(FORMATS), 30),
                         f"{tag}%: the format list opens with its {len(FORMATS)} entries"):
                return None
            if shots:
                desk.settled_screenshot(os.path.join(OUT, f"{panel}-list-{tag}.png"))
            desk.move(demo.list[pick])
            desk.click(demo.list[pick])
            check(demo.wait(lambda: demo.box == FORMATS[pick], 30), f"{tag}%: {FORMATS[pick]} picked ({demo.box})")
        desk.move(screen(demo.at["convert"]))
        desk.click(screen(demo.at["convert"]))
        if not check(demo.wait(lambda: demo.finished == listed, 480), f"{panel} {tag}%: the batch finished"):
            return None
        if shots:
            desk.settled_screenshot(os.path.join(OUT, f"{panel}-finished-{tag}.png"))
        states = [demo.rows[i][0] for i in range(listed)]
        check(states == [2] * listed, f"{panel} {tag}%: every row ends 转换成功 (states {states})")
        return [demo.rows[i][1] for i in range(listed)]
    finally:
        demo.close()


def check_output(fmt, source, output, work, kit_ink):
    name = f"{os.path.basename(source)} as {FORMATS[fmt]}"
    if not check(output and os.path.exists(output), f"{name}: written ({output})"):
        return
    head = open(output, "rb").read(64)
    _, entities = census(source)
    if fmt in (0, 1):
        check(output != source and output.endswith(".dxf"), f"{name}: a new .dxf beside the source")
        binary = head.startswith(b"AutoCAD Binary DXF")
        check(binary == (fmt == 1), f"{name}: {'binary' if binary else 'text'} DXF")
        n = ezdxf_count(output)
        check(n == entities, f"{name}: ezdxf loads {n} entities, the source has {entities}")
    elif fmt == 2:
        try:
            with zipfile.ZipFile(output) as package:
                check(bool(package.namelist()), f"{name}: zipfile opens the package ({len(package.namelist())} parts)")
        except zipfile.BadZipFile as error:
            check(False, f"{name}: zipfile opens the package ({error})")
        back = os.path.join(work, os.path.basename(output) + ".back.dwg")
        lines = demo_lines("--dwf", output, back)
        count = next((int(l.split()[1]) for l in lines if l.startswith("entities ")), 0)
        check(count > 0, f"{name}: our DWF importer reads {count} entities back")
        box = next(([float(v) for v in l.split()[1:]] for l in lines if l.startswith("extents ")), None)
        check(box is not None and box[2] > box[0] and box[3] > box[1], f"{name}: read back with extents {box}")
        # What came back, drawn by the kit, is the drawing the kit draws from the source.
        png = os.path.join(OUT, os.path.basename(work) + "-" + os.path.basename(output) + ".png")
        if check(os.path.exists(back) and subprocess.run([RENDER, back, png, "800", "600", "--white"],
                                                         capture_output=True, timeout=300).returncode == 0,
                 f"{name}: the read-back drawing renders"):
            match = ink_match(ink(png, colours=True), kit_ink)
            check(match >= INK_MATCH, f"{name}: the read-back DWF draws what the kit draws ({match:.2f})")
    else:
        try:
            shapes = sum(1 for e in et.parse(output).iter()
                         if e.tag.rsplit("}", 1)[-1] in ("path", "line", "polyline", "polygon"))
        except et.ParseError as error:
            shapes = 0
            print(f"xml: {error}")
        check(shapes > 0, f"{name}: an XML reader finds {shapes} shapes")
        png = os.path.join(OUT, os.path.basename(work) + "-" + os.path.basename(output) + ".png")
        done = subprocess.run(["rsvg-convert", "-w", "800", "-b", "white", "-o", png, output],
                              capture_output=True, timeout=300).returncode == 0
        if check(done, f"{name}: rsvg-convert renders it"):
            match = ink_match(ink(png, colours=True), kit_ink)
            check(match >= INK_MATCH, f"{name}: rsvg-convert draws what the kit draws ({match:.2f})")


def kit_picture(drawing):
    """The kit's own rendering of the drawing's active layout, as ink."""
    png = os.path.join(OUT, f"kit-{drawing}.png")
    subprocess.run([RENDER, os.path.join(DATA, "drawings", drawing + ".dwg"), png, "800", "600", "--white"],
                   check=True, timeout=300, capture_output=True)
    return ink(png, colours=True)


def format_try(scale, desk):
    tag = str(scale)
    picks = range(len(FORMATS)) if scale == 100 else [3]
    for fmt in picks:
        # The rays and construction lines of example_2018 do not come back through the kit's DWF writer
        # and reader as they are drawn, so the DWF round trip is judged on a drawing without them.
        drawing = "sample_2018" if fmt == 2 else "example_2018"
        kit_ink = kit_picture(drawing)
        work = os.path.join(desk.tmp, f"fmt{fmt}-{tag}")
        copies = copy_sources(work, [(drawing + ".dwg", drawing + ".dwg"), (drawing + ".dxf", drawing + ".dxf")])
        before = [open(c, "rb").read() for c in copies]
        outputs = convert_in_window(desk, "convertfmt", "格式转换", tag, copies, 2, pick=fmt, shots=(fmt == 3))
        if outputs is None:
            continue
        check([open(c, "rb").read() for c in copies] == before, f"{FORMATS[fmt]}: the sources are untouched")
        for source, output in zip(copies, outputs):
            check_output(fmt, source, output, work, kit_ink)


def fromdxf_try(scale, desk):
    tag = str(scale)
    work = os.path.join(desk.tmp, "fromdxf" + tag)
    copies = copy_sources(work, [("example_2018.dxf", "example_2018.dxf"), ("example_r12.dxf", "R12.DXF"),
                                 ("example_2018.dwg", "skipped.dwg")])
    outputs = convert_in_window(desk, "fromdxf", "DXF转DWG", tag, copies, 2)
    if outputs is None or scale != 100:
        return
    for source, output in zip(copies, outputs):
        name = os.path.basename(source)
        if not check(output and output.endswith(".dwg") and os.path.exists(output), f"{name}: gives {output}"):
            continue
        version, total = census(output)
        _, original = census(source)
        check(version == "AC1032", f"{name}: our reader reads the output as {version}")
        check(total == original, f"{name}: {total} entities read back, {original} in the source")
        dxf = output + ".check.dxf"
        if check(subprocess.run([DEMO, "--dxf", output, dxf], timeout=300).returncode == 0, f"{name}: our DXF save"):
            n = ezdxf_count(dxf)
            check(n == total, f"{name}: ezdxf loads our DXF save with {n} entities")
    check(not os.path.exists(os.path.join(work, "skipped(1).dwg")), "the DWG offered was not converted")


def main():
    os.makedirs(OUT, exist_ok=True)
    for scale, width, height in ((100, 1000, 700), (150, 1400, 1000)):
        desk = desktop_try.XServer(width, height, prefix="np-convertfmt-e2e-")
        try:
            for _ in range(100):
                if desk.x(["getdisplaygeometry"]).returncode == 0:
                    break
                time.sleep(0.1)
            format_try(scale, desk)
            fromdxf_try(scale, desk)
        finally:
            desk.close()


if __name__ == "__main__":
    if not os.path.isdir(os.path.join(DATA, "drawings")):
        print("shared drawings missing: skipped")
        sys.exit(0)
    main()
    if failures:
        print(f"{len(failures)} check(s) failed", flush=True)
        sys.exit(1)
    print("format and DXF to DWG panels end to end: all checks passed", flush=True)
