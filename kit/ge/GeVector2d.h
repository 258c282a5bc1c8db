/*
 * Defines the 2-D vector value type used for directions and offsets. Simple arithmetic is inline,
 * while operations needing roots, trigonometry or a matrix are defined in the source file.
 * Operators that return a vector by value leave their operands alone; methods returning a
 * reference change this object and can be chained. The named comparisons take a tolerance, and the
 * operators == and != use the default one.
 */
#pragma once

#include "kit/ge/Ge.h"
#include "kit/ge/GeContext.h"

// A declaration is enough because the matrix is only taken by reference here.
class OdGeMatrix2d;

// A 2-D direction and magnitude.
class OdGeVector2d {
public:
    double x = 0.0;
    double y = 0.0;

    static const OdGeVector2d kIdentity;  // (0, 0)
    static const OdGeVector2d kXAxis;
    static const OdGeVector2d kYAxis;

    constexpr OdGeVector2d() = default;
    constexpr OdGeVector2d(double xx, double yy) : x(xx), y(yy) {}

    OdGeVector2d& set(double xx, double yy) {
        x = xx;
        y = yy;
        return *this;
    }
    // Every index other than 0 gives y; there is no range check.
    double operator[](unsigned i) const { return i == 0 ? x : y; }
    double& operator[](unsigned i) { return i == 0 ? x : y; }

    OdGeVector2d operator+(const OdGeVector2d& v) const { return {x + v.x, y + v.y}; }
    OdGeVector2d operator-(const OdGeVector2d& v) const { return {x - v.x, y - v.y}; }
    OdGeVector2d operator-() const { return {-x, -y}; }
    OdGeVector2d operator*(double s) const { return {x * s, y * s}; }
    // The divisor is not tested, so s must not be 0; normalize does test its length.
    OdGeVector2d operator/(double s) const { return {x / s, y / s}; }
    OdGeVector2d& operator+=(const OdGeVector2d& v) { return set(x + v.x, y + v.y); }
    OdGeVector2d& operator-=(const OdGeVector2d& v) { return set(x - v.x, y - v.y); }
    OdGeVector2d& operator*=(double s) { return set(x * s, y * s); }
    OdGeVector2d& operator/=(double s) { return set(x / s, y / s); }
    // Equality within the default tolerance, as everywhere in the kit.
    bool operator==(const OdGeVector2d& v) const { return isEqualTo(v); }
    // Because of the tolerance, equality is not transitive: a may equal b and b equal c while a
    // differs from c.
    bool operator!=(const OdGeVector2d& v) const { return !isEqualTo(v); }

    double length() const;
    // Saves the square root when lengths are only compared with each other; compare it with a
    // squared limit.
    double lengthSqrd() const { return x * x + y * y; }
    double dotProduct(const OdGeVector2d& v) const { return x * v.x + y * v.y; }
    // z of the 3-D cross product: positive when v lies counter-clockwise of this vector.
    double crossProduct(const OdGeVector2d& v) const { return x * v.y - y * v.x; }
    // Angle from the X axis, in [0, 2π).
    double angle() const;
    // Unsigned angle between the two vectors, in [0, π].
    double angleTo(const OdGeVector2d& v) const;
    // Counter-clockwise rotation by 90°.
    OdGeVector2d perpVector() const { return {-y, x}; }

    // A zero-length vector stays as it is and reports k0This.
    OdGeVector2d normal(const OdGeTol& tol = OdGeContext::gTol) const;
    OdGeVector2d& normalize(const OdGeTol& tol = OdGeContext::gTol);
    // status is written on both paths, kOk or k0This, so the caller need not set it beforehand.
    OdGeVector2d& normalize(const OdGeTol& tol, OdGe::ErrorCondition& status);
    OdGeVector2d& negate() { return set(-x, -y); }
    OdGeVector2d& rotateBy(double angle);
    // The argument is the direction of the mirror line through the origin, not its normal; a
    // zero-length line changes nothing.
    OdGeVector2d& mirror(const OdGeVector2d& line);
    OdGeVector2d& transformBy(const OdGeMatrix2d& m);
    OdGeVector2d& setToProduct(const OdGeMatrix2d& m, const OdGeVector2d& v);
    OdGeVector2d& setToProduct(const OdGeVector2d& v, double s) { return set(v.x * s, v.y * s); }
    OdGeVector2d& setToSum(const OdGeVector2d& a, const OdGeVector2d& b) { return set(a.x + b.x, a.y + b.y); }

    bool isZeroLength(const OdGeTol& tol = OdGeContext::gTol) const;
    bool isUnitLength(const OdGeTol& tol = OdGeContext::gTol) const;
    bool isEqualTo(const OdGeVector2d& v, const OdGeTol& tol = OdGeContext::gTol) const;
    // This test and the next two return false when either vector has zero length.
    bool isParallelTo(const OdGeVector2d& v, const OdGeTol& tol = OdGeContext::gTol) const;
    bool isCodirectionalTo(const OdGeVector2d& v, const OdGeTol& tol = OdGeContext::gTol) const;
    bool isPerpendicularTo(const OdGeVector2d& v, const OdGeTol& tol = OdGeContext::gTol) const;
};

inline OdGeVector2d operator*(double s, const OdGeVector2d& v) {
    return v * s;
}
