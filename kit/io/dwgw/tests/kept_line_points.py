# The points where the lines of a drawing's multilines and multileaders start and end, as ezdxf reads
# them: one line per point, "handle x y z".
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])
for e in doc.modelspace().query("MLINE MULTILEADER"):
    points = []
    if e.dxftype() == "MLINE":
        count = max((len(v.line_params) for v in e.vertices), default=0)
        for i in range(count):
            for v in e.vertices:
                offset = v.line_params[i][0] if i < len(v.line_params) and v.line_params[i] else 0.0
                points.append(v.location + v.miter_direction * offset)
    else:
        for root in e.context.leaders:
            for line in root.lines:
                points.extend(line.vertices)
            if root.has_last_leader_line or root.lines:
                points.append(root.last_leader_point)
            if e.dxf.has_dogleg and root.dogleg_length > 0 and root.dogleg_vector.magnitude > 0:
                points.append(root.last_leader_point + root.dogleg_vector.normalize(root.dogleg_length))
    for p in points:
        print(e.dxf.handle, repr(p.x), repr(p.y), repr(p.z))
