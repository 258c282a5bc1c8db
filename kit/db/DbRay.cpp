/*
 * Keeps a ray as a base point and a unit direction and answers the curve queries from them. Since
 * the direction has length one, a parameter is also the distance from the base point, and
 * setUnitDir upholds this. An xline shares the data and most of the code, and differs in its
 * subclass marker, its lack of a start and its closest point.
 */
#include "kit/db/DbRay.h"

#include <array>

ODRX_DEFINE_MEMBERS2(OdDbRay, OdDbCurve, L"AcDbRay", L"RAY", L"")
ODRX_DEFINE_MEMBERS2(OdDbXline, OdDbRay, L"AcDbXline", L"XLINE", L"")

namespace {
using namespace OdDbField;
constexpr OdDbFieldDef kRayRows[] = {
    {.id = OdDbRay::kBasePoint,
     .name = "basePoint",
     .type = kPoint3d,
     .dxf = 10,
     .dwg = "3BD",
     .subclass = "AcDbRay"},
    {.id = OdDbRay::kUnitDir,
     .name = "unitDir",
     .type = kVector3d,
     .dxf = 11,
     .dwg = "3BD",
     .def = {1, 0, 0}},
};
ODDB_CHECK_FIELD_ROWS(kRayRows, OdDbRay, 0);
// The ray's rows under the AcDbXline subclass marker.
constexpr std::array<OdDbFieldDef, std::size(kRayRows)> xlineRows() {
    // The rows are copied at compile time and only the marker of the first one is changed, so a
    // change to kRayRows reaches both classes.
    std::array<OdDbFieldDef, std::size(kRayRows)> rows = std::to_array(kRayRows);
    rows[0].subclass = "AcDbXline";
    return rows;
}
constexpr auto kXlineRows = xlineRows();
ODDB_CHECK_FIELD_ROWS(kXlineRows, OdDbRay, 0);
constexpr OdDbFieldTable kRayTable(nullptr, kRayRows);
constexpr OdDbFieldTable kXlineTable(nullptr, kXlineRows);
}  // namespace

const OdDbFieldTable& OdDbRay::fields() {
    return kRayTable;
}
const OdDbFieldTable* OdDbXline::fieldTable() const {
    // The field ids are the ray's, so the inherited accessors work on this table too.
    return &kXlineTable;
}

void OdDbRay::setUnitDir(const OdGeVector3d& d) {
    // A vector this short has no usable direction, and normalising it would divide by almost zero.
    if (d.length() < 1e-12)
        throw OdError(eInvalidInput);
    setFieldVector(kUnitDir, d.normal());
}

OdResult OdDbRay::getGeomExtents(OdGeExtents3d&) const {
    return eInvalidExtents;
}

OdResult OdDbRay::transformBy(const OdGeMatrix3d& xform) {
    OdGePoint3d p = basePoint();
    OdGeVector3d d = unitDir();
    p.transformBy(xform);
    d.transformBy(xform);
    // Tested before anything is stored, so a matrix that flattens the direction leaves the ray as
    // it was and setUnitDir does not throw.
    if (d.length() < 1e-12)
        return eDegenerateGeometry;
    setBasePoint(p);
    setUnitDir(d);
    return eOk;
}

OdResult OdDbRay::getGripPoints(OdGePoint3dArray& points) const {
    points.push_back(basePoint());
    // The second grip lies one unit along the direction.
    points.push_back(basePoint() + unitDir());
    return eOk;
}

OdResult OdDbRay::getStartParam(double& param) const {
    param = 0;
    return eOk;
}

OdResult OdDbRay::getPointAtParam(double param, OdGePoint3d& p) const {
    p = basePoint() + unitDir() * param;
    return eOk;
}

OdResult OdDbRay::getParamAtPoint(const OdGePoint3d& p, double& param) const {
    OdGeVector3d d = p - basePoint();
    // The projection gives the parameter and what is left over is the distance from the line. From
    // the origin along x, the point (3, 4, 0) gives t = 3 with 4 left over and is refused, param
    // staying untouched.
    double t = d.dotProduct(unitDir());
    if ((d - unitDir() * t).length() > 1e-6)
        return eInvalidInput;
    param = t;
    return eOk;
}

OdResult OdDbRay::getFirstDeriv(double, OdGeVector3d& d) const {
    // The derivative of base + direction * t is the direction at any parameter.
    d = unitDir();
    return eOk;
}

OdResult OdDbRay::getClosestPointTo(const OdGePoint3d& given, OdGePoint3d& closest, bool extend) const {
    double t = (given - basePoint()).dotProduct(unitDir());
    // A ray ends at its base point: from the origin along x, the point (-2, 1, 0) gives t = -2,
    // which becomes 0 unless extend is set.
    if (!extend && t < 0)
        t = 0;
    closest = basePoint() + unitDir() * t;
    return eOk;
}

OdResult OdDbXline::getStartParam(double&) const {
    return eNotApplicable;
}

OdResult OdDbXline::getClosestPointTo(const OdGePoint3d& given, OdGePoint3d& closest, bool) const {
    // An xline runs both ways, so the clamp at the base point is switched off whatever the caller
    // asked.
    return OdDbRay::getClosestPointTo(given, closest, true);
}
