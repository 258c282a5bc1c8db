/*
 * Implements the 2-D vector operations that need square roots, trigonometry or a matrix. Angles
 * come from atan2, and the direction tests compare unit vectors, so the lengths of the operands do
 * not affect them. Operations that need a direction first deal with a vector too short to have
 * one.
 */
#include "kit/ge/GeVector2d.h"

#include <cmath>

#include "kit/ge/GeMatrix2d.h"

const OdGeVector2d OdGeVector2d::kIdentity(0.0, 0.0);
const OdGeVector2d OdGeVector2d::kXAxis(1.0, 0.0);
const OdGeVector2d OdGeVector2d::kYAxis(0.0, 1.0);

double OdGeVector2d::length() const {
    // hypot avoids overflow in the squares, which lengthSqrd does not.
    return std::hypot(x, y);
}

double OdGeVector2d::angle() const {
    double a = std::atan2(y, x);
    // atan2 gives (-π, π], so the lower half plane is moved up: (0, -1) goes from -π/2 to 3π/2.
    if (a < 0.0) {
        a += Oda2PI;
    }
    // A tiny negative angle plus 2π can round to 2π itself, which would break the half-open range.
    return a >= Oda2PI ? 0.0 : a;
}

double OdGeVector2d::angleTo(const OdGeVector2d& v) const {
    // atan2 needs no unit vectors and stays accurate near 0 and π, where an arc cosine loses
    // digits.
    return std::atan2(std::fabs(crossProduct(v)), dotProduct(v));
}

OdGeVector2d OdGeVector2d::normal(const OdGeTol& tol) const {
    OdGeVector2d v(*this);
    return v.normalize(tol);
}

OdGeVector2d& OdGeVector2d::normalize(const OdGeTol& tol) {
    OdGe::ErrorCondition status;
    return normalize(tol, status);
}

OdGeVector2d& OdGeVector2d::normalize(const OdGeTol& tol, OdGe::ErrorCondition& status) {
    const double len = length();
    // The exact zero test still prevents a division by 0 if the tolerance is negative.
    if (len <= tol.equalVector() || len == 0.0) {
        status = OdGe::k0This;
        return *this;
    }
    status = OdGe::kOk;
    return set(x / len, y / len);
}

OdGeVector2d& OdGeVector2d::rotateBy(double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // Both arguments are computed before set writes x, so the second still uses the old x.
    return set(x * c - y * s, x * s + y * c);
}

OdGeVector2d& OdGeVector2d::mirror(const OdGeVector2d& line) {
    const OdGeVector2d u = line.normal();
    if (u.isZeroLength()) {
        return *this;
    }
    const double d = dotProduct(u);
    // Twice the projection on the line minus the vector: (1, 0) about (1, 1) gives (0, 1).
    return set(2.0 * d * u.x - x, 2.0 * d * u.y - y);
}

OdGeVector2d& OdGeVector2d::transformBy(const OdGeMatrix2d& m) {
    return setToProduct(m, OdGeVector2d(*this));
}

OdGeVector2d& OdGeVector2d::setToProduct(const OdGeMatrix2d& m, const OdGeVector2d& v) {
    // The last matrix column is not read, so a translation there leaves a direction unchanged.
    return set(m.entry[0][0] * v.x + m.entry[0][1] * v.y, m.entry[1][0] * v.x + m.entry[1][1] * v.y);
}

bool OdGeVector2d::isZeroLength(const OdGeTol& tol) const {
    return length() <= tol.equalVector();
}

bool OdGeVector2d::isUnitLength(const OdGeTol& tol) const {
    return std::fabs(length() - 1.0) <= tol.equalVector();
}

bool OdGeVector2d::isEqualTo(const OdGeVector2d& v, const OdGeTol& tol) const {
    return (*this - v).length() <= tol.equalVector();
}

bool OdGeVector2d::isParallelTo(const OdGeVector2d& v, const OdGeTol& tol) const {
    if (isZeroLength(tol) || v.isZeroLength(tol)) {
        return false;
    }
    // For unit vectors this is the sine of the angle, so opposite directions count as parallel.
    return std::fabs(normal().crossProduct(v.normal())) <= tol.equalVector();
}

bool OdGeVector2d::isCodirectionalTo(const OdGeVector2d& v, const OdGeTol& tol) const {
    if (isZeroLength(tol) || v.isZeroLength(tol)) {
        return false;
    }
    // Opposite unit vectors differ by a length of 2, so they fail here although isParallelTo
    // accepts them.
    return normal().isEqualTo(v.normal(), tol);
}

bool OdGeVector2d::isPerpendicularTo(const OdGeVector2d& v, const OdGeTol& tol) const {
    if (isZeroLength(tol) || v.isZeroLength(tol)) {
        return false;
    }
    return std::fabs(normal().dotProduct(v.normal())) <= tol.equalVector();
}
