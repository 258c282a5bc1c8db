/*
 * Implements a circular arc whose centre is stored in the OCS of its normal, while the accessors
 * and curve methods work in world coordinates. A curve parameter is an angle in radians from the
 * OCS x axis, running from the start angle up by sweep(), so it can pass 2*pi. Most methods
 * rebuild the plane's two axes from the normal and go through getPointAtParam. Code that changes
 * the normal must write it before calling setCenter, because setCenter converts with the normal in
 * force.
 */
#include "kit/db/DbArc.h"

#include <algorithm>
#include <cmath>

#include "kit/db/DbCircle.h"
#include "kit/db/DbEllipse.h"
#include "kit/db/DbOcs.h"
#include "kit/ge/Ge.h"

ODRX_DEFINE_MEMBERS2(OdDbArc, OdDbCurve, L"AcDbArc", L"ARC", L"")

namespace {

using namespace OdDbField;
// The rows from centre to normal stand under the AcDbCircle marker and the two angles under
// AcDbArc, the order a DXF ARC has.
constexpr OdDbFieldDef kRows[] = {
    {.id = OdDbArc::kCenter,
     .name = "center",
     .type = kPoint3d,
     .dxf = 10,
     .dwg = "3BD",
     .subclass = "AcDbCircle"},
    {.id = OdDbArc::kRadius, .name = "radius", .type = kDouble, .dxf = 40, .dwg = "BD"},
    {.id = OdDbArc::kThickness,
     .name = "thickness",
     .type = kDouble,
     .dxf = 39,
     .dwg = "BT",
     .flags = kDxfSkipDefault},
    {.id = OdDbArc::kNormal,
     .name = "normal",
     .type = kVector3d,
     .dxf = 210,
     .dwg = "BE",
     .def = {0, 0, 1},
     .flags = kDxfSkipDefault},
    {.id = OdDbArc::kStartAngle,
     .name = "startAngle",
     .type = kAngle,
     .dxf = 50,
     .dwg = "BD",
     .subclass = "AcDbArc"},
    {.id = OdDbArc::kEndAngle, .name = "endAngle", .type = kAngle, .dxf = 51, .dwg = "BD"},
};
ODDB_CHECK_FIELD_ROWS(kRows, OdDbArc, 0);
constexpr OdDbFieldTable kTable(nullptr, kRows);

// fmod keeps the sign of its argument, so a negative remainder gets one more turn: -pi/2 becomes
// 3*pi/2.
double normAngle(double a) {
    a = std::fmod(a, Oda2PI);
    return a < 0 ? a + Oda2PI : a;
}

// An exact test: for a normal along +z the OCS is the world system, and the centre passes through
// without a matrix or its rounding.
bool isZ(const OdGeVector3d& n) {
    return n.x == 0.0 && n.y == 0.0 && n.z > 0.0;
}

}  // namespace

const OdDbFieldTable& OdDbArc::fields() {
    return kTable;
}

OdGePoint3d OdDbArc::center() const {
    OdGePoint3d p = fieldPoint(kCenter);
    return isZ(normal()) ? p : p.transformBy(odDbOcsToWcs(normal()));
}

void OdDbArc::setCenter(const OdGePoint3d& p) {
    OdGePoint3d q = p;
    setFieldPoint(kCenter, isZ(normal()) ? q : q.transformBy(odDbWcsToOcs(normal())));
}

void OdDbArc::setNormal(const OdGeVector3d& n) {
    // The world centre is read before the normal changes, because the stored numbers mean another
    // point under another normal. Turning +z into -z stores the world centre (5, 2, 0) as (-5, 2,
    // 0), since the OCS x axis then points along world -x.
    OdGePoint3d c = center();
    setFieldVector(kNormal, odDbSafeNormal(n));
    setCenter(c);
}

OdResult OdDbArc::audit(OdDbAuditInfo* info) {
    OdResult res = OdDbCurve::audit(info);
    // The stored radius is negated only when the helper reports it as negative and to be fixed.
    // The returned result is the base class's.
    if (odDbAuditNegativeRadius(this, radius(), info)) {
        assertWriteEnabled();
        setFieldDouble(kRadius, -radius());
    }
    return res;
}

void OdDbArc::setRadius(double r) {
    // Written as a negated comparison so that NaN is refused as well; zero is accepted.
    if (!(r >= 0))
        throw OdError(eInvalidInput);
    setFieldDouble(kRadius, r);
}

double OdDbArc::sweep() const {
    // From 350 to 10 degrees the difference of -340 wraps to a sweep of 20. Equal angles give 0,
    // which is read as a full circle, so callers never see an empty arc.
    double s = normAngle(endAngle() - startAngle());
    return s <= 1e-14 ? Oda2PI : s;
}

