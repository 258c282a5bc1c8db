# Makes the drawing of RenderNegativeRadiusTest with ezdxf: radii.dxf (2018) holds a circle about the
# origin and an arc about (20, 0) from 0 to 180 degrees, both of radius -5, and a line from (-10, -10)
# to (30, 10).
import sys

import ezdxf

doc = ezdxf.new("R2018")
msp = doc.modelspace()
msp.add_circle((0, 0), 5).dxf.radius = -5
msp.add_arc((20, 0), 5, 0, 180).dxf.radius = -5
msp.add_line((-10, -10), (30, 10))
doc.saveas(sys.argv[1] + "/radii.dxf")
