#pragma once

#include "kit/ge/Ge.h"
#include "kit/ge/GePoint2d.h"

class OdGeMatrix2d;

// An axis-aligned rectangle. A new one is empty: minimum (1e20, 1e20), maximum (-1e20, -1e20).
class OdGeExtents2d {
public:
    static const OdGeExtents2d kInvalid;

    OdGeExtents2d() = default;
    OdGeExtents2d(const OdGePoint2d& minPoint, const OdGePoint2d& maxPoint)
        : m_min(minPoint), m_max(maxPoint) {}

    const OdGePoint2d& minPoint() const { return m_min; }
    const OdGePoint2d& maxPoint() const { return m_max; }
    OdGeExtents2d& set(const OdGePoint2d& minPoint, const OdGePoint2d& maxPoint);
    OdGeExtents2d& comparingSet(const OdGePoint2d& p1, const OdGePoint2d& p2);
    OdGeExtents2d& addPoint(const OdGePoint2d& p);
    template <class Range>
    OdGeExtents2d& addPoints(const Range& points) {
        for (const OdGePoint2d& p : points) {
            addPoint(p);
        }
        return *this;
    }
    OdGeExtents2d& addExt(const OdGeExtents2d& ext);
    OdGeExtents2d& expandBy(const OdGeVector2d& v);
    OdGeExtents2d& translate(const OdGeVector2d& v);
    OdGeExtents2d& transformBy(const OdGeMatrix2d& m);

    bool isValidExtents() const;
    OdGePoint2d center() const;
    OdGeVector2d diagonal() const { return m_max - m_min; }
    bool contains(const OdGePoint2d& p, const OdGeTol& tol = OdGeContext::gTol) const;
    bool contains(const OdGeExtents2d& ext, const OdGeTol& tol = OdGeContext::gTol) const;
    bool isDisjoint(const OdGeExtents2d& ext, const OdGeTol& tol = OdGeContext::gTol) const;
    OdGe::IntersectionStatus intersectWith(const OdGeExtents2d& ext, OdGeExtents2d* result = nullptr) const;
    bool isEqualTo(const OdGeExtents2d& ext, const OdGeTol& tol = OdGeContext::gTol) const;
    bool operator==(const OdGeExtents2d& ext) const { return isEqualTo(ext); }
    bool operator!=(const OdGeExtents2d& ext) const { return !isEqualTo(ext); }

private:
    OdGePoint2d m_min{1e20, 1e20};
    OdGePoint2d m_max{-1e20, -1e20};
};
