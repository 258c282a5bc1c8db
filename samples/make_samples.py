#!/usr/bin/python3
"""Regenerates the sample drawings of this folder with ezdxf (an independent DXF writer)."""
import math
import os

import ezdxf

here = os.path.dirname(os.path.abspath(__file__))

doc = ezdxf.new("R2000", setup=True)
doc.header["$INSUNITS"] = 4  # millimetres
doc.layers.add("WALL", color=7)
doc.layers.add("DOOR", color=3)
doc.layers.add("TEXT", color=1)
doc.layers.add("DIM", color=4)
msp = doc.modelspace()

# Outer walls with a door opening, drawn as a closed polyline and lines.
msp.add_lwpolyline([(0, 0), (8000, 0), (8000, 6000), (0, 6000)], close=True, dxfattribs={"layer": "WALL", "const_width": 0})
msp.add_line((4000, 0), (4000, 2600), dxfattribs={"layer": "WALL"})
msp.add_line((4000, 3500), (4000, 6000), dxfattribs={"layer": "WALL"})
# Door swing: leaf and quarter arc.
msp.add_line((4000, 2600), (4900, 2600), dxfattribs={"layer": "DOOR"})
msp.add_arc((4000, 2600), 900, 0, 90, dxfattribs={"layer": "DOOR"})
# A round table and an elliptic rug.
msp.add_circle((2000, 3000), 600, dxfattribs={"layer": "DOOR"})
msp.add_ellipse((6000, 3000), major_axis=(1200, 0), ratio=0.5, dxfattribs={"layer": "DOOR"})
# Room names, one of them Chinese.
msp.add_text("客厅", height=250, dxfattribs={"layer": "TEXT", "insert": (1500, 5000)})
msp.add_text("BEDROOM", height=250, dxfattribs={"layer": "TEXT", "insert": (5500, 5000)})
# One spline and one overall dimension.
msp.add_spline([(500, 500), (1500, 1200), (2500, 400), (3500, 1000)], dxfattribs={"layer": "DOOR"})
# Text and arrow sizes in drawing units (millimetres), so the dimension reads at the plan's scale.
msp.add_linear_dim(base=(0, -800), p1=(0, 0), p2=(8000, 0), dxfattribs={"layer": "DIM"},
                   override={"dimtxt": 250, "dimasz": 200, "dimexe": 100, "dimexo": 100, "dimgap": 60, "dimlfac": 1}).render()

doc.saveas(os.path.join(here, "floorplan.dxf"))
