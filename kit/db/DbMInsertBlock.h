/*
 * Declares a block reference that adds a grid, its counts and spacings kept in the inherited field
 * store.
 */
#pragma once

#include "kit/db/DbBlockReference.h"

// A block reference repeated in rows and columns.
class OdDbMInsertBlock : public OdDbBlockReference {
    ODRX_DECLARE_MEMBERS(OdDbMInsertBlock);
    ODDB_DECLARE_FIELDS();

    // Numbering continues after the base class's fields, so the inherited ids keep their meaning.
    enum { kColumns = OdDbBlockReference::kFieldCount, kRows, kColumnSpacing, kRowSpacing, kFieldCount };

    OdDbMInsertBlock() = default;
    int columns() const { return int(fieldInt(kColumns)); }
    // Unlike the spacing setters, the two count setters are not plain stores written inline.
    void setColumns(int n);
    int rows() const { return int(fieldInt(kRows)); }
    void setRows(int n);
    double columnSpacing() const { return fieldDouble(kColumnSpacing); }
    void setColumnSpacing(double d) { setFieldDouble(kColumnSpacing, d); }
    double rowSpacing() const { return fieldDouble(kRowSpacing); }
    void setRowSpacing(double d) { setFieldDouble(kRowSpacing, d); }

    OdString dxfSubclass() const override { return L"AcDbMInsertBlock"; }
    // Overridden, like explode, because the repeated copies count as well.
    OdResult getGeomExtents(OdGeExtents3d& extents) const override;
    OdResult explode(OdRxObjectPtrArray& entitySet) const override;
};
using OdDbMInsertBlockPtr = OdSmartPtr<OdDbMInsertBlock>;
