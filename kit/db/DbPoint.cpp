/*
 * Describes a point's stored fields in a table for DXF and DWG and implements its geometry on the
 * position and normal kept there. Extents, grip and transformation go through the accessors, so no
 * second copy of the geometry has to be kept in step.
 */
#include "kit/db/DbPoint.h"

ODRX_DEFINE_MEMBERS2(OdDbPoint, OdDbEntity, L"AcDbPoint", L"POINT", L"")

namespace {
using namespace OdDbField;
constexpr OdDbFieldDef kRows[] = {
    {.id = OdDbPoint::kPosition,
     .name = "position",
     .type = kPoint3d,
     .dxf = 10,
     .dwg = "3BD",
     .subclass = "AcDbPoint"},
    {.id = OdDbPoint::kThickness,
     .name = "thickness",
     .type = kDouble,
     .dxf = 39,
     .dwg = "BT",
     .flags = kDxfSkipDefault},
    {.id = OdDbPoint::kNormal,
     .name = "normal",
     .type = kVector3d,
     .dxf = 210,
     .dwg = "BE",
     .def = {0, 0, 1},
     .flags = kDxfSkipDefault},
    {.id = OdDbPoint::kEcsRotation,
     .name = "ecsRotation",
     .type = kAngle,
     .dxf = 50,
     .dwg = "BD",
     .flags = kDxfSkipDefault},
};
ODDB_CHECK_FIELD_ROWS(kRows, OdDbPoint, 0);
constexpr OdDbFieldTable kTable(nullptr, kRows);
}  // namespace

const OdDbFieldTable& OdDbPoint::fields() {
    return kTable;
}

OdResult OdDbPoint::getGeomExtents(OdGeExtents3d& extents) const {
    extents = OdGeExtents3d();
    extents.addPoint(position());
    return eOk;
}

OdResult OdDbPoint::transformBy(const OdGeMatrix3d& xform) {
    OdGePoint3d p = position();
    setPosition(p.transformBy(xform));
    OdGeVector3d n = normal();
    n.transformBy(xform);
    // A matrix that flattens the normal to nothing leaves no direction to normalise, so the old
    // normal stays.
    if (n.length() > 1e-12)
        setNormal(n.normal());
    return eOk;
}

OdResult OdDbPoint::getGripPoints(OdGePoint3dArray& points) const {
    points.push_back(position());
    return eOk;
}

OdResult OdDbPoint::moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) {
    // There is one grip, so the index given does not matter, and a list of several moves the point
    // once.
    if (!indices.empty())
        setPosition(position() + offset);
    return eOk;
}
