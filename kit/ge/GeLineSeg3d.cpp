/*
 * Implements the setters, bisector, reversal and re-bounding of a segment stored as start point
 * plus full-length vector.
 */
#include "kit/ge/GeLineSeg3d.h"

#include "kit/ge/GePlane.h"

OdGeLineSeg3d& OdGeLineSeg3d::set(const OdGePoint3d& start, const OdGePoint3d& end) {
    m_point = start;
    m_vec = end - start;
    return *this;
}

OdGeLineSeg3d& OdGeLineSeg3d::set(const OdGePoint3d& start, const OdGeVector3d& vec) {
    m_point = start;
    m_vec = vec;
    return *this;
}

void OdGeLineSeg3d::getBisector(OdGePlane& plane) const {
    plane.set(midPoint(), m_vec);
}

OdGeCurve3d& OdGeLineSeg3d::reverseParam() {
    // The start must move to the old end before the vector is negated, or it would move the wrong
    // way.
    m_point += m_vec;
    m_vec.negate();
    return *this;
}

bool OdGeLineSeg3d::setInterval(const OdGeInterval& interval) {
    if (!interval.isBounded()) {
        return false;
    }
    // Both ends are evaluated before set overwrites the geometry. From x = 0 to 4, interval [0.25,
    // 0.75] gives x = 1 to 3, again parameterized 0 to 1.
    const OdGePoint3d start = evalPoint(interval.lowerBound());
    const OdGePoint3d end = evalPoint(interval.upperBound());
    set(start, end);
    return true;
}
