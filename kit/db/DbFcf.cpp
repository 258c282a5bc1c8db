#include "kit/db/DbFcf.h"

ODRX_DEFINE_MEMBERS2(OdDbFcf, OdDbEntity, L"AcDbFcf", L"TOLERANCE", L"")

namespace {
using namespace OdDbField;
constexpr OdDbFieldDef kRows[] = {
    {.id = OdDbFcf::kUnknown,
     .name = "unknown",
     .type = kInt16,
     .dwg = "BS",
     .dwgTo = OdDb::vAC14,
     .subclass = "AcDbFcf"},
    {.id = OdDbFcf::kHeight, .name = "height", .type = kDouble, .dwg = "BD", .dwgTo = OdDb::vAC14},
    {.id = OdDbFcf::kDimGap, .name = "dimGap", .type = kDouble, .dwg = "BD", .dwgTo = OdDb::vAC14},
    {.id = OdDbFcf::kLocation, .name = "location", .type = kPoint3d, .dxf = 10, .dwg = "3BD"},
    {.id = OdDbFcf::kDirection,
     .name = "direction",
     .type = kVector3d,
     .dxf = 11,
     .dwg = "3BD",
     .def = {1, 0, 0}},
    {.id = OdDbFcf::kNormal,
     .name = "normal",
     .type = kVector3d,
     .dxf = 210,
     .dwg = "3BD",
     .def = {0, 0, 1},
     .flags = kDxfSkipDefault},
    {.id = OdDbFcf::kText, .name = "text", .type = kString, .dxf = 1, .dwg = "T"},
    {.id = OdDbFcf::kDimStyle,
     .name = "dimStyle",
     .type = kSymbolRef,
     .dxf = 3,
     .dwg = "H",
     .table = kDimStyleTable},
};
ODDB_CHECK_FIELD_ROWS(kRows, OdDbFcf, 0);
constexpr OdDbFieldTable kTable(nullptr, kRows);
}  // namespace

const OdDbFieldTable& OdDbFcf::fields() {
    return kTable;
}

OdResult OdDbFcf::getGeomExtents(OdGeExtents3d& extents) const {
    // Without the dimension style's text height at hand, the frame is taken as one text height per
    // character along the direction, in the drawing's default size.
    double h = fieldDouble(kHeight) > 0 ? fieldDouble(kHeight) : 0.18;
    OdGeVector3d d = direction().isZeroLength() ? OdGeVector3d(1, 0, 0) : direction().normal();
    OdGeVector3d up = fieldVector(kNormal).crossProduct(d);
    extents = OdGeExtents3d();
    extents.addPoint(location() - up * h);
    extents.addPoint(location() + up * h + d * (h * text().getLength()));
    return eOk;
}

OdResult OdDbFcf::transformBy(const OdGeMatrix3d& xform) {
    OdGePoint3d p = location();
    OdGeVector3d d = direction(), n = fieldVector(kNormal);
    p.transformBy(xform);
    d.transformBy(xform);
    n.transformBy(xform);
    setLocation(p);
    if (!d.isZeroLength())
        setFieldVector(kDirection, d.normal());
    if (!n.isZeroLength())
        setFieldVector(kNormal, n.normal());
    return eOk;
}
