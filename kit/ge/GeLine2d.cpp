/*
 * Defines the two axis lines and stores a 2-D line as a 3-D one with z zero.
 */
#include "kit/ge/GeLine2d.h"

const OdGeLine2d OdGeLine2d::kXAxis(OdGePoint2d::kOrigin, OdGeVector2d::kXAxis);
const OdGeLine2d OdGeLine2d::kYAxis(OdGePoint2d::kOrigin, OdGeVector2d::kYAxis);

OdGeLine2d& OdGeLine2d::set(const OdGePoint2d& point, const OdGeVector2d& vec) {
    m_line.set(OdGePoint3d(point.x, point.y, 0.0), OdGeVector3d(vec.x, vec.y, 0.0));
    return *this;
}
