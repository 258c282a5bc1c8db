/*
 * Stores a plane as an origin plus three axes and answers distance, projection and intersection
 * queries from them. The constructors that take arguments end in a set() overload, which
 * normalises the axes so that m_uAxis × m_vAxis = m_normal. Distances and parameters are plain dot
 * products, right only while the axes stay unit and perpendicular. transformBy() goes back through
 * set(), while reverseNormal() edits the axes directly and has to keep that rule itself.
 */
#include "kit/ge/GePlane.h"

#include <cmath>

#include "kit/ge/GeLine3d.h"
#include "kit/ge/GeMatrix3d.h"

// Axis pairs follow the cyclic order x, y, z, so u × v gives +z, +x and +y as the three normals.
const OdGePlane OdGePlane::kXYPlane(OdGePoint3d::kOrigin, OdGeVector3d::kXAxis, OdGeVector3d::kYAxis);
const OdGePlane OdGePlane::kYZPlane(OdGePoint3d::kOrigin, OdGeVector3d::kYAxis, OdGeVector3d::kZAxis);
const OdGePlane OdGePlane::kZXPlane(OdGePoint3d::kOrigin, OdGeVector3d::kZAxis, OdGeVector3d::kXAxis);

OdGePlane::OdGePlane() = default;

OdGePlane::OdGePlane(const OdGePoint3d& origin, const OdGeVector3d& normal) {
    set(origin, normal);
}

OdGePlane::OdGePlane(const OdGePoint3d& origin, const OdGeVector3d& uAxis, const OdGeVector3d& vAxis) {
    set(origin, uAxis, vAxis);
}

OdGePlane::OdGePlane(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3) {
    const OdGeVector3d n = (p2 - p1).crossProduct(p3 - p1);
    if (n.isZeroLength(OdGeContext::gZeroTol)) {
        set(p1, OdGeVector3d::kZAxis);
    } else {
        set(p1, p2 - p1, p3 - p1);
    }
}

OdGePlane::OdGePlane(double a, double b, double c, double d) {
    set(a, b, c, d);
}

OdGePlane& OdGePlane::set(const OdGePoint3d& origin, const OdGeVector3d& normal) {
    m_origin = origin;
    m_normal = normal.normal();
    if (m_normal.isZeroLength()) {
        m_normal = OdGeVector3d::kZAxis;
    }
    // Both axes derive from the final normal, so the zero-length fallback has to come first.
    m_uAxis = m_normal.perpVector();
    m_vAxis = m_normal.crossProduct(m_uAxis).normal();
    return *this;
}

OdGePlane& OdGePlane::set(const OdGePoint3d& origin, const OdGeVector3d& uAxis, const OdGeVector3d& vAxis) {
    const OdGeVector3d u = uAxis.normal();
    const OdGeVector3d n = uAxis.crossProduct(vAxis).normal();
    if (u.isZeroLength() || n.isZeroLength()) {
        // No plane is spanned: keep the direction that was given and pick the rest.
        set(origin, u.isZeroLength() ? OdGeVector3d::kZAxis : u.perpVector());
        // set() has just picked its own u axis, so the caller's direction is put back and v
        // recomputed to match. When u itself is the missing one, the picked axes stand.
        if (!u.isZeroLength()) {
            m_uAxis = u;
            m_vAxis = m_normal.crossProduct(u).normal();
        }
        return *this;
    }
    m_origin = origin;
    m_uAxis = u;
    m_normal = n;
    // For uAxis (2,0,0) and vAxis (1,1,0), u is (1,0,0), n is (0,0,1) and v becomes (0,1,0).
    m_vAxis = n.crossProduct(u).normal();
    return *this;
}

OdGePlane& OdGePlane::set(double a, double b, double c, double d) {
    const OdGeVector3d n(a, b, c);
    const double len2 = n.lengthSqrd();
    if (len2 == 0.0) {
        return set(OdGePoint3d::kOrigin, OdGeVector3d::kZAxis);
    }
    // The origin is the point of the plane nearest the world origin: for 0, 0, 2, -6, len2 is 4,
    // the factor 1.5 and the origin (0,0,3).
    return set(OdGePoint3d::kOrigin + n * (-d / len2), n);
}

void OdGePlane::get(OdGePoint3d& origin, OdGeVector3d& uAxis, OdGeVector3d& vAxis) const {
    origin = m_origin;
    uAxis = m_uAxis;
    vAxis = m_vAxis;
}