// Only the start point's OCS height is kept; the end point's is ignored. Both degenerate cases
// throw before a field is written.
void OdDbArc::setFromBulge(const OdGePoint3d& start, const OdGePoint3d& end, double bulge,
                           const OdGeVector3d& n) {
    // In the OCS of the normal the centre lies off the chord midpoint by (1 - b^2) / (4 b) chord lengths,
    // to the left of the chord for positive bulges; the arc always runs counter-clockwise, so a
    // clockwise (negative) bulge swaps the ends.
    if (bulge == 0.0)
        throw OdError(eDegenerateGeometry);
    OdGeVector3d nn = odDbSafeNormal(n);
    OdGeMatrix3d toOcs = odDbWcsToOcs(nn);
    OdGePoint3d a = start, b = end;
    a.transformBy(toOcs);
    b.transformBy(toOcs);
    double vx = b.x - a.x, vy = b.y - a.y;
    double chord = std::hypot(vx, vy);
    if (chord < 1e-12)
        throw OdError(eDegenerateGeometry);
    // For a chord from (0, 0) to (2, 0) and a bulge of 0.5, k is 0.375, the centre is (1, 0.75)
    // and the radius 1.25. The arc then dips 0.5 below the chord, which is the bulge times half
    // the chord. Beyond a bulge of 1, k turns negative and the centre crosses to the other side.
    double k = (1.0 - bulge * bulge) / (4.0 * bulge);
    double cx = a.x + vx / 2 - vy * k, cy = a.y + vy / 2 + vx * k;
    double r = chord * (1.0 + bulge * bulge) / (4.0 * std::fabs(bulge));
    double sa = normAngle(std::atan2(a.y - cy, a.x - cx)), ea = normAngle(std::atan2(b.y - cy, b.x - cx));
    setFieldVector(kNormal, nn);
    // The centre is already in the OCS of the new normal, so it goes straight into the field;
    // setCenter would convert it a second time.
    setFieldPoint(kCenter, OdGePoint3d(cx, cy, a.z));
    setRadius(r);
    setStartAngle(bulge > 0 ? sa : ea);
    setEndAngle(bulge > 0 ? ea : sa);
}

// The parameter is not checked against the sweep: angles outside the arc give points on the full
// circle, which getClosestPointTo uses when extending.
OdResult OdDbArc::getPointAtParam(double param, OdGePoint3d& p) const {
    OdGeVector3d n = odDbSafeNormal(normal());
    OdGeVector3d x = odDbOcsXAxis(n), y = n.crossProduct(x);
    p = center() + x * (radius() * std::cos(param)) + y * (radius() * std::sin(param));
    return eOk;
}

OdResult OdDbArc::getGeomExtents(OdGeExtents3d& extents) const {
    extents = OdGeExtents3d();
    OdGePoint3d p;
    getPointAtParam(startAngle(), p);
    extents.addPoint(p);
    getPointAtParam(startAngle() + sweep(), p);
    extents.addPoint(p);
    // Points where a world coordinate is extreme: where the derivative of that coordinate is zero.
    OdGeVector3d n = odDbSafeNormal(normal());
    OdGeVector3d x = odDbOcsXAxis(n), y = n.crossProduct(x);
    for (int axis = 0; axis < 3; ++axis) {
        // Along one world axis the arc's coordinate is the centre plus radius * (a cos t + b sin
        // t), which peaks at atan2(b, a) and bottoms out half a turn later. If both factors
        // vanish, the coordinate is constant and the end points cover it.
        double a = x[unsigned(axis)], b = y[unsigned(axis)];
        if (std::fabs(a) < 1e-15 && std::fabs(b) < 1e-15)
            continue;
        double t0 = std::atan2(b, a);
        for (double t : {t0, t0 + OdaPI}) {
            // Only extremes within the sweep count. A plan arc from 45 to 135 degrees has its top
            // at 90, which is 45 past the start, so that point is added; the ends alone would
            // reach just 0.707 of the radius.
            double rel = normAngle(t - startAngle());
            if (rel <= sweep()) {
                getPointAtParam(t, p);
                extents.addPoint(p);
            }
        }
    }
    if (thickness() != 0.0) {
        // Both corners are copied first, because the first addPoint may already move them.
        // Shifting them along the normal covers the extruded arc, for negative thickness too.
        OdGePoint3d lo = extents.minPoint(), hi = extents.maxPoint();
        extents.addPoint(lo + n * thickness());
        extents.addPoint(hi + n * thickness());
    }
    return eOk;
}

