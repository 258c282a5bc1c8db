/*
 * Compares scale factors and converts them to and from a matrix. Comparisons work per factor with
 * the vector tolerance.
 */
#include "kit/ge/GeScale3d.h"

#include <cmath>

#include "kit/ge/GeMatrix3d.h"

const OdGeScale3d OdGeScale3d::kIdentity(1.0, 1.0, 1.0);

bool OdGeScale3d::isEqualTo(const OdGeScale3d& s, const OdGeTol& tol) const {
    return std::fabs(sx - s.sx) <= tol.equalVector() && std::fabs(sy - s.sy) <= tol.equalVector() &&
           std::fabs(sz - s.sz) <= tol.equalVector();
}

// Comparing sx with the other two is enough, but sy and sz may then differ by up to twice the
// tolerance.
bool OdGeScale3d::isProportional(const OdGeTol& tol) const {
    return std::fabs(sx - sy) <= tol.equalVector() && std::fabs(sx - sz) <= tol.equalVector();
}

void OdGeScale3d::getMatrix(OdGeMatrix3d& m) const {
    m.setToScaling(*this);
}

OdGeScale3d& OdGeScale3d::extractScale(const OdGeMatrix3d& m) {
    const OdGeVector3d x = m.getCsXAxis();
    const OdGeVector3d y = m.getCsYAxis();
    const OdGeVector3d z = m.getCsZAxis();
    // Lengths lose the sign, so a left-handed set of axes is recorded on z, whichever axis was
    // mirrored: columns (-2,0,0), (0,3,0), (0,0,4) give (2, 3, -4).
    const double sign = x.crossProduct(y).dotProduct(z) < 0.0 ? -1.0 : 1.0;
    return set(x.length(), y.length(), sign * z.length());
}
