#pragma once

#include "kit/ge/Ge.h"
#include "kit/ge/GeContext.h"
#include "kit/ge/GeVector2d.h"

class OdGeMatrix3d;
class OdGePlane;

// A 3-D direction and magnitude.
class OdGeVector3d {
public:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    static const OdGeVector3d kIdentity;  // (0, 0, 0)
    static const OdGeVector3d kXAxis;
    static const OdGeVector3d kYAxis;
    static const OdGeVector3d kZAxis;

    constexpr OdGeVector3d() = default;
    constexpr OdGeVector3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}
    // The 2-D vector seen in a plane's u/v axes.
    OdGeVector3d(const OdGePlane& plane, const OdGeVector2d& v);

    OdGeVector3d& set(double xx, double yy, double zz) {
        x = xx;
        y = yy;
        z = zz;
        return *this;
    }
    double operator[](unsigned i) const { return i == 0 ? x : (i == 1 ? y : z); }
    double& operator[](unsigned i) { return i == 0 ? x : (i == 1 ? y : z); }

    OdGeVector3d operator+(const OdGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
    OdGeVector3d operator-(const OdGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
    OdGeVector3d operator-() const { return {-x, -y, -z}; }
    OdGeVector3d operator*(double s) const { return {x * s, y * s, z * s}; }
    OdGeVector3d operator/(double s) const { return {x / s, y / s, z / s}; }
    OdGeVector3d& operator+=(const OdGeVector3d& v) { return set(x + v.x, y + v.y, z + v.z); }
    OdGeVector3d& operator-=(const OdGeVector3d& v) { return set(x - v.x, y - v.y, z - v.z); }
    OdGeVector3d& operator*=(double s) { return set(x * s, y * s, z * s); }
    OdGeVector3d& operator/=(double s) { return set(x / s, y / s, z / s); }
    bool operator==(const OdGeVector3d& v) const { return isEqualTo(v); }
    bool operator!=(const OdGeVector3d& v) const { return !isEqualTo(v); }

    double length() const;
    double lengthSqrd() const { return x * x + y * y + z * z; }
    double dotProduct(const OdGeVector3d& v) const { return x * v.x + y * v.y + z * v.z; }
    OdGeVector3d crossProduct(const OdGeVector3d& v) const {
        return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
    }
    // Unsigned angle between the vectors, in [0, π].
    double angleTo(const OdGeVector3d& v) const;
    // Angle from this vector to v counter-clockwise about refVec, in [0, 2π).
    double angleTo(const OdGeVector3d& v, const OdGeVector3d& refVec) const;
    // A unit vector perpendicular to this one, chosen by the drawing format's arbitrary-axis rule so
    // that the same normal always gives the same axes.
    OdGeVector3d perpVector() const;
    OdGeVector2d convert2d() const { return {x, y}; }
    // Index (0, 1, 2) of the component with the largest magnitude.
    unsigned largestElement() const;

    // A zero-length vector stays as it is and reports k0This.
    OdGeVector3d normal(const OdGeTol& tol = OdGeContext::gTol) const;
    OdGeVector3d& normalize(const OdGeTol& tol = OdGeContext::gTol);
    OdGeVector3d& normalize(const OdGeTol& tol, OdGe::ErrorCondition& status);
    OdGeVector3d& negate() { return set(-x, -y, -z); }
    OdGeVector3d& rotateBy(double angle, const OdGeVector3d& axis);
    // Reflection in the plane through the origin with the given normal.
    OdGeVector3d& mirror(const OdGeVector3d& normalToPlane);
    OdGeVector3d& transformBy(const OdGeMatrix3d& m);
    OdGeVector3d& setToProduct(const OdGeMatrix3d& m, const OdGeVector3d& v);
    OdGeVector3d& setToProduct(const OdGeVector3d& v, double s) { return set(v.x * s, v.y * s, v.z * s); }
    OdGeVector3d& setToSum(const OdGeVector3d& a, const OdGeVector3d& b) {
        return set(a.x + b.x, a.y + b.y, a.z + b.z);
    }
    // Component perpendicular to planeNormal (orthogonal projection onto that plane).
    OdGeVector3d orthoProject(const OdGeVector3d& planeNormal) const;
    // Projection onto the plane with the given normal along projectDirection; the vector itself when the
    // direction lies in the plane.
    OdGeVector3d project(const OdGeVector3d& planeNormal, const OdGeVector3d& projectDirection,
                         const OdGeTol& tol = OdGeContext::gTol) const;

    bool isZeroLength(const OdGeTol& tol = OdGeContext::gTol) const;
    bool isUnitLength(const OdGeTol& tol = OdGeContext::gTol) const;
    bool isEqualTo(const OdGeVector3d& v, const OdGeTol& tol = OdGeContext::gTol) const;
    bool isParallelTo(const OdGeVector3d& v, const OdGeTol& tol = OdGeContext::gTol) const;
    bool isCodirectionalTo(const OdGeVector3d& v, const OdGeTol& tol = OdGeContext::gTol) const;
    bool isPerpendicularTo(const OdGeVector3d& v, const OdGeTol& tol = OdGeContext::gTol) const;
};

inline OdGeVector3d operator*(double s, const OdGeVector3d& v) {
    return v * s;
}
