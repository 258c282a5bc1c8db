#pragma once

#include "kit/db/ResBuf.h"

class OdDbObject;
struct OdDbProxyData;

namespace kit::dwg {

// The DXF groups of a table (its AcDbBlockReference and AcDbTable parts: placement, row heights, column
// widths, every cell with its overrides) or of a table style (its AcDbTableStyle part) from the DWG data
// the drawing kept of it. Null when the class is neither, the release's layout is not one we decode
// (tables and styles of 2010 and later keep their cells in the table-content form), or the data does
// not decode to its end; damaged data never reads past its buffer.
OdResBufPtr dwgTableGroups(const OdDbObject* obj, const OdDbProxyData& kept);

}  // namespace kit::dwg
