/*
 * Stores a paper-space viewport, reads and writes it, and computes the mapping from model space to
 * its rectangle on the paper. Plain values live in the field table; the frozen layers and the
 * other object references are members, which the custom DWG rows, dxfInGroup(), copyFrom() and
 * translateIds() handle themselves. In DWG the number of frozen layers comes with the data and the
 * handles follow later, so countIn() has to run before handlesIn(). The scale is not stored: it
 * follows from the paper height and the view height, and changing either one changes it.
 */
#include "kit/db/DbViewport.h"

#include <cmath>

#include "kit/db/DbFiler.h"
#include "kit/db/DbIdMapping.h"

ODRX_DEFINE_MEMBERS2(OdDbViewport, OdDbEntity, L"AcDbViewport", L"VIEWPORT", L"")

struct OdDbViewportIo {
    static OdDbViewport* self(OdDbObject* o) { return static_cast<OdDbViewport*>(o); }
    static const OdDbViewport* self(const OdDbObject* o) { return static_cast<const OdDbViewport*>(o); }

    static OdResult countIn(OdDbObject* o, OdDbDwgFiler* f) {
        // The count is kept until handlesIn() uses it to know how many layer handles to take. A
        // negative count or one above a million is refused as damaged data before any loop depends
        // on it.
        self(o)->m_dwgFrozenCount = f->rdBL();
        return (f->isError() || self(o)->m_dwgFrozenCount < 0 || self(o)->m_dwgFrozenCount > 1000000)
                   ? eDwgObjectImproperlyRead
                   : eOk;
    }
    static void countOut(const OdDbObject* o, OdDbDwgFiler* f) {
        // Writes the size of the list, not the count remembered from reading, so layers frozen or
        // thawed since then are counted correctly.
        f->wrBL(std::int32_t(self(o)->m_frozenLayers.size()));
    }

    // The handles after the common ones, by version.
    static OdResult handlesIn(OdDbObject* o, OdDbDwgFiler* f) {
        auto* v = self(o);
        OdDb::DwgVersion ver = f->dwgVersion();
        // Before vAC15 the VX header is the only reference stored here, and the other members keep
        // their values.
        if (ver < OdDb::vAC15) {
            v->m_vxHeader = f->rdH();
            return f->isError() ? eDwgObjectImproperlyRead : eOk;
        }
        // The list is replaced, not extended. A filer error stops the loop, so a count larger than
        // the data does not run on.
        v->m_frozenLayers.clear();
        for (std::int32_t i = 0; i < v->m_dwgFrozenCount && !f->isError(); ++i)
            v->m_frozenLayers.push_back(f->rdH());
        v->m_clipEntity = f->rdH();
        // The VX header sits between the clip entity and the named UCS in vAC15 alone; later
        // versions have no such handle, and reading one would shift all that follow.
        if (ver == OdDb::vAC15)
            v->m_vxHeader = f->rdH();
        v->m_namedUcs = f->rdH();
        v->m_baseUcs = f->rdH();
        // These four exist from vAC21 on. Their order is fixed by the file and has to match
        // handlesOut().
        if (ver >= OdDb::vAC21) {
            v->m_background = f->rdH();
            v->m_visualStyle = f->rdH();
            v->m_shadePlot = f->rdH();
            v->m_sun = f->rdH();
        }
        return f->isError() ? eDwgObjectImproperlyRead : eOk;
    }
    // Mirrors handlesIn() handle for handle, with the same version tests. A change to one needs
    // the same change to the other.
    static void handlesOut(const OdDbObject* o, OdDbDwgFiler* f) {
        auto* v = self(o);
        OdDb::DwgVersion ver = f->dwgVersion();
        // A VX record that was erased is not written: the viewport then has none rather than a
        // reference to nothing.
        const OdDbObjectId vx = v->m_vxHeader.isErased() ? OdDbObjectId() : v->m_vxHeader;
        if (ver < OdDb::vAC15) {
            f->wrH(5, vx);
            return;
        }
        for (const auto& id : v->m_frozenLayers)
            f->wrH(ver == OdDb::vAC15 ? 5 : 4, id);
        f->wrH(5, v->m_clipEntity);
        if (ver == OdDb::vAC15)
            f->wrH(5, vx);
        f->wrH(5, v->m_namedUcs);
        f->wrH(5, v->m_baseUcs);
        if (ver >= OdDb::vAC21) {
            f->wrH(4, v->m_background);
            f->wrH(5, v->m_visualStyle);
            f->wrH(4, v->m_shadePlot);
            f->wrH(3, v->m_sun);
        }
    }
};

