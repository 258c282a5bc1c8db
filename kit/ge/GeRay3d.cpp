/*
 * Replaces a ray's base point and vector as given, without normalizing; the two-point form passes
 * p2 - p1.
 */
#include "kit/ge/GeRay3d.h"

OdGeRay3d& OdGeRay3d::set(const OdGePoint3d& point, const OdGeVector3d& vec) {
    m_point = point;
    m_vec = vec;
    return *this;
}

OdGeRay3d& OdGeRay3d::set(const OdGePoint3d& p1, const OdGePoint3d& p2) {
    return set(p1, p2 - p1);
}
