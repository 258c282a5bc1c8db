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


def main():
    folder = sys.argv[1]
    mline(folder)


if __name__ == "__main__":
    main()
