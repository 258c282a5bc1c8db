#include "view/tools/PointAlign.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

bool AlignPointOrtho(const OdGeMatrix3d& matrix, const OdGePoint3d& reference, OdGePoint3d& point,
                     double tolerance) {
    OdGePoint3d p = point;
    OdGePoint3d r = reference;
    p.transformBy(matrix);
    r.transformBy(matrix);
    if (std::fabs(p.y - r.y) <= tolerance) {
        p.y = r.y;
    } else if (std::fabs(p.x - r.x) <= tolerance) {
        p.x = r.x;
    } else {
        return false;
    }
    p.transformBy(matrix.inverse());
    point = p;
    return true;
}

bool SnapPointToAngle(const OdGeMatrix3d& matrix, const OdGePoint3d& base, OdGePoint3d& point,
                      double tolerance) {
    static const int kAngles[] = {30, 45, 60, 90, 120, 135, 150, 180};
    OdGePoint3d p = point;
    OdGePoint3d b = base;
    p.transformBy(matrix);
    b.transformBy(matrix);
    const OdGeVector3d v(p.x - b.x, p.y - b.y, 0);
    const double length = v.length();
    if (!(length > 0)) {
        return false;
    }
    int a = int(std::acos(std::clamp(v.x / length, -1.0, 1.0)) * 180.0 / std::numbers::pi);
    if (a <= 30) {
        a = 30;
    } else if (a >= 180) {
        a = 180;
    } else {
        const int* e = std::lower_bound(std::begin(kAngles), std::end(kAngles), a);
        const int f = *(e - 1);
        // A tie goes to the smaller angle.
        a = (*e - a < a - f) ? *e : f;
    }
    const double turn = (v.y >= 0 ? a : 360 - a) * std::numbers::pi / 180.0;
    const OdGePoint3d candidate(b.x + length * std::cos(turn), b.y + length * std::sin(turn), b.z);
    if (candidate.distanceTo(p) >= tolerance) {
        return false;
    }
    OdGePoint3d back = candidate;
    back.transformBy(matrix.inverse());
    point = back;
    return true;
}
