/*
 * Carries out evaluation, measurement, transformation and intersection for lines, rays and
 * segments alike. All of them share one point and one vector, and getInterval supplies the bounds
 * that tell them apart. Evaluation itself ignores those bounds, so the methods that care clamp to
 * the interval or test against it. The vector need not be unit length, which is why distances are
 * divided by its length to become parameters.
 */
#include "kit/ge/GeLinearEnt3d.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/ge/GeLine3d.h"
#include "kit/ge/GeLineSeg3d.h"
#include "kit/ge/GeMatrix3d.h"
#include "kit/ge/GePlane.h"
#include "kit/ge/GeRay3d.h"

namespace {

// Parameter slack equivalent to a point tolerance along the vector.
double paramSlack(const OdGeVector3d& vec, const OdGeTol& tol) {
    // A vector of length 4 with a point tolerance of 0.001 gives a slack of 0.00025.
    const double len = vec.length();
    return len > 0.0 ? tol.equalPoint() / len : 0.0;
}

bool withinInterval(const OdGeInterval& iv, double t, double slack) {
    return (!iv.isBoundedBelow() || t >= iv.lowerBound() - slack) &&
           (!iv.isBoundedAbove() || t <= iv.upperBound() + slack);
}

}  // namespace

void OdGeLinearEnt3d::getLine(OdGeLine3d& line) const {
    line.set(m_point, m_vec);
}

void OdGeLinearEnt3d::getPerpPlane(const OdGePoint3d& p, OdGePlane& plane) const {
    plane.set(p, m_vec);
}

OdGePoint3d OdGeLinearEnt3d::evaluate(double param, int numDeriv, OdGeVector3d* derivatives) const {
    for (int i = 0; i < numDeriv; ++i) {
        // The first derivative is the vector itself, and the higher ones are zero because the
        // curve is straight.
        derivatives[i] = i == 0 ? m_vec : OdGeVector3d();
    }
    return m_point + m_vec * param;
}

double OdGeLinearEnt3d::paramOf(const OdGePoint3d& p, const OdGeTol&) const {
    const double len2 = m_vec.lengthSqrd();
    // Projects p onto the carrier line. The clamp that follows moves the result to the nearest end
    // when the projection falls outside; a zero vector starts from 0.
    const double t = len2 > 0.0 ? (p - m_point).dotProduct(m_vec) / len2 : 0.0;
    return getInterval().clamp(t);
}

double OdGeLinearEnt3d::length(double fromParam, double toParam, double) const {
    return std::fabs(toParam - fromParam) * m_vec.length();
}

double OdGeLinearEnt3d::paramAtLength(double datumParam, double len, bool posParamDir, double) const {
    const double speed = m_vec.length();
    if (speed == 0.0) {
        return datumParam;
    }
    // On a segment of length 10, moving 5 from parameter 0.2 gives 0.7, while moving 50 stops at
    // 1.
    return getInterval().clamp(datumParam + (posParamDir ? len : -len) / speed);
}

OdGeExtents3d OdGeLinearEnt3d::getGeomExtents() const {
    const OdGeInterval iv = workingInterval();
    OdGeExtents3d ext;
    ext.addPoint(evalPoint(iv.lowerBound()));
    ext.addPoint(evalPoint(iv.upperBound()));
    return ext;
}

OdGeEntity3d& OdGeLinearEnt3d::transformBy(const OdGeMatrix3d& m) {
    // Transforming both ends and subtracting cancels any translation in the vector. This point
    // needs the old m_point, so it is computed first.
    const OdGePoint3d p2 = m * (m_point + m_vec);
    m_point = m * m_point;
    m_vec = p2 - m_point;
    return *this;
}

void OdGeLinearEnt3d::getSamplePoints(double fromParam, double toParam, double, OdGePoint3dArray& points,
                                      OdGeDoubleArray* params) const {
    points = {evalPoint(fromParam), evalPoint(toParam)};
    if (params != nullptr) {
        *params = {fromParam, toParam};
    }
}

bool OdGeLinearEnt3d::intersectWith(const OdGeLinearEnt3d& other, OdGePoint3d& p, const OdGeTol& tol) const {
    // Closest points of the two carrier lines: solve for s, t in |(P + s·u) - (Q + t·v)| minimal.
    const OdGeVector3d& u = m_vec;
    const OdGeVector3d& v = other.m_vec;
    const OdGeVector3d w = m_point - other.m_point;
    const double a = u.dotProduct(u);
    const double b = u.dotProduct(v);
    const double c = v.dotProduct(v);
    const double d = u.dotProduct(w);
    const double e = v.dotProduct(w);
    // Equals |u|²|v|² times the squared sine of the angle between the vectors, so comparing it
    // with a * c below does not depend on their lengths.
    const double denom = a * c - b * b;
    if (a == 0.0 || c == 0.0 || denom <= 1e-24 * a * c || u.isParallelTo(v, tol)) {
        return false;
    }
    // With P (0,0), u (2,0), Q (1,-1), v (0,2), both s and t come out 0.5 and the lines meet at
    // (1,0).
    const double s = (b * e - c * d) / denom;
    const double t = (a * e - b * d) / denom;
    const OdGePoint3d p1 = evalPoint(s);
    const OdGePoint3d p2 = other.evalPoint(t);
    // The closest points of skew lines stay apart, so this rejects them.
    if (!p1.isEqualTo(p2, tol)) {
        return false;
    }
    if (!withinInterval(getInterval(), s, paramSlack(u, tol)) ||
        !withinInterval(other.getInterval(), t, paramSlack(v, tol))) {
        return false;
    }
    p = p1 + (p2 - p1) * 0.5;
    return true;
}

