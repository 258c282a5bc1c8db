/*
 * Stores raster images, wipeouts, image definitions and their reactors through constexpr field
 * tables, and works out where an image lies in the drawing. Each table row ties a field to its DXF
 * group and DWG type, and the accessors in the headers reach the values by the same ids. The clip
 * boundary is the exception: it lives in m_clip, so OdDbRasterImageIo reads and writes it through
 * a custom row, and copyFrom carries it along. Extents and grips both start from getVertices,
 * which turns pixel coordinates into drawing points.
 */
#include "kit/db/DbRasterImage.h"

#include "kit/db/DbFiler.h"
#include "kit/db/DbRasterImageDef.h"

ODRX_DEFINE_MEMBERS2(OdDbRasterImage, OdDbEntity, L"AcDbRasterImage", L"IMAGE", L"ISM")
ODRX_DEFINE_MEMBERS2(OdDbWipeout, OdDbRasterImage, L"AcDbWipeout", L"WIPEOUT", L"WipeOut")
ODRX_DEFINE_MEMBERS2(OdDbRasterImageDef, OdDbObject, L"AcDbRasterImageDef", L"IMAGEDEF", L"ISM")
ODRX_DEFINE_MEMBERS2(OdDbRasterImageDefReactor, OdDbObject, L"AcDbRasterImageDefReactor", L"IMAGEDEF_REACTOR",
                     L"ISM")

struct OdDbRasterImageIo {
    // Clip boundary: type (1 rectangle, 2 polygon), then the vertices (a rectangle has two).
    static OdResult dwgIn(OdDbObject* o, OdDbDwgFiler* f) {
        auto* img = static_cast<OdDbRasterImage*>(o);
        int type = f->rdBS();
        // A rectangle has no count in DWG, so two vertices are taken for granted; the other types
        // give their count first.
        std::int32_t n = type == 1 ? 2 : f->rdBL();
        // The count is checked before m_clip is cleared, so a refused count leaves the old
        // boundary in place.
        if (n < 0 || n > 1000000)
            return eDwgObjectImproperlyRead;
        img->m_clip.clear();
        // The loop also ends on a filer error, so a large count over short data does not run to
        // its end.
        for (std::int32_t i = 0; i < n && !f->isError(); ++i)
            img->m_clip.push_back(f->rd2RD());
        return f->isError() ? eDwgObjectImproperlyRead : eOk;
    }
    static void dwgOut(const OdDbObject* o, OdDbDwgFiler* f) {
        auto* img = static_cast<const OdDbRasterImage*>(o);
        // The type is not stored but told from the vertex count: 2 points go out as type 1 without
        // a count, 4 points as type 2 with the count 4, and an empty boundary as type 2 with the
        // count 0.
        bool rect = img->m_clip.size() == 2;
        f->wrBS(rect ? 1 : 2);
        if (!rect)
            f->wrBL(std::int32_t(img->m_clip.size()));
        for (const auto& p : img->m_clip)
            f->wr2RD(p);
    }
    static OdResult dxfIn(OdDbObject* o, OdDbDxfFiler* f) {
        auto* img = static_cast<OdDbRasterImage*>(o);
        // The group that led here has already been taken, so it is pushed back for the loop to
        // read it like the others.
        f->pushBackItem();
        for (;;) {
            int code = f->nextItem();
            // Type and count are read only to get past them; the number of 14 groups gives both.
            if (code == 71 || code == 91) {
                f->rdInt32();
            } else if (code == 14) {
                OdGePoint3d p = f->rdPoint3d(14);
                img->m_clip.emplace_back(p.x, p.y);
            } else {
                // The first foreign group belongs to another field and goes back to the filer.
                f->pushBackItem();
                return eOk;
            }
        }
    }
    static void dxfOut(const OdDbObject* o, OdDbDxfFiler* f) {
        auto* img = static_cast<const OdDbRasterImage*>(o);
        f->wrInt16(71, img->m_clip.size() == 2 ? 1 : 2);
        // Unlike DWG, the count is written for a rectangle too.
        f->wrInt32(91, std::int32_t(img->m_clip.size()));
        for (const auto& p : img->m_clip)
            f->wrPoint2d(14, p);
    }
};

