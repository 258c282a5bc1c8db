#pragma once

#include "kit/ge/Ge.h"
#include "kit/ge/GePoint3d.h"

class OdGeMatrix3d;
class OdGeExtents2d;

// An axis-aligned box. A new box is empty: minimum (1e20, 1e20, 1e20), maximum (-1e20, -1e20, -1e20), so
// the first added point sets both corners; isValidExtents() tells an empty box from a filled one.
class OdGeExtents3d {
public:
    static const OdGeExtents3d kInvalid;

    OdGeExtents3d() = default;
    // Takes the corners as given; comparingSet() orders them.
    OdGeExtents3d(const OdGePoint3d& minPoint, const OdGePoint3d& maxPoint)
        : m_min(minPoint), m_max(maxPoint) {}

    const OdGePoint3d& minPoint() const { return m_min; }
    const OdGePoint3d& maxPoint() const { return m_max; }
    OdGeExtents3d& set(const OdGePoint3d& minPoint, const OdGePoint3d& maxPoint);
    // Sets the box spanned by two arbitrary corners.
    OdGeExtents3d& comparingSet(const OdGePoint3d& p1, const OdGePoint3d& p2);
    OdGeExtents3d& addPoint(const OdGePoint3d& p);
    template <class Range>
    OdGeExtents3d& addPoints(const Range& points) {
        for (const OdGePoint3d& p : points) {
            addPoint(p);
        }
        return *this;
    }
    // Adds another box; an empty one adds nothing.
    OdGeExtents3d& addExt(const OdGeExtents3d& ext);
    // Grows (or, with negative components, shrinks) the box by the vector on both sides.
    OdGeExtents3d& expandBy(const OdGeVector3d& v);
    OdGeExtents3d& translate(const OdGeVector3d& v);
    // The box around the transformed eight corners; an empty box stays empty.
    OdGeExtents3d& transformBy(const OdGeMatrix3d& m);

    // Minimum not above maximum on every axis.
    bool isValidExtents() const;
    OdGePoint3d center() const;
    OdGeVector3d diagonal() const { return m_max - m_min; }
    bool contains(const OdGePoint3d& p, const OdGeTol& tol = OdGeContext::gTol) const;
    bool contains(const OdGeExtents3d& ext, const OdGeTol& tol = OdGeContext::gTol) const;
    bool isDisjoint(const OdGeExtents3d& ext, const OdGeTol& tol = OdGeContext::gTol) const;
    // The common part of both boxes; kIntersectNot (and an empty result) when they do not meet.
    OdGe::IntersectionStatus intersectWith(const OdGeExtents3d& ext, OdGeExtents3d* result = nullptr) const;
    bool isEqualTo(const OdGeExtents3d& ext, const OdGeTol& tol = OdGeContext::gTol) const;
    bool operator==(const OdGeExtents3d& ext) const { return isEqualTo(ext); }
    bool operator!=(const OdGeExtents3d& ext) const { return !isEqualTo(ext); }
    OdGeExtents2d convert2d() const;

private:
    OdGePoint3d m_min{1e20, 1e20, 1e20};
    OdGePoint3d m_max{-1e20, -1e20, -1e20};
};
