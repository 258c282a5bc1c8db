/*
 * Builds an enhanced metafile in memory: drawing on a metafile DC becomes little-endian records
 * appended to that DC's EnhMetaRecording, which also tracks the bounds and the clip.
 * CreateEnhMetaFileW attaches the recording to a new DC, the recorder calls add to it, and
 * CloseEnhMetaFile detaches it, puts a header in front and an end record behind, and registers the
 * bytes as an object of their own. The header is made last because it holds totals known only
 * then. Path calls must run begin, points, end, then a stroke, fill or clip, whose box comes from
 * the points gathered since the begin.
 */
#include "platform/gdi/EnhMetaFile.h"

#include <algorithm>
#include <limits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Path.h"
#include "platform/gdi/GdiObjects.h"

namespace np::gdi {

// Record types of the published layout used here.
enum : DWORD {
    kEmrHeader = 1,
    kEmrPolygon = 3,
    kEmrPolyline = 4,
    kEmrPolylineTo = 6,
    kEmrPolyBezierTo = 5,
    kEmrEof = 14,
    kEmrSetPolyFillMode = 19,
    kEmrMoveToEx = 27,
    kEmrIntersectClipRect = 30,
    kEmrSaveDc = 33,
    kEmrRestoreDc = 34,
    kEmrModifyWorldTransform = 36,
    kEmrSelectObject = 37,
    kEmrCreateBrushIndirect = 39,
    kEmrDeleteObject = 40,
    kEmrBeginPath = 59,
    kEmrEndPath = 60,
    kEmrCloseFigure = 61,
    kEmrFillPath = 62,
    kEmrStrokePath = 64,
    kEmrSelectClipPath = 67,
    kEmrStretchDiBits = 81,
    kEmrExtCreatePen = 95,
};
// The high bit marks a stock object instead of a slot in the file's handle table, so 0x80000008
// selects the null pen without any create record.
constexpr DWORD kStockObject = 0x80000000u;
constexpr DWORD kStockNullPen = kStockObject | 8;
constexpr DWORD kStockNullBrush = kStockObject | 5;
constexpr DWORD kEmfSignature = 0x464D4520u;  // " EMF"
constexpr LONG kLongMax = std::numeric_limits<LONG>::max(), kLongMin = std::numeric_limits<LONG>::min();
// The reference screen: 96 dpi, 1920 x 1080 pixels.
constexpr int kRefDpi = 96;
constexpr int kRefWidth = 1920, kRefHeight = 1080;

// One record being built: type and size first, the size patched when it is done.
class RecordBuilder {
public:
    explicit RecordBuilder(DWORD type) {
        U32(type);
        // Holds the place of the size in bytes 4 to 7 until Done knows it.
        U32(0);
    }
    // Low byte first whatever the host's order: 0x464D4520 goes out as 20 45 4D 46, which reads "
    // EMF" in the file.
    RecordBuilder& U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(std::uint8_t(v >> (8 * i)));
        return *this;
    }
    RecordBuilder& I32(std::int32_t v) { return U32(std::uint32_t(v)); }
    RecordBuilder& U16(std::uint16_t v) {
        m_bytes.push_back(std::uint8_t(v));
        m_bytes.push_back(std::uint8_t(v >> 8));
        return *this;
    }
    RecordBuilder& F32(float f) {
        std::uint32_t v;
        // Copies the float's bits as they are; a cast would convert the value to an integer.
        std::memcpy(&v, &f, 4);
        return U32(v);
    }
    RecordBuilder& Rect(const RECT& r) { return I32(r.left).I32(r.top).I32(r.right).I32(r.bottom); }
    RecordBuilder& Bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), p, p + n);
        return *this;
    }
    std::size_t Size() const { return m_bytes.size(); }
    // Pads to a multiple of four before the size is taken, so the size counts the padding: a
    // header with a two-letter description has 108 + 3 * 2 = 114 bytes and leaves here with 116.
    // The buffer is moved out, so a builder can be finished only once.
    std::vector<std::uint8_t> Done() {
        while (m_bytes.size() % 4)
            m_bytes.push_back(0);
        const auto n = std::uint32_t(m_bytes.size());
        for (int i = 0; i < 4; ++i)
            m_bytes[std::size_t(4 + i)] = std::uint8_t(n >> (8 * i));
        return std::move(m_bytes);
    }

