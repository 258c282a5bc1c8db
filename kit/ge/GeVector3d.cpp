/*
 * Implements the 3-D vector operations: angles, normalization, rotation, reflection, projection
 * and the tolerance tests. Most of them reduce their reference vector to unit length through
 * normal and then combine dot and cross products. A reference vector of zero length has no
 * direction, so rotation, reflection and projection then give the vector back unchanged. The
 * in-place methods return this object for chaining.
 */
#include "kit/ge/GeVector3d.h"

#include <cmath>

#include "kit/ge/GeMatrix3d.h"
#include "kit/ge/GePlane.h"

const OdGeVector3d OdGeVector3d::kIdentity(0.0, 0.0, 0.0);
const OdGeVector3d OdGeVector3d::kXAxis(1.0, 0.0, 0.0);
const OdGeVector3d OdGeVector3d::kYAxis(0.0, 1.0, 0.0);
const OdGeVector3d OdGeVector3d::kZAxis(0.0, 0.0, 1.0);

// The plane's origin is fetched only because get supplies it; a direction does not depend on it.
OdGeVector3d::OdGeVector3d(const OdGePlane& plane, const OdGeVector2d& v) {
    OdGePoint3d origin;
    OdGeVector3d u;
    OdGeVector3d w;
    plane.get(origin, u, w);
    *this = u * v.x + w * v.y;
}

double OdGeVector3d::length() const {
    return std::sqrt(lengthSqrd());
}

double OdGeVector3d::angleTo(const OdGeVector3d& v) const {
    // The cross product's length and the dot product both carry the factor |this||v|, so it
    // cancels and no normalization is needed.
    return std::atan2(crossProduct(v).length(), dotProduct(v));
}

double OdGeVector3d::angleTo(const OdGeVector3d& v, const OdGeVector3d& refVec) const {
    const OdGeVector3d c = crossProduct(v);
    double s = c.length();
    // Only the side of refVec matters, not its length. From X to Y about Z gives π/2; about -Z the
    // sine turns negative, atan2 gives -π/2, and the result is 3π/2.
    if (c.dotProduct(refVec) < 0.0) {
        s = -s;
    }
    double a = std::atan2(s, dotProduct(v));
    if (a < 0.0) {
        a += Oda2PI;
    }
    // Adding 2π to a tiny negative angle can round to 2π, which has to be reported as 0.
    return a >= Oda2PI ? 0.0 : a;
}

OdGeVector3d OdGeVector3d::perpVector() const {
    const OdGeVector3d n = normal();
    if (n.isZeroLength()) {
        // No direction is given, so X is returned to keep the result a unit vector.
        return kXAxis;
    }
    // Arbitrary-axis rule of the drawing formats: near the Z axis use world Y, else world Z.
    constexpr double kLimit = 1.0 / 64.0;
    // The limit applies to components of a unit vector, hence the normalization above. Crossing
    // world Z with a normal close to Z would give a nearly zero vector. Normal (0, 0, 1) gives (1,
    // 0, 0), and normal (1, 0, 0) gives (0, 1, 0).
    OdGeVector3d ax = (std::fabs(n.x) < kLimit && std::fabs(n.y) < kLimit) ? kYAxis.crossProduct(n)
                                                                           : kZAxis.crossProduct(n);
    return ax.normalize();
}

unsigned OdGeVector3d::largestElement() const {
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    const double az = std::fabs(z);
    // Ties go to the lower index: (2, -2, 1) gives 0, (1, 3, -3) gives 1, and a zero vector gives
    // 0.
    if (ax >= ay && ax >= az) {
        return 0;
    }
    return ay >= az ? 1 : 2;
}

OdGeVector3d OdGeVector3d::normal(const OdGeTol& tol) const {
    OdGeVector3d v(*this);
    return v.normalize(tol);
}

OdGeVector3d& OdGeVector3d::normalize(const OdGeTol& tol) {
    OdGe::ErrorCondition status;
    return normalize(tol, status);
}

OdGeVector3d& OdGeVector3d::normalize(const OdGeTol& tol, OdGe::ErrorCondition& status) {
    const double len = length();
    // Too short a vector is left undivided, since its direction would be mostly rounding noise.
    if (len <= tol.equalVector() || len == 0.0) {
        status = OdGe::k0This;
        return *this;
    }
    status = OdGe::kOk;
    return set(x / len, y / len, z / len);
}

