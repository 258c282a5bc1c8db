/*
 * Derives a right-handed axis frame from a normal alone.
 */
#include "kit/db/DbOcs.h"

#include <cmath>

OdGeVector3d odDbSafeNormal(const OdGeVector3d& normal) {
    double len = normal.length();
    // Negated so that a NaN length also gives Z.
    if (!(len > 1e-12))
        return OdGeVector3d(0, 0, 1);
    return normal / len;
}

OdGeVector3d odDbOcsXAxis(const OdGeVector3d& normal) {
    OdGeVector3d n = odDbSafeNormal(normal);
    constexpr double kLimit = 1.0 / 64.0;
    // Near Z the product with Z would vanish: (0, 0, 1) uses Y and gives (1, 0, 0).
    OdGeVector3d ax = (std::fabs(n.x) < kLimit && std::fabs(n.y) < kLimit)
                          ? OdGeVector3d(0, 1, 0).crossProduct(n)
                          : OdGeVector3d(0, 0, 1).crossProduct(n);
    return odDbSafeNormal(ax);
}

OdGeMatrix3d odDbOcsToWcs(const OdGeVector3d& normal) {
    OdGeVector3d z = odDbSafeNormal(normal);
    OdGeVector3d x = odDbOcsXAxis(z);
    OdGeVector3d y = z.crossProduct(x);
    OdGeMatrix3d m;
    m.setCoordSystem(OdGePoint3d(0, 0, 0), x, y, z);
    return m;
}

OdGeMatrix3d odDbWcsToOcs(const OdGeVector3d& normal) {
    // A rotation's inverse is its transpose.
    return odDbOcsToWcs(normal).transpose();
}