private:
    std::vector<std::uint8_t> m_bytes;
};

struct EnhMetaRecording {
    std::string path;  // UTF-8; empty: memory only
    std::optional<RECT> frame;  // 0.01 mm
    std::wstring description;
    std::vector<std::uint8_t> records;  // after the header
    // Leaves out the header and the end record, which CloseEnhMetaFile adds to the count.
    std::uint32_t recordCount = 0;
    // Starts inside out, so the first point touched sets all four sides. Left greater than right
    // means that nothing has been drawn. The sides are inclusive.
    RECT bounds{kLongMax, kLongMax, kLongMin, kLongMin};
    // The path being built: its points' box goes into the paint records' bounds.
    RECT pathBounds{kLongMax, kLongMax, kLongMin, kLongMin};
    int dpi = kRefDpi;
    // What drawing can reach: the clip's box (none: everywhere), kept across saves.
    std::optional<RECT> clip;
    // Runs level with the save and restore records; an entry without a value is a state saved
    // while nothing was clipped.
    std::vector<std::optional<RECT>> savedClips;

    void Add(RecordBuilder&& r) {
        std::vector<std::uint8_t> bytes = r.Done();
        records.insert(records.end(), bytes.begin(), bytes.end());
        ++recordCount;
    }
    void Touch(RECT& box, LONG x, LONG y) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x);
        box.bottom = std::max(box.bottom, y);
    }
    // Only the part inside the clip widens the bounds. Sides are inclusive, so a box with left
    // equal to right is one pixel wide and counts, while an inverted box, such as the {0, 0, -1,
    // -1} of OrZero, is dropped.
    void TouchBounds(RECT r) {
        if (clip) {
            r = RECT{std::max(r.left, clip->left), std::max(r.top, clip->top), std::min(r.right, clip->right),
                     std::min(r.bottom, clip->bottom)};
        }
        if (r.left > r.right || r.top > r.bottom)
            return;
        Touch(bounds, r.left, r.top);
        Touch(bounds, r.right, r.bottom);
    }
    // Can only narrow: {0, 0, 99, 99} followed by {50, 50, 199, 199} leaves {50, 50, 99, 99}.
    // Boxes that do not meet leave an inverted clip, and TouchBounds then drops whatever is drawn
    // until a Restore.
    void Clip(const RECT& r) {
        clip = clip ? RECT{std::max(r.left, clip->left), std::max(r.top, clip->top), std::min(r.right, clip->right),
                           std::min(r.bottom, clip->bottom)}
                    : r;
    }
    void Save() { savedClips.push_back(clip); }
    void Restore(int relative) {
        // relative is negative: how many saved states back.
        const int level = int(savedClips.size()) + relative;
        if (level < 0 || relative >= 0)
            return;
        clip = savedClips[std::size_t(level)];
        savedClips.resize(std::size_t(level));
    }
    static RECT Empty() { return RECT{kLongMax, kLongMax, kLongMin, kLongMin}; }
    // The form an empty box takes in the file. Testing left alone is enough because Touch sets all
    // four sides together. With right at -1, the right + 1 in HeaderRecord gives a frame of width
    // 0.
    static RECT OrZero(const RECT& r) { return r.left > r.right ? RECT{0, 0, -1, -1} : r; }
};

struct EnhMetaFileObject : Object {
    EnhMetaFileObject() : Object(OBJ_ENHMETAFILE) {}
    std::vector<std::uint8_t> bytes;
};

