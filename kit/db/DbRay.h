#pragma once

#include "kit/db/DbCurve.h"

// A half-infinite line from a base point along a unit direction.
class OdDbRay : public OdDbCurve {
    ODRX_DECLARE_MEMBERS(OdDbRay);
    ODDB_DECLARE_FIELDS();

    enum { kBasePoint, kUnitDir, kFieldCount };

    OdDbRay() = default;
    OdGePoint3d basePoint() const { return fieldPoint(kBasePoint); }
    void setBasePoint(const OdGePoint3d& p) { setFieldPoint(kBasePoint, p); }
    OdGeVector3d unitDir() const { return fieldVector(kUnitDir); }
    // Raises eInvalidInput for a zero vector; others are made unit length.
    void setUnitDir(const OdGeVector3d& d);

    OdString dxfSubclass() const override { return L"AcDbRay"; }
    // Infinite: no extents.
    OdResult getGeomExtents(OdGeExtents3d& extents) const override;
    OdResult transformBy(const OdGeMatrix3d& xform) override;
    using OdDbEntity::getGripPoints;  // the grip-data forms stay visible
    OdResult getGripPoints(OdGePoint3dArray& points) const override;
    using OdDbEntity::moveGripPointsAt;  // the grip-data forms stay visible
    OdResult moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) override;
    OdResult getStartParam(double& param) const override;
    OdResult getPointAtParam(double param, OdGePoint3d& p) const override;
    OdResult getParamAtPoint(const OdGePoint3d& p, double& param) const override;
    OdResult getFirstDeriv(double param, OdGeVector3d& d) const override;
    OdResult getClosestPointTo(const OdGePoint3d& given, OdGePoint3d& closest, bool extend) const override;
};
using OdDbRayPtr = OdSmartPtr<OdDbRay>;

// An infinite line through a base point; the same data as a ray.
class OdDbXline : public OdDbRay {
    ODRX_DECLARE_MEMBERS(OdDbXline);
    OdDbXline() = default;
    OdString dxfSubclass() const override { return L"AcDbXline"; }
    OdResult getStartParam(double& param) const override;
    OdResult getClosestPointTo(const OdGePoint3d& given, OdGePoint3d& closest, bool extend) const override;
    // The ray's rows under the AcDbXline subclass marker.
    const OdDbFieldTable* fieldTable() const override;
};
using OdDbXlinePtr = OdSmartPtr<OdDbXline>;
