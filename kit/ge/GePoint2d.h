/*
 * Defines a 2-D point as two public doubles with inline arithmetic. Points and vectors are
 * separate types: subtracting two points gives a vector, and adding a vector to a point gives a
 * point. The transforming methods change the point in place and return it, so calls can be
 * chained.
 */
#pragma once

#include "kit/ge/GeVector2d.h"

// Only references to these two are used here, so declarations are enough.
class OdGeMatrix2d;
class OdGeLinearEnt2d;

// A 2-D location.
class OdGePoint2d {
public:
    double x = 0.0;
    double y = 0.0;

    static const OdGePoint2d kOrigin;

    constexpr OdGePoint2d() = default;
    constexpr OdGePoint2d(double xx, double yy) : x(xx), y(yy) {}

    OdGePoint2d& set(double xx, double yy) {
        x = xx;
        y = yy;
        return *this;
    }
    // Index 0 is x and any other index is y, so no index reads outside the point.
    double operator[](unsigned i) const { return i == 0 ? x : y; }
    double& operator[](unsigned i) { return i == 0 ? x : y; }

    OdGePoint2d operator+(const OdGeVector2d& v) const { return {x + v.x, y + v.y}; }
    OdGePoint2d operator-(const OdGeVector2d& v) const { return {x - v.x, y - v.y}; }
    OdGeVector2d operator-(const OdGePoint2d& p) const { return {x - p.x, y - p.y}; }
    OdGePoint2d& operator+=(const OdGeVector2d& v) { return set(x + v.x, y + v.y); }
    OdGePoint2d& operator-=(const OdGeVector2d& v) { return set(x - v.x, y - v.y); }
    OdGePoint2d operator*(double s) const { return {x * s, y * s}; }
    OdGePoint2d operator/(double s) const { return {x / s, y / s}; }
    // Compares by distance within OdGeContext::gTol. Such equality is not transitive, so it does
    // not suit hashing or sorted lookup.
    bool operator==(const OdGePoint2d& p) const { return isEqualTo(p); }
    bool operator!=(const OdGePoint2d& p) const { return !isEqualTo(p); }

    OdGeVector2d asVector() const { return {x, y}; }
    double distanceTo(const OdGePoint2d& p) const;
    bool isEqualTo(const OdGePoint2d& p, const OdGeTol& tol = OdGeContext::gTol) const;

    OdGePoint2d& transformBy(const OdGeMatrix2d& m);
    OdGePoint2d& setToProduct(const OdGeMatrix2d& m, const OdGePoint2d& p);
    OdGePoint2d& setToSum(const OdGePoint2d& p, const OdGeVector2d& v) { return set(p.x + v.x, p.y + v.y); }
    // center is read before the point is overwritten, so passing the point itself is allowed and
    // leaves it in place.
    OdGePoint2d& rotateBy(double angle, const OdGePoint2d& center = kOrigin);
    OdGePoint2d& scaleBy(double factor, const OdGePoint2d& center = kOrigin);
    // Reflection in the carrier line of a line, ray or segment.
    OdGePoint2d& mirror(const OdGeLinearEnt2d& line);
};

inline OdGePoint2d operator*(double s, const OdGePoint2d& p) {
    return p * s;
}
