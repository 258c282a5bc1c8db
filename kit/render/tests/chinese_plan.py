# A drawing as Chinese offices send them, written through ezdxf as DXF 2000 in the GBK code page
# ($DWGCODEPAGE ANSI_936):
#   chinese_plan.py DIR   writes DIR/chinese_plan.dxf:
#   - model space: a room 6000 x 4000 drawn at 1:100 ($DIMSCALE 100), two linear dimensions of the
#     style "DIM100" (DIMSCALE 100, text 3.5, arrows 2.5) with their blocks as ezdxf makes them, and a
#     third, 3000 long, with no block at all (the reader draws it from its style), and a fourth, 2500 long
#     and without its block, of the standard style with DIMSCALE 100 and the rest as overrides of its own
#     (extended data); a multileader "墙体" at 1:100 (arrow 2.5, text 3.5) from (6000, 3000); a
#     single-line text "一层平面图" 500 high and a multi-line text "说明：" / "本图尺寸以毫米计。" 350 high, both in the style
#     "HZ" whose font "hztxt_missing.shx" and big font "gbcbig_missing.shx" are nowhere; one proxy entity
#     of the class ZWALL with graphics of a closed square 1000 wide at (7000, 0) (the DXF 2000 form,
#     sized by group 92), and a proxy object of the class ZWSETTINGS the root dictionary names;
#   - paper space "布局1": a viewport 260 x 180 centred at (150, 110) showing the room, and the title
#     block "TK" (a frame 280 x 200 and attribute definitions 图名, 图号, 设计) inserted at (10, 10)
#     with the values "一层平面图", "JS-01", "张工".
#   and DIR/title_attributes.dxf (DXF 2018): the title block "TK" (a frame 100 x 40) with a constant
#   attribute definition 单位 "某某设计院" above the frame (at (5, 42), 5 high), an invisible one 密级
#   and one 备注, inserted at (0, 0) with the invisible value "秘密" and 备注 as a multi-line attribute
#   "第一行" / "第二行" (single-line value "第一行").
#   chinese_plan.py check FILE   prints what ezdxf reads of FILE: one line per text, attribute and
#     dimension ("TEXT <text>", "ATTRIB <tag>=<value>", "DIMENSION <measurement> <dimscale>"), then
#     "proxies N", "proxy objects N" and "audit N".
import sys

import ezdxf
from ezdxf.math import Vec2
from ezdxf.render import mleader

from proxy_graphics import square_graphics

TEXTS = ["一层平面图", "说明：\\P本图尺寸以毫米计。"]
ATTRIBUTES = [("图名", "一层平面图", 120), ("图号", "JS-01", 100), ("设计", "张工", 80)]


def proxy_record(handle, owner, number):
    graphics = square_graphics(7000, 1000)
    tags = ["0", "ACAD_PROXY_ENTITY", "5", handle, "330", owner, "100", "AcDbEntity", "8", "墙",
            "100", "AcDbProxyEntity", "90", "498", "91", str(number), "92", str(len(graphics))]
    tags += ["310", graphics.hex().upper()]
    tags += ["93", "0", "94", "0", "95", "33", "70", "0"]
    return "".join("%3s\n%s\n" % (tags[i], tags[i + 1]) for i in range(0, len(tags), 2))


