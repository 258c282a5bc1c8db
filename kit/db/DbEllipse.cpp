/*
 * Implements an elliptical arc as the curve C(t) = centre + major * cos t + minor * sin t, where
 * only the major axis and a ratio are stored and the minor axis is derived on demand. Points,
 * derivatives, extents, lengths and nearest points all come from that formula, evaluated between
 * the start parameter and start plus sweep(). Working from sweep() and not from the stored end is
 * what lets arcs cross parameter zero. Lengths and nearest points have no simple closed form and
 * are found numerically.
 */
#include "kit/db/DbEllipse.h"

#include <cmath>

#include "kit/db/DbOcs.h"
#include "kit/ge/Ge.h"

ODRX_DEFINE_MEMBERS2(OdDbEllipse, OdDbCurve, L"AcDbEllipse", L"ELLIPSE", L"")

namespace {
using namespace OdDbField;
// The rows stand in the same order as the field enum in the class. The defaults given here make
// the major axis the X unit vector, with ratio 1, normal Z and an end parameter of 2*pi.
constexpr OdDbFieldDef kRows[] = {
    {.id = OdDbEllipse::kCenter,
     .name = "center",
     .type = kPoint3d,
     .dxf = 10,
     .dwg = "3BD",
     .subclass = "AcDbEllipse"},
    {.id = OdDbEllipse::kMajorAxis,
     .name = "majorAxis",
     .type = kVector3d,
     .dxf = 11,
     .dwg = "3BD",
     .def = {1, 0, 0}},
    {.id = OdDbEllipse::kNormal,
     .name = "normal",
     .type = kVector3d,
     .dxf = 210,
     .dwg = "3BD",
     .def = {0, 0, 1}},
    {.id = OdDbEllipse::kRadiusRatio,
     .name = "radiusRatio",
     .type = kDouble,
     .dxf = 40,
     .dwg = "BD",
     .def = {1}},
    {.id = OdDbEllipse::kStartParam, .name = "startParam", .type = kDouble, .dxf = 41, .dwg = "BD"},
    {.id = OdDbEllipse::kEndParam,
     .name = "endParam",
     .type = kDouble,
     .dxf = 42,
     .dwg = "BD",
     .def = {Oda2PI}},
};
ODDB_CHECK_FIELD_ROWS(kRows, OdDbEllipse, 0);
constexpr OdDbFieldTable kTable(nullptr, kRows);

// Brings an angle into one turn from zero. std::fmod keeps the sign of its argument, so -pi/2
// stays negative and one turn is added, giving 3*pi/2.
double normAngle(double a) {
    a = std::fmod(a, Oda2PI);
    return a < 0 ? a + Oda2PI : a;
}
}  // namespace

const OdDbFieldTable& OdDbEllipse::fields() {
    return kTable;
}

// The normal crossed with the major axis points a quarter turn counter-clockwise from it and has
// its length, which the ratio then scales. With normal Z, major (2, 0, 0) and ratio 0.5 the result
// is (0, 1, 0).
OdGeVector3d OdDbEllipse::minorAxis() const {
    return odDbSafeNormal(normal()).crossProduct(majorAxis()) * radiusRatio();
}

void OdDbEllipse::set(const OdGePoint3d& center, const OdGeVector3d& normal, const OdGeVector3d& majorAxis,
                      double ratio, double startParam, double endParam) {
    OdGeVector3d n = odDbSafeNormal(normal);
    // All checks run before the first field is written, so a throw leaves the ellipse as it was.
    // The ratio test is negated to refuse NaN, and a ratio over 1 by rounding is let through and
    // clamped below. The perpendicular test scales with the axis length, so large ellipses are
    // held to the same angle as small ones.
    if (majorAxis.length() < 1e-12 || !(ratio > 0 && ratio <= 1.0 + 1e-12) ||
        std::fabs(n.dotProduct(majorAxis)) > 1e-9 * majorAxis.length())
        throw OdError(eInvalidInput);
    setFieldPoint(kCenter, center);
    setFieldVector(kNormal, n);
    setFieldVector(kMajorAxis, majorAxis);
    setFieldDouble(kRadiusRatio, std::min(ratio, 1.0));
    setFieldDouble(kStartParam, startParam);
    setFieldDouble(kEndParam, endParam);
}

// The counter-clockwise run from start to end. From 3*pi/2 to pi/2 the difference is -pi, which
// becomes pi. A difference of 2*pi reduces to 0 and is read as a full turn, so equal parameters
// mean a whole ellipse and never an empty arc.
double OdDbEllipse::sweep() const {
    double s = normAngle(endParam() - startParam());
    return s <= 1e-14 ? Oda2PI : s;
}

bool OdDbEllipse::isClosed() const {
    return std::fabs(sweep() - Oda2PI) < 1e-12;
}

// The parameter is not limited to the arc, and it equals the angle seen from the centre only at
// the axis ends or when the ratio is 1.
OdResult OdDbEllipse::getPointAtParam(double t, OdGePoint3d& p) const {
    p = center() + majorAxis() * std::cos(t) + minorAxis() * std::sin(t);
    return eOk;
}

