# Makes the drawing of RenderMTextColumnsTest with ezdxf: columns.dxf (2018) holds, in text height 2.5,
# static columns at the origin (three of width 10, gutter 2 and height 20, "AAA", "BBB" and "CCC" broken
# into them), and dynamic columns of manual heights 6, 6 and 20 at (0, -50), the same width and gutter,
# flowing "one two three four five six seven eight nine ten".
import sys

import ezdxf

doc = ezdxf.new("R2018")
msp = doc.modelspace()
msp.add_mtext_static_columns(["AAA", "BBB", "CCC"], width=10, gutter_width=2, height=20,
                             dxfattribs={"char_height": 2.5})
msp.add_mtext_dynamic_manual_height_columns("one two three four five six seven eight nine ten", width=10,
                                            gutter_width=2, heights=[6, 6, 20],
                                            dxfattribs={"char_height": 2.5, "insert": (0, -50)})
doc.saveas(sys.argv[1] + "/columns.dxf")