def make(folder):
    doc = ezdxf.new("R2000", setup=False)
    doc.encoding = "gbk"  # $DWGCODEPAGE ANSI_936
    doc.header["$DIMSCALE"] = 100.0
    doc.styles.new("HZ", dxfattribs={"font": "hztxt_missing.shx", "bigfont": "gbcbig_missing.shx",
                                     "width": 0.7})
    style = doc.dimstyles.new("DIM100")
    style.dxf.dimscale = 100.0
    style.dxf.dimtxt = 3.5
    style.dxf.dimasz = 2.5
    style.dxf.dimexe = 1.0
    style.dxf.dimexo = 1.0
    style.dxf.dimgap = 0.6
    style.dxf.dimtad = 1
    style.dxf.dimtxsty = "HZ"
    msp = doc.modelspace()
    doc.layers.add("墙", color=1)
    msp.add_lwpolyline([(0, 0), (6000, 0), (6000, 4000), (0, 4000)], close=True, dxfattribs={"layer": "墙"})
    msp.add_linear_dim(base=(0, -800), p1=(0, 0), p2=(6000, 0), dimstyle="DIM100").render()
    msp.add_linear_dim(base=(-800, 0), p1=(0, 0), p2=(0, 4000), angle=90, dimstyle="DIM100").render()
    msp.add_linear_dim(base=(0, 4800), p1=(0, 4000), p2=(3000, 4000), dimstyle="DIM100")
    # Drawn in the standard style, scaled by the dimension's own overrides (extended data).
    msp.add_linear_dim(base=(6800, 0), p1=(6000, 0), p2=(6000, 2500), angle=90, dimstyle="Standard",
                       override={"dimscale": 100.0, "dimtxt": 3.5, "dimasz": 2.5, "dimexe": 1.0,
                                 "dimexo": 1.0, "dimgap": 0.6, "dimtad": 1, "dimtxsty": "HZ"}).render()
    # A multileader "墙体" at 1:100 (arrow 2.5, text 3.5) pointing at the room's right wall.
    ml = msp.add_multileader_mtext("Standard")
    ml.set_content("墙体", char_height=3.5, style="HZ")
    ml.set_arrow_properties(size=2.5)
    ml.set_overall_scaling(100)
    ml.add_leader_line(mleader.ConnectionSide.left, [Vec2(6000, 3000)])
    ml.build(insert=Vec2(7200, 3600))
    msp.add_text(TEXTS[0], dxfattribs={"style": "HZ", "height": 500, "insert": (1000, 1800)})
    msp.add_mtext(TEXTS[1], dxfattribs={"style": "HZ", "char_height": 350, "insert": (1000, 1200),
                                        "width": 4500})

    # Saved as its program left it: the whole room in the view.
    doc.set_modelspace_vport(height=7000, center=(3300, 2000))
    tk = doc.blocks.new("TK")
    tk.add_lwpolyline([(0, 0), (280, 0), (280, 200), (0, 200)], close=True)
    tk.add_lwpolyline([(180, 0), (280, 0), (280, 30), (180, 30)], close=True)
    for i, (tag, _, x) in enumerate(ATTRIBUTES):
        tk.add_attdef(tag, insert=(185, 22 - i * 8), dxfattribs={"style": "HZ", "height": 5, "prompt": tag})
    doc.layouts.rename("Layout1", "布局1")
    psp = doc.layouts.get("布局1")
    psp.page_setup(size=(297, 210), margins=(0, 0, 0, 0), units="mm")
    psp.add_viewport(center=(150, 110), size=(260, 180), view_center_point=(3000, 2000), view_height=6000)
    ref = psp.add_blockref("TK", (10, 10))
    ref.add_auto_attribs({tag: value for tag, value, _ in ATTRIBUTES})

    doc.saveas(folder + "/chinese_plan.dxf")
    # The bare dimension loses its block: a real drawing from another program may carry none.
    doc = ezdxf.readfile(folder + "/chinese_plan.dxf")
    for d in doc.modelspace().query("DIMENSION"):
        if d.get_measurement() in (3000, 2500):
            d.dxf.discard("geometry")
    doc.saveas(folder + "/chinese_plan.dxf")
    with open(folder + "/chinese_plan.dxf", "rb") as f:
        text = f.read().decode("gbk")
    owner = doc.modelspace().block_record_handle
    cls = "".join("%3s\n%s\n" % p for p in [("0", "CLASS"), ("1", "ZWALL"), ("2", "ZwWallEntity"),
                                             ("3", "ZwArch"), ("90", "1"), ("280", "1"), ("281", "1")])
    at = text.index("  0\nENDSEC", text.index("CLASSES"))
    number = 500 + text[:at].count("\n  0\nCLASS\n")
    text = text[:at] + cls + text[at:]
    at = text.index("  0\nENDSEC", text.index("ENTITIES"))
    text = text[:at] + proxy_record("FFF0", owner, number) + text[at:]
    # A proxy object of the same application, kept by the root dictionary under "ZW_SETTINGS".
    root = doc.rootdict.dxf.handle
    cls = "".join("%3s\n%s\n" % p for p in [("0", "CLASS"), ("1", "ZWSETTINGS"), ("2", "ZwSettings"),
                                             ("3", "ZwArch"), ("90", "1"), ("280", "1"), ("281", "0")])
    at = text.index("  0\nENDSEC", text.index("CLASSES"))
    text = text[:at] + cls + text[at:]
    tags = ["0", "ACAD_PROXY_OBJECT", "5", "FFF1", "330", root, "100", "AcDbProxyObject", "90", "499",
            "91", str(number + 1), "93", "16", "310", "ABCD", "94", "0", "95", "33", "70", "0"]
    at = text.index("  0\nENDSEC", text.index("OBJECTS"))
    record = "".join("%3s\n%s\n" % (tags[i], tags[i + 1]) for i in range(0, len(tags), 2))
    text = text[:at] + record + text[at:]
    # The root dictionary names it.
    at = text.index("\n  5\n%s\n" % root)
    at = text.index("281\n", at)
    at = text.index("\n", at + 4) + 1
    text = text[:at] + "  3\nZW_SETTINGS\n350\nFFF1\n" + text[at:]
    with open(folder + "/chinese_plan.dxf", "wb") as f:
        f.write(text.encode("gbk"))


