#pragma once

#include "kit/db/ResBuf.h"

class OdDbObject;
struct OdDbProxyData;

namespace kit::dwg {

// The DXF groups of a table (its AcDbBlockReference and AcDbTable parts: placement, row heights, column
// widths, every cell with its overrides and, from 2007 on, its value) or of a table style (its
// AcDbTableStyle part) from the DWG data the drawing kept of it, in the form DXF of the data's release
// gives them; a cell's text style is the reference itself. Tables of 2010 and later keep their cells in the table-content form, which we do
// not decode: theirs are the placement and picture-block groups alone, and their styles give none. Null
// when the class is neither, or the data does not decode to its end; damaged data never reads past its
// buffer.
OdResBufPtr dwgTableGroups(const OdDbObject* obj, const OdDbProxyData& kept);

}  // namespace kit::dwg
