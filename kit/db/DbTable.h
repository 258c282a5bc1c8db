#pragma once

#include "kit/db/DbKeptData.h"

// A table (its cells kept as read), written to DXF in the form of the version written.
class OdDbTable : public OdDbKeptDataEntity {
    ODRX_DECLARE_MEMBERS(OdDbTable);
    OdDbTable() = default;
    OdResBufPtr keptDxfGroupsFor(const OdDbDxfFiler* filer) const override;
};
using OdDbTablePtr = OdSmartPtr<OdDbTable>;

// A table's groups (from its block reference's marker on; any before it stay as they are) in the form
// DXF of `version` gives them: from 2007 on a cell's overrides are group 91 and its text is its value
// (92, then 301 to 304), before 2007 group 177 (16 bits) and the text group 1; from 2010 on group 280
// follows the table's marker. Default scales, rotation and normal are left out. Either form is taken.
OdResBufPtr odDbTableGroupsForVersion(const OdResBuf* groups, OdDb::DwgVersion version);

// The groups a table or a table style is read by (a table's AcDbBlockReference and AcDbTable parts, a
// style's AcDbTableStyle part): those it was read with from DXF, else its DWG data decoded by the
// decoder the DWG layer installs. Null when there are none or they do not decode. For reading only: the
// object still goes out to files as it was kept.
using OdDbTableGroupsDecoder = OdResBufPtr (*)(const OdDbObject* obj, const OdDbProxyData& kept);
void odDbSetTableGroupsDecoder(OdDbTableGroupsDecoder decoder);
OdResBufPtr odDbTableGroups(const OdDbObject* obj);
