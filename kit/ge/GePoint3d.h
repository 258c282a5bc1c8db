/*
 * Defines a 3-D point as three public doubles, with inline arithmetic that keeps points and
 * vectors apart as types. Operators such as + and * return new values, while the named
 * transformations change the point and return it for chaining. Methods that need a plane or a
 * matrix are only declared here, which lets the plane's header include this one.
 */
#pragma once

#include "kit/ge/GePoint2d.h"
#include "kit/ge/GeVector3d.h"

// GePlane.h includes this header and stores a point by value, so including it here in turn would
// make a cycle.
class OdGeMatrix3d;
class OdGePlane;

// A 3-D location.
class OdGePoint3d {
public:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    static const OdGePoint3d kOrigin;

    constexpr OdGePoint3d() = default;
    constexpr OdGePoint3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}
    // The point with the given u/v coordinates in a plane.
    OdGePoint3d(const OdGePlane& plane, const OdGePoint2d& uv);

    OdGePoint3d& set(double xx, double yy, double zz) {
        x = xx;
        y = yy;
        z = zz;
        return *this;
    }
    // Index 0 is x, 1 is y and any other index z, so no index reads outside the point.
    double operator[](unsigned i) const { return i == 0 ? x : (i == 1 ? y : z); }
    double& operator[](unsigned i) { return i == 0 ? x : (i == 1 ? y : z); }

    OdGePoint3d operator+(const OdGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
    OdGePoint3d operator-(const OdGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
    OdGeVector3d operator-(const OdGePoint3d& p) const { return {x - p.x, y - p.y, z - p.z}; }
    OdGePoint3d& operator+=(const OdGeVector3d& v) { return set(x + v.x, y + v.y, z + v.z); }
    OdGePoint3d& operator-=(const OdGeVector3d& v) { return set(x - v.x, y - v.y, z - v.z); }
    // Scales about the world origin; scaleBy() takes a centre of its own.
    OdGePoint3d operator*(double s) const { return {x * s, y * s, z * s}; }
    OdGePoint3d operator/(double s) const { return {x / s, y / s, z / s}; }
    // Equal means no further apart than gTol allows, so a == b and b == c do not guarantee a == c.
    bool operator==(const OdGePoint3d& p) const { return isEqualTo(p); }
    bool operator!=(const OdGePoint3d& p) const { return !isEqualTo(p); }

    OdGeVector3d asVector() const { return {x, y, z}; }
    // Just drops z, which matches the overload below only for a plane like kXYPlane, with its
    // origin and axes.
    OdGePoint2d convert2d() const { return {x, y}; }
    // u/v coordinates of the point's orthogonal projection onto the plane.
    OdGePoint2d convert2d(const OdGePlane& plane) const;
    double distanceTo(const OdGePoint3d& p) const;
    bool isEqualTo(const OdGePoint3d& p, const OdGeTol& tol = OdGeContext::gTol) const;

    OdGePoint3d& transformBy(const OdGeMatrix3d& m);
    OdGePoint3d& setToProduct(const OdGeMatrix3d& m, const OdGePoint3d& p);
    OdGePoint3d& setToSum(const OdGePoint3d& p, const OdGeVector3d& v) {
        return set(p.x + v.x, p.y + v.y, p.z + v.z);
    }
    // The axis gives a direction only; it is center that fixes where the rotation axis runs.
    OdGePoint3d& rotateBy(double angle, const OdGeVector3d& axis, const OdGePoint3d& center = kOrigin);
    OdGePoint3d& scaleBy(double factor, const OdGePoint3d& center = kOrigin);
    OdGePoint3d& mirror(const OdGePlane& plane);
    // Nearest point of the plane.
    OdGePoint3d orthoProject(const OdGePlane& plane) const;
    // Point of the plane reached along dir; the point itself when dir is parallel to the plane.
    OdGePoint3d project(const OdGePlane& plane, const OdGeVector3d& dir) const;
};

inline OdGePoint3d operator*(double s, const OdGePoint3d& p) {
    return p * s;
}
