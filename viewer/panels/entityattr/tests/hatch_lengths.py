#!/usr/bin/python3
"""Writes hatches of every boundary kind into a DXF (polyline loops with bulges, line, arc, ellipse and spline
edges, clockwise arcs, an empty first loop, a hole) and prints each hatch's handle with the boundary length
ezdxf's path tools compute for it, as the reference of the properties panel's "长度".

    hatch_lengths.py <out.dxf>
"""
import ezdxf, math, sys
from ezdxf import path
doc = ezdxf.new('R2018')
msp = doc.modelspace()
def hatch():
    return msp.add_hatch(color=1)
h = hatch(); h.paths.add_polyline_path([(0, 0), (10, 0), (10, 10), (0, 10)], is_closed=True)
h = hatch(); h.paths.add_polyline_path([(0, 0, 0.5), (10, 0, 0), (10, 10, -1), (0, 10, 0)], is_closed=True)
h = hatch(); e = h.paths.add_edge_path()
e.add_line((0, 0), (20, 0)); e.add_arc((20, 5), radius=5, start_angle=270, end_angle=90, ccw=True)
e.add_ellipse((10, 10), major_axis=(10, 0), ratio=0.4, start_angle=0, end_angle=180, ccw=True)
e.add_line((0, 10), (0, 0))
h = hatch(); e = h.paths.add_edge_path()
e.add_spline(fit_points=[(0, 0), (5, 4), (10, 0)], control_points=[(0, 0), (2, 6), (8, 6), (10, 0)], knot_values=[0, 0, 0, 0, 1, 1, 1, 1], degree=3)
e.add_line((10, 0), (0, 0))
h = hatch(); h.paths.add_polyline_path([], is_closed=True); h.paths.add_polyline_path([(0, 0), (4, 0), (4, 4)], is_closed=True)
h = hatch(); h.paths.add_polyline_path([(0, 0), (30, 0), (30, 30), (0, 30)], is_closed=True)
e = h.paths.add_edge_path(); e.add_arc((15, 15), radius=3, start_angle=0, end_angle=360)
h = hatch(); e = h.paths.add_edge_path()
e.add_line((0, 0), (10, 0)); e.add_arc((10, 5), radius=5, start_angle=90, end_angle=270, ccw=False); e.add_line((10, 10), (0, 0))
doc.saveas(sys.argv[1])
doc = ezdxf.readfile(sys.argv[1])
for h in doc.modelspace().query('HATCH'):
    total = 0.0
    for p in path.from_hatch(h):
        pts = list(p.flattening(distance=1e-7, segments=64))
        total += sum(math.dist(a, b) for a, b in zip(pts, pts[1:]))
    print(h.dxf.handle, repr(total))
