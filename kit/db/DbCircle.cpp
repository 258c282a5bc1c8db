#include "kit/db/DbCircle.h"

#include <cmath>

#include "kit/db/DbAuditInfo.h"
#include "kit/db/DbEllipse.h"
#include "kit/db/DbFiler.h"
#include "kit/db/DbOcs.h"
#include "kit/ge/Ge.h"

ODRX_DEFINE_MEMBERS2(OdDbCircle, OdDbCurve, L"AcDbCircle", L"CIRCLE", L"")

namespace {

using namespace OdDbField;
// DXF gives the centre in the entity's OCS; see the dxf hooks below.
constexpr OdDbFieldDef kRows[] = {
    {.id = OdDbCircle::kCenter,
     .name = "center",
     .type = kPoint3d,
     .dxf = 10,
     .dwg = "3BD",
     .subclass = "AcDbCircle"},
    {.id = OdDbCircle::kRadius, .name = "radius", .type = kDouble, .dxf = 40, .dwg = "BD"},
    {.id = OdDbCircle::kThickness,
     .name = "thickness",
     .type = kDouble,
     .dxf = 39,
     .dwg = "BT",
     .flags = kDxfSkipDefault},
    {.id = OdDbCircle::kNormal,
     .name = "normal",
     .type = kVector3d,
     .dxf = 210,
     .dwg = "BE",
     .def = {0, 0, 1},
     .flags = kDxfSkipDefault},
};
ODDB_CHECK_FIELD_ROWS(kRows, OdDbCircle, 0);
constexpr OdDbFieldTable kTable(nullptr, kRows);

}  // namespace

const OdDbFieldTable& OdDbCircle::fields() {
    return kTable;
}

OdGePoint3d OdDbCircle::center() const {
    OdGePoint3d p = fieldPoint(kCenter);
    OdGeVector3d n = normal();
    if (n.x == 0.0 && n.y == 0.0 && n.z > 0.0)
        return p;
    return p.transformBy(odDbOcsToWcs(n));
}

void OdDbCircle::setCenter(const OdGePoint3d& p) {
    OdGeVector3d n = normal();
    if (n.x == 0.0 && n.y == 0.0 && n.z > 0.0) {
        setFieldPoint(kCenter, p);
        return;
    }
    OdGePoint3d ocs = p;
    setFieldPoint(kCenter, ocs.transformBy(odDbWcsToOcs(n)));
}

void OdDbCircle::setNormal(const OdGeVector3d& n) {
    OdGePoint3d c = center();
    setFieldVector(kNormal, odDbSafeNormal(n));
    setCenter(c);
}

void OdDbCircle::setRadius(double r) {
    if (!(r >= 0.0))
        throw OdError(eInvalidInput);
    setFieldDouble(kRadius, r);
}

bool odDbAuditNegativeRadius(const OdDbEntity* curve, double radius, OdDbAuditInfo* info) {
    if (!info || !(radius < 0))
        return false;
    info->errorsFound(1);
    OdString value, fixed;
    value.format(L"Radius %g", radius);
    fixed.format(L"%g", -radius);
    info->printError(curve, value, L"not negative", fixed);
    if (!info->fixErrors())
        return false;
    info->errorsFixed(1);
    return true;
}

OdResult OdDbCircle::audit(OdDbAuditInfo* info) {
    OdResult res = OdDbCurve::audit(info);
    if (odDbAuditNegativeRadius(this, radius(), info)) {
        assertWriteEnabled();
        setFieldDouble(kRadius, -radius());
    }
    return res;
}

double OdDbCircle::circumference() const {
    return Oda2PI * radius();
}

OdResult OdDbCircle::getGeomExtents(OdGeExtents3d& extents) const {
    // The extent of a circle along each world axis is r * sqrt(1 - n_i^2).
    OdGeVector3d n = odDbSafeNormal(normal());
    double r = radius();
    OdGeVector3d half(r * std::sqrt(std::max(0.0, 1 - n.x * n.x)),
                      r * std::sqrt(std::max(0.0, 1 - n.y * n.y)),
                      r * std::sqrt(std::max(0.0, 1 - n.z * n.z)));
    extents = OdGeExtents3d();
    extents.addPoint(center() - half);
    extents.addPoint(center() + half);
    if (thickness() != 0.0) {
        OdGeVector3d off = n * thickness();
        extents.addPoint(center() - half + off);
        extents.addPoint(center() + half + off);
    }
    return eOk;
}

