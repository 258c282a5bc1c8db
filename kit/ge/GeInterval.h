#pragma once

#include "kit/ge/GeContext.h"

// A parameter range; either end may be unbounded.
class OdGeInterval {
public:
    // Unbounded on both sides.
    OdGeInterval() = default;
    OdGeInterval(double lower, double upper, double tol = 1e-12);
    // One bounded end: the upper one when boundedAbove, else the lower one.
    OdGeInterval(bool boundedAbove, double bound, double tol = 1e-12);

    OdGeInterval& set(double lower, double upper);
    OdGeInterval& setUpper(double upper);
    OdGeInterval& setLower(double lower);
    OdGeInterval& set(bool boundedAbove, double bound);
    OdGeInterval& set();  // unbounded

    double lowerBound() const { return m_lower; }
    double upperBound() const { return m_upper; }
    double element() const { return (m_lower + m_upper) / 2.0; }
    void getBounds(double& lower, double& upper) const {
        lower = m_lower;
        upper = m_upper;
    }
    double length() const;
    double tolerance() const { return m_tol; }
    void setTolerance(double tol) { m_tol = tol; }

    bool isBounded() const { return m_boundedBelow && m_boundedAbove; }
    bool isBoundedAbove() const { return m_boundedAbove; }
    bool isBoundedBelow() const { return m_boundedBelow; }
    bool isUnBounded() const { return !m_boundedBelow && !m_boundedAbove; }
    bool isSingleton() const { return isBounded() && m_upper - m_lower <= m_tol; }
    bool contains(double value) const;
    bool contains(const OdGeInterval& other) const;
    // The common part; false (and an untouched result) when there is none.
    bool intersectWith(const OdGeInterval& other, OdGeInterval& result) const;
    bool isEqualAtLower(double value) const {
        return m_boundedBelow && value - m_lower <= m_tol && m_lower - value <= m_tol;
    }
    bool isEqualAtUpper(double value) const {
        return m_boundedAbove && value - m_upper <= m_tol && m_upper - value <= m_tol;
    }
    // Clamp a value into the interval.
    double clamp(double value) const;
    bool operator==(const OdGeInterval& other) const;
    bool operator!=(const OdGeInterval& other) const { return !(*this == other); }

private:
    double m_lower = 0.0;
    double m_upper = 0.0;
    double m_tol = 1e-12;
    bool m_boundedBelow = false;
    bool m_boundedAbove = false;
};
