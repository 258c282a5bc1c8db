#pragma once

#include "kit/ge/GeExtents3d.h"
#include "kit/ge/GePoint3d.h"

class OdGeMatrix3d;

// A bounding block: either an axis-aligned box (the default) or a parallelepiped given by a base point and
// three edge vectors, which is what a box becomes under a rotation when it is not re-boxed.
class OdGeBoundBlock3d {
public:
    // A box of zero size at the origin.
    OdGeBoundBlock3d();
    OdGeBoundBlock3d(const OdGePoint3d& p1, const OdGePoint3d& p2);
    OdGeBoundBlock3d(const OdGePoint3d& base, const OdGeVector3d& dir1, const OdGeVector3d& dir2,
                     const OdGeVector3d& dir3);

    // The axis-aligned box around the block.
    void getMinMaxPoints(OdGePoint3d& minPoint, OdGePoint3d& maxPoint) const;
    OdGePoint3d minPoint() const;
    OdGePoint3d maxPoint() const;
    OdGeExtents3d extents() const;
    void get(OdGePoint3d& base, OdGeVector3d& dir1, OdGeVector3d& dir2, OdGeVector3d& dir3) const;
    OdGeBoundBlock3d& set(const OdGePoint3d& p1, const OdGePoint3d& p2);
    OdGeBoundBlock3d& set(const OdGePoint3d& base, const OdGeVector3d& dir1, const OdGeVector3d& dir2,
                          const OdGeVector3d& dir3);
    OdGeBoundBlock3d& extend(const OdGePoint3d& p);
    // Moves every face outwards by distance.
    OdGeBoundBlock3d& swell(double distance);
    OdGeBoundBlock3d& transformBy(const OdGeMatrix3d& m);
    bool isBox() const { return m_isBox; }
    // Turning box mode on replaces the block by the axis-aligned box around it.
    OdGeBoundBlock3d& setToBox(bool toBox);
    OdGePoint3d center() const;
    bool contains(const OdGePoint3d& p, const OdGeTol& tol = OdGeContext::gTol) const;
    bool isDisjoint(const OdGeBoundBlock3d& block, const OdGeTol& tol = OdGeContext::gTol) const;

private:
    OdGePoint3d m_base;
    OdGeVector3d m_dir[3];
    bool m_isBox = true;
};
