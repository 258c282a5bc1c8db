#include "kit/db/DbLayout.h"

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbFiler.h"
#include "kit/db/DbIdMapping.h"
#include "kit/db/DbSymbolTable.h"

ODRX_DEFINE_MEMBERS2(OdDbPlotSettings, OdDbObject, L"AcDbPlotSettings", L"PLOTSETTINGS", L"ObjectDBX Classes")
ODRX_DEFINE_MEMBERS2(OdDbLayout, OdDbPlotSettings, L"AcDbLayout", L"LAYOUT", L"ObjectDBX Classes")

namespace {

// DWG keeps these pairs as one 2BD; DXF as two separate groups.
template <unsigned RowX>
OdResult pairIn(OdDbObject* o, OdDbDwgFiler* f) {
    OdGePoint2d p = f->rd2BD();
    o->setFieldDouble(RowX, p.x);
    o->setFieldDouble(RowX + 1, p.y);
    return f->isError() ? eDwgObjectImproperlyRead : eOk;
}
template <unsigned RowX>
void pairOut(const OdDbObject* o, OdDbDwgFiler* f) {
    f->wr2BD(OdGePoint2d(o->fieldDouble(RowX), o->fieldDouble(RowX + 1)));
}
template <unsigned RowX>
constexpr OdDbFieldIo kPairIo{.dwgIn = &pairIn<RowX>, .dwgOut = &pairOut<RowX>};

using namespace OdDbField;
using PS = OdDbPlotSettings;
constexpr OdDbFieldDef kPlotRows[] = {
    {.name = "pageSetupName", .type = kString, .dxf = 1, .dwg = "T", .subclass = "AcDbPlotSettings"},
    {.name = "plotCfgName", .type = kString, .dxf = 2, .dwg = "T", .defText = L"none_device"},
    {.name = "plotFlags", .type = kInt16, .dxf = 70, .dwg = "BS", .def = {688}},
    {.name = "leftMargin", .type = kDouble, .dxf = 40, .dwg = "BD"},
    {.name = "bottomMargin", .type = kDouble, .dxf = 41, .dwg = "BD"},
    {.name = "rightMargin", .type = kDouble, .dxf = 42, .dwg = "BD"},
    {.name = "topMargin", .type = kDouble, .dxf = 43, .dwg = "BD"},
    {.name = "paperWidth", .type = kDouble, .dxf = 44, .dwg = "BD"},
    {.name = "paperHeight", .type = kDouble, .dxf = 45, .dwg = "BD"},
    {.name = "canonicalMediaName", .type = kString, .dxf = 4, .dwg = "T"},
    {.name = "plotOrigin", .type = kCustom, .dwg = "2BD", .io = &kPairIo<PS::kPlotOriginX>},
    {.name = "plotOriginX", .type = kDouble, .dxf = 46},
    {.name = "plotOriginY", .type = kDouble, .dxf = 47},
    {.name = "paperUnits", .type = kInt16, .dxf = 72, .dwg = "BS"},
    {.name = "plotRotation", .type = kInt16, .dxf = 73, .dwg = "BS"},
    {.name = "plotType", .type = kInt16, .dxf = 74, .dwg = "BS", .def = {5}},
    {.name = "windowMin", .type = kCustom, .dwg = "2BD", .io = &kPairIo<PS::kWindowMinX>},
    {.name = "windowMinX", .type = kDouble, .dxf = 48},
    {.name = "windowMinY", .type = kDouble, .dxf = 49},
    {.name = "windowMax", .type = kCustom, .dwg = "2BD", .io = &kPairIo<PS::kWindowMaxX>},
    {.name = "windowMaxX", .type = kDouble, .dxf = 140},
    {.name = "windowMaxY", .type = kDouble, .dxf = 141},
    {.name = "plotViewName", .type = kString, .dxf = 6, .dwg = "T", .dwgTo = OdDb::vAC15},
    {.name = "numerator", .type = kDouble, .dxf = 142, .dwg = "BD", .def = {1}},
    {.name = "denominator", .type = kDouble, .dxf = 143, .dwg = "BD", .def = {1}},
    {.name = "styleSheet", .type = kString, .dxf = 7, .dwg = "T"},
    {.name = "stdScaleType", .type = kInt16, .dxf = 75, .dwg = "BS"},
    {.name = "stdScale", .type = kDouble, .dxf = 147, .dwg = "BD", .def = {1}},
    {.name = "imageOrigin", .type = kCustom, .dwg = "2BD", .io = &kPairIo<PS::kImageOriginX>},
    {.name = "imageOriginX", .type = kDouble, .dxf = 148},
    {.name = "imageOriginY", .type = kDouble, .dxf = 149},
    {.name = "shadePlotMode",
     .type = kInt16,
     .dxf = 76,
     .dwg = "BS",
     .dwgFrom = OdDb::vAC18,
     .flags = kNotInR12},
    {.name = "shadePlotResLevel", .type = kInt16, .dxf = 77, .dwg = "BS", .dwgFrom = OdDb::vAC18, .def = {2}},
    {.name = "shadePlotDpi", .type = kInt16, .dxf = 78, .dwg = "BS", .dwgFrom = OdDb::vAC18, .def = {300}},
    {.name = "plotViewId", .type = kObjectId, .dxf = -1, .dwg = "H", .dwgFrom = OdDb::vAC18, .handleCode = 4},
    {.name = "shadePlotId",
     .type = kObjectId,
     .dxf = 333,
     .dwg = "H",
     .dwgFrom = OdDb::vAC21,
     .flags = kDxfSkipDefault,
     .handleCode = 4},
};
constexpr OdDbFieldTable kPlotTable(nullptr, kPlotRows);

}  // namespace

