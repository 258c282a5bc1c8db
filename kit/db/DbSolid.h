#pragma once

#include "kit/db/DbEntity.h"

// A filled triangle or quadrilateral in the plane of its normal (corners in OCS like in the files;
// the third and fourth are equal for a triangle). OdDbTrace has the same data.
class OdDbSolid : public OdDbEntity {
    ODRX_DECLARE_MEMBERS(OdDbSolid);
    ODDB_DECLARE_FIELDS();

    enum { kDwgData, kPoint1, kPoint2, kPoint3, kPoint4, kThickness, kNormal, kFieldCount };

    OdDbSolid() = default;
    // Corner i (0..3) in world coordinates.
    OdResult getPointAt(int i, OdGePoint3d& p) const;
    OdResult setPointAt(int i, const OdGePoint3d& p);
    double thickness() const { return fieldDouble(kThickness); }
    void setThickness(double t) { setFieldDouble(kThickness, t); }
    OdGeVector3d normal() const { return fieldVector(kNormal); }
    void setNormal(const OdGeVector3d& n);

    OdString dxfSubclass() const override { return L"AcDbTrace"; }
    OdResult getGeomExtents(OdGeExtents3d& extents) const override;
    OdResult transformBy(const OdGeMatrix3d& xform) override;
    using OdDbEntity::getGripPoints;  // the grip-data forms stay visible
    OdResult getGripPoints(OdGePoint3dArray& points) const override;
    using OdDbEntity::moveGripPointsAt;  // the grip-data forms stay visible
    OdResult moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) override;
};
using OdDbSolidPtr = OdSmartPtr<OdDbSolid>;

class OdDbTrace : public OdDbSolid {
    ODRX_DECLARE_MEMBERS(OdDbTrace);
    OdDbTrace() = default;
};
using OdDbTracePtr = OdSmartPtr<OdDbTrace>;
