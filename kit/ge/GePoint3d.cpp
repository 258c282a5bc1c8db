/*
 * Implements the 3-D point's comparison, its in-place transformations and its conversions to and
 * from a plane. Plane-related methods hand the geometry to OdGePlane, so both classes share one
 * definition of u/v parameters and signed distance. Matrix products go through setToProduct().
 */
#include "kit/ge/GePoint3d.h"

#include <cmath>

#include "kit/ge/GeMatrix3d.h"
#include "kit/ge/GePlane.h"

// A constexpr constructor with constant arguments makes this ready before any dynamic initialiser
// runs, such as those of the OdGePlane constants that use it.
const OdGePoint3d OdGePoint3d::kOrigin(0.0, 0.0, 0.0);

OdGePoint3d::OdGePoint3d(const OdGePlane& plane, const OdGePoint2d& uv) {
    *this = plane.evalPoint(uv);
}

OdGePoint2d OdGePoint3d::convert2d(const OdGePlane& plane) const {
    return plane.paramOf(*this);
}

double OdGePoint3d::distanceTo(const OdGePoint3d& p) const {
    return (*this - p).length();
}

bool OdGePoint3d::isEqualTo(const OdGePoint3d& p, const OdGeTol& tol) const {
    return distanceTo(p) <= tol.equalPoint();
}

OdGePoint3d& OdGePoint3d::transformBy(const OdGeMatrix3d& m) {
    return setToProduct(m, OdGePoint3d(*this));
}

OdGePoint3d& OdGePoint3d::setToProduct(const OdGeMatrix3d& m, const OdGePoint3d& p) {
    const auto& e = m.entry;
    const double xx = e[0][0] * p.x + e[0][1] * p.y + e[0][2] * p.z + e[0][3];
    const double yy = e[1][0] * p.x + e[1][1] * p.y + e[1][2] * p.z + e[1][3];
    const double zz = e[2][0] * p.x + e[2][1] * p.y + e[2][2] * p.z + e[2][3];
    const double w = e[3][0] * p.x + e[3][1] * p.y + e[3][2] * p.z + e[3][3];
    // The fourth row matters only for projective matrices; w = 1 needs no division and w = 0
    // allows none.
    if (w != 1.0 && w != 0.0) {
        return set(xx / w, yy / w, zz / w);
    }
    return set(xx, yy, zz);
}

OdGePoint3d& OdGePoint3d::rotateBy(double angle, const OdGeVector3d& axis, const OdGePoint3d& center) {
    OdGeVector3d v = *this - center;
    v.rotateBy(angle, axis);
    return *this = center + v;
}

OdGePoint3d& OdGePoint3d::scaleBy(double factor, const OdGePoint3d& center) {
    return *this = center + (*this - center) * factor;
}

OdGePoint3d& OdGePoint3d::mirror(const OdGePlane& plane) {
    // Twice the signed distance carries the point through to the other side: z = 5 over the XY
    // plane loses 10 and becomes -5.
    return *this -= plane.normal() * (2.0 * plane.signedDistanceTo(*this));
}

OdGePoint3d OdGePoint3d::orthoProject(const OdGePlane& plane) const {
    return plane.closestPointTo(*this);
}

OdGePoint3d OdGePoint3d::project(const OdGePlane& plane, const OdGeVector3d& dir) const {
    OdGePoint3d result;
    // The parallel test inside uses the default tolerance, as no tolerance is passed on.
    if (!plane.project(*this, dir, result)) {
        return *this;
    }
    return result;
}
