# Makes the tolerance frame drawings of RenderToleranceTest with ezdxf: frames.dxf holds, in a
# dimension style of text height 2.5, gap 0.625 and red lines, a one-line frame of four compartments
# at the origin, a two-line frame turned 30 degrees at (0, -20), a text with no compartments at (40, 0)
# and an empty text at (80, 0); alone.dxf holds the first frame only.
import sys

import ezdxf


def frame(msp, content, insert, direction=(1, 0, 0)):
    msp.new_entity("TOLERANCE", {"dimstyle": "FCF", "insert": insert, "content": content,
                                 "x_axis_vector": direction})


def drawing(out, contents):
    doc = ezdxf.new("R2010")
    doc.dimstyles.new("FCF", dxfattribs={"dimtxt": 2.5, "dimgap": 0.625, "dimclrd": 1})
    msp = doc.modelspace()
    for content, insert, direction in contents:
        frame(msp, content, insert, direction)
    doc.saveas(out)


first = ("{\\Fgdt;j}%%v{\\Fgdt;n}0.5{\\Fgdt;m}%%vA%%vB", (0, 0, 0), (1, 0, 0))
drawing(sys.argv[1] + "/frames.dxf", [
    first,
    ("{\\Fgdt;r}%%v0.1%%vA^J{\\Fgdt;u}%%v0.02", (0, -20, 0), (0.8660254037844387, 0.5, 0)),
    ("PLAIN", (40, 0, 0), (1, 0, 0)),
    ("", (80, 0, 0), (1, 0, 0)),
])
drawing(sys.argv[1] + "/alone.dxf", [first])
