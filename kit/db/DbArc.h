#pragma once

#include "kit/db/DbCurve.h"

// A circular arc, counter-clockwise from the start to the end angle about its normal. The centre is
// kept in the arc's OCS like in the files; the accessors answer world coordinates.
class OdDbArc : public OdDbCurve {
    ODRX_DECLARE_MEMBERS(OdDbArc);
    ODDB_DECLARE_FIELDS();

    enum { kCenter, kRadius, kThickness, kNormal, kStartAngle, kEndAngle, kFieldCount };

    OdDbArc() = default;

    OdGePoint3d center() const;
    void setCenter(const OdGePoint3d& p);
    double radius() const { return fieldDouble(kRadius); }
    void setRadius(double r);
    // A negative radius read from a file: one line, fixed to its absolute value.
    OdResult audit(OdDbAuditInfo* info) override;
    double startAngle() const { return fieldDouble(kStartAngle); }
    void setStartAngle(double a) { setFieldDouble(kStartAngle, a); }
    double endAngle() const { return fieldDouble(kEndAngle); }
    void setEndAngle(double a) { setFieldDouble(kEndAngle, a); }
    double thickness() const { return fieldDouble(kThickness); }
    void setThickness(double t) { setFieldDouble(kThickness, t); }
    OdGeVector3d normal() const { return fieldVector(kNormal); }
    void setNormal(const OdGeVector3d& n);
    // Sweep from start to end, in (0, 2*pi].
    double sweep() const;
    // From start, end and bulge of a polyline segment in the plane of normal (elevation in points).
    void setFromBulge(const OdGePoint3d& start, const OdGePoint3d& end, double bulge,
                      const OdGeVector3d& normal = OdGeVector3d(0, 0, 1));

    OdString dxfSubclass() const override { return L"AcDbArc"; }
    OdResult getGeomExtents(OdGeExtents3d& extents) const override;
    OdResult transformBy(const OdGeMatrix3d& xform) override;
    OdResult getTransformedCopy(const OdGeMatrix3d& xform, OdDbEntityPtr& copy) const override;
    using OdDbEntity::getGripPoints;  // the grip-data forms stay visible
    OdResult getGripPoints(OdGePoint3dArray& points) const override;
    using OdDbEntity::moveGripPointsAt;  // the grip-data forms stay visible
    OdResult moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) override;

    OdResult getStartParam(double& param) const override;
    OdResult getEndParam(double& param) const override;
    OdResult getPointAtParam(double param, OdGePoint3d& p) const override;
    OdResult getParamAtPoint(const OdGePoint3d& p, double& param) const override;
    OdResult getDistAtParam(double param, double& dist) const override;
    OdResult getParamAtDist(double dist, double& param) const override;
    OdResult getFirstDeriv(double param, OdGeVector3d& d) const override;
    OdResult getClosestPointTo(const OdGePoint3d& given, OdGePoint3d& closest, bool extend) const override;
    OdResult getArea(double& area) const override;
};
using OdDbArcPtr = OdSmartPtr<OdDbArc>;