namespace {
// These are the groups dxfIn handles; a group added there belongs in this list as well.
constexpr short kClipCodes[] = {71, 91, 14};
constexpr OdDbFieldIo kClipIo{.dwgIn = &OdDbRasterImageIo::dwgIn,
                              .dwgOut = &OdDbRasterImageIo::dwgOut,
                              .dxfIn = &OdDbRasterImageIo::dxfIn,
                              .dxfOut = &OdDbRasterImageIo::dxfOut,
                              .dxfCodes = kClipCodes};
using namespace OdDbField;
// The defaults make a new image one pixel of one unit, with display options 7, which is kShow,
// kShowUnAligned and kClip together. The definition is a hard pointer (handle code 5, DXF 340),
// while the reactor is owned by the image (handle code 3, DXF 360).
constexpr OdDbFieldDef kRows[] = {
    {.id = OdDbRasterImage::kClassVersion,
     .name = "classVersion",
     .type = kInt32,
     .dxf = 90,
     .dwg = "BL",
     .subclass = "AcDbRasterImage"},
    {.id = OdDbRasterImage::kOrigin, .name = "origin", .type = kPoint3d, .dxf = 10, .dwg = "3BD"},
    {.id = OdDbRasterImage::kUVector,
     .name = "uVector",
     .type = kVector3d,
     .dxf = 11,
     .dwg = "3BD",
     .def = {1, 0, 0}},
    {.id = OdDbRasterImage::kVVector,
     .name = "vVector",
     .type = kVector3d,
     .dxf = 12,
     .dwg = "3BD",
     .def = {0, 1, 0}},
    {.id = OdDbRasterImage::kImageSize,
     .name = "imageSize",
     .type = kPoint2d,
     .dxf = 13,
     .dwg = "2RD",
     .def = {1, 1, 0}},
    {.id = OdDbRasterImage::kDisplayProps,
     .name = "displayProps",
     .type = kInt16,
     .dxf = 70,
     .dwg = "BS",
     .def = {7}},
    {.id = OdDbRasterImage::kClipping, .name = "clipping", .type = kBool, .dxf = 280, .dwg = "B"},
    {.id = OdDbRasterImage::kBrightness,
     .name = "brightness",
     .type = kInt8,
     .dxf = 281,
     .dwg = "RC",
     .def = {50}},
    {.id = OdDbRasterImage::kContrast,
     .name = "contrast",
     .type = kInt8,
     .dxf = 282,
     .dwg = "RC",
     .def = {50}},
    {.id = OdDbRasterImage::kFade, .name = "fade", .type = kInt8, .dxf = 283, .dwg = "RC"},
    {.id = OdDbRasterImage::kClipInverted,
     .name = "clipInverted",
     .type = kBool,
     .dxf = 290,
     .dwg = "B",
     .dwgFrom = OdDb::vAC24,
     .flags = kDxfSkipDefault},
    {.id = OdDbRasterImage::kClipBoundary,
     .name = "clipBoundary",
     .type = kCustom,
     .dxf = 71,
     .dwg = "custom",
     .io = &kClipIo},
    {.id = OdDbRasterImage::kImageDef,
     .name = "imageDef",
     .type = kObjectId,
     .dxf = 340,
     .dwg = "H",
     .handleCode = 5},
    {.id = OdDbRasterImage::kReactor,
     .name = "reactor",
     .type = kObjectId,
     .dxf = 360,
     .dwg = "H",
     .handleCode = 3},
};
ODDB_CHECK_FIELD_ROWS(kRows, OdDbRasterImage, 0);
constexpr OdDbFieldTable kTable(nullptr, kRows);

constexpr OdDbFieldDef kDefRows[] = {
    {.id = OdDbRasterImageDef::kClassVersion,
     .name = "classVersion",
     .type = kInt32,
     .dxf = 90,
     .dwg = "BL",
     .subclass = "AcDbRasterImageDef"},
    {.id = OdDbRasterImageDef::kSize, .name = "size", .type = kPoint2d, .dxf = 10, .dwg = "2RD"},
    {.id = OdDbRasterImageDef::kFileName, .name = "fileName", .type = kString, .dxf = 1, .dwg = "T"},
    {.id = OdDbRasterImageDef::kLoaded, .name = "loaded", .type = kBool, .dxf = 280, .dwg = "B", .def = {1}},
    {.id = OdDbRasterImageDef::kResUnits, .name = "resUnits", .type = kInt8, .dxf = 281, .dwg = "RC"},
    {.id = OdDbRasterImageDef::kPixelSize,
     .name = "pixelSize",
     .type = kPoint2d,
     .dxf = 11,
     .dwg = "2RD",
     .def = {1, 1, 0}},
};
ODDB_CHECK_FIELD_ROWS(kDefRows, OdDbRasterImageDef, 0);
constexpr OdDbFieldTable kDefTable(nullptr, kDefRows);

constexpr OdDbFieldDef kReactorRows[] = {
    {.id = OdDbRasterImageDefReactor::kClassVersion,
     .name = "classVersion",
     .type = kInt32,
     .dxf = 90,
     .dwg = "BL",
     .def = {2},
     .subclass = "AcDbRasterImageDefReactor"},
};
ODDB_CHECK_FIELD_ROWS(kReactorRows, OdDbRasterImageDefReactor, 0);
constexpr OdDbFieldTable kReactorTable(nullptr, kReactorRows);
}  // namespace