bool OdGeLinearEnt3d::intersectWith(const OdGePlane& plane, OdGePoint3d& p, const OdGeTol& tol) const {
    const double dn = m_vec.dotProduct(plane.normal());
    if (m_vec.isZeroLength(tol) || std::fabs(dn) <= tol.equalVector() * m_vec.length()) {
        return false;
    }
    // Starting 3 above the XY plane with vector (0,0,-2), t is 1.5: a line hits the plane, but a
    // segment ends before it.
    const double t = -plane.signedDistanceTo(m_point) / dn;
    if (!withinInterval(getInterval(), t, paramSlack(m_vec, tol))) {
        return false;
    }
    p = evalPoint(t);
    return true;
}

bool OdGeLinearEnt3d::isParallelTo(const OdGeLinearEnt3d& other, const OdGeTol& tol) const {
    return m_vec.isParallelTo(other.m_vec, tol);
}

bool OdGeLinearEnt3d::isPerpendicularTo(const OdGeLinearEnt3d& other, const OdGeTol& tol) const {
    return m_vec.isPerpendicularTo(other.m_vec, tol);
}

bool OdGeLinearEnt3d::isColinearTo(const OdGeLinearEnt3d& other, const OdGeTol& tol) const {
    if (!isParallelTo(other, tol)) {
        return false;
    }
    const OdGeVector3d dir = direction();
    const OdGeVector3d w = other.m_point - m_point;
    // Removing the part of w along the line leaves the other base point's distance from it. One
    // point is enough, since the directions already match.
    return (w - dir * w.dotProduct(dir)).length() <= tol.equalPoint();
}

bool OdGeLinearEnt3d::overlap(const OdGeLinearEnt3d& other, std::unique_ptr<OdGeLinearEnt3d>& result,
                              const OdGeTol& tol) const {
    result.reset();
    if (!isColinearTo(other, tol)) {
        return false;
    }
    // The other entity's range expressed in this entity's parameters.
    const double len2 = m_vec.lengthSqrd();
    // Unlike paramOf this does not clamp, so ends beyond this entity keep their true position.
    const auto toMine = [&](double t) { return (other.evalPoint(t) - m_point).dotProduct(m_vec) / len2; };
    const OdGeInterval ov = other.getInterval();
    // When the vectors oppose, the other's lower bound becomes an upper one here. For x from 0 to
    // 4 against x from 6 to 2, the other covers [0.5, 1.5] and the common range is [0.5, 1].
    const bool sameSense = m_vec.dotProduct(other.m_vec) > 0.0;
    const double inf = std::numeric_limits<double>::infinity();
    double lo2 = -inf;
    double hi2 = inf;
    if (ov.isBoundedBelow()) {
        (sameSense ? lo2 : hi2) = toMine(ov.lowerBound());
    }
    if (ov.isBoundedAbove()) {
        (sameSense ? hi2 : lo2) = toMine(ov.upperBound());
    }
    const OdGeInterval mv = getInterval();
    const double lo = std::max(mv.isBoundedBelow() ? mv.lowerBound() : -inf, lo2);
    const double hi = std::min(mv.isBoundedAbove() ? mv.upperBound() : inf, hi2);
    // Entities that merely touch end to end share no more than the slack and do not count as
    // overlapping.
    if (!(hi - lo > paramSlack(m_vec, tol))) {
        return false;
    }
    if (std::isfinite(lo) && std::isfinite(hi)) {
        result = std::make_unique<OdGeLineSeg3d>(evalPoint(lo), evalPoint(hi));
    } else if (std::isfinite(lo)) {
        result = std::make_unique<OdGeRay3d>(evalPoint(lo), m_vec);
    } else if (std::isfinite(hi)) {
        // A ray needs a start point, so a range bounded only above starts at that bound and runs
        // against this entity's vector.
        result = std::make_unique<OdGeRay3d>(evalPoint(hi), -m_vec);
    } else {
        result = std::make_unique<OdGeLine3d>(m_point, m_vec);
    }
    return true;
}
