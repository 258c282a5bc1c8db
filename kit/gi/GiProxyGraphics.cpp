/*
 * Turns a proxy entity's recorded graphics stream into calls on a vectorizer. The stream is walked
 * twice by the same code: first with no vectorizer, which only checks it, then with one, which
 * draws, so a damaged stream is refused before anything has been drawn. The walk cuts the stream
 * into chunks and gives each chunk its own bounded reader, whose sticky failure flag a command
 * checks before it draws. Colour, layer, linetype, fill and transform commands change state on the
 * vectorizer that later chunks draw with. For that reason leftover transforms are popped at the
 * end of the walk and the owner's traits are set again after it.
 */
#include "kit/gi/GiProxyGraphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/fonts/FontLibrary.h"
#include "kit/gi/GiVectorizer.h"

namespace {

// What the stream's commands are.
enum Command : std::int32_t {
    // The values are matched against the type number read from each chunk, so they must not be
    // renumbered. A type without a case in the walker, such as this one, is stepped over by its
    // chunk size.
    kExtents = 1,
    kCircle = 2,
    kCircle3Pt = 3,
    kCircularArc = 4,
    kCircularArc3Pt = 5,
    kPolyline = 6,
    kPolygon = 7,
    kMesh = 8,
    kShell = 9,
    kText = 10,
    kText2 = 11,
    kXline = 12,
    kRay = 13,
    kColor = 14,
    kLayer = 16,
    kLinetype = 18,
    kFill = 20,
    kTrueColor = 22,
    kLineWeight = 23,
    kLinetypeScale = 24,
    kPushTransform = 29,
    kPushTransform2 = 30,
    kPopTransform = 31,
    kPolylineWithNormal = 32,
    kUnicodeText = 36,
    kUnicodeText2 = 38,
};

// Little-endian reads that never pass the end; a read past it marks the reader failed and gives 0.
class ByteReader {
public:
    // Keeps the pointer without copying, so the bytes must outlive the reader.
    ByteReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool ok() const { return m_ok; }
    std::size_t pos() const { return m_pos; }
    // Gives 0 once a read has failed, so loops and count checks that depend on it stop by
    // themselves.
    std::size_t left() const { return m_ok ? m_size - m_pos : 0; }
    // The failure is sticky: after one short read every later one fails too, so a caller can read
    // a whole group of fields and test ok() once. Comparing n with the bytes that remain, instead
    // of adding it to the position, cannot overflow for a huge n.
    bool need(std::size_t n) {
        if (!m_ok || n > m_size - m_pos)
            m_ok = false;
        return m_ok;
    }
    std::int32_t i32() {
        if (!need(4))
            return 0;
        // Assembled in unsigned arithmetic, byte by byte, so neither the sign bit, the alignment
        // of the data nor the machine's byte order matters.
        std::uint32_t v = std::uint32_t(m_data[m_pos]) | std::uint32_t(m_data[m_pos + 1]) << 8 |
                          std::uint32_t(m_data[m_pos + 2]) << 16 | std::uint32_t(m_data[m_pos + 3]) << 24;
        m_pos += 4;
        return std::int32_t(v);
    }
    double f64() {
        if (!need(8))
            return 0;
        std::uint64_t v = 0;
        // From the highest byte down, so that the first byte in the stream ends up lowest.
        for (int i = 7; i >= 0; --i)
            v = v << 8 | m_data[m_pos + std::size_t(i)];
        m_pos += 8;
        double d;
        std::memcpy(&d, &v, sizeof d);
        if (!std::isfinite(d))
            m_ok = false;  // a number no drawing holds: the stream is not what we think it is
        return d;
    }
    OdGePoint3d point() {
        double x = f64(), y = f64(), z = f64();
        return OdGePoint3d(x, y, z);
    }
    OdGeVector3d vector() { return point().asVector(); }
    // A count of items of itemSize bytes each that must still fit in the data.
    std::int32_t count(std::size_t itemSize) {
        std::int32_t n = i32();
        // Dividing what is left avoids the overflow that multiplying n could cause. With 50 bytes
        // left and items of 24 bytes, 2 is accepted and 3 fails the reader. Callers may therefore
        // size buffers by the result, which is 0 after a failure.
        if (n < 0 || std::size_t(n) > left() / std::max<std::size_t>(itemSize, 1))
            m_ok = false;
        return m_ok ? n : 0;
    }
    // A zero-ended string of 8-bit or 16-bit characters, padded to four bytes.
    std::wstring string(bool wide) {
        std::wstring out;
        const std::size_t unit = wide ? 2 : 1;
        // A string without its closing zero runs to the end of the data and leaves the reader
        // failed; the characters read so far are still returned.
        while (need(unit)) {
            unsigned c = wide ? unsigned(m_data[m_pos] | m_data[m_pos + 1] << 8) : m_data[m_pos];
            m_pos += unit;
            if (c == 0)
                break;
            out.push_back(wchar_t(c));
        }
        skipPadding();
        return out;
    }
    void skipPadding() {
        // The padding is counted from the reader's start, which in a chunk is the type field. "AB"
        // and its zero read from position 8 end at 11, so one byte is skipped; at 12 nothing is.
        // Padding cut off by the end of the data is not an error.
        std::size_t pad = (4 - m_pos % 4) % 4;
        m_pos += std::min(pad, m_size - m_pos);
    }
    void skip(std::size_t n) {
        if (need(n))
            m_pos += n;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

bool isFontFile(const std::wstring& s) {
    // At least one character must stand before the four of the extension: "a.shx" passes, ".shx"
    // does not.
    if (s.size() < 5)
        return false;
    std::wstring ext = s.substr(s.size() - 4);
    for (auto& c : ext)
        c = wchar_t(std::towlower(wint_t(c)));
    return ext == L".shx" || ext == L".ttf" || ext == L".ttc" || ext == L".otf";
}

// The n-th record of a symbol table (the stream names layers and linetypes by their place), or null.
OdDbObjectId recordAt(OdDbDatabase* db, const OdDbObjectId& tableId, std::int32_t index, bool skipSpecial) {
    if (!db || index < 0)
        return OdDbObjectId();
    OdDbSymbolTablePtr table = OdDbSymbolTable::cast(tableId.openObject());
    if (!table)
        return OdDbObjectId();
    std::int32_t at = 0;
    for (const OdDbObjectId& id : table->recordIds()) {
        // The ByLayer and ByBlock records take no number when they are skipped. In a table holding
        // ByBlock, ByLayer and Continuous, index 0 then gives Continuous.
        if (skipSpecial && (id == db->getLinetypeByLayerId() || id == db->getLinetypeByBlockId()))
            continue;
        if (at++ == index)
            return id;
    }
    return OdDbObjectId();
}

// The circle through three points: centre, radius and the plane's normal; false when they are on a line.
bool circleThrough(const OdGePoint3d& a, const OdGePoint3d& b, const OdGePoint3d& c, OdGePoint3d& centre,
                   double& radius, OdGeVector3d& normal) {
    // The normal points to the side from which a, b, c run counterclockwise, which the three-point
    // arc relies on for its sweep. For a (0,0), b (2,0), c (0,2) the cross product is (0,0,4) and
    // n2 is 16; the bracket sums to (32,32,0), and divided by 32 it puts the centre at (1,1) with
    // radius √2.
    OdGeVector3d ab = b - a, ac = c - a;
    OdGeVector3d n = ab.crossProduct(ac);
    double n2 = n.dotProduct(n);
    // n2 is the squared length of the cross product, so the limit is a length of 1e-12. Coinciding
    // points are caught here as well, before the division by n2.
    if (n2 < 1e-24)
        return false;
    OdGeVector3d toCentre =
        (n.crossProduct(ab) * ac.dotProduct(ac) + ac.crossProduct(n) * ab.dotProduct(ab)) / (2 * n2);
    centre = a + toCentre;
    radius = toCentre.length();
    normal = n / std::sqrt(n2);
    return true;
}

class Walker {
public:
    // Both may be null for a checking walk. With a vectorizer the owner must be given too, as the
    // colour, layer and linetype commands read their fallbacks from it.
    Walker(OdGiDbVectorizer* v, const OdDbEntity* owner) : m_v(v), m_owner(owner) {}

    // Walks the stream; with no vectorizer only checks it.
    bool walk(const std::uint8_t* data, std::size_t size) {
        ByteReader head(data, size);
        // The stream starts with its total size, these 8 bytes included, and the number of chunks.
        // Each chunk starts with its own size, counting that field, and its type. One polyline of
        // a single point takes 4 + 4 + 4 + 24 = 36 bytes, which makes a stream of 44.
        std::int32_t total = head.i32();
        std::int32_t chunks = head.i32();
        if (!head.ok() || total < 8 || chunks < 0)
            return false;
        // The stated size bounds the stream; some writers leave padding after it.
        std::size_t end = std::min(size, std::size_t(total));
        std::size_t at = 8;
        for (std::int32_t i = 0; i < chunks; ++i) {
            ByteReader sizeOf(data + at, end - at);
            std::int32_t chunkSize = sizeOf.i32();
            // This keeps at from ever passing end, so the subtraction cannot wrap. It also stops a
            // chunk count larger than the data: the next size read finds nothing and fails. The
            // minimum of 8 is a size and a type without a payload.
            if (!sizeOf.ok() || chunkSize < 8 || std::size_t(chunkSize) > end - at)
                return false;
            // The reader covers the type and payload of this chunk alone, so a command cannot read
            // into the next one.
            ByteReader r(data + at + 4, std::size_t(chunkSize) - 4);
            std::int32_t type = r.i32();
            if (!command(type, r))
                return false;
            // Moves by the stated size, not by what the command read, so unread trailing fields do
            // no harm.
            at += std::size_t(chunkSize);
        }
        // Reached only by a walk that succeeded; an early return leaves pushed transforms in
        // place. Drawing depends on the check that came before it for this reason.
        finish();
        return true;
    }

private:
    // Draws only when there is a vectorizer, but reads and rejects the same way without one. Keep
    // each return of false independent of m_v, or the check would no longer predict the drawing
    // walk.
    bool command(std::int32_t type, ByteReader& r) {
        switch (type) {
            case kCircle: {
                OdGePoint3d c = r.point();
                double radius = r.f64();
                OdGeVector3d n = r.vector();
                // A shape that cannot be drawn, here one without a positive radius, is left out
                // without making the stream invalid.
                if (r.ok() && m_v && radius > 0)
                    m_v->circle(c, radius, n.length() > 1e-12 ? n : OdGeVector3d(0, 0, 1));
                break;
            }
            case kCircle3Pt: {
                OdGePoint3d a = r.point(), b = r.point(), c = r.point();
                OdGePoint3d centre;
                double radius = 0;
                OdGeVector3d n;
                if (r.ok() && m_v && circleThrough(a, b, c, centre, radius, n))
                    m_v->circle(centre, radius, n);
                break;
            }
            case kCircularArc: {
                OdGePoint3d c = r.point();
                double radius = r.f64();
                OdGeVector3d n = r.vector(), start = r.vector();
                double sweep = r.f64();
                std::int32_t arcType = r.i32();
                // The start direction has no fallback, unlike the normal, so an arc without one is
                // not drawn. The sweep is held to four full turns either way.
                if (r.ok() && m_v && radius > 0 && start.length() > 1e-12)
                    m_v->circularArc(c, radius, n.length() > 1e-12 ? n : OdGeVector3d(0, 0, 1), start.normal(),
                                     std::clamp(sweep, -8 * 3.141592653589793, 8 * 3.141592653589793),
                                     OdGiArcType(std::clamp(arcType, 0, 2)));
                break;
            }
            case kCircularArc3Pt: {
                OdGePoint3d a = r.point(), b = r.point(), c = r.point();
                // The arc type may be absent from the chunk; 0 is then used and the reader does
                // not fail.
                std::int32_t arcType = r.left() >= 4 ? r.i32() : 0;
                OdGePoint3d centre;
                double radius = 0;
                OdGeVector3d n;
                if (r.ok() && m_v && circleThrough(a, b, c, centre, radius, n)) {
                    OdGeVector3d from = (a - centre).normal(), to = c - centre;
                    OdGeVector3d y = n.crossProduct(from);
                    double sweep = std::atan2(to.dotProduct(y), to.dotProduct(from));
                    // The angle from a to c is brought into (0, 2π], counterclockwise about the
                    // normal, so that the arc passes through b. On the unit circle with a (1,0), b
                    // (-1,0), c (0,-1), atan2 gives -π/2 and the sweep becomes 3π/2, with b at π.
                    if (sweep <= 0)
                        sweep += 2 * 3.141592653589793;
                    m_v->circularArc(centre, radius, n, from, sweep, OdGiArcType(std::clamp(arcType, 0, 2)));
                }
                break;
            }
            case kPolyline:
            case kPolygon:
            case kPolylineWithNormal: {
                // Each point is three 8-byte numbers, so the reserve below is bounded by the
                // chunk's size.
                std::int32_t n = r.count(24);
                std::vector<OdGePoint3d> pts;
                pts.reserve(std::size_t(n));
                for (std::int32_t i = 0; i < n; ++i)
                    pts.push_back(r.point());
                // The normal is not used for drawing, but a chunk that lacks it is still rejected.
                if (type == kPolylineWithNormal)
                    r.vector();
                if (r.ok() && m_v && n > 0) {
                    if (type == kPolygon)
                        m_v->polygon(n, pts.data());
                    else
                        m_v->polyline(n, pts.data());
                }
                break;
            }
            case kMesh: {
                std::int32_t rows = r.i32(), cols = r.i32();
                // Both counts together must fit in what is left (either alone may be huge when the other is 0).
                const std::uint64_t count = std::uint64_t(std::max(rows, 0)) * std::uint64_t(std::max(cols, 0));
                // The product of two 32-bit counts fits in 64 bits, so this comparison cannot be
                // fooled by overflow.
                if (rows < 0 || cols < 0 || count > r.left() / 24)
                    return false;
                std::vector<OdGePoint3d> pts;
                for (std::uint64_t i = 0; i < count; ++i)
                    pts.push_back(r.point());
                if (!r.ok())
                    return false;
                // The count test also keeps a huge row count with no columns from sizing the
                // column buffer below. A mesh of 2 rows and 3 columns draws two lines of 3 points,
                // then three lines of 2.
                if (m_v && count > 0) {
                    for (std::int32_t row = 0; row < rows; ++row)
                        m_v->polyline(cols, pts.data() + std::size_t(row) * std::size_t(cols));
                    std::vector<OdGePoint3d> column(static_cast<std::size_t>(rows));
                    for (std::int32_t col = 0; col < cols; ++col) {
                        for (std::int32_t row = 0; row < rows; ++row)
                            column[std::size_t(row)] = pts[std::size_t(row) * std::size_t(cols) + std::size_t(col)];
                        m_v->polyline(rows, column.data());
                    }
                }
                break;
            }
            case kShell: {
                std::int32_t nv = r.count(24);
                std::vector<OdGePoint3d> pts;
                for (std::int32_t i = 0; i < nv; ++i)
                    pts.push_back(r.point());
                std::int32_t listSize = r.count(4);
                std::vector<std::int32_t> list;
                for (std::int32_t i = 0; i < listSize; ++i)
                    list.push_back(r.i32());
                if (!r.ok())
                    return false;
                // Faces: a vertex count (negative for a hole) and that many vertex indices.
                std::size_t k = 0;
                while (k < list.size()) {
                    // Widened before abs, since the lowest 32-bit value has no positive
                    // counterpart. The list 3 0 1 2 -3 3 4 5 gives two closed outlines; a hole is
                    // outlined like any other face.
                    std::int64_t n = std::abs(std::int64_t(list[k++]));
                    if (n > std::int64_t(list.size() - k))
                        return false;
                    std::vector<OdGePoint3d> face;
                    for (std::int64_t j = 0; j < n; ++j) {
                        std::int32_t idx = list[k++];
                        // One bad index rejects the whole stream, so the lookup below stays inside
                        // pts.
                        if (idx < 0 || idx >= nv)
                            return false;
                        face.push_back(pts[std::size_t(idx)]);
                    }
                    if (m_v && face.size() >= 2) {
                        face.push_back(face.front());
                        m_v->polyline(std::int32_t(face.size()), face.data());
                    }
                }
                break;
            }
            case kText:
            case kUnicodeText: {
                OdGePoint3d p = r.point();
                OdGeVector3d n = r.vector(), dir = r.vector();
                double height = r.f64(), width = r.f64(), oblique = r.f64();
                std::wstring s = r.string(type == kUnicodeText);
                if (r.ok() && m_v)
                    drawText(p, n, dir, height, width, oblique, s, true, L"", L"");
                break;
            }
            case kText2:
            case kUnicodeText2: {
                const bool wide = type == kUnicodeText2;
                OdGePoint3d p = r.point();
                OdGeVector3d n = r.vector(), dir = r.vector();
                std::wstring s = r.string(wide);
                std::int32_t length = r.i32();
                std::int32_t raw = r.i32();
                double height = r.f64(), width = r.f64(), oblique = r.f64();
                r.f64();  // tracking
                for (int i = 0; i < 5; ++i)
                    r.i32();  // backwards, upside down, vertical, underlined, overlined
                if (!r.ok())
                    return false;
                // A negative length, or one not shorter than the string, keeps the string as it
                // was read.
                if (length >= 0 && std::size_t(length) < s.size())
                    s.resize(std::size_t(length));
                // The style's font files follow among other fields; they are the names that look like ones.
                std::wstring font, bigFont;
                // Ends at the second font file or when the chunk is used up. Each string read
                // consumes at least one character, so the loop always advances.
                while (r.left() >= (wide ? 2u : 1u) && bigFont.empty()) {
                    std::wstring name = r.string(wide);
                    if (!isFontFile(name))
                        continue;
                    (font.empty() ? font : bigFont) = name;
                }
                if (m_v)
                    drawText(p, n, dir, height, width, oblique, s, raw != 0, font, bigFont);
                // Returns here instead of testing the reader again: the search for font names may
                // run off the end of the chunk, which is no fault once the required fields have
                // been read.
                return true;
            }
            case kXline:
            case kRay: {
                OdGePoint3d a = r.point(), b = r.point();
                if (r.ok() && m_v && !a.isEqualTo(b)) {
                    OdGeVector3d d = (b - a).normal();
                    // At least 1e7 units, and more when the base point lies far out: a point 5e6
                    // from the origin gives a reach of 5e7.
                    double reach = std::max(1e7, 10 * a.asVector().length());
                    OdGePoint3d pts[2] = {type == kXline ? a - d * reach : a, a + d * reach};
                    m_v->setExtentsCounting(false);
                    m_v->polyline(2, pts);
                    m_v->setExtentsCounting(true);
                }
                break;
            }
            case kColor: {
                std::int32_t aci = r.i32();
                if (r.ok() && m_v) {
                    // Colour 0 is ByBlock, and the block here is the proxy, so its own colour is
                    // used.
                    if (aci == 0)
                        m_v->setTrueColor(m_owner->color().entityColor());
                    else
                        m_v->setColor(std::uint16_t(std::clamp(aci, 0, 256)));
                }
                break;
            }
            case kTrueColor: {
                std::uint32_t raw = std::uint32_t(r.i32());
                if (r.ok() && m_v) {
                    OdCmEntityColor c;
                    c.setColor(raw);
                    switch (c.colorMethod()) {
                        case OdCmEntityColor::kByBlock:
                            c = m_owner->color().entityColor();
                            break;
                        case OdCmEntityColor::kByLayer:
                        case OdCmEntityColor::kByColor:
                        case OdCmEntityColor::kByACI:
                            break;
                        default:
                            c = OdCmEntityColor(OdCmEntityColor::kByLayer);
                    }
                    m_v->setTrueColor(c);
                }
                break;
            }
            case kLayer: {
                std::int32_t index = r.i32();
                if (r.ok() && m_v) {
                    OdDbDatabase* db = m_owner->database();
                    OdDbObjectId id = db ? recordAt(db, db->getLayerTableId(), index, false) : OdDbObjectId();
                    // An index without a record falls back to the owner's layer, where an
                    // unresolved linetype below leaves the current one in force.
                    m_v->setLayer(id.isNull() ? m_owner->layerId() : id);
                }
                break;
            }
            case kLinetype: {
                std::int32_t index = r.i32();
                if (r.ok() && m_v) {
                    OdDbDatabase* db = m_owner->database();
                    OdDbObjectId id;
                    if (db && index == 32767)
                        id = db->getLinetypeByLayerId();
                    else if (db && index == 32766)
                        id = m_owner->linetypeId();
                    else if (db)
                        id = recordAt(db, db->getLinetypeTableId(), index, true);
                    if (!id.isNull())
                        m_v->setLineType(id);
                }
                break;
            }
            case kFill: {
                std::int32_t on = r.i32();
                if (r.ok() && m_v)
                    m_v->setFillType(on ? kOdGiFillAlways : kOdGiFillNever);
                break;
            }
            case kLineWeight: {
                std::int32_t lw = r.i32();
                if (r.ok() && m_v)
                    m_v->setLineWeight(lw >= -3 && lw <= 211 ? OdDb::LineWeight(lw) : OdDb::kLnWtByLwDefault);
                break;
            }
            case kLinetypeScale: {
                double s = r.f64();
                if (r.ok() && m_v && s > 0)
                    m_v->setLineTypeScale(s);
                break;
            }
            case kPushTransform:
            case kPushTransform2: {
                OdGeMatrix3d m;
                for (unsigned row = 0; row < 4; ++row)
                    for (unsigned col = 0; col < 4; ++col)
                        m(row, col) = r.f64();
                if (!r.ok())
                    return false;
                // Tested before the increment, so 257 levels can be open at once and a further
                // push is refused. The checking walk counts in the same way, so drawing never
                // stops here halfway.
                if (m_pushed > 256)
                    return false;  // no drawing nests this deep
                ++m_pushed;
                if (m_v)
                    m_v->pushModelTransform(m);
                break;
            }
            case kPopTransform:
                // A pop without a push in this stream is ignored; passing it on would remove a
                // transform that was set before the walk began.
                if (m_pushed > 0) {
                    --m_pushed;
                    if (m_v)
                        m_v->popModelTransform();
                }
                break;
            default:
                // Markers, clips, materials, plot styles, extents and what we do not know: nothing to draw.
                break;
        }
        // A known command whose payload is too short, such as a fill chunk of 8 bytes, invalidates
        // the whole stream.
        return r.ok();
    }

    void drawText(const OdGePoint3d& p, const OdGeVector3d& normal, const OdGeVector3d& direction, double height,
                  double width, double oblique, const std::wstring& s, bool raw, const std::wstring& font,
                  const std::wstring& bigFont) {
        if (s.empty() || !(height > 0))
            return;
        OdGeVector3d n = normal.length() > 1e-12 ? normal.normal() : OdGeVector3d(0, 0, 1);
        OdGeVector3d x = direction.length() > 1e-12 ? direction.normal() : OdGeVector3d(1, 0, 0);
        OdGeVector3d y = n.crossProduct(x).normal();
        double wf = width > 0 ? width : 1;
        // Maps text of unit height into the drawing: the first axis carries height times width
        // factor, the second carries the height and the slant, with the angle in radians. Height
        // 2, width 0.5 along x and no slant give (1,0,0) and (0,2,0); a slant of π/4 turns the
        // second into (2,2,0).
        OdGeVector3d cx = x * (height * wf), cy = y * height + x * (height * std::tan(oblique));
        OdGeMatrix3d m = OdGeMatrix3d().setCoordSystem(p, cx, cy, n);
        const OdTextFonts& fonts = !font.empty() ? m_v->fontsOfFiles(font, bigFont)
                                                 : m_v->fontsOf(OdDbObjectId());
        // Raw text is shown as it stands; otherwise its special codes are decoded first.
        m_v->fontText(m, fonts, raw ? s : odTextDecodeSpecials(s));
    }

    void finish() {
        for (; m_pushed > 0; --m_pushed)
            if (m_v)
                m_v->popModelTransform();
    }

    OdGiDbVectorizer* m_v;
    const OdDbEntity* m_owner;
    // Transforms pushed by this stream and not yet popped, counted in a checking walk as well.
    int m_pushed = 0;
};

}  // namespace

// Without a vectorizer the owner is never touched, so null is fine for both.
bool odGiProxyGraphicsIsValid(const std::uint8_t* data, std::size_t size) {
    return data && Walker(nullptr, nullptr).walk(data, size);
}

// The vectorizer and the owner must not be null. False means that nothing was drawn and the
// vectorizer is unchanged.
bool odGiDrawProxyGraphics(OdGiDbVectorizer* v, const OdDbEntity* owner, const std::uint8_t* data,
                           std::size_t size) {
    if (!odGiProxyGraphicsIsValid(data, size))
        return false;
    // The result needs no test, since the same bytes have just passed the same walk.
    Walker(v, owner).walk(data, size);
    // The stream may have changed colour, layer, linetype, weight or fill; setting the owner's
    // traits again keeps those changes from reaching what is drawn next.
    v->setEntityTraits(owner);
    return true;
}