OdGeVector3d& OdGeVector3d::rotateBy(double angle, const OdGeVector3d& axis) {
    // The formula below holds only for a unit axis.
    const OdGeVector3d k = axis.normal();
    if (k.isZeroLength()) {
        return *this;
    }
    // Rodrigues' rotation formula.
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // The sum is built from this copy of the unrotated vector.
    const OdGeVector3d v(*this);
    return *this = v * c + k.crossProduct(v) * s + k * (k.dotProduct(v) * (1.0 - c));
}

OdGeVector3d& OdGeVector3d::mirror(const OdGeVector3d& normalToPlane) {
    const OdGeVector3d n = normalToPlane.normal();
    if (n.isZeroLength()) {
        return *this;
    }
    // Taking away the normal component twice puts the vector on the other side: (1, 2, 3) with
    // normal Z becomes (1, 2, -3).
    return *this -= n * (2.0 * dotProduct(n));
}

OdGeVector3d& OdGeVector3d::transformBy(const OdGeMatrix3d& m) {
    return setToProduct(m, OdGeVector3d(*this));
}

OdGeVector3d& OdGeVector3d::setToProduct(const OdGeMatrix3d& m, const OdGeVector3d& v) {
    // Only the upper left 3 x 3 block is used, so translation does not affect a vector.
    return set(m.entry[0][0] * v.x + m.entry[0][1] * v.y + m.entry[0][2] * v.z,
               m.entry[1][0] * v.x + m.entry[1][1] * v.y + m.entry[1][2] * v.z,
               m.entry[2][0] * v.x + m.entry[2][1] * v.y + m.entry[2][2] * v.z);
}

OdGeVector3d OdGeVector3d::orthoProject(const OdGeVector3d& planeNormal) const {
    const OdGeVector3d n = planeNormal.normal();
    if (n.isZeroLength()) {
        return *this;
    }
    // Taking the normal component away once leaves the part in the plane: (1, 2, 3) with normal Z
    // becomes (1, 2, 0).
    return *this - n * dotProduct(n);
}

OdGeVector3d OdGeVector3d::project(const OdGeVector3d& planeNormal, const OdGeVector3d& projectDirection,
                                   const OdGeTol& tol) const {
    const OdGeVector3d n = planeNormal.normal();
    const OdGeVector3d d = projectDirection.normal();
    const double dn = d.dotProduct(n);
    // dn is the cosine between direction and normal; near 0 the division below would blow up. A
    // zero-length direction ends here too.
    if (n.isZeroLength() || std::fabs(dn) <= tol.equalVector()) {
        return *this;
    }
    // Moves along d until the normal component is gone: (0, 0, 2) with normal Z along (1, 0, 1)
    // becomes (-2, 0, 0).
    return *this - d * (dotProduct(n) / dn);
}

bool OdGeVector3d::isZeroLength(const OdGeTol& tol) const {
    return length() <= tol.equalVector();
}

bool OdGeVector3d::isUnitLength(const OdGeTol& tol) const {
    return std::fabs(length() - 1.0) <= tol.equalVector();
}

bool OdGeVector3d::isEqualTo(const OdGeVector3d& v, const OdGeTol& tol) const {
    return (*this - v).length() <= tol.equalVector();
}

bool OdGeVector3d::isParallelTo(const OdGeVector3d& v, const OdGeTol& tol) const {
    if (isZeroLength(tol) || v.isZeroLength(tol)) {
        return false;
    }
    // The length of the cross product of unit vectors is the sine of their angle, so opposite
    // vectors pass.
    return normal().crossProduct(v.normal()).length() <= tol.equalVector();
}

bool OdGeVector3d::isCodirectionalTo(const OdGeVector3d& v, const OdGeTol& tol) const {
    if (isZeroLength(tol) || v.isZeroLength(tol)) {
        return false;
    }
    return normal().isEqualTo(v.normal(), tol);
}

bool OdGeVector3d::isPerpendicularTo(const OdGeVector3d& v, const OdGeTol& tol) const {
    if (isZeroLength(tol) || v.isZeroLength(tol)) {
        return false;
    }
    return std::fabs(normal().dotProduct(v.normal())) <= tol.equalVector();
}
