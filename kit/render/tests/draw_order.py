# Makes the draw order drawing of RenderDrawOrderTest with ezdxf: walls.dxf (2018) holds, in model
# space, in the block WALL and on the paper of Layout1, a wipeout over the middle of a red wall (a solid
# hatch of 10 x 10 from the origin). Each wipeout is made before its wall, so by the block's own order the
# wall covers it; the block's sort table puts the wipeout over the wall. Model space shows the wall at the
# origin and WALL inserted at (20, 0).
import sys

import ezdxf


def wall_with_wipeout(layout):
    wipeout = layout.add_wipeout([(3, 3), (7, 7)])
    wall = layout.add_hatch(color=1)
    wall.paths.add_polyline_path([(0, 0), (10, 0), (10, 10), (0, 10)], is_closed=True)
    # A sort handle above the wall's own handle: drawn after it.
    layout.set_redraw_order({wipeout.dxf.handle: "%X" % (int(wall.dxf.handle, 16) + 1)})


doc = ezdxf.new("R2018")
block = doc.blocks.new("WALL")
wall_with_wipeout(block)
msp = doc.modelspace()
wall_with_wipeout(msp)
msp.add_blockref("WALL", (20, 0))
wall_with_wipeout(doc.layouts.get("Layout1"))
doc.saveas(sys.argv[1] + "/walls.dxf")