namespace {

constexpr OdDbFieldIo kCountIo{.dwgIn = &OdDbViewportIo::countIn, .dwgOut = &OdDbViewportIo::countOut};
constexpr OdDbFieldIo kHandlesIo{.dwgIn = &OdDbViewportIo::handlesIn, .dwgOut = &OdDbViewportIo::handlesOut};

using namespace OdDbField;
constexpr auto v15 = OdDb::vAC15;
// Rows with dwgFrom are left out of older DWG versions, so there only the center, width, height
// and the handles remain. The frozenCount and handles rows call OdDbViewportIo, and handles has no
// dwgFrom because handlesIn() and handlesOut() sort out the versions themselves. The number row
// has a DXF group but no DWG form.
constexpr OdDbFieldDef kRows[] = {
    {.id = OdDbViewport::kCenter,
     .name = "center",
     .type = kPoint3d,
     .dxf = 10,
     .dwg = "3BD",
     .subclass = "AcDbViewport"},
    {.id = OdDbViewport::kWidth, .name = "width", .type = kDouble, .dxf = 40, .dwg = "BD"},
    {.id = OdDbViewport::kHeight, .name = "height", .type = kDouble, .dxf = 41, .dwg = "BD"},
    {.id = OdDbViewport::kViewTarget,
     .name = "viewTarget",
     .type = kPoint3d,
     .dxf = 17,
     .dwg = "3BD",
     .dwgFrom = v15},
    {.id = OdDbViewport::kViewDirection,
     .name = "viewDirection",
     .type = kVector3d,
     .dxf = 16,
     .dwg = "3BD",
     .dwgFrom = v15,
     .def = {0, 0, 1}},
    {.id = OdDbViewport::kTwist, .name = "twist", .type = kAngle, .dxf = 51, .dwg = "BD", .dwgFrom = v15},
    {.id = OdDbViewport::kViewHeight,
     .name = "viewHeight",
     .type = kDouble,
     .dxf = 45,
     .dwg = "BD",
     .dwgFrom = v15,
     .def = {1}},
    {.id = OdDbViewport::kLensLength,
     .name = "lensLength",
     .type = kDouble,
     .dxf = 42,
     .dwg = "BD",
     .dwgFrom = v15,
     .def = {50}},
    {.id = OdDbViewport::kFrontClip,
     .name = "frontClip",
     .type = kDouble,
     .dxf = 43,
     .dwg = "BD",
     .dwgFrom = v15},
    {.id = OdDbViewport::kBackClip,
     .name = "backClip",
     .type = kDouble,
     .dxf = 44,
     .dwg = "BD",
     .dwgFrom = v15},
    {.id = OdDbViewport::kSnapAngle,
     .name = "snapAngle",
     .type = kAngle,
     .dxf = 50,
     .dwg = "BD",
     .dwgFrom = v15},
    {.id = OdDbViewport::kViewCenter,
     .name = "viewCenter",
     .type = kPoint2d,
     .dxf = 12,
     .dwg = "2RD",
     .dwgFrom = v15},
    {.id = OdDbViewport::kSnapBase,
     .name = "snapBase",
     .type = kPoint2d,
     .dxf = 13,
     .dwg = "2RD",
     .dwgFrom = v15},
    {.id = OdDbViewport::kSnapSpacing,
     .name = "snapSpacing",
     .type = kPoint2d,
     .dxf = 14,
     .dwg = "2RD",
     .dwgFrom = v15,
     .def = {0.5, 0.5, 0}},
    {.id = OdDbViewport::kGridSpacing,
     .name = "gridSpacing",
     .type = kPoint2d,
     .dxf = 15,
     .dwg = "2RD",
     .dwgFrom = v15,
     .def = {0.5, 0.5, 0}},
    {.id = OdDbViewport::kCircleZoom,
     .name = "circleZoom",
     .type = kInt16,
     .dxf = 72,
     .dwg = "BS",
     .dwgFrom = v15,
     .def = {1000}},
    {.id = OdDbViewport::kGridMajor,
     .name = "gridMajor",
     .type = kInt16,
     .dxf = 61,
     .dwg = "BS",
     .dwgFrom = OdDb::vAC21,
     .def = {5}},
    {.id = OdDbViewport::kFrozenCount,
     .name = "frozenCount",
     .type = kCustom,
     .dwg = "BL",
     .dwgFrom = v15,
     .io = &kCountIo},
    {.id = OdDbViewport::kStatus,
     .name = "status",
     .type = kInt32,
     .dxf = 90,
     .dwg = "BL",
     .dwgFrom = v15,
     .def = {32864}},
    {.id = OdDbViewport::kStyleSheet,
     .name = "styleSheet",
     .type = kString,
     .dxf = 1,
     .dwg = "T",
     .dwgFrom = v15},
    {.id = OdDbViewport::kRenderMode,
     .name = "renderMode",
     .type = kInt8,
     .dxf = 281,
     .dwg = "RC",
     .dwgFrom = v15},
    {.id = OdDbViewport::kUcsAtOrigin,
     .name = "ucsAtOrigin",
     .type = kBool,
     .dxf = 74,
     .dwg = "B",
     .dwgFrom = v15},
    {.id = OdDbViewport::kUcsPerViewport,
     .name = "ucsPerViewport",
     .type = kBool,
     .dxf = 71,
     .dwg = "B",
     .dwgFrom = v15,
     .def = {1}},
    {.id = OdDbViewport::kUcsOrigin,
     .name = "ucsOrigin",
     .type = kPoint3d,
     .dxf = 110,
     .dwg = "3BD",
     .dwgFrom = v15},
    {.id = OdDbViewport::kUcsXAxis,
     .name = "ucsXAxis",
     .type = kVector3d,
     .dxf = 111,
     .dwg = "3BD",
     .dwgFrom = v15,
     .def = {1, 0, 0}},
    {.id = OdDbViewport::kUcsYAxis,
     .name = "ucsYAxis",
     .type = kVector3d,
     .dxf = 112,
     .dwg = "3BD",
     .dwgFrom = v15,
     .def = {0, 1, 0}},
    {.id = OdDbViewport::kUcsElevation,
     .name = "ucsElevation",
     .type = kDouble,
     .dxf = 146,
     .dwg = "BD",
     .dwgFrom = v15},
    {.id = OdDbViewport::kUcsOrthoType,
     .name = "ucsOrthoType",
     .type = kInt16,
     .dxf = 79,
     .dwg = "BS",
     .dwgFrom = v15},
    {.id = OdDbViewport::kShadePlot,
     .name = "shadePlot",
     .type = kInt16,
     .dxf = 170,
     .dwg = "BS",
     .dwgFrom = OdDb::vAC18},
    {.id = OdDbViewport::kDefaultLights,
     .name = "defaultLights",
     .type = kBool,
     .dxf = 292,
     .dwg = "B",
     .dwgFrom = OdDb::vAC21,
     .def = {1}},
    {.id = OdDbViewport::kLightingType,
     .name = "lightingType",
     .type = kInt8,
     .dxf = 282,
     .dwg = "RC",
     .dwgFrom = OdDb::vAC21,
     .def = {1}},
    {.id = OdDbViewport::kBrightness,
     .name = "brightness",
     .type = kDouble,
     .dxf = 141,
     .dwg = "BD",
     .dwgFrom = OdDb::vAC21},
    {.id = OdDbViewport::kContrast,
     .name = "contrast",
     .type = kDouble,
     .dxf = 142,
     .dwg = "BD",
     .dwgFrom = OdDb::vAC21},
    {.id = OdDbViewport::kAmbientColor,
     .name = "ambientColor",
     .type = kInt16,
     .dxf = 63,
     .dwg = "CMC",
     .dwgFrom = OdDb::vAC21,
     .def = {250}},
    {.id = OdDbViewport::kHandles, .name = "handles", .type = kCustom, .dwg = "H", .io = &kHandlesIo},
    {.id = OdDbViewport::kNumber, .name = "number", .type = kInt16, .dxf = 69, .def = {2}},
};
// The rows start at 0 and the table has no parent, unlike the symbol table records, whose rows
// continue from their base class. With no parent to wait for, the table can be a compile-time
// constant.
ODDB_CHECK_FIELD_ROWS(kRows, OdDbViewport, 0);
constexpr OdDbFieldTable kTable(nullptr, kRows);

}  // namespace

