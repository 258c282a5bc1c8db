/*
 * Implements the tolerance comparison and the in-place transformations of a 2-D point. Matrix
 * work, mirroring included, runs through setToProduct(), while rotation and scaling act on the
 * offset from a centre.
 */
#include "kit/ge/GePoint2d.h"

#include <cmath>

#include "kit/ge/GeLinearEnt2d.h"
#include "kit/ge/GeMatrix2d.h"

const OdGePoint2d OdGePoint2d::kOrigin(0.0, 0.0);

double OdGePoint2d::distanceTo(const OdGePoint2d& p) const {
    return std::hypot(x - p.x, y - p.y);
}

bool OdGePoint2d::isEqualTo(const OdGePoint2d& p, const OdGeTol& tol) const {
    return distanceTo(p) <= tol.equalPoint();
}

OdGePoint2d& OdGePoint2d::transformBy(const OdGeMatrix2d& m) {
    return setToProduct(m, OdGePoint2d(*this));
}

// All three rows are computed before set() writes, so p may be this very point.
OdGePoint2d& OdGePoint2d::setToProduct(const OdGeMatrix2d& m, const OdGePoint2d& p) {
    const double xx = m.entry[0][0] * p.x + m.entry[0][1] * p.y + m.entry[0][2];
    const double yy = m.entry[1][0] * p.x + m.entry[1][1] * p.y + m.entry[1][2];
    const double w = m.entry[2][0] * p.x + m.entry[2][1] * p.y + m.entry[2][2];
    // A row result of 6, 4 with w = 2 gives (3,2). With w = 0 there is no finite image, and the
    // undivided values are kept.
    if (w != 1.0 && w != 0.0) {
        return set(xx / w, yy / w);
    }
    return set(xx, yy);
}

OdGePoint2d& OdGePoint2d::rotateBy(double angle, const OdGePoint2d& center) {
    OdGeVector2d v = *this - center;
    v.rotateBy(angle);
    return *this = center + v;
}

OdGePoint2d& OdGePoint2d::scaleBy(double factor, const OdGePoint2d& center) {
    // Scaling (3,1) by 2 about (1,1) doubles the offset (2,0) and gives (5,1).
    return *this = center + (*this - center) * factor;
}

OdGePoint2d& OdGePoint2d::mirror(const OdGeLinearEnt2d& line) {
    return transformBy(OdGeMatrix2d::mirroring(line));
}
