/*
 * Keeps a 2-D half-line as a 3-D ray whose point and vector both have z = 0.
 */
#include "kit/ge/GeRay2d.h"

OdGeRay2d& OdGeRay2d::set(const OdGePoint2d& point, const OdGeVector2d& vec) {
    m_ray.set(OdGePoint3d(point.x, point.y, 0.0), OdGeVector3d(vec.x, vec.y, 0.0));
    return *this;
}