namespace {

// Null both for a handle that is no DC and for a DC without a recording, which is how the GdiEmf
// calls come to answer FALSE. The DC keeps ownership, so the pointer must not be held past
// CloseEnhMetaFile.
EnhMetaRecording* RecordingOf(HDC dc) {
    Dc* d = LookupDc(dc);
    return d ? d->metafile.get() : nullptr;
}

LONG Round(double v) {
    // Tested before the clamp, which would let a NaN through to lround.
    if (!std::isfinite(v))
        return 0;
    // The limit leaves room for later sums in 32 bits: a stroke's side at 1e9 padded by another
    // 1e9 is 2e9, still below 2147483647.
    return LONG(std::lround(std::clamp(v, -1e9, 1e9)));
}

// Only the origins count, not the extents: with the window origin at 10 and the viewport origin at
// 5, x = 30 becomes 25.
POINT Logical(const Dc* d, POINT p) {
    // Logical to the metafile's units: the window and viewport origins as GDI maps them.
    return POINT{p.x - d->state.windowOrg.x + d->state.viewportOrg.x, p.y - d->state.windowOrg.y + d->state.viewportOrg.y};
}

// Pens always take slot 1 of the handle table and brushes slot 2, so both can be selected at once
// and the header can state a fixed number of handles. Each AddPen needs a DropPen after the
// drawing, which frees the slot for the next one.
void AddPen(EnhMetaRecording& m, COLORREF color, double width) {
    // A geometric pen with round ends and joins, as the painters draw.
    constexpr DWORD kPsGeometric = 0x00010000, kPsEndcapRound = 0, kPsJoinRound = 0;
    RecordBuilder r(kEmrExtCreatePen);
    // The handle, then four zeros: the pen has no pattern bitmap, so there are no offsets or sizes
    // to give.
    r.U32(1).U32(0).U32(0).U32(0).U32(0);
    // A width that rounds to 0, such as 0.3, is raised to 1.
    r.U32(kPsGeometric | PS_SOLID | kPsEndcapRound | kPsJoinRound).U32(std::uint32_t(std::max<LONG>(1, Round(width))));
    // The mask keeps the red, green and blue bytes and clears the top byte of the COLORREF, which
    // may hold flags.
    r.U32(0 /* BS_SOLID */).U32(color & 0xFFFFFF).U32(0).U32(0);
    m.Add(std::move(r));
    // U32 returns an lvalue reference even on a temporary, so the move is needed to bind it to
    // Add's parameter. A builder passed on straight from its constructor needs none.
    m.Add(std::move(RecordBuilder(kEmrSelectObject).U32(1)));
}

void AddBrush(EnhMetaRecording& m, COLORREF color) {
    m.Add(std::move(RecordBuilder(kEmrCreateBrushIndirect).U32(2).U32(0 /* BS_SOLID */).U32(color & 0xFFFFFF).U32(0)));
    m.Add(std::move(RecordBuilder(kEmrSelectObject).U32(2)));
}

// The null pen is selected first because GDI does not delete a pen that is still selected in a DC.
void DropPen(EnhMetaRecording& m) {
    m.Add(std::move(RecordBuilder(kEmrSelectObject).U32(kStockNullPen)));
    m.Add(std::move(RecordBuilder(kEmrDeleteObject).U32(1)));
}

void DropBrush(EnhMetaRecording& m) {
    m.Add(std::move(RecordBuilder(kEmrSelectObject).U32(kStockNullBrush)));
    m.Add(std::move(RecordBuilder(kEmrDeleteObject).U32(2)));
}

// Writes the box, the count and the points as 32-bit pairs. The box spans every point given, so
// for a curve it takes in the control points: it may be larger than the curve but not smaller.
void AddPoints(EnhMetaRecording& m, DWORD type, const std::vector<POINT>& pts) {
    RECT box = EnhMetaRecording::Empty();
    for (const POINT& p : pts)
        m.Touch(box, p.x, p.y);
    RecordBuilder r(type);
    r.Rect(EnhMetaRecording::OrZero(box)).U32(std::uint32_t(pts.size()));
    for (const POINT& p : pts)
        r.I32(p.x).I32(p.y);
    m.Add(std::move(r));
    m.TouchBounds(box);
}

// The length depends on the description alone, not on the totals passed in, and CloseEnhMetaFile
// relies on that when it calls this twice.
std::vector<std::uint8_t> HeaderRecord(const EnhMetaRecording& m, std::uint32_t totalBytes, std::uint32_t recordCount) {
    const RECT bounds = EnhMetaRecording::OrZero(m.bounds);
    RECT frame;
    if (m.frame) {
        frame = *m.frame;
    } else {
        // Inclusive device bounds to 0.01 mm at the reference resolution.
        auto mm100 = [&m](LONG px) { return LONG(std::lround(px * 2540.0 / m.dpi)); };
        // The + 1 moves from the last pixel to its far edge: bounds from 0 to 95 at 96 dpi give 96
        // * 2540 / 96 = 2540, which is 25.4 mm or one inch.
        frame = RECT{mm100(bounds.left), mm100(bounds.top), mm100(bounds.right + 1), mm100(bounds.bottom + 1)};
    }
    std::u16string desc;
    for (wchar_t c : m.description)
        desc += char16_t(c);
    // The length field counts this terminator. Without a description there is no terminator, and
    // both length and offset are 0.
    if (!desc.empty())
        desc += char16_t(0);
    // The bytes before the description, type and size included, and so also the description's
    // offset. Adding or removing a field below changes it.
    constexpr std::uint32_t kFixed = 108;
    RecordBuilder r(kEmrHeader);
    r.Rect(bounds).Rect(frame).U32(kEmfSignature).U32(0x10000).U32(totalBytes).U32(recordCount);
    r.U16(3).U16(0);  // handles: the table's slot 0 and the pen and brush slots
    r.U32(std::uint32_t(desc.size())).U32(desc.empty() ? 0 : kFixed).U32(0);
    r.I32(kRefWidth).I32(kRefHeight);
    r.I32(LONG(std::lround(kRefWidth * 25.4 / kRefDpi))).I32(LONG(std::lround(kRefHeight * 25.4 / kRefDpi)));
    r.U32(0).U32(0).U32(0);  // no pixel format, no OpenGL
    // The screen's size again in micrometres, finer than the millimetres above: the height of 1080
    // pixels is 285.75 mm, which is 286 there and 285750 here.
    r.I32(LONG(std::lround(kRefWidth * 25400.0 / kRefDpi))).I32(LONG(std::lround(kRefHeight * 25400.0 / kRefDpi)));
    for (char16_t c : desc)
        r.U16(std::uint16_t(c));
    return r.Done();
}

}  // namespace

