/*
 * Sets a planar segment through its 3-D member and builds its bisector from midpoint and turned
 * chord.
 */
#include "kit/ge/GeLineSeg2d.h"

#include "kit/ge/GeLine2d.h"

OdGeLineSeg2d& OdGeLineSeg2d::set(const OdGePoint2d& start, const OdGePoint2d& end) {
    m_seg.set(OdGePoint3d(start.x, start.y, 0.0), OdGePoint3d(end.x, end.y, 0.0));
    return *this;
}

void OdGeLineSeg2d::getBisector(OdGeLine2d& line) const {
    line.set(midPoint(), (endPoint() - startPoint()).perpVector());
}