OdResult OdDbEllipse::getFirstDeriv(double t, OdGeVector3d& d) const {
    d = majorAxis() * -std::sin(t) + minorAxis() * std::cos(t);
    return eOk;
}

// The box is spanned by the two end points plus those points where a coordinate turns back, as
// long as they lie on the arc.
OdResult OdDbEllipse::getGeomExtents(OdGeExtents3d& extents) const {
    extents = OdGeExtents3d();
    OdGePoint3d p;
    getPointAtParam(startParam(), p);
    extents.addPoint(p);
    getPointAtParam(startParam() + sweep(), p);
    extents.addPoint(p);
    OdGeVector3d u = majorAxis(), v = minorAxis();
    for (unsigned axis = 0; axis < 3; ++axis) {
        // The coordinate is constant along this axis, so the end points already cover it.
        if (std::fabs(u[axis]) < 1e-15 && std::fabs(v[axis]) < 1e-15)
            continue;
        // Along one axis the coordinate is u cos t + v sin t, whose derivative vanishes at
        // atan2(v, u) and half a turn later. For a unit circle arc from 0 to pi/2, X has its
        // candidates at 0 and pi; only 0 is on the arc, so the box does not reach -1.
        double t0 = std::atan2(v[axis], u[axis]);
        for (double t : {t0, t0 + OdaPI}) {
            if (normAngle(t - startParam()) <= sweep()) {
                getPointAtParam(t, p);
                extents.addPoint(p);
            }
        }
    }
    return eOk;
}

OdResult OdDbEllipse::transformBy(const OdGeMatrix3d& xform) {
    // The images of the two axes are conjugate diameters; the principal axes of the image follow
    // from them, and the parameters shift by the angle between the two pairs.
    OdGePoint3d c = center();
    OdGeVector3d u = majorAxis(), v = minorAxis();
    c.transformBy(xform);
    u.transformBy(xform);
    v.transformBy(xform);
    // Taking the normal from the transformed axes keeps the arc counter-clockwise about it even
    // under a mirror, so start and end need not be swapped. If the images are parallel or vanish,
    // the call returns before any field changes.
    OdGeVector3d n = u.crossProduct(v);
    if (n.length() < 1e-14)
        return eCannotScaleNonUniformly;
    // This parameter makes the two new axes perpendicular. With a shear giving u = (1, 0, 0) and v
    // = (1, 1, 0), t0 is about 1.017, and the axes come out with lengths 1.618 and 0.618, a ratio
    // of 0.382.
    double t0 = 0.5 * std::atan2(2.0 * u.dotProduct(v), u.lengthSqrd() - v.lengthSqrd());
    OdGeVector3d major = u * std::cos(t0) + v * std::sin(t0);
    OdGeVector3d minor = u * -std::sin(t0) + v * std::cos(t0);
    double shift = t0;
    // The half angle already selects the longer axis, so this catches rounding when both are
    // nearly equal. A quarter turn on from the old minor axis lies the negated old major, hence
    // the sign.
    if (minor.length() > major.length()) {
        OdGeVector3d m = major;
        major = minor;
        minor = -m;
        shift += OdaPI2;
    }
    double ratio = minor.length() / major.length();
    double start = startParam() - shift, end = endParam() - shift;
    // Read before the fields are overwritten, because it depends on the stored parameters. A full
    // ellipse restarts at 0 on its new major axis; an arc keeps its ends through the shifted
    // parameters.
    bool closed = isClosed();
    setFieldPoint(kCenter, c);
    setFieldVector(kNormal, n.normal());
    setFieldVector(kMajorAxis, major);
    setFieldDouble(kRadiusRatio, std::min(ratio, 1.0));
    setFieldDouble(kStartParam, closed ? 0.0 : normAngle(start));
    setFieldDouble(kEndParam, closed ? Oda2PI : normAngle(end));
    return eOk;
}

// The order matters: moveGripPointsAt() takes index 0 to be the centre.
OdResult OdDbEllipse::getGripPoints(OdGePoint3dArray& points) const {
    points.push_back(center());
    points.push_back(center() + majorAxis());
    points.push_back(center() + minorAxis());
    points.push_back(center() - majorAxis());
    points.push_back(center() - minorAxis());
    return eOk;
}

OdResult OdDbEllipse::moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) {
    for (int i : indices) {
        if (i == 0)
            setCenter(center() + offset);
    }
    return eOk;
}

OdResult OdDbEllipse::getStartParam(double& param) const {
    param = startParam();
    return eOk;
}

OdResult OdDbEllipse::getEndParam(double& param) const {
    // Reported as start plus sweep, so it is above the start even if the stored end is not: an arc
    // from 3*pi/2 to pi/2 ends at 5*pi/2.
    param = startParam() + sweep();
    return eOk;
}

