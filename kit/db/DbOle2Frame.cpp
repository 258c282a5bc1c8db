/*
 * Keeps an OLE frame's data blob and its placement, and carries them through DWG and DXF. The
 * corners can live in two places: in the members, once DXF or setPosition has given them, or in
 * the blob's private header. rawCorners picks the source, the members first, and getPosition
 * rejects unusable values on top of that. Extents, transforms and DXF output all go through
 * getPosition, while DWG stores the blob alone.
 */
#include "kit/db/DbOle2Frame.h"

#include <cmath>
#include <cstring>

#include "kit/db/DbFiler.h"

ODRX_DEFINE_MEMBERS2(OdDbOle2Frame, OdDbEntity, L"AcDbOle2Frame", L"OLE2FRAME", L"")

struct OdDbOle2FrameIo {
    static OdResult dwgIn(OdDbObject* o, OdDbDwgFiler* f) {
        auto* ole = static_cast<OdDbOle2Frame*>(o);
        std::int32_t n = f->rdBL();
        // Checked before the cast to unsigned, where -1 would become a request for 4294967295
        // bytes. The upper limit is 536870912.
        if (n < 0 || n > 512 * 1024 * 1024)
            return eDwgObjectImproperlyRead;
        ole->m_data = f->rdBytes(std::uint32_t(n));
        return f->isError() ? eDwgObjectImproperlyRead : eOk;
    }
    static void dwgOut(const OdDbObject* o, OdDbDwgFiler* f) {
        auto* ole = static_cast<const OdDbOle2Frame*>(o);
        f->wrBL(std::int32_t(ole->m_data.size()));
        f->wrBytes(ole->m_data);
    }
    // DXF: corners 10 and 11, then 90 length and 310 chunks of 127 bytes, closed by "1 OLE".
    static OdResult dxfIn(OdDbObject* o, OdDbDxfFiler* f) {
        auto* ole = static_cast<OdDbOle2Frame*>(o);
        // The item that led here is already consumed, so it is put back for the loop to dispatch
        // on its code like the rest.
        f->pushBackItem();
        for (;;) {
            int code = f->nextItem();
            if (code == 10) {
                ole->m_upperLeft = f->rdPoint3d(10);
                ole->m_hasPosition = true;
            } else if (code == 11) {
                ole->m_lowerRight = f->rdPoint3d(11);
            } else if (code == 90) {
                // The length only reserves room, with a negative one taken as 0; the size of
                // m_data comes from the 310 chunks appended below.
                ole->m_data.reserve(std::size_t(std::max(0, f->rdInt32())));
            } else if (code == 310) {
                OdBinaryData chunk = f->rdBinaryChunk();
                ole->m_data.insert(ole->m_data.end(), chunk.begin(), chunk.end());
            } else if (code == 1) {
                // Read only to consume the closing string. The loop ends at the first code it does
                // not handle, not here.
                f->rdString();
            } else {
                // That code, such as 73 for lockAspect, belongs to another field, so it goes back
                // for the caller to read.
                f->pushBackItem();
                return eOk;
            }
        }
    }
    static void dxfOut(const OdDbObject* o, OdDbDxfFiler* f) {
        auto* ole = static_cast<const OdDbOle2Frame*>(o);
        OdGePoint3d ul, lr;
        ole->getPosition(ul, lr);
        f->wrPoint3d(10, ul);
        f->wrPoint3d(11, lr);
        f->wrInt32(90, std::int32_t(ole->m_data.size()));
        // 300 bytes go out as chunks of 127, 127 and 46; an empty blob writes no 310 at all.
        for (std::size_t pos = 0; pos < ole->m_data.size(); pos += 127) {
            OdBinaryData chunk(ole->m_data.begin() + std::ptrdiff_t(pos),
                               ole->m_data.begin() + std::ptrdiff_t(std::min(ole->m_data.size(), pos + 127)));
            f->wrBinaryChunk(310, chunk);
        }
        f->wrString(1, L"OLE");
    }
};

namespace {
constexpr short kDataCodes[] = {10, 11, 90, 310, 1};
constexpr OdDbFieldIo kDataIo{.dwgIn = &OdDbOle2FrameIo::dwgIn,
                              .dwgOut = &OdDbOle2FrameIo::dwgOut,
                              .dxfIn = &OdDbOle2FrameIo::dxfIn,
                              .dxfOut = &OdDbOle2FrameIo::dxfOut,
                              .dxfCodes = kDataCodes};
using namespace OdDbField;
// Rows stand in the order of the field enum. The blob's row is custom: kDataIo handles its several
// DXF codes and its length-prefixed DWG form.
constexpr OdDbFieldDef kRows[] = {
    {.id = OdDbOle2Frame::kOleVersion,
     .name = "oleVersion",
     .type = kInt16,
     .dxf = 70,
     .def = {2},
     .subclass = "AcDbOle2Frame"},
    {.id = OdDbOle2Frame::kOleType, .name = "oleType", .type = kInt16, .dxf = 71, .dwg = "BS", .def = {2}},
    {.id = OdDbOle2Frame::kTileMode,
     .name = "tileMode",
     .type = kInt16,
     .dxf = 72,
     .dwg = "BS",
     .dwgFrom = OdDb::vAC15},
    {.id = OdDbOle2Frame::kData, .name = "data", .type = kCustom, .dxf = 10, .dwg = "custom", .io = &kDataIo},
    {.id = OdDbOle2Frame::kLockAspect,
     .name = "lockAspect",
     .type = kInt8,
     .dxf = 73,
     .dwg = "RC",
     .dwgFrom = OdDb::vAC15},
};
ODDB_CHECK_FIELD_ROWS(kRows, OdDbOle2Frame, 0);
constexpr OdDbFieldTable kTable(nullptr, kRows);

constexpr double kMaxCoordinate = 1e20;

// The private header: BS version, then the client type name (NUL-terminated), then two 3RD corners.
std::size_t cornersOffset(const OdBinaryData& d) {
    // With the name "Paint" in bytes 2 to 6 and its NUL at 7, the corners start at 8. Without a
    // NUL the result lies past the end of the data, so callers must check it against the size.
    std::size_t pos = 2;
    while (pos < d.size() && d[pos] != 0)
        ++pos;
    return pos + 1;
}
}  // namespace

