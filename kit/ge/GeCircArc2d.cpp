/*
 * Implements the planar arc as a thin layer over a 3D arc, m_arc, kept in the plane z = 0. Points
 * are lifted to z = 0, the 3D arc does the geometry, and results are dropped back to two
 * coordinates. The turning direction has no field of its own: it is the sign of the z of m_arc's
 * normal, so code that changes the normal also changes isClockWise().
 */
#include "kit/ge/GeCircArc2d.h"

#include <cmath>

#include "kit/ge/GeLine2d.h"
#include "kit/ge/GeLinearEnt2d.h"

namespace {

OdGePoint3d to3d(const OdGePoint2d& p) {
    return {p.x, p.y, 0.0};
}

}  // namespace

OdGeCircArc2d::OdGeCircArc2d(const OdGePoint2d& center, double radius, double startAng, double endAng,
                             const OdGeVector2d& refVec, bool isClockWise) {
    set(center, radius, startAng, endAng, refVec, isClockWise);
}

OdGeCircArc2d::OdGeCircArc2d(const OdGePoint2d& p1, const OdGePoint2d& p2, const OdGePoint2d& p3) {
    set(p1, p2, p3);
}

// The status is local here, so bad input shows only as the zero-radius arc that setFromBulge
// leaves at start.
OdGeCircArc2d::OdGeCircArc2d(const OdGePoint2d& start, const OdGePoint2d& end, double value, bool bulgeFlag) {
    OdGe::ErrorCondition status;
    set(start, end, value, bulgeFlag, status);
}

OdGeCircArc2d& OdGeCircArc2d::set(const OdGePoint2d& center, double radius, double startAng, double endAng,
                                  const OdGeVector2d& refVec, bool isClockWise) {
    // With the normal at -Z angles grow clockwise: for refVec along +X, the angle π/2 points along
    // -Y.
    m_arc.set(to3d(center), isClockWise ? -OdGeVector3d::kZAxis : OdGeVector3d::kZAxis,
              OdGeVector3d(refVec.x, refVec.y, 0.0), radius, startAng, endAng);
    return *this;
}

OdGeCircArc2d& OdGeCircArc2d::set(const OdGePoint2d& p1, const OdGePoint2d& p2, const OdGePoint2d& p3) {
    OdGe::ErrorCondition status;
    return set(p1, p2, p3, status);
}

OdGeCircArc2d& OdGeCircArc2d::set(const OdGePoint2d& p1, const OdGePoint2d& p2, const OdGePoint2d& p3,
                                  OdGe::ErrorCondition& status) {
    m_arc.set(to3d(p1), to3d(p2), to3d(p3), status);
    return *this;
}

OdGeCircArc2d& OdGeCircArc2d::set(const OdGePoint2d& start, const OdGePoint2d& end, double value,
                                  bool bulgeFlag, OdGe::ErrorCondition& status) {
    double b = value;
    // A height turns into a bulge by dividing by half the chord: chord 4 and height 1 give 1 / 2 =
    // 0.5. Equal ends would divide by zero; the 0 used instead does no harm, as setFromBulge tests
    // for equal ends first.
    if (!bulgeFlag) {
        const double half = start.distanceTo(end) / 2.0;
        b = half > 0.0 ? value / half : 0.0;
    }
    // The plane normal is fixed at +Z, so the sign of b alone decides the direction: a negative
    // one yields a clockwise arc.
    m_arc.setFromBulge(to3d(start), to3d(end), b, OdGeVector3d::kZAxis, status);
    return *this;
}

OdGeCircArc2d& OdGeCircArc2d::setCenter(const OdGePoint2d& center) {
    m_arc.setCenter(to3d(center));
    return *this;
}

OdGeCircArc2d& OdGeCircArc2d::setRadius(double radius) {
    m_arc.setRadius(radius);
    return *this;
}

OdGeCircArc2d& OdGeCircArc2d::setAngles(double startAng, double endAng) {
    m_arc.setAngles(startAng, endAng);
    return *this;
}

OdGeCircArc2d& OdGeCircArc2d::setRefVec(const OdGeVector2d& refVec) {
    // Passing the current normal keeps the direction. The angles stay as they are, so the start
    // and end points turn along with refVec.
    m_arc.setAxes(m_arc.normal(), OdGeVector3d(refVec.x, refVec.y, 0.0));
    return *this;
}

OdGeCircArc2d& OdGeCircArc2d::setToComplement() {
    m_arc.reverseParam();
    return *this;
}

bool OdGeCircArc2d::isInside(const OdGePoint2d& p, const OdGeTol& tol) const {
    return m_arc.isInside(to3d(p), tol);
}

bool OdGeCircArc2d::intersectWith(const OdGeLinearEnt2d& line, int& numInt, OdGePoint2d& p1, OdGePoint2d& p2,
                                  const OdGeTol& tol) const {
    OdGePoint3d q1;
    OdGePoint3d q2;
    const bool hit = m_arc.intersectWith(line.linear3d(), numInt, q1, q2, tol);
    // Both outputs are written whatever the count, so callers must read just the first numInt of
    // them.
    p1 = q1.convert2d();
    p2 = q2.convert2d();
    return hit;
}

bool OdGeCircArc2d::intersectWith(const OdGeCircArc2d& arc, int& numInt, OdGePoint2d& p1, OdGePoint2d& p2,
                                  const OdGeTol& tol) const {
    OdGePoint3d q1;
    OdGePoint3d q2;
    const bool hit = m_arc.intersectWith(arc.m_arc, numInt, q1, q2, tol);
    p1 = q1.convert2d();
    p2 = q2.convert2d();
    return hit;
}

bool OdGeCircArc2d::tangent(const OdGePoint2d& p, OdGeLine2d& line, const OdGeTol& tol) const {
    OdGeLine3d l;
    if (!m_arc.tangent(to3d(p), l, tol)) {
        return false;
    }
    line.set(l.pointOnLine().convert2d(), l.direction().convert2d());
    return true;
}
