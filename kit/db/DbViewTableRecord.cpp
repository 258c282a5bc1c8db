/*
 * Describes how named views and user coordinate systems are laid out in DWG and DXF, one row table
 * for each class. Plain values need only a row; the view mode bits, a view's saved UCS and the
 * list of typed origins have custom rows that call the Io structs. Those structs are friends of
 * the records because part of this data lives in private members instead of fields. Since the
 * field table does not know these members, each copyFrom() has to copy them as well.
 */
#include "kit/db/DbViewTableRecord.h"

#include "kit/db/DbUCSTableRecord.h"

#include "kit/db/DbFiler.h"

ODRX_DEFINE_MEMBERS2(OdDbViewTableRecord, OdDbSymbolTableRecord, L"AcDbViewTableRecord", L"VIEW", L"")
ODRX_DEFINE_MEMBERS2(OdDbUCSTableRecord, OdDbSymbolTableRecord, L"AcDbUCSTableRecord", L"UCS", L"")

struct OdDbViewIo {
    // Collects four single bits, lowest first, into one integer: bits read as 1, 0, 1, 0 give 1 +
    // 4 = 5. The result goes into kViewMode, the field that the DXF row for group 71 uses too, so
    // both formats share one value.
    static OdResult viewModeIn(OdDbObject* o, OdDbDwgFiler* f) {
        int mode = 0;
        for (int bit = 0; bit < 4; ++bit)
            mode |= f->rdB() ? (1 << bit) : 0;
        o->setFieldInt(OdDbViewTableRecord::kViewMode, mode);
        return f->isError() ? eDwgObjectImproperlyRead : eOk;
    }
    static void viewModeOut(const OdDbObject* o, OdDbDwgFiler* f) {
        int mode = int(o->fieldInt(OdDbViewTableRecord::kViewMode));
        // Same bit order as viewModeIn(). Bits of the mode above the fourth are not written.
        for (int bit = 0; bit < 4; ++bit)
            f->wrB((mode >> bit) & 1);
    }
    // The saved UCS, present in DWG only when the view has one.
    static OdResult ucsIn(OdDbObject* o, OdDbDwgFiler* f) {
        auto* v = static_cast<OdDbViewTableRecord*>(o);
        // Depends on the ucsAssociated row standing before this one, so that the flag is already
        // read. When nothing is stored, the members keep their present values and the stream is
        // not advanced.
        if (f->dwgVersion() < OdDb::vAC15 || !v->fieldBool(OdDbViewTableRecord::kUcsAssociated))
            return eOk;
        v->m_ucsOrigin = f->rd3BD();
        v->m_ucsX = f->rd3BD().asVector();
        v->m_ucsY = f->rd3BD().asVector();
        v->m_ucsElevation = f->rdBD();
        v->m_ucsOrtho = f->rdBS();
        return f->isError() ? eDwgObjectImproperlyRead : eOk;
    }
    static void ucsOut(const OdDbObject* o, OdDbDwgFiler* f) {
        auto* v = static_cast<const OdDbViewTableRecord*>(o);
        // This must be the same test as in ucsIn(). If one side wrote the block and the other
        // skipped it, every later value in the record would be read from the wrong place.
        if (f->dwgVersion() < OdDb::vAC15 || !v->fieldBool(OdDbViewTableRecord::kUcsAssociated))
            return;
        f->wr3BD(v->m_ucsOrigin);
        // The filer writes points, so the axis vectors are passed as points with the same
        // coordinates; ucsIn() turns them back with asVector().
        f->wr3BD(OdGePoint3d(v->m_ucsX.x, v->m_ucsX.y, v->m_ucsX.z));
        f->wr3BD(OdGePoint3d(v->m_ucsY.x, v->m_ucsY.y, v->m_ucsY.z));
        f->wrBD(v->m_ucsElevation);
        f->wrBS(std::int16_t(v->m_ucsOrtho));
    }
};

struct OdDbUcsIo {
    static OdResult in(OdDbObject* o, OdDbDwgFiler* f) {
        auto* u = static_cast<OdDbUCSTableRecord*>(o);
        int n = f->rdBS();
        // Clears first, so reading into a record that already has entries replaces them.
        u->m_orthoOrigins.clear();
        // A zero or negative count gives an empty list, and a filer error ends the loop early, so
        // a damaged count does not keep it running to the end.
        for (int i = 0; i < n && !f->isError(); ++i) {
            // The type is read in a statement of its own: as two arguments of one call, the reads
            // could happen in either order.
            int type = f->rdBS();
            u->m_orthoOrigins.emplace_back(type, f->rd3BD());
        }
        return f->isError() ? eDwgObjectImproperlyRead : eOk;
    }
    static void out(const OdDbObject* o, OdDbDwgFiler* f) {
        auto* u = static_cast<const OdDbUCSTableRecord*>(o);
        f->wrBS(std::int16_t(u->m_orthoOrigins.size()));
        for (const auto& [type, p] : u->m_orthoOrigins) {
            f->wrBS(std::int16_t(type));
            f->wr3BD(p);
        }
    }
};