const OdDbFieldTable& OdDbViewport::fields() {
    return kTable;
}

void OdDbViewport::setWidth(double w) {
    // Written as a negated comparison so that NaN is refused too: w < 0 would be false for it and
    // let it through. Zero is allowed.
    if (!(w >= 0))
        throw OdError(eInvalidInput);
    setFieldDouble(kWidth, w);
}

void OdDbViewport::setHeight(double h) {
    if (!(h >= 0))
        throw OdError(eInvalidInput);
    setFieldDouble(kHeight, h);
}

void OdDbViewport::setViewHeight(double h) {
    // Stricter than the width and height setters: zero is refused as well, because customScale()
    // divides by this value.
    if (!(h > 0))
        throw OdError(eInvalidInput);
    setFieldDouble(kViewHeight, h);
}

void OdDbViewport::setOn() {
    setFieldInt(kStatus, status() & ~kViewportOff);
}
void OdDbViewport::setOff() {
    setFieldInt(kStatus, status() | kViewportOff);
}
void OdDbViewport::setLocked(bool v) {
    // Lock, off and clip states share the one status field, so each setter changes its own bit and
    // keeps the rest.
    setFieldInt(kStatus, v ? (status() | kLocked) : (status() & ~kLocked));
}

void OdDbViewport::setNonRectClipEntityId(const OdDbObjectId& id) {
    // The entity id is a plain member, so write access is checked here before it is changed.
    assertWriteEnabled();
    m_clipEntity = id;
    // The status bit follows the id: a null id clears it and any other sets it, so the two do not
    // disagree after this call.
    setFieldInt(kStatus, id.isNull() ? (status() & ~kNonRectClip) : (status() | kNonRectClip));
}