def make_title_attributes(folder):
    doc = ezdxf.new("R2018")
    doc.styles.new("HZ", dxfattribs={"font": "hztxt_missing.shx", "bigfont": "gbcbig_missing.shx"})
    tk = doc.blocks.new("TK")
    tk.add_lwpolyline([(0, 0), (100, 0), (100, 40), (0, 40)], close=True)
    text = {"style": "HZ", "height": 5}
    tk.add_attdef("单位", insert=(5, 42), text="某某设计院", dxfattribs=dict(text, flags=2))
    tk.add_attdef("密级", insert=(5, 20), dxfattribs=dict(text, flags=1))
    tk.add_attdef("备注", insert=(5, 12), dxfattribs=text)
    msp = doc.modelspace()
    ref = msp.add_blockref("TK", (0, 0))
    ref.add_attrib("密级", "秘密", insert=(5, 20), dxfattribs=dict(text, flags=1))
    note = ref.add_attrib("备注", "x", insert=(5, 12), dxfattribs=text)
    lines = msp.add_mtext("第一行\\P第二行", dxfattribs={"style": "HZ", "char_height": 5, "insert": (5, 12),
                                                       "width": 80})
    note.embed_mtext(lines)
    msp.delete_entity(lines)
    doc.set_modelspace_vport(height=50, center=(50, 20))
    doc.saveas(folder + "/title_attributes.dxf")


def check(path):
    doc = ezdxf.readfile(path)
    proxies = 0
    for layout in [doc.modelspace()] + [doc.layouts.get(n) for n in doc.layouts.names() if n != "Model"]:
        for e in layout:
            kind = e.dxftype()
            if kind in ("TEXT", "MTEXT"):
                print(kind, e.dxf.text)
            elif kind == "INSERT":
                for a in e.attribs:
                    print("ATTRIB %s=%s" % (a.dxf.tag, a.dxf.text))
            elif kind == "DIMENSION":
                print("DIMENSION %g %g" % (e.get_measurement(), e.override().get("dimscale")))
            elif kind == "ACAD_PROXY_ENTITY":
                proxies += 1
    print("proxies %d" % proxies)
    print("proxy objects %d" % len(doc.objects.query("ACAD_PROXY_OBJECT")))
    print("audit %d" % len(doc.audit().errors))


if __name__ == "__main__":
    if sys.argv[1] == "check":
        check(sys.argv[2])
    else:
        make(sys.argv[-1])
        make_title_attributes(sys.argv[-1])
