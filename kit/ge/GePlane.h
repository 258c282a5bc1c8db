#pragma once

#include "kit/ge/Ge.h"
#include "kit/ge/GePoint2d.h"
#include "kit/ge/GePoint3d.h"
#include "kit/ge/GeVector3d.h"

class OdGeMatrix3d;
class OdGeLinearEnt3d;
class OdGeLine3d;

// An unbounded plane with an origin and orthonormal u/v axes, so points in it have 2-D coordinates.
class OdGePlane {
public:
    static const OdGePlane kXYPlane;
    static const OdGePlane kYZPlane;
    static const OdGePlane kZXPlane;

    OdGePlane();  // the XY plane
    // u/v axes from the normal by the arbitrary-axis rule; a zero normal gives the XY plane's normal.
    OdGePlane(const OdGePoint3d& origin, const OdGeVector3d& normal);
    // Axes need not be unit or perpendicular: u is normalised, v is made perpendicular to it in their plane.
    OdGePlane(const OdGePoint3d& origin, const OdGeVector3d& uAxis, const OdGeVector3d& vAxis);
    // Plane through three points (origin at the first); collinear points keep the XY plane through p1.
    OdGePlane(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3);
    // a·x + b·y + c·z + d = 0.
    OdGePlane(double a, double b, double c, double d);

    OdGePlane& set(const OdGePoint3d& origin, const OdGeVector3d& normal);
    OdGePlane& set(const OdGePoint3d& origin, const OdGeVector3d& uAxis, const OdGeVector3d& vAxis);
    OdGePlane& set(double a, double b, double c, double d);

    const OdGePoint3d& pointOnPlane() const { return m_origin; }
    const OdGeVector3d& normal() const { return m_normal; }
    void get(OdGePoint3d& origin, OdGeVector3d& uAxis, OdGeVector3d& vAxis) const;
    void getCoefficients(double& a, double& b, double& c, double& d) const;
    OdGePoint3d evalPoint(const OdGePoint2d& uv) const;
    OdGePoint2d paramOf(const OdGePoint3d& p) const;

    double signedDistanceTo(const OdGePoint3d& p) const;
    double distanceTo(const OdGePoint3d& p) const;
    bool isOn(const OdGePoint3d& p, const OdGeTol& tol = OdGeContext::gTol) const;
    OdGePoint3d closestPointTo(const OdGePoint3d& p) const;
    // Along dir; false when dir is parallel to the plane.
    bool project(const OdGePoint3d& p, const OdGeVector3d& dir, OdGePoint3d& result,
                 const OdGeTol& tol = OdGeContext::gTol) const;
    bool isParallelTo(const OdGePlane& plane, const OdGeTol& tol = OdGeContext::gTol) const;
    bool isCoplanarTo(const OdGePlane& plane, const OdGeTol& tol = OdGeContext::gTol) const;
    // The point where the line meets the plane; false when parallel or outside the entity's bounds.
    bool intersectWith(const OdGeLinearEnt3d& line, OdGePoint3d& p,
                       const OdGeTol& tol = OdGeContext::gTol) const;
    // The common line of two planes; false when they are parallel.
    bool intersectWith(const OdGePlane& plane, OdGeLine3d& line,
                       const OdGeTol& tol = OdGeContext::gTol) const;
    OdGePlane& reverseNormal();
    OdGePlane& transformBy(const OdGeMatrix3d& m);

private:
    OdGePoint3d m_origin;
    OdGeVector3d m_uAxis{1, 0, 0};
    OdGeVector3d m_vAxis{0, 1, 0};
    OdGeVector3d m_normal{0, 0, 1};
};