// Paper height divided by view height: a viewport 8 high that shows 16 model units has scale 0.5.
// A view height read from a file has not passed setViewHeight(), so a value that is not positive
// gives 1 instead of a division by zero.
double OdDbViewport::customScale() const {
    double vh = viewHeight();
    return vh > 0 ? height() / vh : 1.0;
}

void OdDbViewport::setCustomScale(double scale) {
    if (!(scale > 0))
        throw OdError(eInvalidInput);
    // The paper rectangle stays and the view height is changed: with height 8, scale 0.25 gives a
    // view height of 32. A viewport of height 0 ends in 0 here, which setViewHeight() refuses with
    // eInvalidInput.
    setViewHeight(height() / scale);
}

void OdDbViewport::freezeLayersInViewport(const OdDbObjectIdArray& layers) {
    assertWriteEnabled();
    for (const auto& id : layers) {
        // Layers already in the list are skipped, so freezing one twice, or passing it twice in
        // one call, adds a single entry.
        if (!m_frozenLayers.contains(id))
            m_frozenLayers.push_back(id);
    }
}

void OdDbViewport::thawLayersInViewport(const OdDbObjectIdArray& layers) {
    assertWriteEnabled();
    for (const auto& id : layers)
        m_frozenLayers.remove(id);
}

void OdDbViewport::thawAllLayersInViewport() {
    assertWriteEnabled();
    m_frozenLayers.clear();
}

OdGeMatrix3d OdDbViewport::modelToPaper() const {
    // Model point -> view plane (looking along -direction at the target, twisted) -> paper.
    OdGeVector3d dir = viewDirection();
    // A direction of almost no length cannot be normalised into a plane normal, so the view falls
    // back to looking from straight above.
    if (dir.length() < 1e-12)
        dir = OdGeVector3d(0, 0, 1);
    OdGeMatrix3d worldToEye;
    worldToEye.setToWorldToPlane(dir.normal());
    OdGeMatrix3d twist;
    // The view is twisted by the angle, so the model has to be turned the opposite way to appear
    // in it.
    twist.setToRotation(-twistAngle(), OdGeVector3d(0, 0, 1));
    double s = customScale();
    OdGePoint3d t = viewTarget();
    OdGePoint2d vc = viewCenter();
    // Applied from right to left: target to the origin, into the view plane, twist, view center to
    // the origin, scale, then out to the center on paper. Seen from above with target (0,0,0), no
    // twist, view center (10,5), scale 0.5 and paper center (4,4), the model point (12,9) becomes
    // (2,4), then (1,2), and lands on (5,6). The order matters, as the view center is measured in
    // the twisted view plane before scaling.
    return OdGeMatrix3d::translation(centerPoint().asVector()) * OdGeMatrix3d::scaling(s) *
           OdGeMatrix3d::translation(OdGeVector3d(-vc.x, -vc.y, 0)) * twist * worldToEye *
           OdGeMatrix3d::translation(-t.asVector());
}

OdResult OdDbViewport::getGeomExtents(OdGeExtents3d& extents) const {
    extents = OdGeExtents3d();
    // The box is the plain rectangle, flat at the center's z; a clip entity does not narrow it.
    OdGeVector3d half(width() / 2, height() / 2, 0);
    extents.addPoint(centerPoint() - half);
    extents.addPoint(centerPoint() + half);
    return eOk;
}