struct OdDbLayoutIo {
    static OdResult countIn(OdDbObject* o, OdDbDwgFiler* f) {
        auto* l = static_cast<OdDbLayout*>(o);
        l->m_dwgViewportCount = f->dwgVersion() >= OdDb::vAC18 ? f->rdBL() : 0;
        return (f->isError() || l->m_dwgViewportCount < 0 || l->m_dwgViewportCount > 100000)
                   ? eDwgObjectImproperlyRead
                   : eOk;
    }
    static void countOut(const OdDbObject* o, OdDbDwgFiler* f) {
        if (f->dwgVersion() >= OdDb::vAC18)
            f->wrBL(std::int32_t(static_cast<const OdDbLayout*>(o)->m_viewports.size()));
    }
    static OdResult viewportsIn(OdDbObject* o, OdDbDwgFiler* f) {
        auto* l = static_cast<OdDbLayout*>(o);
        l->m_viewports.clear();
        for (std::int32_t i = 0; i < l->m_dwgViewportCount && !f->isError(); ++i)
            l->m_viewports.push_back(f->rdH());
        return f->isError() ? eDwgObjectImproperlyRead : eOk;
    }
    static void viewportsOut(const OdDbObject* o, OdDbDwgFiler* f) {
        if (f->dwgVersion() < OdDb::vAC18)
            return;
        for (const auto& id : static_cast<const OdDbLayout*>(o)->m_viewports)
            f->wrH(4, id);
    }
};

