"""Prints the sizes a saved drawing's measures draw at, as ezdxf (an independent DXF reader) reads them.

Arguments: the DXF path and the space ("model" or "paper"). One line per size: "dimension <text size>"
and "arrow <arrowhead size>" for every dimension (its overrides over its style, times the overall scale,
where 0 counts as 1 as a drawing reader without a viewport takes it), "block <text height>" for every
text of a block reference whose block carries the program's record.
"""
import sys

import ezdxf

path, space = sys.argv[1:3]
doc = ezdxf.readfile(path)
layout = doc.modelspace() if space == "model" else doc.layout()


def scaled(override, name):
    scale = override.get("dimscale", 1.0)
    return override.get(name) * (scale if scale > 0 else 1.0)


for dim in layout.query("DIMENSION ARC_DIMENSION"):
    ov = dim.override()
    print("dimension", repr(scaled(ov, "dimtxt")))
    print("arrow", repr(scaled(ov, "dimasz")))
for ref in layout.query("INSERT"):
    record = doc.block_records.get(ref.dxf.name)
    if record is None or not record.has_xdata("QZPLANORA"):
        continue
    for e in doc.blocks[ref.dxf.name]:
        if e.dxftype() == "MTEXT":
            print("block", repr(e.dxf.char_height * ref.dxf.yscale))
        elif e.dxftype() == "TEXT":
            print("block", repr(e.dxf.height * ref.dxf.yscale))
