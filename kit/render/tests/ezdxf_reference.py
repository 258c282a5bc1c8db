# Reference rendering of a DXF file by ezdxf's drawing add-on on matplotlib, for the comparison test:
#   ezdxf_reference.py <width> <height> <in.dxf> <out.png> [<in.dxf> <out.png> ...]
# Black background, model space, each image exactly width x height pixels.
import sys

import ezdxf
from ezdxf.addons.drawing import matplotlib as mpl_drawing


def main():
    width, height = int(sys.argv[1]), int(sys.argv[2])
    files = sys.argv[3:]
    for src, dst in zip(files[0::2], files[1::2]):
        doc = ezdxf.readfile(src)
        mpl_drawing.qsave(doc.modelspace(), dst, bg="#000000", dpi=100, size_inches=(width / 100, height / 100))


if __name__ == "__main__":
    main()
