/*
 * Reads, writes and measures a straight segment whose values live in a field table. The table
 * switches the DWG layout by version: two plain points up to vAC14, then one custom row that packs
 * both through dwgInPoints and dwgOutPoints. Since the curve parameter is the length from the
 * start, parameter and distance are the same number, and the curve methods check it against the
 * current length.
 */
#include "kit/db/DbLine.h"

#include <cmath>

#include "kit/db/DbFiler.h"

ODRX_DEFINE_MEMBERS2(OdDbLine, OdDbCurve, L"AcDbLine", L"LINE", L"")

// Drawings hold lines by the million: the object part's word with the count, the entity's four words
// and the block of values' pointer, nothing more.
static_assert(sizeof(OdDbLine) == 80);

namespace {

// From 2000 on, DWG stores the two points coordinate by coordinate, the end relative to the start, and
// leaves the z values out when both are 0.
OdResult dwgInPoints(OdDbObject* obj, OdDbDwgFiler* f) {
    auto* line = static_cast<OdDbLine*>(obj);
    bool zIsZero = f->rdB();
    OdGePoint3d s, e;
    s.x = f->rdRD();
    // The end coordinate is stored against the start one, so the start must be read first;
    // dwgOutPoints keeps the same order.
    e.x = f->rdDD(s.x);
    s.y = f->rdRD();
    e.y = f->rdDD(s.y);
    if (!zIsZero) {
        s.z = f->rdRD();
        e.z = f->rdDD(s.z);
    }
    line->setStartPoint(s);
    line->setEndPoint(e);
    // Errors are checked once, after the reads, so the line may already hold new points when this
    // fails.
    return f->isError() ? eDwgObjectImproperlyRead : eOk;
}

void dwgOutPoints(const OdDbObject* obj, OdDbDwgFiler* f) {
    auto* line = static_cast<const OdDbLine*>(obj);
    OdGePoint3d s = line->startPoint(), e = line->endPoint();
    // An exact test: a tiny z other than 0 is still written for both points.
    bool zIsZero = s.z == 0.0 && e.z == 0.0;
    f->wrB(zIsZero);
    f->wrRD(s.x);
    f->wrDD(e.x, s.x);
    f->wrRD(s.y);
    f->wrDD(e.y, s.y);
    if (!zIsZero) {
        f->wrRD(s.z);
        f->wrDD(e.z, s.z);
    }
}

constexpr OdDbFieldIo kPointsIo{.dwgIn = &dwgInPoints, .dwgOut = &dwgOutPoints};

using namespace OdDbField;
// kStart and kEnd serve DXF in every version but DWG only up to vAC14. kPoints2000 takes over from
// vAC15 and has no DXF code, so DXF never goes through it.
constexpr OdDbFieldDef kRows[] = {
    {.id = OdDbLine::kStart,
     .name = "startPoint",
     .type = kPoint3d,
     .dxf = 10,
     .dwg = "3BD",
     .dwgTo = OdDb::vAC14,
     .subclass = "AcDbLine"},
    {.id = OdDbLine::kEnd,
     .name = "endPoint",
     .type = kPoint3d,
     .dxf = 11,
     .dwg = "3BD",
     .dwgTo = OdDb::vAC14},
    {.id = OdDbLine::kPoints2000,
     .name = "points",
     .type = kCustom,
     .dwg = "custom",
     .dwgFrom = OdDb::vAC15,
     .io = &kPointsIo},
    {.id = OdDbLine::kThickness,
     .name = "thickness",
     .type = kDouble,
     .dxf = 39,
     .dwg = "BT",
     .flags = kDxfSkipDefault},
    {.id = OdDbLine::kNormal,
     .name = "normal",
     .type = kVector3d,
     .dxf = 210,
     .dwg = "BE",
     .def = {0, 0, 1},
     .flags = kDxfSkipDefault},
};
ODDB_CHECK_FIELD_ROWS(kRows, OdDbLine, 0);
constexpr OdDbFieldTable kTable(nullptr, kRows);

}  // namespace

const OdDbFieldTable& OdDbLine::fields() {
    return kTable;
}

// Thickness sweeps the segment along the normal, so the far edge counts too: (0,0,0) to (10,0,0)
// with thickness 5 along z reaches (10,0,5). A negative thickness sweeps the other way.
OdResult OdDbLine::getGeomExtents(OdGeExtents3d& extents) const {
    extents = OdGeExtents3d();
    extents.addPoint(startPoint());
    extents.addPoint(endPoint());
    double t = thickness();
    if (t != 0.0) {
        OdGeVector3d off = normal() * t;
        extents.addPoint(startPoint() + off);
        extents.addPoint(endPoint() + off);
    }
    return eOk;
}

