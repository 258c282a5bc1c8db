# Makes the drawing of RenderMissingUnderlayTest with ezdxf: missing.dxf (2018) holds one PDF underlay,
# shown and not clipped, whose file is nowhere, at (10, 20) at scale 5; nothing else.
import sys

import ezdxf

doc = ezdxf.new("R2018")
definition = doc.add_underlay_def("C:\\plans\\nowhere.pdf", fmt="pdf", name="1")
underlay = doc.modelspace().add_underlay(definition, insert=(10, 20), scale=(5, 5, 1))
underlay.dxf.flags = 2  # shown, not clipped
doc.saveas(sys.argv[1] + "/missing.dxf")