namespace {

constexpr OdDbFieldIo kViewModeIo{.dwgIn = &OdDbViewIo::viewModeIn, .dwgOut = &OdDbViewIo::viewModeOut};
constexpr OdDbFieldIo kUcsIo{.dwgIn = &OdDbViewIo::ucsIn, .dwgOut = &OdDbViewIo::ucsOut};
constexpr OdDbFieldIo kOrthoIo{.dwgIn = &OdDbUcsIo::in, .dwgOut = &OdDbUcsIo::out};

using namespace OdDbField;
constexpr auto v15 = OdDb::vAC15;
constexpr auto v21 = OdDb::vAC21;
// The view mode takes two rows: viewModeDwg has only a DWG form and viewMode only a DXF one, and
// both work on the kViewMode field. The ucsData row has to stay behind ucsAssociated, whose value
// it tests. Rows with dwgFrom belong to that DWG version and later ones.
constexpr OdDbFieldDef kViewRows[] = {
    {.id = OdDbViewTableRecord::kHeight,
     .name = "height",
     .type = kDouble,
     .dxf = 40,
     .dwg = "BD",
     .def = {1},
     .subclass = "AcDbViewTableRecord"},
    {.id = OdDbViewTableRecord::kWidth, .name = "width", .type = kDouble, .dxf = 41, .dwg = "BD", .def = {1}},
    {.id = OdDbViewTableRecord::kCenter, .name = "center", .type = kPoint2d, .dxf = 10, .dwg = "2RD"},
    {.id = OdDbViewTableRecord::kTarget, .name = "target", .type = kPoint3d, .dxf = 12, .dwg = "3BD"},
    {.id = OdDbViewTableRecord::kViewDirection,
     .name = "viewDirection",
     .type = kVector3d,
     .dxf = 11,
     .dwg = "3BD",
     .def = {0, 0, 1}},
    {.id = OdDbViewTableRecord::kTwist, .name = "twist", .type = kAngle, .dxf = 50, .dwg = "BD"},
    {.id = OdDbViewTableRecord::kLensLength,
     .name = "lensLength",
     .type = kDouble,
     .dxf = 42,
     .dwg = "BD",
     .def = {50}},
    {.id = OdDbViewTableRecord::kFrontClip, .name = "frontClip", .type = kDouble, .dxf = 43, .dwg = "BD"},
    {.id = OdDbViewTableRecord::kBackClip, .name = "backClip", .type = kDouble, .dxf = 44, .dwg = "BD"},
    {.id = OdDbViewTableRecord::kViewModeDwg,
     .name = "viewModeDwg",
     .type = kCustom,
     .dwg = "4BITS",
     .io = &kViewModeIo},
    {.id = OdDbViewTableRecord::kViewMode, .name = "viewMode", .type = kInt16, .dxf = 71},
    {.id = OdDbViewTableRecord::kRenderMode,
     .name = "renderMode",
     .type = kInt8,
     .dxf = 281,
     .dwg = "RC",
     .dwgFrom = v15,
     .flags = kNotInR12},
    {.id = OdDbViewTableRecord::kUseDefaultLights,
     .name = "useDefaultLights",
     .type = kBool,
     .dxf = 292,
     .dwg = "B",
     .dwgFrom = v21,
     .def = {1},
     .flags = kNotInR12},
    {.id = OdDbViewTableRecord::kLightingType,
     .name = "lightingType",
     .type = kInt8,
     .dxf = 282,
     .dwg = "RC",
     .dwgFrom = v21,
     .def = {1},
     .flags = kNotInR12},
    {.id = OdDbViewTableRecord::kBrightness,
     .name = "brightness",
     .type = kDouble,
     .dxf = 141,
     .dwg = "BD",
     .dwgFrom = v21,
     .flags = kNotInR12},
    {.id = OdDbViewTableRecord::kContrast,
     .name = "contrast",
     .type = kDouble,
     .dxf = 142,
     .dwg = "BD",
     .dwgFrom = v21,
     .flags = kNotInR12},
    {.id = OdDbViewTableRecord::kAmbientColor,
     .name = "ambientColor",
     .type = kInt16,
     .dxf = 63,
     .dwg = "CMC",
     .dwgFrom = v21,
     .def = {250},
     .flags = kNotInR12},
    {.id = OdDbViewTableRecord::kPaperSpace, .name = "paperSpace", .type = kBool, .dxf = -1, .dwg = "B"},
    {.id = OdDbViewTableRecord::kUcsAssociated,
     .name = "ucsAssociated",
     .type = kBool,
     .dxf = 72,
     .dwg = "B",
     .dwgFrom = v15,
     .flags = kNotInR12},
    {.id = OdDbViewTableRecord::kUcsData,
     .name = "ucsData",
     .type = kCustom,
     .dwg = "custom",
     .dwgFrom = v15,
     .io = &kUcsIo},
    {.id = OdDbViewTableRecord::kCameraPlottable,
     .name = "cameraPlottable",
     .type = kBool,
     .dxf = 73,
     .dwg = "B",
     .dwgFrom = v21,
     .flags = kNotInR12 | kDxfSkipDefault},
};
// The enum of the record starts at the base class's kFieldCount, so the same number is given here
// as the start of these rows.
ODDB_CHECK_FIELD_ROWS(kViewRows, OdDbViewTableRecord, OdDbSymbolTableRecord::kFieldCount);

// The axes default to world X and Y, so a new record is a valid system before setAxes() is called.
// The last row has no DXF group and goes through OdDbUcsIo.
constexpr OdDbFieldDef kUcsRows[] = {
    {.id = OdDbUCSTableRecord::kOrigin,
     .name = "origin",
     .type = kPoint3d,
     .dxf = 10,
     .dwg = "3BD",
     .subclass = "AcDbUCSTableRecord"},
    {.id = OdDbUCSTableRecord::kXAxis,
     .name = "xAxis",
     .type = kVector3d,
     .dxf = 11,
     .dwg = "3BD",
     .def = {1, 0, 0}},
    {.id = OdDbUCSTableRecord::kYAxis,
     .name = "yAxis",
     .type = kVector3d,
     .dxf = 12,
     .dwg = "3BD",
     .def = {0, 1, 0}},
    {.id = OdDbUCSTableRecord::kElevation,
     .name = "elevation",
     .type = kDouble,
     .dxf = 146,
     .dwg = "BD",
     .dwgFrom = v15,
     .flags = kNotInR12},
    {.id = OdDbUCSTableRecord::kOrthoType,
     .name = "orthoType",
     .type = kInt16,
     .dxf = 79,
     .dwg = "BS",
     .dwgFrom = v15,
     .flags = kNotInR12},
    {.id = OdDbUCSTableRecord::kOrthoOrigins,
     .name = "orthoOrigins",
     .type = kCustom,
     .dwg = "custom",
     .dwgFrom = v15,
     .io = &kOrthoIo},
};
ODDB_CHECK_FIELD_ROWS(kUcsRows, OdDbUCSTableRecord, OdDbSymbolTableRecord::kFieldCount);

}  // namespace

