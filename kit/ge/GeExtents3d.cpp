#include "kit/ge/GeExtents3d.h"

#include <algorithm>

#include "kit/ge/GeExtents2d.h"
#include "kit/ge/GeMatrix3d.h"

const OdGeExtents3d OdGeExtents3d::kInvalid;

OdGeExtents3d& OdGeExtents3d::set(const OdGePoint3d& minPoint, const OdGePoint3d& maxPoint) {
    m_min = minPoint;
    m_max = maxPoint;
    return *this;
}

OdGeExtents3d& OdGeExtents3d::comparingSet(const OdGePoint3d& p1, const OdGePoint3d& p2) {
    m_min.set(std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::min(p1.z, p2.z));
    m_max.set(std::max(p1.x, p2.x), std::max(p1.y, p2.y), std::max(p1.z, p2.z));
    return *this;
}

OdGeExtents3d& OdGeExtents3d::addPoint(const OdGePoint3d& p) {
    m_min.set(std::min(m_min.x, p.x), std::min(m_min.y, p.y), std::min(m_min.z, p.z));
    m_max.set(std::max(m_max.x, p.x), std::max(m_max.y, p.y), std::max(m_max.z, p.z));
    return *this;
}

OdGeExtents3d& OdGeExtents3d::addExt(const OdGeExtents3d& ext) {
    if (ext.isValidExtents()) {
        addPoint(ext.m_min);
        addPoint(ext.m_max);
    }
    return *this;
}

OdGeExtents3d& OdGeExtents3d::expandBy(const OdGeVector3d& v) {
    if (isValidExtents()) {
        m_min -= v;
        m_max += v;
    }
    return *this;
}

OdGeExtents3d& OdGeExtents3d::translate(const OdGeVector3d& v) {
    if (isValidExtents()) {
        m_min += v;
        m_max += v;
    }
    return *this;
}

OdGeExtents3d& OdGeExtents3d::transformBy(const OdGeMatrix3d& m) {
    if (!isValidExtents()) {
        return *this;
    }
    const OdGePoint3d lo = m_min;
    const OdGePoint3d hi = m_max;
    *this = OdGeExtents3d();
    for (int i = 0; i < 8; ++i) {
        OdGePoint3d corner((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        addPoint(corner.transformBy(m));
    }
    return *this;
}

bool OdGeExtents3d::isValidExtents() const {
    return m_min.x <= m_max.x && m_min.y <= m_max.y && m_min.z <= m_max.z;
}

OdGePoint3d OdGeExtents3d::center() const {
    return {(m_min.x + m_max.x) / 2.0, (m_min.y + m_max.y) / 2.0, (m_min.z + m_max.z) / 2.0};
}

bool OdGeExtents3d::contains(const OdGePoint3d& p, const OdGeTol& tol) const {
    const double t = tol.equalPoint();
    return p.x >= m_min.x - t && p.x <= m_max.x + t && p.y >= m_min.y - t && p.y <= m_max.y + t &&
           p.z >= m_min.z - t && p.z <= m_max.z + t;
}

bool OdGeExtents3d::contains(const OdGeExtents3d& ext, const OdGeTol& tol) const {
    return ext.isValidExtents() && contains(ext.m_min, tol) && contains(ext.m_max, tol);
}

bool OdGeExtents3d::isDisjoint(const OdGeExtents3d& ext, const OdGeTol& tol) const {
    if (!isValidExtents() || !ext.isValidExtents()) {
        return true;
    }
    const double t = tol.equalPoint();
    return ext.m_min.x > m_max.x + t || ext.m_max.x < m_min.x - t || ext.m_min.y > m_max.y + t ||
           ext.m_max.y < m_min.y - t || ext.m_min.z > m_max.z + t || ext.m_max.z < m_min.z - t;
}

OdGe::IntersectionStatus OdGeExtents3d::intersectWith(const OdGeExtents3d& ext, OdGeExtents3d* result) const {
    OdGeExtents3d common;
    common.m_min.set(std::max(m_min.x, ext.m_min.x), std::max(m_min.y, ext.m_min.y),
                     std::max(m_min.z, ext.m_min.z));
    common.m_max.set(std::min(m_max.x, ext.m_max.x), std::min(m_max.y, ext.m_max.y),
                     std::min(m_max.z, ext.m_max.z));
    const bool meets = isValidExtents() && ext.isValidExtents() && common.isValidExtents();
    if (result != nullptr) {
        *result = meets ? common : OdGeExtents3d();
    }
    return meets ? OdGe::kIntersectOk : OdGe::kIntersectNot;
}

bool OdGeExtents3d::isEqualTo(const OdGeExtents3d& ext, const OdGeTol& tol) const {
    return m_min.isEqualTo(ext.m_min, tol) && m_max.isEqualTo(ext.m_max, tol);
}

OdGeExtents2d OdGeExtents3d::convert2d() const {
    return OdGeExtents2d(m_min.convert2d(), m_max.convert2d());
}
