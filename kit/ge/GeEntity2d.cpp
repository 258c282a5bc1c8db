#include "kit/ge/GeEntity2d.h"

#include "kit/ge/GeLine2d.h"
#include "kit/ge/GeMatrix2d.h"

OdGeEntity2d& OdGeEntity2d::translateBy(const OdGeVector2d& v) {
    return transformBy(OdGeMatrix2d::translation(v));
}

OdGeEntity2d& OdGeEntity2d::rotateBy(double angle, const OdGePoint2d& center) {
    return transformBy(OdGeMatrix2d::rotation(angle, center));
}

OdGeEntity2d& OdGeEntity2d::mirror(const OdGeLine2d& line) {
    return transformBy(OdGeMatrix2d::mirroring(line));
}

OdGeEntity2d& OdGeEntity2d::scaleBy(double factor, const OdGePoint2d& center) {
    return transformBy(OdGeMatrix2d::scaling(factor, center));
}
