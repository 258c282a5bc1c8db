#pragma once

#include "kit/db/DbCurve.h"

// An elliptical arc: centre, major axis (a vector from the centre), ratio of minor to major, and start
// and end parameters (0 and 2*pi for a full ellipse), counter-clockwise about the normal.
class OdDbEllipse : public OdDbCurve {
    ODRX_DECLARE_MEMBERS(OdDbEllipse);
    ODDB_DECLARE_FIELDS();

    enum { kCenter, kMajorAxis, kNormal, kRadiusRatio, kStartParam, kEndParam, kFieldCount };

    OdDbEllipse() = default;

    OdGePoint3d center() const { return fieldPoint(kCenter); }
    OdGeVector3d majorAxis() const { return fieldVector(kMajorAxis); }
    OdGeVector3d minorAxis() const;
    OdGeVector3d normal() const { return fieldVector(kNormal); }
    double radiusRatio() const { return fieldDouble(kRadiusRatio); }
    double startParam() const { return fieldDouble(kStartParam); }
    double endParam() const { return fieldDouble(kEndParam); }
    // Raises eInvalidInput for a zero major axis, a ratio outside (0, 1] or an axis not perpendicular
    // to the normal.
    void set(const OdGePoint3d& center, const OdGeVector3d& normal, const OdGeVector3d& majorAxis,
             double ratio, double startParam = 0.0, double endParam = 6.283185307179586);
    void setCenter(const OdGePoint3d& c) { setFieldPoint(kCenter, c); }
    void setStartParam(double p) { setFieldDouble(kStartParam, p); }
    void setEndParam(double p) { setFieldDouble(kEndParam, p); }
    bool isClosed() const override;
    double sweep() const;

    OdString dxfSubclass() const override { return L"AcDbEllipse"; }
    OdResult getGeomExtents(OdGeExtents3d& extents) const override;
    OdResult transformBy(const OdGeMatrix3d& xform) override;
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
using OdDbEllipsePtr = OdSmartPtr<OdDbEllipse>;
