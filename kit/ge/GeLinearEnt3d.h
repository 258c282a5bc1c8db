#pragma once

#include <memory>

#include "kit/ge/GeCurve3d.h"

class OdGeLine3d;
class OdGePlane;

// Common part of lines, rays and segments: a base point and a vector, evaluated as point + t·vector over
// the entity's interval.
class OdGeLinearEnt3d : public OdGeCurve3d {
public:
    bool isKindOf(OdGe::EntityId id) const override {
        return id == OdGe::kLinearEnt3d || OdGeCurve3d::isKindOf(id);
    }

    OdGePoint3d pointOnLine() const { return m_point; }
    // Unit direction (zero for a degenerate entity).
    OdGeVector3d direction() const { return m_vec.normal(); }
    // The infinite line through this entity.
    void getLine(OdGeLine3d& line) const;
    // The plane through p perpendicular to the entity.
    void getPerpPlane(const OdGePoint3d& p, OdGePlane& plane) const;

    // The single common point within both entities' bounds; false for parallel or skew entities.
    bool intersectWith(const OdGeLinearEnt3d& other, OdGePoint3d& p,
                       const OdGeTol& tol = OdGeContext::gTol) const;
    bool intersectWith(const OdGePlane& plane, OdGePoint3d& p, const OdGeTol& tol = OdGeContext::gTol) const;
    bool isParallelTo(const OdGeLinearEnt3d& other, const OdGeTol& tol = OdGeContext::gTol) const;
    bool isPerpendicularTo(const OdGeLinearEnt3d& other, const OdGeTol& tol = OdGeContext::gTol) const;
    bool isColinearTo(const OdGeLinearEnt3d& other, const OdGeTol& tol = OdGeContext::gTol) const;
    // The common part of two collinear entities (a segment, ray or line); false when they share no range.
    bool overlap(const OdGeLinearEnt3d& other, std::unique_ptr<OdGeLinearEnt3d>& overlap,
                 const OdGeTol& tol = OdGeContext::gTol) const;

    OdGePoint3d evaluate(double param, int numDeriv, OdGeVector3d* derivatives) const override;
    double paramOf(const OdGePoint3d& p, const OdGeTol& tol = OdGeContext::gTol) const override;
    using OdGeCurve3d::isOn;
    double length(double fromParam, double toParam, double tol = 1e-10) const override;
    using OdGeCurve3d::length;
    double paramAtLength(double datumParam, double length, bool posParamDir = true,
                         double tol = 1e-10) const override;
    bool isLinear(const OdGeTol& = OdGeContext::gTol) const override { return true; }
    OdGeExtents3d getGeomExtents() const override;
    OdGeEntity3d& transformBy(const OdGeMatrix3d& m) override;
    void getSamplePoints(double fromParam, double toParam, double approxEps, OdGePoint3dArray& points,
                         OdGeDoubleArray* params = nullptr) const override;
    using OdGeCurve3d::getSamplePoints;

protected:
    OdGeLinearEnt3d() = default;
    OdGeLinearEnt3d(const OdGePoint3d& point, const OdGeVector3d& vec) : m_point(point), m_vec(vec) {}

    OdGePoint3d m_point;
    OdGeVector3d m_vec{1, 0, 0};
};