namespace {

constexpr OdDbFieldIo kCountIo{.dwgIn = &OdDbLayoutIo::countIn, .dwgOut = &OdDbLayoutIo::countOut};
constexpr OdDbFieldIo kViewportsIo{.dwgIn = &OdDbLayoutIo::viewportsIn,
                                   .dwgOut = &OdDbLayoutIo::viewportsOut};

constexpr OdDbFieldDef kLayoutRows[] = {
    {.name = "layoutName", .type = kString, .dxf = 1, .dwg = "T", .subclass = "AcDbLayout"},
    {.name = "tabOrder", .type = kInt16, .dxf = 71, .dwg = "BS"},
    {.name = "layoutFlags", .type = kInt16, .dxf = 70, .dwg = "BS", .def = {1}},
    {.name = "insBase", .type = kPoint3d, .dxf = 12, .dwg = "3BD"},
    {.name = "limMin", .type = kPoint2d, .dxf = 10, .dwg = "2RD"},
    {.name = "limMax", .type = kPoint2d, .dxf = 11, .dwg = "2RD", .def = {12, 9, 0}},
    {.name = "ucsOrigin", .type = kPoint3d, .dxf = 13, .dwg = "3BD"},
    {.name = "ucsXAxis", .type = kVector3d, .dxf = 16, .dwg = "3BD", .def = {1, 0, 0}},
    {.name = "ucsYAxis", .type = kVector3d, .dxf = 17, .dwg = "3BD", .def = {0, 1, 0}},
    {.name = "elevation", .type = kDouble, .dxf = 146, .dwg = "BD"},
    {.name = "orthoType", .type = kInt16, .dxf = 76, .dwg = "BS"},
    {.name = "extMin", .type = kPoint3d, .dxf = 14, .dwg = "3BD", .def = {1e20, 1e20, 1e20}},
    {.name = "extMax", .type = kPoint3d, .dxf = 15, .dwg = "3BD", .def = {-1e20, -1e20, -1e20}},
    {.name = "viewportCount", .type = kCustom, .dwg = "BL", .dwgFrom = OdDb::vAC18, .io = &kCountIo},
    {.name = "blockRecord", .type = kObjectId, .dxf = 330, .dwg = "H", .handleCode = 4},
    {.name = "lastActiveViewport", .type = kObjectId, .dxf = 331, .dwg = "H", .handleCode = 4},
    {.name = "baseUcs", .type = kObjectId, .dxf = 346, .dwg = "H", .flags = kDxfSkipDefault},
    {.name = "namedUcs", .type = kObjectId, .dxf = 345, .dwg = "H", .flags = kDxfSkipDefault},
    {.name = "viewportIds", .type = kCustom, .dwg = "H", .dwgFrom = OdDb::vAC18, .io = &kViewportsIo},
};

}  // namespace

const OdDbFieldTable& OdDbPlotSettings::fields() {
    return kPlotTable;
}

const OdDbFieldTable& OdDbLayout::fields() {
    static const OdDbFieldTable table(&OdDbPlotSettings::fields(), kLayoutRows);
    return table;
}

void OdDbPlotSettings::getPlotPaperMargins(double& left, double& bottom, double& right, double& top) const {
    left = fieldDouble(kLeftMargin);
    bottom = fieldDouble(kBottomMargin);
    right = fieldDouble(kRightMargin);
    top = fieldDouble(kTopMargin);
}

void OdDbPlotSettings::setPlotPaperMargins(double left, double bottom, double right, double top) {
    setFieldDouble(kLeftMargin, left);
    setFieldDouble(kBottomMargin, bottom);
    setFieldDouble(kRightMargin, right);
    setFieldDouble(kTopMargin, top);
}

void OdDbPlotSettings::getPlotPaperSize(double& width, double& height) const {
    width = fieldDouble(kPaperWidth);
    height = fieldDouble(kPaperHeight);
}

void OdDbPlotSettings::setPlotPaperSize(double width, double height) {
    if (width < 0 || height < 0)
        throw OdError(eInvalidInput);
    setFieldDouble(kPaperWidth, width);
    setFieldDouble(kPaperHeight, height);
}

OdGePoint2d OdDbPlotSettings::getPlotOrigin() const {
    return OdGePoint2d(fieldDouble(kPlotOriginX), fieldDouble(kPlotOriginY));
}

void OdDbPlotSettings::setPlotOrigin(const OdGePoint2d& p) {
    setFieldDouble(kPlotOriginX, p.x);
    setFieldDouble(kPlotOriginY, p.y);
}

void OdDbPlotSettings::getPlotWindowArea(double& xmin, double& ymin, double& xmax, double& ymax) const {
    xmin = fieldDouble(kWindowMinX);
    ymin = fieldDouble(kWindowMinY);
    xmax = fieldDouble(kWindowMaxX);
    ymax = fieldDouble(kWindowMaxY);
}