// The DC must have a recording, since it is used here without a test. Brush and pen are created
// only for the parts that show, and each is dropped after the points are written. A polygon closes
// itself, so the first point need not be repeated.
bool EmfRecordLines(Dc* d, const POINT* points, int count, bool closed, const std::optional<COLORREF>& fill,
                    bool penVisible, COLORREF penColor, int penWidth) {
    EnhMetaRecording& m = *d->metafile;
    std::vector<POINT> pts;
    for (int i = 0; i < count; ++i)
        pts.push_back(Logical(d, points[i]));
    if (fill)
        AddBrush(m, *fill);
    if (penVisible)
        AddPen(m, penColor, penWidth);
    AddPoints(m, closed ? kEmrPolygon : kEmrPolyline, pts);
    if (penVisible)
        DropPen(m);
    if (fill)
        DropBrush(m);
    return true;
}

// The record and the clip stack move together here and in EmfRecordRestoreDc; otherwise the bounds
// would be cut by a clip that is no longer in force.
void EmfRecordSaveDc(Dc* d) {
    d->metafile->Add(RecordBuilder(kEmrSaveDc));
    d->metafile->Save();
}

void EmfRecordRestoreDc(Dc* d, int relative) {
    d->metafile->Add(std::move(RecordBuilder(kEmrRestoreDc).I32(relative)));
    d->metafile->Restore(relative);
}