const OdDbFieldTable& OdDbOle2Frame::fields() {
    return kTable;
}

void OdDbOle2Frame::setData(const OdBinaryData& data) {
    assertWriteEnabled();
    m_data = data;
}

bool OdDbOle2Frame::getUserType(OdString& type) const {
    if (m_data.size() < 3)
        return false;
    std::string s;
    // An empty name still succeeds, giving an empty type.
    for (std::size_t i = 2; i < m_data.size() && m_data[i] != 0 && i < 128; ++i)
        s += char(m_data[i]);
    type = OdString::fromUtf8(s);
    return true;
}

// The six corner coordinates from DXF or the header; false when the header is too short to hold them.
bool OdDbOle2Frame::rawCorners(double (&v)[6]) const {
    if (m_hasPosition) {
        double given[6] = {m_upperLeft.x, m_upperLeft.y, m_upperLeft.z, m_lowerRight.x, m_lowerRight.y, m_lowerRight.z};
        std::memcpy(v, given, sizeof v);
        return true;
    }
    std::size_t off = cornersOffset(m_data);
    // 48 bytes are six doubles, which must end within the first 128 bytes of the blob; that leaves
    // room for a name of at most 77 bytes.
    if (off + 48 > m_data.size() || off + 48 > 128)
        return false;
    // The offset depends on the name's length and may be unaligned for a double, hence the byte
    // copy.
    std::memcpy(v, m_data.data() + off, sizeof v);
    return true;
}

// False also when there are no corners to judge, so it does not mean that the frame is placed.
bool OdDbOle2Frame::hasAbsurdCorners() const {
    double v[6];
    if (!rawCorners(v))
        return false;
    // A header laid out otherwise than we expect, or a damaged file, gives corners like 10^115.
    for (double c : v)
        if (!std::isfinite(c) || std::abs(c) > kMaxCoordinate)
            return true;
    return false;
}

// On failure both output points keep the values the caller gave them.
bool OdDbOle2Frame::getPosition(OdGePoint3d& upperLeft, OdGePoint3d& lowerRight) const {
    double v[6];
    // Absurd corners would make the frame rule the drawing's extents: the frame counts as unplaced.
    if (!rawCorners(v) || hasAbsurdCorners())
        return false;
    upperLeft = OdGePoint3d(v[0], v[1], v[2]);
    lowerRight = OdGePoint3d(v[3], v[4], v[5]);
    return true;
}

void OdDbOle2Frame::setPosition(const OdGePoint3d& upperLeft, const OdGePoint3d& lowerRight) {
    assertWriteEnabled();
    m_upperLeft = upperLeft;
    m_lowerRight = lowerRight;
    m_hasPosition = true;
    std::size_t off = cornersOffset(m_data);
    // dwgOut writes only the blob, so the header must follow the members wherever it has room for
    // corners. A shorter header is left as it is.
    if (off + 48 <= m_data.size() && off + 48 <= 128) {
        double v[6] = {upperLeft.x, upperLeft.y, upperLeft.z, lowerRight.x, lowerRight.y, lowerRight.z};
        std::memcpy(m_data.data() + off, v, sizeof v);
    }
}

OdResult OdDbOle2Frame::getGeomExtents(OdGeExtents3d& extents) const {
    OdGePoint3d ul, lr;
    if (!getPosition(ul, lr))
        return eInvalidExtents;
    extents = OdGeExtents3d();
    extents.addPoint(ul);
    extents.addPoint(lr);
    return eOk;
}

OdResult OdDbOle2Frame::transformBy(const OdGeMatrix3d& xform) {
    OdGePoint3d ul, lr;
    if (!getPosition(ul, lr))
        return eInvalidExtents;
    // setPosition makes the write check and updates members and header together; an unplaced frame
    // has returned before this, unchanged.
    setPosition(ul.transformBy(xform), lr.transformBy(xform));
    return eOk;
}

void OdDbOle2Frame::copyFrom(const OdRxObject* source) {
    OdDbEntity::copyFrom(source);
    // The cast is unchecked: the source must be an OdDbOle2Frame.
    auto* src = static_cast<const OdDbOle2Frame*>(source);
    m_data = src->m_data;
    // The flag and corners must travel with the blob, whose header may lack the placement or hold
    // an older one.
    m_hasPosition = src->m_hasPosition;
    m_upperLeft = src->m_upperLeft;
    m_lowerRight = src->m_lowerRight;
}
