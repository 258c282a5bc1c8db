#include "kit/db/DbViewportTableRecord.h"

#include "kit/db/DbFiler.h"

ODRX_DEFINE_MEMBERS2(OdDbViewportTableRecord, OdDbSymbolTableRecord, L"AcDbViewportTableRecord", L"VPORT",
                     L"")

namespace {

// The view mode is four single bits in DWG and one number in DXF.
OdResult viewModeIn(OdDbObject* o, OdDbDwgFiler* f) {
    int mode = 0;
    for (int bit = 0; bit < 4; ++bit)
        mode |= f->rdB() ? (1 << bit) : 0;
    o->setFieldInt(OdDbViewportTableRecord::kViewMode, mode);
    return f->isError() ? eDwgObjectImproperlyRead : eOk;
}
void viewModeOut(const OdDbObject* o, OdDbDwgFiler* f) {
    int mode = int(o->fieldInt(OdDbViewportTableRecord::kViewMode));
    for (int bit = 0; bit < 4; ++bit)
        f->wrB((mode >> bit) & 1);
}
// DXF keeps the aspect ratio (width / height) in place of the width.
void aspectOut(const OdDbObject* o, OdDbDxfFiler* f) {
    double h = o->fieldDouble(OdDbViewportTableRecord::kHeight);
    f->wrDouble(41, h > 0 ? o->fieldDouble(OdDbViewportTableRecord::kWidth) / h : 1.0);
}

constexpr OdDbFieldIo kViewModeIo{.dwgIn = &viewModeIn, .dwgOut = &viewModeOut};
constexpr OdDbFieldIo kAspectIo{.dxfOut = &aspectOut};

using namespace OdDbField;
constexpr OdDbFieldDef kRows[] = {
    {.name = "height",
     .type = kDouble,
     .dxf = 40,
     .dwg = "BD",
     .def = {9},
     .subclass = "AcDbViewportTableRecord"},
    {.name = "width", .type = kDouble, .dxf = -1, .dwg = "BD", .def = {12}},
    {.name = "center", .type = kPoint2d, .dxf = 12, .dwg = "2RD"},
    {.name = "target", .type = kPoint3d, .dxf = 17, .dwg = "3BD"},
    {.name = "viewDirection", .type = kVector3d, .dxf = 16, .dwg = "3BD", .def = {0, 0, 1}},
    {.name = "twist", .type = kAngle, .dxf = 51, .dwg = "BD"},
    {.name = "lensLength", .type = kDouble, .dxf = 42, .dwg = "BD", .def = {50}},
    {.name = "frontClip", .type = kDouble, .dxf = 43, .dwg = "BD"},
    {.name = "backClip", .type = kDouble, .dxf = 44, .dwg = "BD"},
    {.name = "viewModeDwg", .type = kCustom, .dwg = "4BITS", .io = &kViewModeIo},
    {.name = "viewMode", .type = kInt16, .dxf = 71},
    {.name = "renderMode",
     .type = kInt8,
     .dxf = 281,
     .dwg = "RC",
     .dwgFrom = OdDb::vAC15,
     .flags = kNotInR12},
    {.name = "useDefaultLights",
     .type = kBool,
     .dxf = 292,
     .dwg = "B",
     .dwgFrom = OdDb::vAC21,
     .def = {1},
     .flags = kNotInR12},
    {.name = "lightingType",
     .type = kInt8,
     .dxf = 282,
     .dwg = "RC",
     .dwgFrom = OdDb::vAC21,
     .def = {1},
     .flags = kNotInR12},
    {.name = "brightness",
     .type = kDouble,
     .dxf = 141,
     .dwg = "BD",
     .dwgFrom = OdDb::vAC21,
     .flags = kNotInR12},
    {.name = "contrast",
     .type = kDouble,
     .dxf = 142,
     .dwg = "BD",
     .dwgFrom = OdDb::vAC21,
     .flags = kNotInR12},
    {.name = "ambientColor",
     .type = kInt16,
     .dxf = 63,
     .dwg = "CMC",
     .dwgFrom = OdDb::vAC21,
     .def = {250},
     .flags = kNotInR12},
    {.name = "lowerLeft", .type = kPoint2d, .dxf = 10, .dwg = "2RD"},
    {.name = "upperRight", .type = kPoint2d, .dxf = 11, .dwg = "2RD", .def = {1, 1, 0}},
    {.name = "ucsFollow", .type = kBool, .dxf = -1, .dwg = "B"},
    {.name = "circleZoom", .type = kInt16, .dxf = 72, .dwg = "BS", .def = {1000}},
    {.name = "fastZoom", .type = kBool, .dxf = 73, .dwg = "B", .def = {1}},
    {.name = "ucsIcon", .type = kInt16, .dxf = 74, .dwg = "BB", .def = {3}},
    {.name = "gridOn", .type = kBool, .dxf = 76, .dwg = "B"},
    {.name = "gridSpacing", .type = kPoint2d, .dxf = 15, .dwg = "2RD", .def = {0.5, 0.5, 0}},
    {.name = "snapOn", .type = kBool, .dxf = 75, .dwg = "B"},
    {.name = "snapStyle", .type = kBool, .dxf = 77, .dwg = "B"},
    {.name = "snapIsoPair", .type = kInt16, .dxf = 78, .dwg = "BS"},
    {.name = "snapAngle", .type = kAngle, .dxf = 50, .dwg = "BD"},
    {.name = "snapBase", .type = kPoint2d, .dxf = 13, .dwg = "2RD"},
    {.name = "snapSpacing", .type = kPoint2d, .dxf = 14, .dwg = "2RD", .def = {0.5, 0.5, 0}},
    {.name = "ucsAtOrigin", .type = kBool, .dxf = -1, .dwg = "B", .dwgFrom = OdDb::vAC15},
    {.name = "ucsPerViewport",
     .type = kBool,
     .dxf = 65,
     .dwg = "B",
     .dwgFrom = OdDb::vAC15,
     .flags = kNotInR12},
    {.name = "ucsOrigin",
     .type = kPoint3d,
     .dxf = 110,
     .dwg = "3BD",
     .dwgFrom = OdDb::vAC15,
     .flags = kNotInR12},
    {.name = "ucsXAxis",
     .type = kVector3d,
     .dxf = 111,
     .dwg = "3BD",
     .dwgFrom = OdDb::vAC15,
     .def = {1, 0, 0},
     .flags = kNotInR12},
    {.name = "ucsYAxis",
     .type = kVector3d,
     .dxf = 112,
     .dwg = "3BD",
     .dwgFrom = OdDb::vAC15,
     .def = {0, 1, 0},
     .flags = kNotInR12},
    {.name = "ucsElevation",
     .type = kDouble,
     .dxf = 146,
     .dwg = "BD",
     .dwgFrom = OdDb::vAC15,
     .flags = kNotInR12},
    {.name = "ucsOrthoType",
     .type = kInt16,
     .dxf = 79,
     .dwg = "BS",
     .dwgFrom = OdDb::vAC15,
     .flags = kNotInR12},
    {.name = "gridFlags",
     .type = kInt16,
     .dxf = 60,
     .dwg = "BS",
     .dwgFrom = OdDb::vAC21,
     .def = {3},
     .flags = kNotInR12},
    {.name = "gridMajor",
     .type = kInt16,
     .dxf = 61,
     .dwg = "BS",
     .dwgFrom = OdDb::vAC21,
     .def = {5},
     .flags = kNotInR12},
    {.name = "aspect", .type = kDouble, .dxf = 41, .flags = kDxfReadOnly},
    {.name = "aspectOut", .type = kCustom, .io = &kAspectIo},
    {.name = "background",
     .type = kObjectId,
     .dxf = 332,
     .dwg = "H",
     .dwgFrom = OdDb::vAC21,
     .flags = kDxfSkipDefault,
     .handleCode = 4},
    {.name = "visualStyle",
     .type = kObjectId,
     .dxf = 348,
     .dwg = "H",
     .dwgFrom = OdDb::vAC21,
     .flags = kDxfSkipDefault},
    {.name = "sun",
     .type = kObjectId,
     .dxf = 361,
     .dwg = "H",
     .dwgFrom = OdDb::vAC21,
     .flags = kDxfSkipDefault,
     .handleCode = 3},
    {.name = "namedUcs",
     .type = kObjectId,
     .dxf = 345,
     .dwg = "H",
     .dwgFrom = OdDb::vAC15,
     .flags = kDxfSkipDefault},
    {.name = "baseUcs",
     .type = kObjectId,
     .dxf = 346,
     .dwg = "H",
     .dwgFrom = OdDb::vAC15,
     .flags = kDxfSkipDefault},
};

}  // namespace

const OdDbFieldTable& OdDbViewportTableRecord::fields() {
    static const OdDbFieldTable table(&OdDbSymbolTableRecord::fields(), kRows);
    return table;
}

OdResult OdDbViewportTableRecord::dxfInEnd(OdDbDxfFiler*) {
    double aspect = fieldDouble(kAspect);
    if (aspect > 0)
        setWidth(aspect * height());
    return eOk;
}