// The table is built once, on the first call, which also makes sure that the base table it points
// to exists by then.
const OdDbFieldTable& OdDbViewTableRecord::fields() {
    static const OdDbFieldTable table(&OdDbSymbolTableRecord::fields(), kViewRows);
    return table;
}

const OdDbFieldTable& OdDbUCSTableRecord::fields() {
    static const OdDbFieldTable table(&OdDbSymbolTableRecord::fields(), kUcsRows);
    return table;
}

// The base call copies what the base class knows; the saved UCS sits in members outside the field
// table. Any member added beside them needs a line here, or clones lose it. The cast is unchecked,
// so source must be an OdDbViewTableRecord.
void OdDbViewTableRecord::copyFrom(const OdRxObject* source) {
    OdDbSymbolTableRecord::copyFrom(source);
    auto* src = static_cast<const OdDbViewTableRecord*>(source);
    m_ucsOrigin = src->m_ucsOrigin;
    m_ucsX = src->m_ucsX;
    m_ucsY = src->m_ucsY;
    m_ucsElevation = src->m_ucsElevation;
    m_ucsOrtho = src->m_ucsOrtho;
}

// Both axes are tested before either is stored, so a throw leaves the record as it was. Lengths
// are dropped: (2,0,0) and (0,3,0) are kept as (1,0,0) and (0,1,0). The angle between them stays
// as given.
void OdDbUCSTableRecord::setAxes(const OdGeVector3d& x, const OdGeVector3d& y) {
    if (x.isZeroLength() || y.isZeroLength() || x.isParallelTo(y))
        throw OdError(eInvalidInput);
    setFieldVector(kXAxis, x.normal());
    setFieldVector(kYAxis, y.normal());
}

// The typed origins are not in the field table and are copied here; source must be an
// OdDbUCSTableRecord.
void OdDbUCSTableRecord::copyFrom(const OdRxObject* source) {
    OdDbSymbolTableRecord::copyFrom(source);
    m_orthoOrigins = static_cast<const OdDbUCSTableRecord*>(source)->m_orthoOrigins;
}