OdResult OdDbLine::transformBy(const OdGeMatrix3d& xform) {
    OdGePoint3d s = startPoint(), e = endPoint();
    OdGeVector3d n = normal();
    s.transformBy(xform);
    e.transformBy(xform);
    n.transformBy(xform);
    setStartPoint(s);
    setEndPoint(e);
    // The length of the transformed unit normal is the scale along the extrusion: scaling by 2
    // turns thickness 3 into 6. If the normal collapses, thickness and normal stay as they were.
    double len = n.length();
    if (len > 1e-12) {
        setThickness(thickness() * len);
        setNormal(n / len);
    }
    return eOk;
}

// The order start, middle, end fixes the indices 0, 1 and 2 that moveGripPointsAt expects.
OdResult OdDbLine::getGripPoints(OdGePoint3dArray& points) const {
    OdGePoint3d s = startPoint(), e = endPoint();
    points.push_back(s);
    points.push_back(s + (e - s) * 0.5);
    points.push_back(e);
    return eOk;
}

OdResult OdDbLine::moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) {
    for (int i : indices) {
        if (i == 0)
            setStartPoint(startPoint() + offset);
        if (i == 1) {
            setStartPoint(startPoint() + offset);
            setEndPoint(endPoint() + offset);
        }
        if (i == 2)
            setEndPoint(endPoint() + offset);
    }
    return eOk;
}

// Parameter = distance from the start point.

OdResult OdDbLine::getStartParam(double& param) const {
    param = 0.0;
    return eOk;
}

OdResult OdDbLine::getEndParam(double& param) const {
    param = startPoint().distanceTo(endPoint());
    return eOk;
}

OdResult OdDbLine::getStartPoint(OdGePoint3d& p) const {
    p = startPoint();
    return eOk;
}

OdResult OdDbLine::getEndPoint(OdGePoint3d& p) const {
    p = endPoint();
    return eOk;
}

OdResult OdDbLine::getPointAtParam(double param, OdGePoint3d& p) const {
    OdGeVector3d d = endPoint() - startPoint();
    double len = d.length();
    // A line without length has only parameter 0, and dividing by len below would fail.
    if (len < 1e-12) {
        if (std::fabs(param) > 1e-10)
            return eInvalidInput;
        p = startPoint();
        return eOk;
    }
    if (param < -1e-10 || param > len + 1e-10)
        return eInvalidInput;
    p = startPoint() + d * (param / len);
    return eOk;
}

// Searches the segment without extending it, so a point beyond an end by more than 1e-6 is
// refused.
OdResult OdDbLine::getParamAtPoint(const OdGePoint3d& p, double& param) const {
    OdGePoint3d closest;
    getClosestPointTo(p, closest, false);
    if (closest.distanceTo(p) > 1e-6)
        return eInvalidInput;
    param = startPoint().distanceTo(closest);
    return eOk;
}

OdResult OdDbLine::getDistAtParam(double param, double& dist) const {
    double end;
    getEndParam(end);
    if (param < -1e-10 || param > end + 1e-10)
        return eInvalidInput;
    dist = param;
    return eOk;
}

OdResult OdDbLine::getParamAtDist(double dist, double& param) const {
    double end;
    getEndParam(end);
    if (dist < -1e-10 || dist > end + 1e-10)
        return eInvalidInput;
    param = dist;
    return eOk;
}

// The parameter is a length, so the derivative is the unit direction, the same everywhere; the
// argument is not looked at.
OdResult OdDbLine::getFirstDeriv(double, OdGeVector3d& d) const {
    OdGeVector3d v = endPoint() - startPoint();
    double len = v.length();
    if (len < 1e-12)
        return eDegenerateGeometry;
    d = v / len;
    return eOk;
}

OdResult OdDbLine::getClosestPointTo(const OdGePoint3d& given, OdGePoint3d& closest, bool extend) const {
    OdGePoint3d s = startPoint();
    OdGeVector3d d = endPoint() - s;
    double len2 = d.lengthSqrd();
    if (len2 < 1e-24) {
        closest = s;
        return eOk;
    }
    // t is a fraction of the segment, 0 at the start and 1 at the end. For (0,0,0) to (10,0,0) and
    // the point (13,4,0) it is 1.3: clamped this gives (10,0,0), extended (13,0,0).
    double t = (given - s).dotProduct(d) / len2;
    if (!extend)
        t = std::clamp(t, 0.0, 1.0);
    closest = s + d * t;
    return eOk;
}
