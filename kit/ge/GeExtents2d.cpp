#include "kit/ge/GeExtents2d.h"

#include <algorithm>

#include "kit/ge/GeMatrix2d.h"

const OdGeExtents2d OdGeExtents2d::kInvalid;

OdGeExtents2d& OdGeExtents2d::set(const OdGePoint2d& minPoint, const OdGePoint2d& maxPoint) {
    m_min = minPoint;
    m_max = maxPoint;
    return *this;
}

OdGeExtents2d& OdGeExtents2d::comparingSet(const OdGePoint2d& p1, const OdGePoint2d& p2) {
    m_min.set(std::min(p1.x, p2.x), std::min(p1.y, p2.y));
    m_max.set(std::max(p1.x, p2.x), std::max(p1.y, p2.y));
    return *this;
}

OdGeExtents2d& OdGeExtents2d::addPoint(const OdGePoint2d& p) {
    m_min.set(std::min(m_min.x, p.x), std::min(m_min.y, p.y));
    m_max.set(std::max(m_max.x, p.x), std::max(m_max.y, p.y));
    return *this;
}

OdGeExtents2d& OdGeExtents2d::addExt(const OdGeExtents2d& ext) {
    if (ext.isValidExtents()) {
        addPoint(ext.m_min);
        addPoint(ext.m_max);
    }
    return *this;
}

OdGeExtents2d& OdGeExtents2d::expandBy(const OdGeVector2d& v) {
    if (isValidExtents()) {
        m_min -= v;
        m_max += v;
    }
    return *this;
}

OdGeExtents2d& OdGeExtents2d::translate(const OdGeVector2d& v) {
    if (isValidExtents()) {
        m_min += v;
        m_max += v;
    }
    return *this;
}

OdGeExtents2d& OdGeExtents2d::transformBy(const OdGeMatrix2d& m) {
    if (!isValidExtents()) {
        return *this;
    }
    const OdGePoint2d lo = m_min;
    const OdGePoint2d hi = m_max;
    *this = OdGeExtents2d();
    for (int i = 0; i < 4; ++i) {
        OdGePoint2d corner((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y);
        addPoint(corner.transformBy(m));
    }
    return *this;
}

bool OdGeExtents2d::isValidExtents() const {
    return m_min.x <= m_max.x && m_min.y <= m_max.y;
}

OdGePoint2d OdGeExtents2d::center() const {
    return {(m_min.x + m_max.x) / 2.0, (m_min.y + m_max.y) / 2.0};
}

bool OdGeExtents2d::contains(const OdGePoint2d& p, const OdGeTol& tol) const {
    const double t = tol.equalPoint();
    return p.x >= m_min.x - t && p.x <= m_max.x + t && p.y >= m_min.y - t && p.y <= m_max.y + t;
}

bool OdGeExtents2d::contains(const OdGeExtents2d& ext, const OdGeTol& tol) const {
    return ext.isValidExtents() && contains(ext.m_min, tol) && contains(ext.m_max, tol);
}

bool OdGeExtents2d::isDisjoint(const OdGeExtents2d& ext, const OdGeTol& tol) const {
    if (!isValidExtents() || !ext.isValidExtents()) {
        return true;
    }
    const double t = tol.equalPoint();
    return ext.m_min.x > m_max.x + t || ext.m_max.x < m_min.x - t || ext.m_min.y > m_max.y + t ||
           ext.m_max.y < m_min.y - t;
}

OdGe::IntersectionStatus OdGeExtents2d::intersectWith(const OdGeExtents2d& ext, OdGeExtents2d* result) const {
    OdGeExtents2d common;
    common.m_min.set(std::max(m_min.x, ext.m_min.x), std::max(m_min.y, ext.m_min.y));
    common.m_max.set(std::min(m_max.x, ext.m_max.x), std::min(m_max.y, ext.m_max.y));
    const bool meets = isValidExtents() && ext.isValidExtents() && common.isValidExtents();
    if (result != nullptr) {
        *result = meets ? common : OdGeExtents2d();
    }
    return meets ? OdGe::kIntersectOk : OdGe::kIntersectNot;
}

bool OdGeExtents2d::isEqualTo(const OdGeExtents2d& ext, const OdGeTol& tol) const {
    return m_min.isEqualTo(ext.m_min, tol) && m_max.isEqualTo(ext.m_max, tol);
}