void EmfRecordIntersectClip(Dc* d, const RECT& r) {
    const POINT a = Logical(d, POINT{r.left, r.top}), b = Logical(d, POINT{r.right, r.bottom});
    d->metafile->Add(std::move(RecordBuilder(kEmrIntersectClipRect).Rect(RECT{a.x, a.y, b.x, b.y})));
    // A GDI rectangle leaves out its right and bottom sides while the tracked clip includes them:
    // 0 to 100 is recorded as it stands and tracked as 0 to 99.
    d->metafile->Clip(RECT{a.x, a.y, b.x - 1, b.y - 1});
}

// Answers for the fixed reference screen, with the same roundings as the header: 508 by 286 mm. An
// index not listed gives 0.
int EmfDeviceCaps(int index) {
    switch (index) {
        case TECHNOLOGY:
            return DT_RASDISPLAY;
        case LOGPIXELSX:
        case LOGPIXELSY:
            return kRefDpi;
        case HORZRES:
            return kRefWidth;
        case VERTRES:
            return kRefHeight;
        case HORZSIZE:
            return int(std::lround(kRefWidth * 25.4 / kRefDpi));
        case VERTSIZE:
            return int(std::lround(kRefHeight * 25.4 / kRefDpi));
        case BITSPIXEL:
            return 32;
        case PLANES:
            return 1;
        default:
            return 0;
    }
}

}  // namespace np::gdi

using namespace np::gdi;

HDC CreateEnhMetaFileW(HDC reference, LPCWSTR fileName, const RECT* frame, LPCWSTR description) {
    if (reference && !LookupDc(reference))
        return nullptr;
    auto recording = std::make_shared<EnhMetaRecording>();
    // An empty name counts as no name, and the metafile then stays in memory.
    if (fileName && *fileName) {
        recording->path = np::ResolvePath(fileName);
        // The file is made now, as a metafile DC's is: a folder that cannot take it fails here.
        std::ofstream probe(recording->path, std::ios::binary | std::ios::trunc);
        // Opening with trunc has by now emptied a file that already had this name. No DC exists
        // yet, so a failure leaves nothing to undo.
        if (!probe)
            return nullptr;
    }
    if (frame)
        recording->frame = *frame;
    if (description)
        recording->description = description;
    Dc* dc = NewDcOfType(OBJ_ENHMETADC);
    dc->metafile = std::move(recording);
    return static_cast<HDC>(Register(dc));
}

HENHMETAFILE CloseEnhMetaFile(HDC dc) {
    Dc* d = LookupDc(dc);
    if (!d || !d->metafile)
        return nullptr;
    // This share keeps the recording alive past the Unregister below. The DC's handle is given up
    // from there on, even when writing the file fails.
    std::shared_ptr<EnhMetaRecording> m = d->metafile;
    Unregister(d);
    RecordBuilder eof(kEmrEof);
    // No palette entries; the last value repeats the record's own size, five fields of 4 bytes.
    eof.U32(0).U32(16).U32(20);
    std::vector<std::uint8_t> eofBytes = eof.Done();
    // The records added, plus the header and the end record.
    const std::uint32_t recordCount = m->recordCount + 2;
    // Built once only for its length, as the header has to state the size of the whole file,
    // itself included.
    std::size_t headerSize = HeaderRecord(*m, 0, recordCount).size();
    auto total = std::uint32_t(headerSize + m->records.size() + eofBytes.size());
    auto* file = new EnhMetaFileObject;
    file->bytes = HeaderRecord(*m, total, recordCount);
    file->bytes.insert(file->bytes.end(), m->records.begin(), m->records.end());
    file->bytes.insert(file->bytes.end(), eofBytes.begin(), eofBytes.end());
    if (!m->path.empty()) {
        std::ofstream out(m->path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file->bytes.data()), std::streamsize(file->bytes.size()));
        // Closed before the test, so that an error in writing out the last buffered bytes shows as
        // well.
        out.close();
        if (!out) {
            // Not registered yet, so a plain delete is enough.
            delete file;
            return nullptr;
        }
    }
    return static_cast<HENHMETAFILE>(Register(file));
}

// Gives up the bytes held in memory; a file written by CloseEnhMetaFile stays on disk.
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile) {
    Object* o = Lookup(metafile, OBJ_ENHMETAFILE);
    return o && Unregister(o) ? TRUE : FALSE;
}

UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, BYTE* data) {
    auto* file = LookupAs<EnhMetaFileObject>(metafile, OBJ_ENHMETAFILE);
    if (!file)
        return 0;
    if (!data)
        return UINT(file->bytes.size());
    const UINT n = std::min<UINT>(size, UINT(file->bytes.size()));
    std::memcpy(data, file->bytes.data(), n);
    return n;
}

bool GdiIsEnhMetaDC(HDC dc) {
    return RecordingOf(dc) != nullptr;
}

BOOL GdiEmfBeginPath(HDC dc) {
    EnhMetaRecording* m = RecordingOf(dc);
    if (!m)
        return FALSE;
    // The box must start afresh, or the next paint would also cover the points of the path before.
    m->pathBounds = EnhMetaRecording::Empty();
    m->Add(RecordBuilder(kEmrBeginPath));
    return TRUE;
}

BOOL GdiEmfMoveTo(HDC dc, double x, double y) {
    EnhMetaRecording* m = RecordingOf(dc);
    if (!m)
        return FALSE;
    const LONG px = Round(x), py = Round(y);
    // Goes into the path's box only; the line and curve calls also widen the picture's bounds at
    // once, through AddPoints.
    m->Touch(m->pathBounds, px, py);
    m->Add(std::move(RecordBuilder(kEmrMoveToEx).I32(px).I32(py)));
    return TRUE;
}

BOOL GdiEmfLineTo(HDC dc, double x, double y) {
    EnhMetaRecording* m = RecordingOf(dc);
    if (!m)
        return FALSE;
    const POINT p{Round(x), Round(y)};
    m->Touch(m->pathBounds, p.x, p.y);
    AddPoints(*m, kEmrPolylineTo, {p});
    return TRUE;
}

BOOL GdiEmfBezierTo(HDC dc, double x1, double y1, double x2, double y2, double x3, double y3) {
    EnhMetaRecording* m = RecordingOf(dc);
    if (!m)
        return FALSE;
    std::vector<POINT> pts{{Round(x1), Round(y1)}, {Round(x2), Round(y2)}, {Round(x3), Round(y3)}};
    for (const POINT& p : pts)
        m->Touch(m->pathBounds, p.x, p.y);
    AddPoints(*m, kEmrPolyBezierTo, pts);
    return TRUE;
}

BOOL GdiEmfCloseFigure(HDC dc) {
    EnhMetaRecording* m = RecordingOf(dc);
    if (!m)
        return FALSE;
    // The closing line joins two points already counted, so no box changes.
    m->Add(RecordBuilder(kEmrCloseFigure));
    return TRUE;
}

BOOL GdiEmfEndPath(HDC dc) {
    EnhMetaRecording* m = RecordingOf(dc);
    if (!m)
        return FALSE;
    m->Add(RecordBuilder(kEmrEndPath));
    return TRUE;
}

BOOL GdiEmfStrokePath(HDC dc, COLORREF color, double width) {
    EnhMetaRecording* m = RecordingOf(dc);
    if (!m)
        return FALSE;
    AddPen(*m, color, width);
    RECT box = EnhMetaRecording::OrZero(m->pathBounds);
    // Half the pen lies on either side of the path: a width of 5 pads by 2.5, rounded to 3, and a
    // box from 10 to 20 becomes 7 to 23.
    const LONG pad = std::max<LONG>(1, Round(width / 2));
    // An empty path's box must not be padded: {0, 0, -1, -1} with a pad of 1 would become {-1, -1,
    // 0, 0}, a real area that would widen the bounds.
    if (box.left <= box.right)
        box = RECT{box.left - pad, box.top - pad, box.right + pad, box.bottom + pad};
    m->Add(std::move(RecordBuilder(kEmrStrokePath).Rect(box)));
    m->TouchBounds(box);
    DropPen(*m);
    return TRUE;
}

