# Proxy entity graphics in DXF 2013 and later, sized by 64-bit groups (160 the graphics, 161 the data
# bits, 162 the text bits).
#   proxy_graphics.py make DIR   writes DIR/proxies.dxf (2018) through ezdxf: three ACAD_PROXY_ENTITY
#                                records of the class WALLPROXY, each with graphics of one closed square
#                                polyline, 10 units from (0, 0), (20, 0) and (40, 0): the first of 16 bits
#                                of DWG data (format 0), the second of DXF data (format 1), the third of
#                                no data at all.
#   proxy_graphics.py check FILE  reads FILE with ezdxf and prints, per proxy entity, the corners of the
#                                polylines its graphics draw ("x0 y0 x1 y1" per line), then "audit N"
#                                with the number of errors ezdxf's audit finds.
import io
import struct
import sys

import ezdxf
from ezdxf.proxygraphic import ProxyGraphic


def square_graphics(x, size=10):
    points = [(x, 0), (x + size, 0), (x + size, size), (x, size), (x, 0)]
    body = struct.pack("<i", len(points)) + b"".join(struct.pack("<3d", px, py, 0) for px, py in points)
    command = struct.pack("<ii", 8 + len(body), 6) + body  # 6: a polyline
    return struct.pack("<ii", 8 + len(command), 1) + command


def chunks(data):
    return [data[i:i + 127].hex().upper() for i in range(0, len(data), 127)]


def proxy_record(handle, owner, number, x, data_format, data=b""):
    graphics = square_graphics(x)
    tags = ["0", "ACAD_PROXY_ENTITY", "5", handle, "330", owner, "100", "AcDbEntity", "8", "0",
            "100", "AcDbProxyEntity", "90", "498", "91", str(number), "160", str(len(graphics))]
    for c in chunks(graphics):
        tags += ["310", c]
    tags += ["161", str(len(data) * 8)]
    for c in chunks(data):
        tags += ["310", c]
    tags += ["162", "0", "94", "0", "95", "33", "70", str(data_format)]
    return "".join("%3s\n%s\n" % (tags[i], tags[i + 1]) for i in range(0, len(tags), 2))


def make(folder):
    doc = ezdxf.new("R2018")
    text = io.StringIO()
    doc.write(text)
    text = text.getvalue()
    owner = doc.modelspace().block_record_handle
    cls = "".join("%3s\n%s\n" % p for p in [("0", "CLASS"), ("1", "WALLPROXY"), ("2", "TestWallEntity"),
                                             ("3", "TestWalls"), ("90", "1"), ("91", "2"),
                                             ("280", "1"), ("281", "1")])
    at = text.index("  0\nENDSEC", text.index("CLASSES"))
    # Classes are numbered from 500 in the order of the section: ours comes after ezdxf's own.
    number = 500 + text[:at].count("\n  0\nCLASS\n")
    text = text[:at] + cls + text[at:]
    at = text.index("  0\nENDSEC", text.index("ENTITIES"))
    text = text[:at] + (proxy_record("F0", owner, number, 0, 0, b"\xAB\xCD") +
                          proxy_record("F1", owner, number, 20, 1) + proxy_record("F2", owner, number, 40, 0)) + text[at:]
    # Read and written again by ezdxf: the file is as ezdxf writes such records.
    ezdxf.read(io.StringIO(text)).saveas(folder + "/proxies.dxf")


def check(path):
    doc = ezdxf.readfile(path)
    for e in doc.modelspace():
        if e.dxftype() != "ACAD_PROXY_ENTITY":
            continue
        data = e.proxy_graphic
        corners = []
        for v in ProxyGraphic(data, doc).virtual_entities() if data else []:
            points = [tuple(p) for p in v.points()] if v.dxftype() == "POLYLINE" else \
                [(p[0], p[1]) for p in v.get_points()] if v.dxftype() == "LWPOLYLINE" else []
            if points:
                xs, ys = [p[0] for p in points], [p[1] for p in points]
                corners.append("%g %g %g %g" % (min(xs), min(ys), max(xs), max(ys)))
        print("proxy " + (", ".join(corners) if corners else "none"))
    print("audit %d" % len(doc.audit().errors))


if __name__ == "__main__":
    make(sys.argv[2]) if sys.argv[1] == "make" else check(sys.argv[2])
