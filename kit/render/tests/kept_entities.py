# Drawings of the entities the kit keeps as read, made by ezdxf for the drawing tests:
#   kept_entities.py <out-folder>
# Each drawing holds one kind of entity at places the tests know.
import sys

import ezdxf


def mline(folder):
    doc = ezdxf.new("R2018")
    msp = doc.modelspace()
    style = doc.mline_styles.new("WALL")
    style.elements.append(1.0, 1)
    style.elements.append(0.0, 3)
    style.elements.append(-1.0, 5)
    # fill, joints, square caps at both ends
    style.dxf.flags = 1 | 2 | 16 | 256
    style.dxf.fill_color = 8
    # top justification: the elements lie at 0, -2 and -4 from the path
    msp.add_mline([(10, 10), (60, 10), (60, 50)], dxfattribs={"style_name": "WALL", "scale_factor": 2})
    round_caps = doc.mline_styles.new("ROUND")
    round_caps.elements.append(0.5, 256)
    round_caps.elements.append(-0.5, 256)
    round_caps.dxf.flags = 64 | 1024
    msp.add_mline([(10, 80), (50, 80)], dxfattribs={"style_name": "ROUND", "scale_factor": 10, "justification": 1})
    doc.saveas(f"{folder}/mline.dxf")


def points(folder):
    doc = ezdxf.new("R2018")
    doc.header["$PDMODE"] = 35  # a cross in a circle
    doc.header["$PDSIZE"] = 4
    msp = doc.modelspace()
    msp.add_point((10, 10))
    msp.add_point((30, 10), dxfattribs={"angle": 45})
    doc.saveas(f"{folder}/points.dxf")


def leaders(folder):
    from ezdxf.math import Vec2
    from ezdxf.render import mleader

    doc = ezdxf.new("R2018")
    msp = doc.modelspace()
    # straight: the line (0,0)-(10,5) up to the connection (10,9), the landing to (18,9), "AB" at (20,10)
    straight = msp.add_multileader_mtext("Standard")
    straight.set_content("AB", char_height=2.0)
    straight.add_leader_line(mleader.ConnectionSide.left, [Vec2(0, 0), Vec2(10, 5)])
    straight.build(insert=Vec2(20, 10))
    # spline: through (0,40) and (5,50) to the connection (10,44)
    curved = msp.add_multileader_mtext("Standard")
    curved.set_content("S", char_height=2.0)
    curved.add_leader_line(mleader.ConnectionSide.left, [Vec2(0, 40), Vec2(5, 50)])
    curved.build(insert=Vec2(20, 45))
    curved.multileader.dxf.leader_type = 2
    # a leader whose path is a spline through three vertices
    msp.add_leader([(0, 80), (10, 90), (20, 80)], dxfattribs={"path_type": 1})
    doc.saveas(f"{folder}/leaders.dxf")


# A region of one face: the square (0,0)-(10,10) with its top edge a half circle bulging up about (5,10),
# placed at (100, 0) by the body's transform.
REGION_SAT = """700 12 1 0
16 Autodesk AutoCAD 20 ASM 223.0.1.1930 OSX 0
1 9.9999999999999995e-07 1e-10
body $-1 -1 $-1 $-1 $1 #
transform $-1 -1 1 0 0 0 1 0 0 0 1 100 0 0 1 no_rotate no_reflect no_shear #
point $-1 -1 0 0 0 #
point $-1 -1 10 0 0 #
point $-1 -1 10 10 0 #
point $-1 -1 0 10 0 #
vertex $-1 -1 $-1 $2 #
vertex $-1 -1 $-1 $3 #
vertex $-1 -1 $-1 $4 #
vertex $-1 -1 $-1 $5 #
straight-curve $-1 -1 0 0 0 1 0 0 I I #
ellipse-curve $-1 -1 5 10 0 0 0 1 5 0 0 1 I I #
edge $-1 -1 $6 0 $7 10 $-1 $10 forward @7 unknown #
edge $-1 -1 $7 0 $8 10 $-1 $10 forward @7 unknown #
edge $-1 -1 $8 0 $9 3.14 $-1 $11 forward @7 unknown #
edge $-1 -1 $9 0 $6 10 $-1 $10 forward @7 unknown #
End-of-ACIS-data #"""


def solids(folder):
    doc = ezdxf.new("R2010")
    msp = doc.modelspace()
    # the same face as a region, a solid and a surface (its own groups say how it was extruded)
    for make in (msp.add_region, msp.add_3dsolid, msp.add_extruded_surface):
        entity = make()
        entity.sat = REGION_SAT.splitlines()
    doc.saveas(f"{folder}/solids.dxf")


def others(folder):
    doc = ezdxf.new("R2018")
    msp = doc.modelspace()
    # a quad and a triangle sharing the edge (10,0)-(10,10)
    mesh = msp.add_mesh()
    with mesh.edit_data() as data:
        data.vertices = [(0, 0, 0), (10, 0, 0), (10, 10, 0), (0, 10, 0), (20, 0, 0)]
        data.faces = [(0, 1, 2, 3), (1, 4, 2)]
    # three turns of radius 5 about (50, 0)
    msp.add_helix(radius=5, pitch=2, turns=3).translate(50, 0, 0)
    # a PDF whose file is not there, clipped to (0,0)-(10,5) at twice its size, placed at (100, 0)
    pdf = doc.add_underlay_def("plan.pdf", fmt="pdf", name="1")
    underlay = msp.add_underlay(pdf, insert=(100, 0), scale=(2, 2, 1))
    underlay.boundary_path = [(0, 0), (10, 0), (10, 5), (0, 5)]
    doc.saveas(f"{folder}/others.dxf")


def images(folder):
    doc = ezdxf.new("R2018")
    msp = doc.modelspace()
    # a picture the test writes beside the drawing (4 x 2 pixels over 8 x 4 units at the origin), and one
    # whose file is nowhere (over 40 x 20 units at (20, 0))
    present = doc.add_image_def(filename="present.png", size_in_pixel=(4, 2))
    msp.add_image(present, insert=(0, 0), size_in_units=(8, 4))
    missing = doc.add_image_def(filename="C:\\plans\\missing_picture.png", size_in_pixel=(400, 200))
    msp.add_image(missing, insert=(20, 0), size_in_units=(40, 20))
    doc.saveas(f"{folder}/images.dxf")


def main():
    folder = sys.argv[1]
    mline(folder)
    points(folder)
    leaders(folder)
    solids(folder)
    others(folder)
    images(folder)


if __name__ == "__main__":
    main()