BOOL GdiEmfFillPath(HDC dc, COLORREF color, bool evenOdd) {
    EnhMetaRecording* m = RecordingOf(dc);
    if (!m)
        return FALSE;
    // Must come before the fill, as it decides what counts as inside: of two nested outlines
    // running the same way, ALTERNATE leaves the inner one open and WINDING fills it.
    m->Add(std::move(RecordBuilder(kEmrSetPolyFillMode).U32(evenOdd ? ALTERNATE : WINDING)));
    AddBrush(*m, color);
    const RECT box = EnhMetaRecording::OrZero(m->pathBounds);
    m->Add(std::move(RecordBuilder(kEmrFillPath).Rect(box)));
    m->TouchBounds(box);
    DropBrush(*m);
    return TRUE;
}

BOOL GdiEmfClipPath(HDC dc) {
    EnhMetaRecording* m = RecordingOf(dc);
    if (!m)
        return FALSE;
    m->Add(std::move(RecordBuilder(kEmrSelectClipPath).U32(RGN_AND)));
    // Tracks the path's box, not its shape, so the bounds may come out larger than what shows but
    // not smaller. An empty path gives an inverted clip, under which nothing more widens the
    // bounds.
    m->Clip(EnhMetaRecording::OrZero(m->pathBounds));
    return TRUE;
}

BOOL GdiEmfImage(HDC dc, const BYTE* pixels, int width, int height, int stride, const double m6[6]) {
    EnhMetaRecording* m = RecordingOf(dc);
    if (!m || !pixels || width <= 0 || height <= 0 || stride < width * 4)
        return FALSE;
    // Placed through the world transform, drawn at its own size.
    m->Add(RecordBuilder(kEmrSaveDc));
    // Multiplying from the left puts m6 ahead of the transform already in force, so pixel
    // positions pass through m6 first.
    constexpr DWORD kMwtLeftMultiply = 2;
    m->Add(std::move(RecordBuilder(kEmrModifyWorldTransform)
                         .F32(float(m6[0])).F32(float(m6[1])).F32(float(m6[2])).F32(float(m6[3]))
                         .F32(float(m6[4])).F32(float(m6[5])).U32(kMwtLeftMultiply)));
    RECT box = EnhMetaRecording::Empty();
    // All four corners are needed once the image is turned: with m6 = {0, 1, -1, 0, 0, 0}, an
    // image of 10 by 20 covers x from -20 to 0 and y from 0 to 10.
    for (double cx : {0.0, double(width)})
        for (double cy : {0.0, double(height)})
            m->Touch(box, Round(m6[0] * cx + m6[2] * cy + m6[4]), Round(m6[1] * cx + m6[3] * cy + m6[5]));
    // Offsets count from the start of the record: 80 bytes of fields, then the 40 of the bitmap
    // header, so the pixels begin at byte 120.
    constexpr std::uint32_t kFixed = 80, kInfo = 40;
    const auto bitsSize = std::uint32_t(width) * std::uint32_t(height) * 4;
    RecordBuilder r(kEmrStretchDiBits);
    r.Rect(box).I32(0).I32(0).I32(0).I32(0).I32(width).I32(height);
    r.U32(kFixed).U32(kInfo).U32(kFixed + kInfo).U32(bitsSize);
    r.U32(0 /* DIB_RGB_COLORS */).U32(0x00CC0020 /* SRCCOPY */).I32(width).I32(height);
    // BITMAPINFOHEADER of a top-down 32-bit image.
    r.U32(kInfo).I32(width).I32(-height).U16(1).U16(32).U32(0 /* BI_RGB */).U32(bitsSize).I32(0).I32(0).U32(0).U32(0);
    // Row by row, because the record holds rows without gaps: at width 3 and stride 16, 12 bytes
    // are copied and 4 skipped.
    for (int y = 0; y < height; ++y)
        r.Bytes(pixels + std::size_t(y) * std::size_t(stride), std::size_t(width) * 4);
    m->Add(std::move(r));
    m->TouchBounds(box);
    // Ends the transform together with the image. This pair of records bypasses Save and Restore,
    // since the clip does not change in between.
    m->Add(std::move(RecordBuilder(kEmrRestoreDc).I32(-1)));
    return TRUE;
}
