/*
 * Declares a line whose points, thickness and normal are not members but values in the inherited
 * field store, reached by the enum's ids. The accessors and the curve methods work on those same
 * values, so nothing derived is cached.
 */
#pragma once

#include "kit/db/DbCurve.h"

// A straight segment.
class OdDbLine : public OdDbCurve {
    ODRX_DECLARE_MEMBERS(OdDbLine);
    ODDB_DECLARE_FIELDS();

    // kPoints2000 is only a DWG layout row: it reads and writes through kStart and kEnd.
    enum { kStart, kEnd, kPoints2000, kThickness, kNormal, kFieldCount };

    OdDbLine() = default;
    OdDbLine(const OdGePoint3d& start, const OdGePoint3d& end) {
        setStartPoint(start);
        setEndPoint(end);
    }

    OdGePoint3d startPoint() const { return fieldPoint(kStart); }
    void setStartPoint(const OdGePoint3d& p) { setFieldPoint(kStart, p); }
    OdGePoint3d endPoint() const { return fieldPoint(kEnd); }
    void setEndPoint(const OdGePoint3d& p) { setFieldPoint(kEnd, p); }
    double thickness() const { return fieldDouble(kThickness); }
    void setThickness(double t) { setFieldDouble(kThickness, t); }
    OdGeVector3d normal() const { return fieldVector(kNormal); }
    // Stores the vector as given; transformBy divides by the length before calling this, as
    // getGeomExtents multiplies the normal by the thickness directly.
    void setNormal(const OdGeVector3d& n) { setFieldVector(kNormal, n); }

    OdString dxfSubclass() const override { return L"AcDbLine"; }
    OdResult getGeomExtents(OdGeExtents3d& extents) const override;
    OdResult transformBy(const OdGeMatrix3d& xform) override;
    using OdDbEntity::getGripPoints;  // the grip-data forms stay visible
    OdResult getGripPoints(OdGePoint3dArray& points) const override;
    using OdDbEntity::moveGripPointsAt;  // the grip-data forms stay visible
    OdResult moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) override;

    OdResult getStartParam(double& param) const override;
    // The length of the line, computed anew at each call, so it follows a moved end point.
    OdResult getEndParam(double& param) const override;
    OdResult getStartPoint(OdGePoint3d& p) const override;
    OdResult getEndPoint(OdGePoint3d& p) const override;
    OdResult getPointAtParam(double param, OdGePoint3d& p) const override;
    OdResult getParamAtPoint(const OdGePoint3d& p, double& param) const override;
    OdResult getDistAtParam(double param, double& dist) const override;
    OdResult getParamAtDist(double dist, double& param) const override;
    OdResult getFirstDeriv(double param, OdGeVector3d& d) const override;
    // With extend false the result stays between the end points; with true it may lie on the
    // infinite line.
    OdResult getClosestPointTo(const OdGePoint3d& given, OdGePoint3d& closest, bool extend) const override;
};
using OdDbLinePtr = OdSmartPtr<OdDbLine>;