OdResult OdDbEllipse::getParamAtPoint(const OdGePoint3d& p, double& param) const {
    OdGeVector3d u = majorAxis(), v = minorAxis();
    OdGeVector3d d = p - center();
    // Dividing by the squared axis lengths gives the cosine and sine parts of the parameter. The
    // point is then rebuilt from it, and if that lands too far from the given one, the point was
    // off the curve.
    double cu = d.dotProduct(u) / u.lengthSqrd(),
           cv = v.lengthSqrd() > 0 ? d.dotProduct(v) / v.lengthSqrd() : 0.0;
    double t = std::atan2(cv, cu);
    OdGePoint3d on;
    getPointAtParam(t, on);
    if (on.distanceTo(p) > 1e-6 * std::max(1.0, u.length()))
        return eInvalidInput;
    // atan2 answers between -pi and pi, so the result is counted from the start. With start 3*pi/2
    // and t = 0, rel is pi/2 and the parameter returned is 2*pi.
    double rel = normAngle(t - startParam());
    if (rel > sweep() + 1e-9)
        return eInvalidInput;
    param = startParam() + rel;
    return eOk;
}

namespace {
// Arc length of the ellipse between two parameters by composite Simpson integration of |C'(t)|.
double arcLength(const OdDbEllipse& e, double a, double b) {
    // Simpson's rule needs an even number of intervals; the weights run 1, 4, 2, 4, ... 4, 1.
    const int n = 512;
    double h = (b - a) / n, sum = 0;
    for (int i = 0; i <= n; ++i) {
        OdGeVector3d d;
        e.getFirstDeriv(a + i * h, d);
        double w = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
        sum += w * d.length();
    }
    return sum * h / 3.0;
}
}  // namespace

OdResult OdDbEllipse::getDistAtParam(double param, double& dist) const {
    // The parameter is not wrapped: for an arc from 3*pi/2 to pi/2, 2*pi is accepted but 0 is
    // refused.
    double rel = param - startParam();
    if (rel < -1e-10 || rel > sweep() + 1e-10)
        return eInvalidInput;
    dist = arcLength(*this, startParam(), param);
    return eOk;
}

OdResult OdDbEllipse::getParamAtDist(double dist, double& param) const {
    double total = arcLength(*this, startParam(), startParam() + sweep());
    if (dist < -1e-10 || dist > total + 1e-9)
        return eInvalidInput;
    // Bisection on the monotonic length function.
    double lo = startParam(), hi = startParam() + sweep();
    // Sixty halvings shrink even a full turn below the precision of a double. Each step integrates
    // again from the start, so this is a costly call, about 31,000 derivative evaluations in all.
    for (int i = 0; i < 60; ++i) {
        double mid = (lo + hi) / 2;
        if (arcLength(*this, startParam(), mid) < dist)
            lo = mid;
        else
            hi = mid;
    }
    param = (lo + hi) / 2;
    return eOk;
}

OdResult OdDbEllipse::getClosestPointTo(const OdGePoint3d& given, OdGePoint3d& closest, bool) const {
    // Coarse sampling, then refinement by golden-section search around the best sample.
    double best = startParam(), bestD = 1e300;
    const int n = 360;
    for (int i = 0; i <= n; ++i) {
        double t = startParam() + sweep() * i / n;
        OdGePoint3d p;
        getPointAtParam(t, p);
        double d = p.distanceTo(given);
        // The strict comparison keeps the first of several equally near samples.
        if (d < bestD) {
            bestD = d;
            best = t;
        }
    }
    // A closed ellipse's search runs on across its seam (the start and end samples are one point, and the
    // nearest point may lie just before the end).
    const bool closed = isClosed();
    const double start = startParam(), end = startParam() + sweep();
    auto pointAt = [&](double t) {
        // Only a closed ellipse may be probed outside its range, up to one step beyond either end,
        // so one turn added or taken off is enough.
        if (closed)
            t = t < start ? t + sweep() : t > end ? t - sweep() : t;
        OdGePoint3d p;
        getPointAtParam(t, p);
        return p;
    };
    double step = sweep() / n;
    // The bracket reaches one sample step to either side of the best sample. On an open arc it is
    // cut at the ends, so the answer never leaves the arc.
    double lo = closed ? best - step : std::max(start, best - step);
    double hi = closed ? best + step : std::min(end, best + step);
    for (int i = 0; i < 80; ++i) {
        double m1 = lo + (hi - lo) * 0.382, m2 = lo + (hi - lo) * 0.618;
        if (pointAt(m1).distanceTo(given) < pointAt(m2).distanceTo(given))
            hi = m2;
        else
            lo = m1;
    }
    closest = pointAt((lo + hi) / 2);
    return eOk;
}

OdResult OdDbEllipse::getArea(double& area) const {
    // Sector area about the centre for a full ellipse; the segment area (to the chord) for an arc.
    double a = majorAxis().length(), b = a * radiusRatio();
    if (isClosed()) {
        area = OdaPI * a * b;
        return eOk;
    }
    double s = sweep();
    // The sector 0.5*a*b*s less the triangle to the chord. Past half a turn the sine is negative,
    // so the triangle is added; at s = pi it drops out and half the ellipse remains.
    area = 0.5 * a * b * (s - std::sin(s));
    return eOk;
}
