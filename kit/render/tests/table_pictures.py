# The shared drawing's table alone, for comparing ezdxf's picture of its block with ours of its cells:
#   table_pictures.py <drawing.dxf> <out-folder>
# writes table_block.dxf (the table and its picture block) and table_cells.dxf (the same table with its
# block emptied and without the graphics the file carries for it, so that only its cells describe it).
import sys

import ezdxf


def main():
    src, folder = sys.argv[1], sys.argv[2]
    doc = ezdxf.readfile(src)
    msp = doc.modelspace()
    tables = [e for e in msp if e.dxftype() == "ACAD_TABLE"]
    for e in list(msp):
        if e.dxftype() != "ACAD_TABLE":
            msp.delete_entity(e)
    doc.saveas(f"{folder}/table_block.dxf")
    for table in tables:
        # The graphics ride in the entity's common part as a size group and binary chunks.
        for subclass in table.xtags.subclasses:
            if len(subclass) and subclass[0] == (100, "AcDbEntity"):
                kept = [t for t in subclass if t.code not in (92, 160, 310)]
                subclass.clear()
                subclass.extend(kept)
        block = doc.blocks.get(table._block_reference_tags().get_first_value(2))
        for e in list(block):
            block.delete_entity(e)
    doc.saveas(f"{folder}/table_cells.dxf")


if __name__ == "__main__":
    main()
