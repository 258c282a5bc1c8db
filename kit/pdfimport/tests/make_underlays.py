"""Writes underlays.dxf into the folder given: PDF underlays of one 2 x 1 inch page in several placements,
clips and display settings, and one whose file is nowhere. The test writes the PDF files beside it."""
import sys

import ezdxf

CLIPPED, ON, MONOCHROME, INSIDE = 1, 2, 4, 16


def main():
    folder = sys.argv[1]
    doc = ezdxf.new("R2018")
    msp = doc.modelspace()
    # The drawing's extents, so that the test knows where each unit lands on the picture.
    msp.add_line((-10, -10), (160, 190))
    # Found by its name alone beside the drawing (the folder it names is not there).
    page = doc.add_underlay_def("C:\\plans\\page.pdf", fmt="pdf", name="1")
    # Found by its path from the drawing's folder, before a file of its name beside the drawing.
    other = doc.add_underlay_def("pdfs\\page.pdf", fmt="pdf", name="1")
    missing = doc.add_underlay_def("C:\\plans\\nowhere.pdf", fmt="pdf", name="1")
    second = doc.add_underlay_def("C:\\plans\\page.pdf", fmt="pdf", name="2")

    def add(definition, insert, scale, flags, boundary=None, rotation=0, fade=0):
        u = msp.add_underlay(definition, insert=insert, scale=(scale, scale, 1), rotation=rotation)
        u.dxf.fade = fade
        if boundary:
            u.boundary_path = boundary
        u.dxf.flags = flags
        return u

    add(page, (0, 0), 20, CLIPPED | ON, [(0, 0), (1.5, 1)])  # cut at 1.5 inches
    add(page, (100, 0), 10, ON, rotation=90)
    add(page, (0, 50), 20, ON | MONOCHROME)
    add(page, (0, 100), 20, CLIPPED)  # off
    add(missing, (100, 50), 20, CLIPPED | ON, [(0, 0), (2, 1)])
    add(page, (100, 100), 20, CLIPPED | ON | INSIDE, [(0, 0), (1, 1)])
    # An L-shaped (concave) boundary: the notch at the upper right is cut away.
    add(page, (0, 150), 20, CLIPPED | ON, [(0, 0), (2, 0), (2, 0.25), (1.5, 0.25), (1.5, 1), (0, 1)])
    add(other, (100, 150), 20, ON, fade=50)  # half faded
    add(second, (50, 150), 20, ON)
    doc.saveas(f"{folder}/underlays.dxf")


if __name__ == "__main__":
    main()
