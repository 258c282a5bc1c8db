#pragma once

#include "kit/db/DbKeptData.h"

// A table (its cells kept as read).
ODDB_DECLARE_KEPT(OdDbTable, OdDbKeptDataEntity)

// The groups a table or a table style is read by (a table's AcDbBlockReference and AcDbTable parts, a
// style's AcDbTableStyle part): those it was read with from DXF, else its DWG data decoded by the
// decoder the DWG layer installs. Null when there are none or they do not decode. For reading only: the
// object still goes out to files as it was kept.
using OdDbTableGroupsDecoder = OdResBufPtr (*)(const OdDbObject* obj, const OdDbProxyData& kept);
void odDbSetTableGroupsDecoder(OdDbTableGroupsDecoder decoder);
OdResBufPtr odDbTableGroups(const OdDbObject* obj);
