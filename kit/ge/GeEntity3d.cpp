#include "kit/ge/GeEntity3d.h"

#include "kit/ge/GeMatrix3d.h"

OdGeEntity3d& OdGeEntity3d::translateBy(const OdGeVector3d& v) {
    return transformBy(OdGeMatrix3d::translation(v));
}

OdGeEntity3d& OdGeEntity3d::rotateBy(double angle, const OdGeVector3d& axis, const OdGePoint3d& center) {
    return transformBy(OdGeMatrix3d::rotation(angle, axis, center));
}

OdGeEntity3d& OdGeEntity3d::mirror(const OdGePlane& plane) {
    return transformBy(OdGeMatrix3d::mirroring(plane));
}

OdGeEntity3d& OdGeEntity3d::scaleBy(double factor, const OdGePoint3d& center) {
    return transformBy(OdGeMatrix3d::scaling(factor, center));
}
