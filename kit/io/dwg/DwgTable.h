#pragma once

#include "kit/db/ResBuf.h"

class OdDbObject;
struct OdDbProxyData;

namespace kit::dwg {

// The DXF groups of a table (its AcDbBlockReference and AcDbTable parts: placement, row heights, column
// widths, every cell with its overrides and, from 2007 on, its value) or of a table style (its
// AcDbTableStyle part) from the DWG data the drawing kept of it, in the form DXF of the data's release
// gives them; a cell's text style is the reference itself. Tables of 2010 and later keep their cells in
// the table-content form: theirs are given in the old form, the cells made from the content (the
// content's own formats have no groups there); their styles give theirs through the reader below. Null when the class is neither,
// or the data does not decode to its end; damaged data never reads past its buffer.
OdResBufPtr dwgTableGroups(const OdDbObject* obj, const OdDbProxyData& kept);

// The older form's groups of a table style of 2010 and later (its rows from its cell styles), for
// dwgTableGroups to read such a style by: the writing layer, which makes that form, installs it. Until
// then, and where the style has no older form, such a style gives none.
using DwgTableStyleRecordReader = OdResBufPtr (*)(const OdDbObject* obj, const OdDbProxyData& kept);
void dwgSetTableStyleRecordReader(DwgTableStyleRecordReader reader);

// The groups of a table record of 2010 and later after its block reference part, as the layout of
// DwgTableContent.h walks them, its style last (342); null for other data or data that do not decode
// to their end.
OdResBufPtr dwgTableRecordGroups(const OdDbObject* obj, const OdDbProxyData& kept);

// The groups of a table content object (R13 and later) from its marker on, as the layout of
// DwgTableContent.h walks them (the cells' geometry among them, values before 2007 in their older form),
// its style last (340); null for other data or data that do not decode to their end.
OdResBufPtr dwgTableContentGroups(const OdDbObject* obj, const OdDbProxyData& kept);

// The groups of a cell style map (2000 on) from its marker on, as the layout of DwgTableContent.h walks
// them and DXF gives them; null for data that do not decode to their end.
OdResBufPtr dwgCellStyleMapGroups(const OdDbObject* obj, const OdDbProxyData& kept);

// The groups of a data table (R13 on) from its marker on, as the layout of DwgTableContent.h walks them
// and DXF gives them; null for data that do not decode to their end.
OdResBufPtr dwgDataTableGroups(const OdDbObject* obj, const OdDbProxyData& kept);

// The groups of a table style of 2010 and later from its marker on, as the layout of DwgTableContent.h
// walks its record (codes of its own for what DXF does not give); null for other data or data that do
// not decode to their end.
OdResBufPtr dwgTableStyleRecordGroups(const OdDbObject* obj, const OdDbProxyData& kept);

}  // namespace kit::dwg
