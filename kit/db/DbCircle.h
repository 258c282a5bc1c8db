#pragma once

#include "kit/db/DbCurve.h"

// Reports a negative radius of `curve` (a circle or an arc) as one audit line; true when it is to be
// fixed (to its absolute value, as other readers draw it).
bool odDbAuditNegativeRadius(const OdDbEntity* curve, double radius, OdDbAuditInfo* info);

// A full circle in the plane of its normal.
class OdDbCircle : public OdDbCurve {
    ODRX_DECLARE_MEMBERS(OdDbCircle);
    ODDB_DECLARE_FIELDS();

    enum { kCenter, kRadius, kThickness, kNormal, kFieldCount };

    OdDbCircle() = default;

    // In world coordinates (the files keep the centre in the circle's OCS).
    OdGePoint3d center() const;
    void setCenter(const OdGePoint3d& p);
    double radius() const { return fieldDouble(kRadius); }
    // A negative radius gives eInvalidInput (raised), as a circle with it cannot be drawn.
    void setRadius(double r);
    double thickness() const { return fieldDouble(kThickness); }
    void setThickness(double t) { setFieldDouble(kThickness, t); }
    OdGeVector3d normal() const { return fieldVector(kNormal); }
    // Keeps the world centre.
    void setNormal(const OdGeVector3d& n);
    double circumference() const;

    OdString dxfSubclass() const override { return L"AcDbCircle"; }
    bool isClosed() const override { return true; }
    bool isPeriodic() const override { return true; }
    OdResult getGeomExtents(OdGeExtents3d& extents) const override;
    // A negative radius read from a file: one line, fixed to its absolute value.
    OdResult audit(OdDbAuditInfo* info) override;
    OdResult transformBy(const OdGeMatrix3d& xform) override;
    OdResult getTransformedCopy(const OdGeMatrix3d& xform, OdDbEntityPtr& copy) const override;
    using OdDbEntity::getGripPoints;  // the grip-data forms stay visible
    OdResult getGripPoints(OdGePoint3dArray& points) const override;
    using OdDbEntity::moveGripPointsAt;  // the grip-data forms stay visible
    OdResult moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) override;

    OdResult getStartParam(double& param) const override;
    OdResult getEndParam(double& param) const override;
    OdResult getStartPoint(OdGePoint3d& p) const override;
    OdResult getEndPoint(OdGePoint3d& p) const override;
    OdResult getPointAtParam(double param, OdGePoint3d& p) const override;
    OdResult getParamAtPoint(const OdGePoint3d& p, double& param) const override;
    OdResult getDistAtParam(double param, double& dist) const override;
    OdResult getParamAtDist(double dist, double& param) const override;
    OdResult getFirstDeriv(double param, OdGeVector3d& d) const override;
    OdResult getClosestPointTo(const OdGePoint3d& given, OdGePoint3d& closest, bool extend) const override;
    OdResult getArea(double& area) const override;
};
using OdDbCirclePtr = OdSmartPtr<OdDbCircle>;
