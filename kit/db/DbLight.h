#pragma once

#include "kit/db/DbKeptData.h"

// A light of the drawing's rendering (point, spot or distant light; kept as read). DXF before 2004 gives
// its colour as the colour's 32-bit value in a second group 90 of its part, later DXF as an index (63)
// with the true colour beside it (421): either form is read (and kept in the later one), and the form of
// the version written goes out.
class OdDbLight : public OdDbKeptDataEntity {
    ODRX_DECLARE_MEMBERS(OdDbLight);
    OdDbLight() = default;
    OdResult dxfInEnd(OdDbDxfFiler* filer) override;
    OdResBufPtr keptDxfGroupsFor(const OdDbDxfFiler* filer) const override;
};
using OdDbLightPtr = OdSmartPtr<OdDbLight>;

// A light's groups (from its AcDbLight marker on; any before it stay as they are) with the colour in
// the form DXF of `version` gives it.
OdResBufPtr odDbLightGroupsForVersion(const OdResBuf* groups, OdDb::DwgVersion version);
