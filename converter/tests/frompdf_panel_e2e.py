#!/usr/bin/python3
"""The PDF and T3 panels as a new user tries them on an X desktop (Xvfb, xdotool), in the test window that
hosts them until the converter's main window does.

PDF: three shared drawings are drawn into PDFs by our kit's render tool and joined into one three-page
PDF with mutool, beside a truncated copy and an encrypted one; all are the window's start-up files. The
user types the range 2-3 into the first row's page boxes, clicks "每页一个图纸" and "开始转换";
"doc(第2页).dwg" and "doc(第3页).dwg" must appear (and no first page), each drawn by the kit like
pdftoppm draws its page (ink compared above a threshold), with pdftotext's words among the drawing's
texts, and loaded by ezdxf after our DXF save. T3: a copy of example_2018.dwg through the T3 window gives
"example_2018_t3.dwg", byte for byte the source. Screenshots at 100 % and 150 % land in the output folder.

    frompdf_panel_e2e.py <source root> <shared data folder> <frompdf_panel_demo> <kit_render_tool> <output>
"""
import filecmp
import os
import shutil
import subprocess
import sys
import time

ROOT, DATA, DEMO, RENDER, OUT = sys.argv[1:6]
sys.path.insert(0, os.path.join(ROOT, "scripts"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_try  # noqa: E402
from panel_try import PanelDemo, ink, ink_match  # noqa: E402

failures = []
# The share of ink pixels of one picture found near ink of the other, both ways, at least.
INK_MATCH = 0.6


def check(ok, message):
    print(("ok: " if ok else "FAILED: ") + message, flush=True)
    if not ok:
        failures.append(message)
    return ok


def window_origin(desk, name):
    wid = desk.wait_for_window(name=name, timeout=60)
    if not wid:
        return None, None
    out = desk.x(["getwindowgeometry", "--shell", wid]).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return (int(values["X"]), int(values["Y"])), wid


def make_pdfs(work):
    pages = []
    for i, name in enumerate(("example_2018.dwg", "example_2013.dwg", "sample_2000.dwg")):
        page = os.path.join(work, f"page{i + 1}.pdf")
        subprocess.run([RENDER, os.path.join(DATA, "drawings", name), page, "--white"], check=True, timeout=300,
                       capture_output=True)
        pages.append(page)
    doc = os.path.join(work, "doc.pdf")
    subprocess.run(["mutool", "merge", "-o", doc] + pages, check=True, timeout=120, capture_output=True)
    for page in pages:
        os.remove(page)
    data = open(doc, "rb").read()
    with open(os.path.join(work, "cut.pdf"), "wb") as f:
        f.write(data[: len(data) // 3])
    subprocess.run(["mutool", "clean", "-E", "aes-256", "-U", "secret", "-O", "owner", doc,
                    os.path.join(work, "locked.pdf")], check=True, timeout=120, capture_output=True)
    return doc


def pdf_try(scale, desk):
    tag = str(scale)
    work = os.path.join(desk.tmp, "pdf" + tag)
    os.makedirs(work)
    doc = make_pdfs(work)
    demo = PanelDemo(DEMO, ["--scale", tag, doc, os.path.join(work, "cut.pdf"), os.path.join(work, "locked.pdf")],
                     desk.env)
    try:
        origin, _ = window_origin(desk, "PDF转DWG")
        if not check(origin is not None, f"{tag}%: the PDF window shows"):
            return
        if not check(demo.wait(lambda: len(demo.rows) == 3 and "from0" in demo.at and "convert" in demo.at),
                     f"{tag}%: the three PDFs are listed"):
            return
        states = sorted(s for s, _ in demo.rows.values())
        check(states[0] == -1, f"{tag}%: the truncated PDF shows 加载失败 (states {states})")
        screen = lambda p: (origin[0] + p[0], origin[1] + p[1])  # noqa: E731
        desk.settled_screenshot(os.path.join(OUT, f"frompdf-files-{tag}.png"))
        # The question about the unreadable PDF: the user lets the panel clear it from the list.
        # The question about the unreadable PDF has the focus: the user lets the panel clear it away.
        # Its box is centred on the window; "确定" sits 139 x 56 pixels (at 100 %) right of and below the
        # middle.
        k = scale / 100
        desk.idle()
        desk.click(screen((int((400 + 139) * k), int((280 + 56) * k))))
        check(demo.wait(lambda: demo.files == 2, 20), f"{tag}%: the unreadable PDF was cleared ({demo.files} listed)")
        desk.settled_screenshot(os.path.join(OUT, f"frompdf-cleared-{tag}.png"))
        for box, page in (("from0", "2"), ("to0", "3")):
            desk.click(screen(demo.at[box]))
            desk.key("End", "BackSpace", "BackSpace")
            desk.x(["type", page])
            desk.key("Return")
        desk.click(screen(demo.at["split"]))
        desk.settled_screenshot(os.path.join(OUT, f"frompdf-range-{tag}.png"))
        desk.click(screen(demo.at["convert"]))
        if not check(demo.wait(lambda: demo.rows.get(0, (0,))[0] >= 2, 300), f"{tag}%: the PDF converts"):
            return
        desk.settled_screenshot(os.path.join(OUT, f"frompdf-finished-{tag}.png"))
        state, first = demo.rows[0]
        check(state == 2 and first.endswith("doc(第2页).dwg"), f"{tag}%: the row reports {first} ({state})")
        if scale != 100:
            return
        check(not os.path.exists(os.path.join(work, "doc(第1页).dwg")), "no drawing of page 1")
        words = set(subprocess.run(["pdftotext", doc, "-"], capture_output=True, text=True).stdout.split())
        for page in (2, 3):
            dwg = os.path.join(work, f"doc(第{page}页).dwg")
            if not check(os.path.exists(dwg), f"{os.path.basename(dwg)} was written"):
                continue
            ours = os.path.join(work, f"kit{page}.png")
            subprocess.run([RENDER, dwg, ours, "800", "600", "--white"], check=True, timeout=300,
                           capture_output=True)
            ref = os.path.join(work, f"ref{page}")
            subprocess.run(["pdftoppm", "-f", str(page), "-l", str(page), "-png", "-r", "72", "-singlefile", doc,
                            ref], check=True, timeout=120)
            match = ink_match(ink(ours), ink(ref + ".png"))
            check(match >= INK_MATCH, f"page {page}: the kit draws it as pdftoppm does ({match:.2f} >= {INK_MATCH})")
            texts = subprocess.run([DEMO, "--texts", dwg], capture_output=True, text=True).stdout
            page_words = set(subprocess.run(["pdftotext", "-f", str(page), "-l", str(page), doc, "-"],
                                            capture_output=True, text=True).stdout.split())
            missing = [w for w in page_words if w not in texts]
            check(not missing, f"page {page}: pdftotext's {len(page_words)} words are among the drawing's texts "
                               f"(missing {missing[:5]})")
            dxf = dwg + ".check.dxf"
            if check(subprocess.run([DEMO, "--dxf", dwg, dxf], timeout=300).returncode == 0,
                     f"page {page}: our DXF save"):
                import ezdxf
                n = len(ezdxf.readfile(dxf).modelspace())
                check(n > 0, f"page {page}: ezdxf loads our DXF with {n} entities")
        print(f"pdftotext found {len(words)} words in the PDF", flush=True)
    finally:
        demo.close()


def t3_try(scale, desk):
    tag = str(scale)
    work = os.path.join(desk.tmp, "t3" + tag)
    os.makedirs(work)
    source = os.path.join(work, "example_2018.dwg")
    shutil.copyfile(os.path.join(DATA, "drawings", "example_2018.dwg"), source)
    demo = PanelDemo(DEMO, ["--t3", "--scale", tag, source], desk.env)
    try:
        origin, _ = window_origin(desk, "转T3")
        if not check(origin is not None, f"{tag}%: the T3 window shows"):
            return
        if not check(demo.wait(lambda: len(demo.rows) == 1 and "convert" in demo.at), f"{tag}%: the drawing is listed"):
            return
        desk.settled_screenshot(os.path.join(OUT, f"tot3-files-{tag}.png"))
        desk.click((origin[0] + demo.at["convert"][0], origin[1] + demo.at["convert"][1]))
        if not check(demo.wait(lambda: demo.finished == 1, 300), f"{tag}%: the T3 copy finishes"):
            return
        desk.settled_screenshot(os.path.join(OUT, f"tot3-finished-{tag}.png"))
        out = os.path.join(work, "example_2018_t3.dwg")
        check(demo.rows[0] == (2, out), f"{tag}%: the row reports {demo.rows[0]}")
        check(os.path.exists(out) and filecmp.cmp(source, out, shallow=False), f"{tag}%: the copy is identical")
    finally:
        demo.close()


def main():
    os.makedirs(OUT, exist_ok=True)
    scales = ((100, 1000, 700), (150, 1400, 1000))
    for scale, width, height in scales[:int(os.environ.get("NP_E2E_SCALES", "2"))]:
        desk = desktop_try.XServer(width, height, prefix="np-frompdf-e2e-")
        try:
            for _ in range(100):
                if desk.x(["getdisplaygeometry"]).returncode == 0:
                    break
                time.sleep(0.1)
            pdf_try(scale, desk)
            t3_try(scale, desk)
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
    print("PDF and T3 panels end to end: all checks passed", flush=True)