OdResult OdDbArc::transformBy(const OdGeMatrix3d& xform) {
    OdGeVector3d n = odDbSafeNormal(normal());
    OdGeVector3d x = odDbOcsXAxis(n), y = n.crossProduct(x);
    OdGeVector3d tx = x, ty = y;
    tx.transformBy(xform);
    ty.transformBy(xform);
    // The arc stays circular only if its plane's axes keep equal lengths and a right angle. The
    // test comes before any write, so a refused transform leaves the arc unchanged, and
    // getTransformedCopy relies on this particular error code to switch to an ellipse.
    double sx = tx.length(), sy = ty.length();
    if (std::fabs(sx - sy) > 1e-9 * std::max(1.0, sx) || std::fabs(tx.dotProduct(ty)) > 1e-9 * sx * sy)
        return eCannotScaleNonUniformly;
    // The ends and centre are taken from the old fields here, since getPointAtParam would give
    // other points once the normal or radius is written.
    OdGePoint3d s, e, c = center();
    getPointAtParam(startAngle(), s);
    getPointAtParam(startAngle() + sweep(), e);
    s.transformBy(xform);
    e.transformBy(xform);
    c.transformBy(xform);
    // A mirroring flips the normal; the arc still runs counter-clockwise about it from s to e.
    OdGeVector3d newN = odDbSafeNormal(tx.crossProduct(ty));
    setFieldVector(kNormal, newN);
    setCenter(c);
    setRadius(radius() * sx);
    // The new normal can bring a different OCS x axis, so the angles are measured afresh from the
    // transformed ends instead of being shifted.
    OdGeVector3d nx = odDbOcsXAxis(newN), ny = newN.crossProduct(nx);
    auto angleOf = [&](const OdGePoint3d& p) {
        return normAngle(std::atan2((p - c).dotProduct(ny), (p - c).dotProduct(nx)));
    };
    setStartAngle(angleOf(s));
    setEndAngle(angleOf(e));
    return eOk;
}

OdResult OdDbArc::getGripPoints(OdGePoint3dArray& points) const {
    OdGePoint3d p;
    getPointAtParam(startAngle(), p);
    points.push_back(p);
    getPointAtParam(startAngle() + sweep() / 2, p);
    points.push_back(p);
    getPointAtParam(startAngle() + sweep(), p);
    points.push_back(p);
    points.push_back(center());
    return eOk;
}

// Indices follow the order of getGripPoints: start, middle, end, centre. The centre grip moves the
// whole arc and overrides the others, even when it comes later in the list. Unknown indices are
// skipped.
OdResult OdDbArc::moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) {
    bool ends[3] = {false, false, false};
    for (int i : indices) {
        if (i == 3) {
            setCenter(center() + offset);
            return eOk;
        }
        if (i >= 0 && i < 3)
            ends[i] = true;
    }
    if (!ends[0] && !ends[1] && !ends[2])
        return eOk;
    // Start, middle and end grips: the arc through the three points, the dragged ones moved, in the
    // arc's plane.
    OdGePoint3dArray g;
    getGripPoints(g);
    OdGeVector3d n = odDbSafeNormal(normal());
    OdGeMatrix3d toOcs = odDbWcsToOcs(n), toWcs = odDbOcsToWcs(n);
    OdGePoint3d p[3];
    for (int k = 0; k < 3; ++k)
        p[k] = toOcs * (ends[k] ? g[std::size_t(k)] + offset : g[std::size_t(k)]);
    const double ax = p[0].x, ay = p[0].y, bx = p[1].x, by = p[1].y, cx = p[2].x, cy = p[2].y;
    // This is four times the signed area of the triangle, zero when the points are in line.
    // Comparing it with the squared size makes the test independent of drawing scale.
    const double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
    const double scale = std::max({std::fabs(bx - ax), std::fabs(by - ay), std::fabs(cx - ax), std::fabs(cy - ay)});
    if (std::fabs(d) <= 1e-12 * scale * scale)
        return eDegenerateGeometry;  // three points on a line make no arc
    const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
    // The circumcentre of the three points, at the start point's height; out-of-plane movement of
    // the middle or end grip has no effect.
    OdGePoint3d c((a2 * (by - cy) + b2 * (cy - ay) + c2 * (ay - by)) / d,
                  (a2 * (cx - bx) + b2 * (ax - cx) + c2 * (bx - ax)) / d, p[0].z);
    double a0 = std::atan2(ay - c.y, ax - c.x), am = std::atan2(by - c.y, bx - c.x),
           a1 = std::atan2(cy - c.y, cx - c.x);
    // Counter-clockwise from start to end must pass the middle; otherwise the arc runs the other way.
    auto ccw = [](double from, double to) { return normAngle(to - from); };
    // With the start at 0, the middle at 270 and the end at 180 degrees, the middle lies beyond
    // the end, so the ends swap and the arc runs from 180 to 0 through 270.
    if (ccw(a0, am) > ccw(a0, a1))
        std::swap(a0, a1);
    setCenter(toWcs * c);
    setRadius(std::hypot(ax - c.x, ay - c.y));
    setStartAngle(normAngle(a0));
    setEndAngle(normAngle(a1));
    return eOk;
}