OdResult OdDbCircle::transformBy(const OdGeMatrix3d& xform) {
    // A circle stays a circle only under uniform scaling in its plane.
    OdGeVector3d n = odDbSafeNormal(normal());
    OdGeVector3d x = odDbOcsXAxis(n), y = n.crossProduct(x);
    OdGeVector3d tx = x, ty = y, tn = n;
    tx.transformBy(xform);
    ty.transformBy(xform);
    tn.transformBy(xform);
    double sx = tx.length(), sy = ty.length();
    if (std::fabs(sx - sy) > 1e-9 * std::max(1.0, sx) || std::fabs(tx.dotProduct(ty)) > 1e-9 * sx * sy)
        return eCannotScaleNonUniformly;
    OdGePoint3d c = center();
    c.transformBy(xform);
    OdGeVector3d newNormal = tx.crossProduct(ty);
    setNormal(odDbSafeNormal(newNormal));
    setCenter(c);
    setRadius(radius() * sx);
    setThickness(thickness() * tn.length() * (tn.dotProduct(newNormal) < 0 ? -1 : 1));
    return eOk;
}

OdResult OdDbCircle::getTransformedCopy(const OdGeMatrix3d& xform, OdDbEntityPtr& copy) const {
    OdResult res = OdDbEntity::getTransformedCopy(xform, copy);
    if (res != eCannotScaleNonUniformly)
        return res;
    // Under non-uniform scaling a circle becomes an ellipse.
    OdGeVector3d n = odDbSafeNormal(normal());
    OdDbEllipsePtr e = OdDbEllipse::createObject();
    e->setPropertiesFrom(this);
    e->set(center(), n, odDbOcsXAxis(n) * radius(), 1.0);
    res = e->transformBy(xform);
    if (res == eOk)
        copy = e;
    return res;
}

OdResult OdDbCircle::getGripPoints(OdGePoint3dArray& points) const {
    OdGeVector3d n = odDbSafeNormal(normal());
    OdGeVector3d x = odDbOcsXAxis(n) * radius(), y = n.crossProduct(odDbOcsXAxis(n)) * radius();
    points.push_back(center());
    points.push_back(center() + x);
    points.push_back(center() + y);
    points.push_back(center() - x);
    points.push_back(center() - y);
    return eOk;
}

OdResult OdDbCircle::moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) {
    for (int i : indices) {
        if (i == 0) {
            setCenter(center() + offset);
        } else if (i >= 1 && i <= 4) {
            OdGePoint3dArray grips;
            getGripPoints(grips);
            setRadius((grips[std::size_t(i)] + offset).distanceTo(center()));
        }
    }
    return eOk;
}

// Parameter = angle from the OCS X axis.

OdResult OdDbCircle::getStartParam(double& param) const {
    param = 0.0;
    return eOk;
}

OdResult OdDbCircle::getEndParam(double& param) const {
    param = Oda2PI;
    return eOk;
}

OdResult OdDbCircle::getStartPoint(OdGePoint3d& p) const {
    return getPointAtParam(0.0, p);
}
OdResult OdDbCircle::getEndPoint(OdGePoint3d& p) const {
    return getPointAtParam(0.0, p);
}

OdResult OdDbCircle::getPointAtParam(double param, OdGePoint3d& p) const {
    OdGeVector3d n = odDbSafeNormal(normal());
    OdGeVector3d x = odDbOcsXAxis(n), y = n.crossProduct(x);
    p = center() + x * (radius() * std::cos(param)) + y * (radius() * std::sin(param));
    return eOk;
}

OdResult OdDbCircle::getParamAtPoint(const OdGePoint3d& p, double& param) const {
    OdGeVector3d n = odDbSafeNormal(normal());
    OdGeVector3d x = odDbOcsXAxis(n), y = n.crossProduct(x);
    OdGeVector3d d = p - center();
    if (std::fabs(d.length() - radius()) > 1e-6 * std::max(1.0, radius()) ||
        std::fabs(d.dotProduct(n)) > 1e-6)
        return eInvalidInput;
    param = std::atan2(d.dotProduct(y), d.dotProduct(x));
    if (param < 0)
        param += Oda2PI;
    return eOk;
}

OdResult OdDbCircle::getDistAtParam(double param, double& dist) const {
    if (param < -1e-10 || param > Oda2PI + 1e-10)
        return eInvalidInput;
    dist = param * radius();
    return eOk;
}

OdResult OdDbCircle::getParamAtDist(double dist, double& param) const {
    if (radius() <= 0 || dist < -1e-10 || dist > circumference() + 1e-10)
        return eInvalidInput;
    param = dist / radius();
    return eOk;
}

OdResult OdDbCircle::getFirstDeriv(double param, OdGeVector3d& d) const {
    OdGeVector3d n = odDbSafeNormal(normal());
    OdGeVector3d x = odDbOcsXAxis(n), y = n.crossProduct(x);
    d = x * (-radius() * std::sin(param)) + y * (radius() * std::cos(param));
    return eOk;
}

OdResult OdDbCircle::getClosestPointTo(const OdGePoint3d& given, OdGePoint3d& closest, bool) const {
    OdGeVector3d n = odDbSafeNormal(normal());
    OdGeVector3d d = given - center();
    d -= n * d.dotProduct(n);
    if (d.length() < 1e-12)
        d = odDbOcsXAxis(n);
    closest = center() + d.normal() * radius();
    return eOk;
}

OdResult OdDbCircle::getArea(double& area) const {
    area = OdaPI * radius() * radius();
    return eOk;
}
