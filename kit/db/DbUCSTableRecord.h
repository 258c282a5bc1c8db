/*
 * Keeps a user coordinate system's origin and axes in the field table and a list of typed origins
 * in a plain member.
 */
#pragma once

#include <vector>

#include "kit/db/DbSymbolTableRecord.h"

// A named user coordinate system.
class OdDbUCSTableRecord : public OdDbSymbolTableRecord {
    ODRX_DECLARE_MEMBERS(OdDbUCSTableRecord);
    ODDB_DECLARE_FIELDS();

    enum {
        kOrigin = OdDbSymbolTableRecord::kFieldCount,
        kXAxis,
        kYAxis,
        kElevation,
        kOrthoType,
        kOrthoOrigins,
        kFieldCount
    };

    OdDbUCSTableRecord() = default;
    OdGePoint3d origin() const { return fieldPoint(kOrigin); }
    void setOrigin(const OdGePoint3d& p) { setFieldPoint(kOrigin, p); }
    OdGeVector3d xAxis() const { return fieldVector(kXAxis); }
    OdGeVector3d yAxis() const { return fieldVector(kYAxis); }
    // Stores both axes at unit length; zero-length or parallel ones throw eInvalidInput.
    void setAxes(const OdGeVector3d& x, const OdGeVector3d& y);

    OdString dxfSubclass() const override { return L"AcDbUCSTableRecord"; }
    void copyFrom(const OdRxObject* source) override;

private:
    friend struct OdDbUcsIo;
    // Type and origin pairs, outside the field table, so OdDbUcsIo carries them through DWG and
    // copyFrom() copies them explicitly.
    std::vector<std::pair<int, OdGePoint3d>> m_orthoOrigins;
};
using OdDbUCSTableRecordPtr = OdSmartPtr<OdDbUCSTableRecord>;
