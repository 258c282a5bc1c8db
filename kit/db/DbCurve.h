#pragma once

#include <memory>

#include "kit/db/DbEntity.h"

class OdGeCurve3d;

class OdDbCurve;
using OdDbCurvePtr = OdSmartPtr<OdDbCurve>;

// An entity that is a curve: parameter, point and distance queries. Classes answer eNotApplicable
// for queries their kind of curve has no answer to.
class OdDbCurve : public OdDbEntity {
    ODRX_DECLARE_MEMBERS(OdDbCurve);

    OdDbCurve() = default;

    virtual bool isClosed() const { return false; }
    virtual bool isPeriodic() const { return false; }
    virtual OdResult getStartParam(double& param) const;
    virtual OdResult getEndParam(double& param) const;
    virtual OdResult getStartPoint(OdGePoint3d& p) const;
    virtual OdResult getEndPoint(OdGePoint3d& p) const;
    virtual OdResult getPointAtParam(double param, OdGePoint3d& p) const;
    virtual OdResult getParamAtPoint(const OdGePoint3d& p, double& param) const;
    virtual OdResult getDistAtParam(double param, double& dist) const;
    virtual OdResult getParamAtDist(double dist, double& param) const;
    virtual OdResult getFirstDeriv(double param, OdGeVector3d& d) const;
    virtual OdResult getClosestPointTo(const OdGePoint3d& given, OdGePoint3d& closest,
                                       bool extend = false) const;
    virtual OdResult getArea(double& area) const;
    // The curve as a geometry curve (line segment, circular or elliptic arc, NURBS, or a composite for
    // polylines) in world coordinates.
    virtual OdResult getOdGeCurve(std::unique_ptr<OdGeCurve3d>& curve) const;
    // In terms of the above.
    OdResult getDistAtPoint(const OdGePoint3d& p, double& dist) const;
    OdResult getPointAtDist(double dist, OdGePoint3d& p) const;
    OdResult getLength(double& length) const;
};