OdResult OdDbViewport::transformBy(const OdGeMatrix3d& xform) {
    // Viewports stay parallel to the paper: only moves and uniform scales.
    OdGeVector3d x = xform.getCsXAxis(), y = xform.getCsYAxis();
    // The transformed x axis may have no y part and the y axis no x part, and both must have the
    // same length. A turn by 45 degrees or a scale of 2 by 3 is refused here, before anything is
    // changed.
    if (std::fabs(x.y) > 1e-12 || std::fabs(y.x) > 1e-12 || std::fabs(x.length() - y.length()) > 1e-12)
        return eCannotScaleNonUniformly;
    OdGePoint3d c = centerPoint();
    setCenterPoint(c.transformBy(xform));
    // The view height is left alone, so the custom scale grows with the paper size: scaling a
    // viewport by 2 doubles both its height and its scale, and it shows the same part of the
    // model.
    setWidth(width() * x.length());
    setHeight(height() * x.length());
    return eOk;
}

// The corners go counter-clockwise from the lower left. moveGripPointsAt() counts on this order to
// find the opposite corner two places further on.
OdResult OdDbViewport::getGripPoints(OdGePoint3dArray& points) const {
    OdGePoint3d c = centerPoint();
    double w = width() / 2, h = height() / 2;
    points.push_back(c + OdGeVector3d(-w, -h, 0));
    points.push_back(c + OdGeVector3d(w, -h, 0));
    points.push_back(c + OdGeVector3d(w, h, 0));
    points.push_back(c + OdGeVector3d(-w, h, 0));
    return eOk;
}

OdResult OdDbViewport::moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) {
    if (indices.empty())
        return eOk;
    OdGePoint3dArray corners;
    getGripPoints(corners);
    for (int i : indices) {
        if (i < 0 || i > 3)
            return eInvalidIndex;
        corners[std::size_t(i)] += offset;
        // The opposite corner stays; the rectangle follows the moved one.
        const OdGePoint3d& a = corners[std::size_t(i)];
        // For a rectangle from (0,0) to (4,2), moving corner 2 by (2,2) puts it at (6,4) against
        // corner 0 at (0,0): the new center is (3,2), the width 6 and the height 4.
        const OdGePoint3d& b = corners[std::size_t((i + 2) % 4)];
        setCenterPoint(OdGePoint3d((a.x + b.x) / 2, (a.y + b.y) / 2, a.z));
        // The absolute value keeps the size positive when a corner is dragged past its opposite
        // one; setWidth() would throw on a negative width.
        setWidth(std::fabs(a.x - b.x));
        setHeight(std::fabs(a.y - b.y));
    }
    return eOk;
}

OdResult OdDbViewport::dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) {
    // The codes below set references that are members and have no row in the field table. The same
    // codes in another subclass section, and all other codes, go to the base class.
    if (subclass == L"AcDbViewport") {
        switch (code) {
            case 331:
                // Group 331 comes once for each frozen layer, so it adds to the list, while the
                // other codes set a single reference.
                m_frozenLayers.push_back(filer->rdObjectId());
                return eOk;
            case 340:
                m_clipEntity = filer->rdObjectId();
                return eOk;
            case 345:
                m_namedUcs = filer->rdObjectId();
                return eOk;
            case 346:
                m_baseUcs = filer->rdObjectId();
                return eOk;
            case 332:
                m_background = filer->rdObjectId();
                return eOk;
            case 348:
                m_visualStyle = filer->rdObjectId();
                return eOk;
            case 333:
                m_shadePlot = filer->rdObjectId();
                return eOk;
            case 361:
                m_sun = filer->rdObjectId();
                return eOk;
            default:
                break;
        }
    }
    return OdDbEntity::dxfInGroup(filer, code, subclass);
}

void OdDbViewport::copyFrom(const OdRxObject* source) {
    OdDbEntity::copyFrom(source);
    auto* src = static_cast<const OdDbViewport*>(source);
    // The references lie outside the field table and are copied one by one, so a new reference
    // member needs a line here. The count from DWG reading is left out, as countOut() uses the
    // size of the list.
    m_frozenLayers = src->m_frozenLayers;
    m_clipEntity = src->m_clipEntity;
    m_namedUcs = src->m_namedUcs;
    m_baseUcs = src->m_baseUcs;
    m_background = src->m_background;
    m_visualStyle = src->m_visualStyle;
    m_shadePlot = src->m_shadePlot;
    m_sun = src->m_sun;
    m_vxHeader = src->m_vxHeader;
}

void OdDbViewport::translateIds(const OdDbIdMapping& idMap) {
    OdDbEntity::translateIds(idMap);
    // Taken by reference, because translate() changes the id in place and a copy would lose the
    // result.
    for (auto& id : m_frozenLayers) {
        idMap.translate(id);
    }
    idMap.translate(m_clipEntity);
}
