# Makes the drawing of RenderMultiLineAttributesTest with ezdxf, or reads one back.
# With a folder: attributes.dxf (2018) holds block "TAG" with a constant multi-line definition "one\Ptwo"
# at (0, -20) and a multi-line definition NOTE (default "d1\Pd2"), both of text height 2.5, and at
# (100, 50) a reference of it whose NOTE is "alpha\Pbeta\Pgamma" (width 40, top left).
# With a DXF file: prints, for each attribute and definition, its type, tag and its multi-line text
# ("-" when it has none), one a line, then "audit errors N".
import os
import sys

import ezdxf

if os.path.isfile(sys.argv[1]):
    doc = ezdxf.readfile(sys.argv[1])
    auditor = doc.audit()
    entities = list(doc.modelspace()) + [e for b in doc.blocks for e in b if e.dxftype() == "ATTDEF"]
    for e in entities:
        for a in ([e] if e.dxftype() == "ATTDEF" else e.attribs if e.dxftype() == "INSERT" else []):
            text = a.virtual_mtext_entity().text if a.has_embedded_mtext_entity else "-"
            print(a.dxftype(), a.dxf.tag, text)
    print("audit errors", len(auditor.errors))
    sys.exit(0)

doc = ezdxf.new("R2018")
block = doc.blocks.new("TAG")
fixed = block.add_attdef("FIXED", (0, -20), text="one", dxfattribs={"height": 2.5, "flags": 2})
fixed.embed_mtext(block.add_mtext("one\\Ptwo", dxfattribs={"char_height": 2.5, "insert": (0, -20), "width": 40}))
note = block.add_attdef("NOTE", (0, 0), text="d1", dxfattribs={"height": 2.5})
note.embed_mtext(block.add_mtext("d1\\Pd2", dxfattribs={"char_height": 2.5, "insert": (0, 0), "width": 40}))
msp = doc.modelspace()
ref = msp.add_blockref("TAG", (100, 50))
att = ref.add_attrib("NOTE", "alpha", (100, 50), dxfattribs={"height": 2.5})
att.embed_mtext(msp.add_mtext("alpha\\Pbeta\\Pgamma",
                              dxfattribs={"char_height": 2.5, "insert": (100, 50), "width": 40,
                                          "attachment_point": 1}))
doc.saveas(os.path.join(sys.argv[1], "attributes.dxf"))