const OdDbFieldTable& OdDbRasterImage::fields() {
    return kTable;
}
const OdDbFieldTable& OdDbRasterImageDef::fields() {
    return kDefTable;
}
const OdDbFieldTable& OdDbRasterImageDefReactor::fields() {
    return kReactorTable;
}

void OdDbRasterImage::setOrientation(const OdGePoint3d& origin, const OdGeVector3d& u,
                                     const OdGeVector3d& v) {
    // The fields hold the vectors of one pixel, so the spans are divided by the size: u of length
    // 200 on an image 100 pixels wide is stored with length 2. The image size must therefore be
    // set before this call; changing it later stretches the picture.
    OdGePoint2d size = imageSize();
    if (size.x <= 0 || size.y <= 0 || u.isZeroLength() || v.isZeroLength())
        throw OdError(eInvalidInput);
    setFieldPoint(kOrigin, origin);
    setFieldVector(kUVector, u / size.x);
    setFieldVector(kVVector, v / size.y);
}

void OdDbRasterImage::setDisplayOpt(ImageDisplayOpt opt, bool on) {
    std::int64_t v = fieldInt(kDisplayProps);
    // From the default 7, switching kClip (4) off gives 3, and switching kTransparent (8) on gives
    // 15.
    setFieldInt(kDisplayProps, on ? (v | opt) : (v & ~std::int64_t(opt)));
}

void OdDbRasterImage::setClipBoundary(const std::vector<OdGePoint2d>& points) {
    // One point is neither a rectangle (two corners) nor a polygon. An empty list is allowed and
    // removes the clipping.
    if (points.size() == 1)
        throw OdError(eInvalidInput);
    // m_clip is a plain member changed directly, so write access is asserted here first.
    assertWriteEnabled();
    m_clip = points;
    // The flag follows the list, because getVertices uses the boundary only when the flag is set.
    setFieldBool(kClipping, !points.empty());
}

void OdDbRasterImage::getVertices(OdGePoint3dArray& points) const {
    // Pixel coordinates run from the upper-left corner downwards; the image origin is its lower left.
    OdGePoint2d size = imageSize();
    auto place = [&](const OdGePoint2d& px) {
        // Whole pixel coordinates lie at pixel centres, hence the half. On a 100 by 50 image,
        // (-0.5, -0.5) gives u * 0 and v * 50, the upper-left corner, and (99.5, 49.5) gives u *
        // 100 and v * 0, the lower-right one.
        return origin() + uVector() * (px.x + 0.5) + vVector() * (size.y - px.y - 0.5);
    };
    // A set flag with fewer than two vertices falls through to the full image.
    if (isClipped() && m_clip.size() >= 2) {
        if (m_clip.size() == 2) {
            const OdGePoint2d& a = m_clip[0];
            const OdGePoint2d& b = m_clip[1];
            // The two stored corners are opposite ones; the other two mix their coordinates, in an
            // order that goes round the outline.
            for (const OdGePoint2d& c : {a, OdGePoint2d(b.x, a.y), b, OdGePoint2d(a.x, b.y)})
                points.push_back(place(c));
        } else {
            for (const auto& c : m_clip)
                points.push_back(place(c));
        }
        return;
    }
    // Without a clip the outline is the whole image, the pixel vectors times the pixel counts.
    OdGeVector3d w = uVector() * size.x, h = vVector() * size.y;
    points.push_back(origin());
    points.push_back(origin() + w);
    points.push_back(origin() + w + h);
    points.push_back(origin() + h);
}

OdResult OdDbRasterImage::getGeomExtents(OdGeExtents3d& extents) const {
    OdGePoint3dArray pts;
    // The box covers the clipped outline, not the hidden rest of the image.
    getVertices(pts);
    extents = OdGeExtents3d();
    for (const auto& p : pts)
        extents.addPoint(p);
    return eOk;
}

OdResult OdDbRasterImage::transformBy(const OdGeMatrix3d& xform) {
    // Only the origin and the pixel vectors change. The image size and clip boundary are in pixels
    // and follow by themselves: scaling by 2 doubles u and v, and with them the whole outline.
    OdGePoint3d o = origin();
    OdGeVector3d u = uVector(), v = vVector();
    o.transformBy(xform);
    u.transformBy(xform);
    v.transformBy(xform);
    setFieldPoint(kOrigin, o);
    setFieldVector(kUVector, u);
    setFieldVector(kVVector, v);
    return eOk;
}

OdResult OdDbRasterImage::getGripPoints(OdGePoint3dArray& points) const {
    getVertices(points);
    return eOk;
}

void OdDbRasterImage::copyFrom(const OdRxObject* source) {
    OdDbEntity::copyFrom(source);
    // The base class cannot know of m_clip, so it is copied here; the source must be an
    // OdDbRasterImage.
    m_clip = static_cast<const OdDbRasterImage*>(source)->m_clip;
}
