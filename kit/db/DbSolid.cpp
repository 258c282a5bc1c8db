/*
 * Stores solids and traces and gives their corners in world coordinates. The fields hold the
 * corners in the coordinate system of the normal, and getPointAt and setPointAt convert on the way
 * out and in. Extents, grips and transforms go through this pair, so code that changes the normal
 * must read the corners before and write them back after.
 */
#include "kit/db/DbSolid.h"

#include "kit/db/DbFiler.h"
#include "kit/db/DbOcs.h"

ODRX_DEFINE_MEMBERS2(OdDbSolid, OdDbEntity, L"AcDbSolid", L"SOLID", L"")
ODRX_DEFINE_MEMBERS2(OdDbTrace, OdDbSolid, L"AcDbTrace", L"TRACE", L"")

namespace {

// DWG: thickness, one elevation, four 2-D corners, extrusion.
OdResult dwgIn(OdDbObject* o, OdDbDwgFiler* f) {
    auto* s = static_cast<OdDbSolid*>(o);
    s->setFieldDouble(OdDbSolid::kThickness, f->rdBT());
    // DWG has one elevation for the whole figure; it becomes the z of each corner.
    double z = f->rdBD();
    for (unsigned i = 0; i < 4; ++i) {
        OdGePoint2d p = f->rd2RD();
        s->setFieldPoint(OdDbSolid::kPoint1 + i, OdGePoint3d(p.x, p.y, z));
    }
    s->setFieldVector(OdDbSolid::kNormal, f->rdBE());
    return f->isError() ? eDwgObjectImproperlyRead : eOk;
}

void dwgOut(const OdDbObject* o, OdDbDwgFiler* f) {
    auto* s = static_cast<const OdDbSolid*>(o);
    f->wrBT(s->thickness());
    // The one elevation is taken from the first corner.
    f->wrBD(s->fieldPoint(OdDbSolid::kPoint1).z);
    for (unsigned i = 0; i < 4; ++i)
        f->wr2RD(s->fieldPoint(OdDbSolid::kPoint1 + i).convert2d());
    f->wrBE(s->normal());
}

constexpr OdDbFieldIo kDwgIo{.dwgIn = &dwgIn, .dwgOut = &dwgOut};

using namespace OdDbField;
// The custom row does all the DWG work in one go, so the rows below it carry DXF groups alone.
constexpr OdDbFieldDef kRows[] = {
    {.id = OdDbSolid::kDwgData,
     .name = "dwgData",
     .type = kCustom,
     .dwg = "custom",
     .subclass = "AcDbTrace",
     .io = &kDwgIo},
    {.id = OdDbSolid::kPoint1, .name = "point1", .type = kPoint3d, .dxf = 10},
    {.id = OdDbSolid::kPoint2, .name = "point2", .type = kPoint3d, .dxf = 11},
    {.id = OdDbSolid::kPoint3, .name = "point3", .type = kPoint3d, .dxf = 12},
    {.id = OdDbSolid::kPoint4, .name = "point4", .type = kPoint3d, .dxf = 13},
    {.id = OdDbSolid::kThickness, .name = "thickness", .type = kDouble, .dxf = 39, .flags = kDxfSkipDefault},
    {.id = OdDbSolid::kNormal,
     .name = "normal",
     .type = kVector3d,
     .dxf = 210,
     .def = {0, 0, 1},
     .flags = kDxfSkipDefault},
};
ODDB_CHECK_FIELD_ROWS(kRows, OdDbSolid, 0);
constexpr OdDbFieldTable kTable(nullptr, kRows);

// For such a normal both coordinate systems agree and no matrix is needed. The length does not
// matter: (0, 0, 5) passes, (0, 0, -1) does not.
bool isZ(const OdGeVector3d& n) {
    return n.x == 0.0 && n.y == 0.0 && n.z > 0.0;
}

}  // namespace

const OdDbFieldTable& OdDbSolid::fields() {
    return kTable;
}

OdResult OdDbSolid::getPointAt(int i, OdGePoint3d& p) const {
    if (i < 0 || i > 3)
        return eInvalidIndex;
    p = fieldPoint(unsigned(kPoint1 + i));
    // The stored corner is in OCS; with another normal than +Z it is turned into world
    // coordinates.
    if (!isZ(normal()))
        p.transformBy(odDbOcsToWcs(normal()));
    return eOk;
}

OdResult OdDbSolid::setPointAt(int i, const OdGePoint3d& p) {
    if (i < 0 || i > 3)
        return eInvalidIndex;
    OdGePoint3d q = p;
    // The reverse of getPointAt, using the normal held at this moment.
    if (!isZ(normal()))
        q.transformBy(odDbWcsToOcs(normal()));
    setFieldPoint(unsigned(kPoint1 + i), q);
    return eOk;
}

void OdDbSolid::setNormal(const OdGeVector3d& n) {
    // The world corners are read under the old normal and stored again under the new one. Setting
    // the field alone would swing the figure to another place, as the same OCS numbers would then
    // mean other points.
    OdGePoint3d pts[4];
    for (int i = 0; i < 4; ++i)
        getPointAt(i, pts[i]);
    setFieldVector(kNormal, odDbSafeNormal(n));
    for (int i = 0; i < 4; ++i)
        setPointAt(i, pts[i]);
}

OdResult OdDbSolid::getGeomExtents(OdGeExtents3d& extents) const {
    extents = OdGeExtents3d();
    for (int i = 0; i < 4; ++i) {
        OdGePoint3d p;
        getPointAt(i, p);
        extents.addPoint(p);
        // A thick solid also reaches along its normal, so each corner adds a second point at that
        // distance.
        if (thickness() != 0.0)
            extents.addPoint(p + odDbSafeNormal(normal()) * thickness());
    }
    return eOk;
}

OdResult OdDbSolid::transformBy(const OdGeMatrix3d& xform) {
    OdGePoint3d pts[4];
    // The corners must leave OCS before kNormal changes, because setPointAt below converts with
    // the new normal.
    for (int i = 0; i < 4; ++i) {
        getPointAt(i, pts[i]);
        pts[i].transformBy(xform);
    }
    OdGeVector3d n = normal();
    n.transformBy(xform);
    setFieldVector(kNormal, odDbSafeNormal(n));
    for (int i = 0; i < 4; ++i)
        setPointAt(i, pts[i]);
    return eOk;
}

OdResult OdDbSolid::getGripPoints(OdGePoint3dArray& points) const {
    for (int i = 0; i < 4; ++i) {
        OdGePoint3d p;
        getPointAt(i, p);
        points.push_back(p);
    }
    return eOk;
}

OdResult OdDbSolid::moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) {
    for (int i : indices) {
        OdGePoint3d p;
        // An index outside 0 to 3 is passed over without an error, and an index given twice moves
        // its corner twice.
        if (getPointAt(i, p) == eOk)
            setPointAt(i, p + offset);
    }
    return eOk;
}