void OdGePlane::getCoefficients(double& a, double& b, double& c, double& d) const {
    a = m_normal.x;
    b = m_normal.y;
    c = m_normal.z;
    // With a unit normal, a·x + b·y + c·z + d equals signedDistanceTo(), so a plane set from 0, 0,
    // 2, -6 reads back as 0, 0, 1, -3.
    d = -m_normal.dotProduct(m_origin.asVector());
}

OdGePoint3d OdGePlane::evalPoint(const OdGePoint2d& uv) const {
    return m_origin + m_uAxis * uv.x + m_vAxis * uv.y;
}

// Inverse of evalPoint() for points in the plane; an offset along the normal drops out of both dot
// products.
OdGePoint2d OdGePlane::paramOf(const OdGePoint3d& p) const {
    const OdGeVector3d d = p - m_origin;
    return {d.dotProduct(m_uAxis), d.dotProduct(m_vAxis)};
}

double OdGePlane::signedDistanceTo(const OdGePoint3d& p) const {
    return (p - m_origin).dotProduct(m_normal);
}

double OdGePlane::distanceTo(const OdGePoint3d& p) const {
    return std::fabs(signedDistanceTo(p));
}

bool OdGePlane::isOn(const OdGePoint3d& p, const OdGeTol& tol) const {
    return distanceTo(p) <= tol.equalPoint();
}

OdGePoint3d OdGePlane::closestPointTo(const OdGePoint3d& p) const {
    return p - m_normal * signedDistanceTo(p);
}

bool OdGePlane::project(const OdGePoint3d& p, const OdGeVector3d& dir, OdGePoint3d& result,
                        const OdGeTol& tol) const {
    const OdGeVector3d d = dir.normal();
    const double dn = d.dotProduct(m_normal);
    if (d.isZeroLength() || std::fabs(dn) <= tol.equalVector()) {
        return false;
    }
    // Moves along d in either sense, as on a line rather than a ray. From (0,0,4) along (3,0,-4)
    // to the XY plane, dn is -0.8, the step is 5 and the result (3,0,0).
    result = p - d * (signedDistanceTo(p) / dn);
    return true;
}

bool OdGePlane::isParallelTo(const OdGePlane& plane, const OdGeTol& tol) const {
    return m_normal.isParallelTo(plane.m_normal, tol);
}

bool OdGePlane::isCoplanarTo(const OdGePlane& plane, const OdGeTol& tol) const {
    return isParallelTo(plane, tol) && isOn(plane.m_origin, tol);
}

OdGePlane& OdGePlane::reverseNormal() {
    m_normal.negate();
    // v flips with the normal to keep the frame right-handed, so a point's v parameter changes
    // sign while u stays.
    m_vAxis.negate();
    return *this;
}

OdGePlane& OdGePlane::transformBy(const OdGeMatrix3d& m) {
    const OdGePoint3d origin = m * m_origin;
    // The normal is derived again from the transformed axes, which keeps the frame right-handed
    // even after a mirror.
    return set(origin, m * m_uAxis, m * m_vAxis);
}

bool OdGePlane::intersectWith(const OdGeLinearEnt3d& line, OdGePoint3d& p, const OdGeTol& tol) const {
    return line.intersectWith(*this, p, tol);
}

bool OdGePlane::intersectWith(const OdGePlane& plane, OdGeLine3d& line, const OdGeTol& tol) const {
    const OdGeVector3d dir = m_normal.crossProduct(plane.m_normal);
    // Both normals are unit, so this length is the sine of the angle between the planes.
    if (dir.length() <= tol.equalVector()) {
        return false;
    }
    // The point of the line nearest the origin solves n1·x = d1, n2·x = d2, dir·x = 0.
    const double d1 = m_normal.dotProduct(m_origin.asVector());
    const double d2 = plane.m_normal.dotProduct(plane.m_origin.asVector());
    // For the planes z = 3 and x = 2, dir is (0,1,0), d1 is 3, d2 is 2 and p comes out as (2,0,3).
    const OdGeVector3d p =
        (plane.m_normal.crossProduct(dir) * d1 + dir.crossProduct(m_normal) * d2) / dir.lengthSqrd();
    line.set(OdGePoint3d::kOrigin + p, dir.normal());
    return true;
}
