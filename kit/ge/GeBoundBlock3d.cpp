#include "kit/ge/GeBoundBlock3d.h"

#include <algorithm>
#include <cmath>

#include "kit/ge/GeMatrix3d.h"

OdGeBoundBlock3d::OdGeBoundBlock3d() {
    set(OdGePoint3d::kOrigin, OdGePoint3d::kOrigin);
}

OdGeBoundBlock3d::OdGeBoundBlock3d(const OdGePoint3d& p1, const OdGePoint3d& p2) {
    set(p1, p2);
}

OdGeBoundBlock3d::OdGeBoundBlock3d(const OdGePoint3d& base, const OdGeVector3d& dir1,
                                   const OdGeVector3d& dir2, const OdGeVector3d& dir3) {
    set(base, dir1, dir2, dir3);
}

OdGeBoundBlock3d& OdGeBoundBlock3d::set(const OdGePoint3d& p1, const OdGePoint3d& p2) {
    OdGeExtents3d ext;
    ext.comparingSet(p1, p2);
    m_base = ext.minPoint();
    const OdGeVector3d d = ext.diagonal();
    m_dir[0].set(d.x, 0, 0);
    m_dir[1].set(0, d.y, 0);
    m_dir[2].set(0, 0, d.z);
    m_isBox = true;
    return *this;
}

OdGeBoundBlock3d& OdGeBoundBlock3d::set(const OdGePoint3d& base, const OdGeVector3d& dir1,
                                        const OdGeVector3d& dir2, const OdGeVector3d& dir3) {
    m_base = base;
    m_dir[0] = dir1;
    m_dir[1] = dir2;
    m_dir[2] = dir3;
    m_isBox = false;
    return *this;
}

void OdGeBoundBlock3d::get(OdGePoint3d& base, OdGeVector3d& dir1, OdGeVector3d& dir2,
                           OdGeVector3d& dir3) const {
    base = m_base;
    dir1 = m_dir[0];
    dir2 = m_dir[1];
    dir3 = m_dir[2];
}

OdGeExtents3d OdGeBoundBlock3d::extents() const {
    OdGeExtents3d ext;
    for (int i = 0; i < 8; ++i) {
        OdGePoint3d p = m_base;
        for (int k = 0; k < 3; ++k) {
            if (i & (1 << k)) {
                p += m_dir[k];
            }
        }
        ext.addPoint(p);
    }
    return ext;
}

void OdGeBoundBlock3d::getMinMaxPoints(OdGePoint3d& minPoint, OdGePoint3d& maxPoint) const {
    const OdGeExtents3d ext = extents();
    minPoint = ext.minPoint();
    maxPoint = ext.maxPoint();
}

OdGePoint3d OdGeBoundBlock3d::minPoint() const {
    return extents().minPoint();
}

OdGePoint3d OdGeBoundBlock3d::maxPoint() const {
    return extents().maxPoint();
}

OdGeBoundBlock3d& OdGeBoundBlock3d::extend(const OdGePoint3d& p) {
    OdGeExtents3d ext = extents();
    ext.addPoint(p);
    return set(ext.minPoint(), ext.maxPoint());
}

OdGeBoundBlock3d& OdGeBoundBlock3d::swell(double distance) {
    if (m_isBox) {
        OdGeExtents3d ext = extents();
        ext.expandBy({distance, distance, distance});
        return set(ext.minPoint(), ext.maxPoint());
    }
    // Each face moves outwards along its own normal: shift the base back along every edge direction and
    // lengthen the edges, by the amount that moves the opposite faces apart by the distance.
    const OdGeVector3d normals[3] = {m_dir[1].crossProduct(m_dir[2]), m_dir[2].crossProduct(m_dir[0]),
                                     m_dir[0].crossProduct(m_dir[1])};
    OdGeVector3d grow[3];
    for (int k = 0; k < 3; ++k) {
        const double h = std::fabs(m_dir[k].dotProduct(normals[k].normal()));
        grow[k] = (h > 0.0) ? m_dir[k] * (distance / h) : OdGeVector3d();
    }
    for (int k = 0; k < 3; ++k) {
        m_base -= grow[k];
        m_dir[k] += grow[k] * 2.0;
    }
    return *this;
}

OdGeBoundBlock3d& OdGeBoundBlock3d::transformBy(const OdGeMatrix3d& m) {
    if (m_isBox) {
        OdGeExtents3d ext = extents();
        ext.transformBy(m);
        return set(ext.minPoint(), ext.maxPoint());
    }
    m_base.transformBy(m);
    for (OdGeVector3d& d : m_dir) {
        d.transformBy(m);
    }
    return *this;
}

OdGeBoundBlock3d& OdGeBoundBlock3d::setToBox(bool toBox) {
    if (toBox && !m_isBox) {
        const OdGeExtents3d ext = extents();
        set(ext.minPoint(), ext.maxPoint());
    } else if (!toBox) {
        m_isBox = false;
    }
    return *this;
}

OdGePoint3d OdGeBoundBlock3d::center() const {
    return m_base + (m_dir[0] + m_dir[1] + m_dir[2]) * 0.5;
}

bool OdGeBoundBlock3d::contains(const OdGePoint3d& p, const OdGeTol& tol) const {
    if (m_isBox) {
        return extents().contains(p, tol);
    }
    // Coordinates of p in the block's edge frame must all lie in [0, 1].
    OdGeMatrix3d frame;
    frame.setCoordSystem(m_base, m_dir[0], m_dir[1], m_dir[2]);
    OdGeMatrix3d inv;
    if (!frame.inverse(inv, 1e-14)) {
        return extents().contains(p, tol);
    }
    const OdGePoint3d local = inv * p;
    for (int k = 0; k < 3; ++k) {
        const double len = m_dir[k].length();
        const double slack = len > 0.0 ? tol.equalPoint() / len : 0.0;
        if (local[k] < -slack || local[k] > 1.0 + slack) {
            return false;
        }
    }
    return true;
}

bool OdGeBoundBlock3d::isDisjoint(const OdGeBoundBlock3d& block, const OdGeTol& tol) const {
    return extents().isDisjoint(block.extents(), tol);
}
