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
    {.id = OdDbPlotSettings::kPageSetupName,
     .name = "pageSetupName",
     .type = kString,
     .dxf = 1,
     .dwg = "T",
     .subclass = "AcDbPlotSettings"},
    {.id = OdDbPlotSettings::kPlotCfgName,
     .name = "plotCfgName",
     .type = kString,
     .dxf = 2,
     .dwg = "T",
     .defText = L"none_device"},
    {.id = OdDbPlotSettings::kPlotFlags,
     .name = "plotFlags",
     .type = kInt16,
     .dxf = 70,
     .dwg = "BS",
     .def = {688}},
    {.id = OdDbPlotSettings::kLeftMargin, .name = "leftMargin", .type = kDouble, .dxf = 40, .dwg = "BD"},
    {.id = OdDbPlotSettings::kBottomMargin, .name = "bottomMargin", .type = kDouble, .dxf = 41, .dwg = "BD"},
    {.id = OdDbPlotSettings::kRightMargin, .name = "rightMargin", .type = kDouble, .dxf = 42, .dwg = "BD"},
    {.id = OdDbPlotSettings::kTopMargin, .name = "topMargin", .type = kDouble, .dxf = 43, .dwg = "BD"},
    {.id = OdDbPlotSettings::kPaperWidth, .name = "paperWidth", .type = kDouble, .dxf = 44, .dwg = "BD"},
    {.id = OdDbPlotSettings::kPaperHeight, .name = "paperHeight", .type = kDouble, .dxf = 45, .dwg = "BD"},
    {.id = OdDbPlotSettings::kCanonicalMediaName,
     .name = "canonicalMediaName",
     .type = kString,
     .dxf = 4,
     .dwg = "T"},
    {.id = OdDbPlotSettings::kPlotOriginDwg,
     .name = "plotOrigin",
     .type = kCustom,
     .dwg = "2BD",
     .io = &kPairIo<PS::kPlotOriginX>},
    {.id = OdDbPlotSettings::kPlotOriginX, .name = "plotOriginX", .type = kDouble, .dxf = 46},
    {.id = OdDbPlotSettings::kPlotOriginY, .name = "plotOriginY", .type = kDouble, .dxf = 47},
    {.id = OdDbPlotSettings::kPaperUnits, .name = "paperUnits", .type = kInt16, .dxf = 72, .dwg = "BS"},
    {.id = OdDbPlotSettings::kPlotRotation, .name = "plotRotation", .type = kInt16, .dxf = 73, .dwg = "BS"},
    {.id = OdDbPlotSettings::kPlotType,
     .name = "plotType",
     .type = kInt16,
     .dxf = 74,
     .dwg = "BS",
     .def = {5}},
    {.id = OdDbPlotSettings::kWindowMinDwg,
     .name = "windowMin",
     .type = kCustom,
     .dwg = "2BD",
     .io = &kPairIo<PS::kWindowMinX>},
    {.id = OdDbPlotSettings::kWindowMinX, .name = "windowMinX", .type = kDouble, .dxf = 48},
    {.id = OdDbPlotSettings::kWindowMinY, .name = "windowMinY", .type = kDouble, .dxf = 49},
    {.id = OdDbPlotSettings::kWindowMaxDwg,
     .name = "windowMax",
     .type = kCustom,
     .dwg = "2BD",
     .io = &kPairIo<PS::kWindowMaxX>},
    {.id = OdDbPlotSettings::kWindowMaxX, .name = "windowMaxX", .type = kDouble, .dxf = 140},
    {.id = OdDbPlotSettings::kWindowMaxY, .name = "windowMaxY", .type = kDouble, .dxf = 141},
    {.id = OdDbPlotSettings::kPlotViewName,
     .name = "plotViewName",
     .type = kString,
     .dxf = 6,
     .dwg = "T",
     .dwgTo = OdDb::vAC15},
    {.id = OdDbPlotSettings::kNumerator,
     .name = "numerator",
     .type = kDouble,
     .dxf = 142,
     .dwg = "BD",
     .def = {1}},
    {.id = OdDbPlotSettings::kDenominator,
     .name = "denominator",
     .type = kDouble,
     .dxf = 143,
     .dwg = "BD",
     .def = {1}},
    {.id = OdDbPlotSettings::kStyleSheet, .name = "styleSheet", .type = kString, .dxf = 7, .dwg = "T"},
    {.id = OdDbPlotSettings::kStdScaleType, .name = "stdScaleType", .type = kInt16, .dxf = 75, .dwg = "BS"},
    {.id = OdDbPlotSettings::kStdScale,
     .name = "stdScale",
     .type = kDouble,
     .dxf = 147,
     .dwg = "BD",
     .def = {1}},
    {.id = OdDbPlotSettings::kImageOriginDwg,
     .name = "imageOrigin",
     .type = kCustom,
     .dwg = "2BD",
     .io = &kPairIo<PS::kImageOriginX>},
    {.id = OdDbPlotSettings::kImageOriginX, .name = "imageOriginX", .type = kDouble, .dxf = 148},
    {.id = OdDbPlotSettings::kImageOriginY, .name = "imageOriginY", .type = kDouble, .dxf = 149},
    {.id = OdDbPlotSettings::kShadePlotMode,
     .name = "shadePlotMode",
     .type = kInt16,
     .dxf = 76,
     .dwg = "BS",
     .dwgFrom = OdDb::vAC18,
     .flags = kNotInR12},
    {.id = OdDbPlotSettings::kShadePlotResLevel,
     .name = "shadePlotResLevel",
     .type = kInt16,
     .dxf = 77,
     .dwg = "BS",
     .dwgFrom = OdDb::vAC18,
     .def = {2}},
    {.id = OdDbPlotSettings::kShadePlotDpi,
     .name = "shadePlotDpi",
     .type = kInt16,
     .dxf = 78,
     .dwg = "BS",
     .dwgFrom = OdDb::vAC18,
     .def = {300}},
    {.id = OdDbPlotSettings::kPlotViewId,
     .name = "plotViewId",
     .type = kObjectId,
     .dxf = -1,
     .dwg = "H",
     .dwgFrom = OdDb::vAC18,
     .handleCode = 4},
    {.id = OdDbPlotSettings::kShadePlotId,
     .name = "shadePlotId",
     .type = kObjectId,
     .dxf = 333,
     .dwg = "H",
     .dwgFrom = OdDb::vAC21,
     .flags = kDxfSkipDefault,
     .handleCode = 4},
};
ODDB_CHECK_FIELD_ROWS(kPlotRows, OdDbPlotSettings, 0);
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
    {.id = OdDbLayout::kLayoutName,
     .name = "layoutName",
     .type = kString,
     .dxf = 1,
     .dwg = "T",
     .subclass = "AcDbLayout"},
    {.id = OdDbLayout::kTabOrder, .name = "tabOrder", .type = kInt16, .dxf = 71, .dwg = "BS"},
    {.id = OdDbLayout::kLayoutFlags,
     .name = "layoutFlags",
     .type = kInt16,
     .dxf = 70,
     .dwg = "BS",
     .def = {1}},
    {.id = OdDbLayout::kInsBase, .name = "insBase", .type = kPoint3d, .dxf = 12, .dwg = "3BD"},
    {.id = OdDbLayout::kLimMin, .name = "limMin", .type = kPoint2d, .dxf = 10, .dwg = "2RD"},
    {.id = OdDbLayout::kLimMax,
     .name = "limMax",
     .type = kPoint2d,
     .dxf = 11,
     .dwg = "2RD",
     .def = {12, 9, 0}},
    {.id = OdDbLayout::kUcsOrigin, .name = "ucsOrigin", .type = kPoint3d, .dxf = 13, .dwg = "3BD"},
    {.id = OdDbLayout::kUcsXAxis,
     .name = "ucsXAxis",
     .type = kVector3d,
     .dxf = 16,
     .dwg = "3BD",
     .def = {1, 0, 0}},
    {.id = OdDbLayout::kUcsYAxis,
     .name = "ucsYAxis",
     .type = kVector3d,
     .dxf = 17,
     .dwg = "3BD",
     .def = {0, 1, 0}},
    {.id = OdDbLayout::kElevation, .name = "elevation", .type = kDouble, .dxf = 146, .dwg = "BD"},
    {.id = OdDbLayout::kOrthoType, .name = "orthoType", .type = kInt16, .dxf = 76, .dwg = "BS"},
    {.id = OdDbLayout::kExtMin,
     .name = "extMin",
     .type = kPoint3d,
     .dxf = 14,
     .dwg = "3BD",
     .def = {1e20, 1e20, 1e20}},
    {.id = OdDbLayout::kExtMax,
     .name = "extMax",
     .type = kPoint3d,
     .dxf = 15,
     .dwg = "3BD",
     .def = {-1e20, -1e20, -1e20}},
    {.id = OdDbLayout::kViewportCount,
     .name = "viewportCount",
     .type = kCustom,
     .dwg = "BL",
     .dwgFrom = OdDb::vAC18,
     .io = &kCountIo},
    {.id = OdDbLayout::kBlockRecord,
     .name = "blockRecord",
     .type = kObjectId,
     .dxf = 330,
     .dwg = "H",
     .handleCode = 4},
    {.id = OdDbLayout::kLastActiveViewport,
     .name = "lastActiveViewport",
     .type = kObjectId,
     .dxf = 331,
     .dwg = "H",
     .handleCode = 4},
    {.id = OdDbLayout::kBaseUcs,
     .name = "baseUcs",
     .type = kObjectId,
     .dxf = 346,
     .dwg = "H",
     .flags = kDxfSkipDefault},
    {.id = OdDbLayout::kNamedUcs,
     .name = "namedUcs",
     .type = kObjectId,
     .dxf = 345,
     .dwg = "H",
     .flags = kDxfSkipDefault},
    {.id = OdDbLayout::kViewportIds,
     .name = "viewportIds",
     .type = kCustom,
     .dwg = "H",
     .dwgFrom = OdDb::vAC18,
     .io = &kViewportsIo},
};
ODDB_CHECK_FIELD_ROWS(kLayoutRows, OdDbLayout, OdDbPlotSettings::kFieldCount);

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
