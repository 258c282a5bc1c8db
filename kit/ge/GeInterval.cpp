#include "kit/ge/GeInterval.h"

#include <algorithm>
#include <cmath>
#include <limits>

OdGeInterval::OdGeInterval(double lower, double upper, double tol) : m_tol(tol) {
    set(lower, upper);
}

OdGeInterval::OdGeInterval(bool boundedAbove, double bound, double tol) : m_tol(tol) {
    set(boundedAbove, bound);
}

OdGeInterval& OdGeInterval::set(double lower, double upper) {
    m_lower = std::min(lower, upper);
    m_upper = std::max(lower, upper);
    m_boundedBelow = m_boundedAbove = true;
    return *this;
}

OdGeInterval& OdGeInterval::setUpper(double upper) {
    m_upper = upper;
    m_boundedAbove = true;
    return *this;
}

OdGeInterval& OdGeInterval::setLower(double lower) {
    m_lower = lower;
    m_boundedBelow = true;
    return *this;
}

OdGeInterval& OdGeInterval::set(bool boundedAbove, double bound) {
    m_boundedAbove = boundedAbove;
    m_boundedBelow = !boundedAbove;
    m_lower = m_upper = bound;
    return *this;
}

OdGeInterval& OdGeInterval::set() {
    m_boundedAbove = m_boundedBelow = false;
    m_lower = m_upper = 0.0;
    return *this;
}

double OdGeInterval::length() const {
    return isBounded() ? m_upper - m_lower : std::numeric_limits<double>::infinity();
}

bool OdGeInterval::contains(double value) const {
    return (!m_boundedBelow || value >= m_lower - m_tol) && (!m_boundedAbove || value <= m_upper + m_tol);
}

bool OdGeInterval::contains(const OdGeInterval& other) const {
    if ((m_boundedBelow && !other.m_boundedBelow) || (m_boundedAbove && !other.m_boundedAbove)) {
        return false;
    }
    return (!m_boundedBelow || other.m_lower >= m_lower - m_tol) &&
           (!m_boundedAbove || other.m_upper <= m_upper + m_tol);
}

bool OdGeInterval::intersectWith(const OdGeInterval& other, OdGeInterval& result) const {
    const bool below = m_boundedBelow || other.m_boundedBelow;
    const bool above = m_boundedAbove || other.m_boundedAbove;
    double lo = -std::numeric_limits<double>::infinity();
    double hi = std::numeric_limits<double>::infinity();
    if (m_boundedBelow) {
        lo = m_lower;
    }
    if (other.m_boundedBelow) {
        lo = std::max(lo, other.m_lower);
    }
    if (m_boundedAbove) {
        hi = m_upper;
    }
    if (other.m_boundedAbove) {
        hi = std::min(hi, other.m_upper);
    }
    if (lo > hi + std::max(m_tol, other.m_tol)) {
        return false;
    }
    OdGeInterval r;
    r.m_tol = m_tol;
    r.m_boundedBelow = below;
    r.m_boundedAbove = above;
    r.m_lower = below ? std::min(lo, hi) : 0.0;
    r.m_upper = above ? std::max(lo, hi) : 0.0;
    if (below && !above) {
        r.m_upper = r.m_lower;
    }
    if (above && !below) {
        r.m_lower = r.m_upper;
    }
    result = r;
    return true;
}

double OdGeInterval::clamp(double value) const {
    if (m_boundedBelow && value < m_lower) {
        return m_lower;
    }
    if (m_boundedAbove && value > m_upper) {
        return m_upper;
    }
    return value;
}

bool OdGeInterval::operator==(const OdGeInterval& other) const {
    if (m_boundedBelow != other.m_boundedBelow || m_boundedAbove != other.m_boundedAbove) {
        return false;
    }
    return (!m_boundedBelow || std::fabs(m_lower - other.m_lower) <= m_tol) &&
           (!m_boundedAbove || std::fabs(m_upper - other.m_upper) <= m_tol);
}
