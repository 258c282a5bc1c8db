/*
 * Defines the coordinate axis lines and the setters and reversal of an unbounded line.
 */
#include "kit/ge/GeLine3d.h"

const OdGeLine3d OdGeLine3d::kXAxis(OdGePoint3d::kOrigin, OdGeVector3d::kXAxis);
const OdGeLine3d OdGeLine3d::kYAxis(OdGePoint3d::kOrigin, OdGeVector3d::kYAxis);
const OdGeLine3d OdGeLine3d::kZAxis(OdGePoint3d::kOrigin, OdGeVector3d::kZAxis);

OdGeLine3d& OdGeLine3d::set(const OdGePoint3d& point, const OdGeVector3d& vec) {
    m_point = point;
    m_vec = vec;
    return *this;
}

OdGeLine3d& OdGeLine3d::set(const OdGePoint3d& p1, const OdGePoint3d& p2) {
    return set(p1, p2 - p1);
}

// The base point stays put, so the point formerly at t is now at -t.
OdGeCurve3d& OdGeLine3d::reverseParam() {
    m_vec.negate();
    return *this;
}
