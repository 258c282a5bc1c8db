"""Reads a saved drawing with ezdxf, an independent DXF reader, and checks what the measure tools wrote.

Arguments: the DXF path, the measure layer's name, the two measured points "x1,y1,x2,y2", the block
name that carries an area record, its perimeter and area. Exits 1 with a message on the first mismatch.
"""
import json
import math
import sys

import ezdxf


def fail(message):
    print(message)
    sys.exit(1)


path, layer, points, block_name, perimeter, area = sys.argv[1:7]
x1, y1, x2, y2 = (float(v) for v in points.split(","))
doc = ezdxf.readfile(path)
dims = [e for e in doc.modelspace().query("DIMENSION") if e.dxf.layer == layer]
if len(dims) != 1:
    fail(f"expected one dimension on {layer!r}, found {len(dims)}")
dim = dims[0]
p2, p3 = dim.dxf.defpoint2, dim.dxf.defpoint3
expected = math.hypot(x2 - x1, y2 - y1)
if abs(math.hypot(p3.x - p2.x, p3.y - p2.y) - expected) > 1e-6 * max(1.0, expected):
    fail(f"measured points {p2} {p3} are not {expected} apart")
# ezdxf's own get_measurement() projects aligned dimensions onto their (unset) rotation angle, so the
# stored measurement (group 42) is what is compared.
if not dim.dxf.hasattr("actual_measurement"):
    fail("no stored measurement")
if abs(dim.dxf.actual_measurement - expected) > 1e-6 * max(1.0, expected):
    fail(f"measurement {dim.dxf.actual_measurement} is not {expected}")
if dim.dimtype != 1:
    fail(f"dimension type {dim.dimtype} is not aligned")
if abs(p2.x - x1) > 1e-6 or abs(p2.y - y1) > 1e-6:
    fail(f"first point {p2} is not ({x1}, {y1})")
if dim.dxf.geometry not in doc.blocks:
    fail("the dimension's picture block is missing")
record = doc.block_records.get(block_name)
if record is None:
    fail(f"no block record {block_name!r}")
xdata = record.get_xdata("QZPLANORA")
text = [value for code, value in xdata if code == 1000][0]
data = json.loads(text.replace("^J", "\n"))
if data["cstype"] != "QzDbMeasureArea":
    fail(f"cstype {data['cstype']!r}")
if data["csdata"]["perimeter"] != float(perimeter) or data["csdata"]["area"] != float(area):
    fail(f"csdata {data['csdata']}")
print("ok")