OdResult OdDbArc::getStartParam(double& param) const {
    param = startAngle();
    return eOk;
}

OdResult OdDbArc::getEndParam(double& param) const {
    // Not the end angle itself: an arc from 350 to 10 degrees ends at parameter 370, which keeps
    // parameters increasing along the arc.
    param = startAngle() + sweep();
    return eOk;
}

OdResult OdDbArc::getParamAtPoint(const OdGePoint3d& p, double& param) const {
    OdGeVector3d n = odDbSafeNormal(normal());
    OdGeVector3d x = odDbOcsXAxis(n), y = n.crossProduct(x);
    OdGeVector3d d = p - center();
    // The full 3-D distance is compared, with a tolerance that grows with radii above 1.
    if (std::fabs(d.length() - radius()) > 1e-6 * std::max(1.0, radius()))
        return eInvalidInput;
    double rel = normAngle(std::atan2(d.dotProduct(y), d.dotProduct(x)) - startAngle());
    if (rel > sweep() + 1e-9)
        return eInvalidInput;
    param = startAngle() + rel;
    return eOk;
}

OdResult OdDbArc::getDistAtParam(double param, double& dist) const {
    double rel = param - startAngle();
    if (rel < -1e-10 || rel > sweep() + 1e-10)
        return eInvalidInput;
    dist = rel * radius();
    return eOk;
}

OdResult OdDbArc::getParamAtDist(double dist, double& param) const {
    // The radius check guards the division below.
    if (radius() <= 0 || dist < -1e-10 || dist > sweep() * radius() + 1e-10)
        return eInvalidInput;
    param = startAngle() + dist / radius();
    return eOk;
}

OdResult OdDbArc::getFirstDeriv(double param, OdGeVector3d& d) const {
    OdGeVector3d n = odDbSafeNormal(normal());
    OdGeVector3d x = odDbOcsXAxis(n), y = n.crossProduct(x);
    d = x * (-radius() * std::sin(param)) + y * (radius() * std::cos(param));
    return eOk;
}

OdResult OdDbArc::getClosestPointTo(const OdGePoint3d& given, OdGePoint3d& closest, bool extend) const {
    OdGeVector3d n = odDbSafeNormal(normal());
    OdGeVector3d x = odDbOcsXAxis(n), y = n.crossProduct(x);
    OdGeVector3d d = given - center();
    // The dot products drop the part of d along the normal, so the point is in effect projected
    // onto the arc's plane first.
    double t = std::atan2(d.dotProduct(y), d.dotProduct(x));
    double rel = normAngle(t - startAngle());
    // Beyond the ends the nearer end point wins, the start on a tie. With extend the full circle
    // is used.
    if (!extend && rel > sweep()) {
        OdGePoint3d s, e;
        getPointAtParam(startAngle(), s);
        getPointAtParam(startAngle() + sweep(), e);
        closest = given.distanceTo(s) <= given.distanceTo(e) ? s : e;
        return eOk;
    }
    return getPointAtParam(t, closest);
}

OdResult OdDbArc::getArea(double& area) const {
    // The area between the arc and its chord.
    double s = sweep();
    // Sector minus triangle. Past half a turn the sine is negative and the triangle is added
    // instead; a full circle gives pi * r^2.
    area = 0.5 * radius() * radius() * (s - std::sin(s));
    return eOk;
}

OdResult OdDbArc::getTransformedCopy(const OdGeMatrix3d& xform, OdDbEntityPtr& copy) const {
    OdResult res = OdDbEntity::getTransformedCopy(xform, copy);
    if (res != eCannotScaleNonUniformly)
        return res;
    // Under non-uniform scaling an arc becomes an elliptical arc.
    OdGeVector3d n = odDbSafeNormal(normal());
    OdDbEllipsePtr e = OdDbEllipse::createObject();
    e->setPropertiesFrom(this);
    // A ratio of 1 with the major axis on the OCS x axis makes the ellipse's parameters equal the
    // arc's angles, so they carry over unchanged. The copy is handed out only if the transform
    // succeeds.
    e->set(center(), n, odDbOcsXAxis(n) * radius(), 1.0, startAngle(), startAngle() + sweep());
    res = e->transformBy(xform);
    if (res == eOk)
        copy = e;
    return res;
}