void OdDbPlotSettings::setPlotWindowArea(double xmin, double ymin, double xmax, double ymax) {
    setFieldDouble(kWindowMinX, std::min(xmin, xmax));
    setFieldDouble(kWindowMinY, std::min(ymin, ymax));
    setFieldDouble(kWindowMaxX, std::max(xmin, xmax));
    setFieldDouble(kWindowMaxY, std::max(ymin, ymax));
}

void OdDbPlotSettings::getCustomPrintScale(double& numerator, double& denominator) const {
    numerator = fieldDouble(kNumerator);
    denominator = fieldDouble(kDenominator);
}

void OdDbPlotSettings::setCustomPrintScale(double numerator, double denominator) {
    if (!(numerator > 0) || !(denominator > 0))
        throw OdError(eInvalidInput);
    setFieldDouble(kNumerator, numerator);
    setFieldDouble(kDenominator, denominator);
}

void OdDbPlotSettings::setFlag(Flags f, bool on) {
    std::int64_t v = fieldInt(kPlotFlags);
    setFieldInt(kPlotFlags, on ? (v | f) : (v & ~std::int64_t(f)));
}

void OdDbLayout::setLayoutName(const OdString& name) {
    if (name.isEmpty() || name.getLength() > 255)
        throw OdError(eInvalidInput);
    if (OdDbDatabase* db = database()) {
        OdDbDictionaryPtr dict = OdDbDictionary::cast(db->getLayoutDictionaryId().openObject());
        OdDbObjectId other = dict ? dict->getAt(name) : OdDbObjectId();
        if (!other.isNull() && other != objectId())
            throw OdError(eDuplicateKey, name);
        OdString old = getLayoutName();
        setFieldString(kLayoutName, name);
        if (dict && dict->has(objectId())) {
            OdDbDictionaryPtr w = OdDbDictionary::cast(dict->objectId().openObject(OdDb::kForWrite));
            w->setName(dict->nameAt(objectId()), name);
        }
        return;
    }
    setFieldString(kLayoutName, name);
}

bool OdDbLayout::isModelLayout() const {
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(getBlockTableRecordId().openObject());
    return block ? block->isModelSpace() : modelType();
}

void OdDbLayout::setLimits(const OdGePoint2d& min, const OdGePoint2d& max) {
    setFieldPoint(kLimMin, OdGePoint3d(min.x, min.y, 0));
    setFieldPoint(kLimMax, OdGePoint3d(max.x, max.y, 0));
}

void OdDbLayout::setExtents(const OdGePoint3d& min, const OdGePoint3d& max) {
    setFieldPoint(kExtMin, min);
    setFieldPoint(kExtMax, max);
}

void OdDbLayout::setViewportArray(const OdDbObjectIdArray& ids) {
    assertWriteEnabled();
    m_viewports = ids;
}

OdResult OdDbLayout::dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) {
    // The block record comes as the owner-looking 330 inside the layout part.
    if (code == 330 && subclass == L"AcDbLayout") {
        setFieldId(kBlockRecord, filer->rdObjectId());
        return eOk;
    }
    return OdDbPlotSettings::dxfInGroup(filer, code, subclass);
}

void OdDbLayout::copyFrom(const OdRxObject* source) {
    OdDbPlotSettings::copyFrom(source);
    m_viewports = static_cast<const OdDbLayout*>(source)->m_viewports;
}

void OdDbLayout::translateIds(const OdDbIdMapping& idMap) {
    OdDbPlotSettings::translateIds(idMap);
    for (auto& id : m_viewports) {
        idMap.translate(id);
    }
}

OdDbObjectId odDbLayoutOfBlock(const OdDbObjectId& blockId) {
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(blockId.openObject());
    if (!block)
        return OdDbObjectId();
    if (!block->getLayoutId().isNull())
        return block->getLayoutId();
    OdDbDatabase* db = block->database();
    OdDbDictionaryPtr dict = OdDbDictionary::cast(db->getLayoutDictionaryId().openObject());
    if (!dict)
        return OdDbObjectId();
    for (const auto& [name, id] : dict->items()) {
        OdDbLayoutPtr layout = OdDbLayout::cast(id.openObject());
        if (layout && layout->getBlockTableRecordId() == blockId)
            return id;
    }
    return OdDbObjectId();
}
