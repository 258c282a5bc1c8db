/*
 * Turns a multiline's data into one flat list of typed values and back, from and to both a DWG
 * record and a DXF group list. Both readers fill the list in the same order: scale, justification,
 * base point, normal, flags, line count, vertex count, then the data of each vertex, and the
 * style's handle last. The writers walk that order again with a running position, so a field added
 * or moved in one function has to change in all four. The lists inside a vertex vary in length, so
 * each stands behind its own count.
 */
#include "kit/io/dwgw/DwgKeptMline.h"

#include "kit/io/dwg/DwgBitReader.h"
#include "kit/io/dwgw/DwgBitWriter.h"

namespace kit::dwg {

namespace {

// Where the counts stand among the fields, and the limits past which data are taken for garbage.
constexpr size_t kLinesAt = 9;
constexpr size_t kVerticesAt = 10;
// The fixed part: scale and justification (0, 1), base point (2 to 4), normal (5 to 7), flags (8)
// and the two counts (9, 10). One vertex with one line whose lists hold 2 and 0 values adds 9
// coordinates, 1 + 2 and 1 + 0 fields, and the style makes it 25 in all.
constexpr size_t kHeadFields = 11;
constexpr int64_t kMaxVertices = 1000000;
constexpr int64_t kMaxLines = 64;
constexpr int64_t kMaxParameters = 10000;

// A null id becomes 0, which the DXF reader takes as no style given.
uint64_t handleOf(const OdDbObjectId& id) {
    return id.isNull() ? 0 : static_cast<uint64_t>(id.getHandle());
}

void addPoint(std::vector<DwgKeptValue>& out, double x, double y, double z) {
    out.emplace_back(x);
    out.emplace_back(y);
    out.emplace_back(z);
}

// A point group as DXF gives it: one point, or its coordinates as groups of their own (code, +10, +20).
bool takePoint(const OdResBuf*& rb, int code, OdGePoint3d& p) {
    // On a mismatch the cursor stays where it is; on success it stands behind the last group
    // taken.
    if (!rb || rb->restype() != code)
        return false;
    if (rb->holdsPoint()) {
        p = rb->getPoint3d();
        rb = rb->next().get();
        return true;
    }
    p = OdGePoint3d(rb->getDouble(), 0, 0);
    rb = rb->next().get();
    // For code 11 this takes 21 and then 31. It stops at the first group that does not follow on,
    // and the coordinates not given stay 0.
    for (int k = 1; k <= 2 && rb && rb->restype() == code + 10 * k; ++k, rb = rb->next().get())
        (k == 1 ? p.y : p.z) = rb->getDouble();
    return true;
}

// Reads the field values in order from either form, the per-vertex part through `vertex`.
class FieldCursor {
public:
    // Keeps a reference only, so the list must outlive the cursor.
    explicit FieldCursor(const std::vector<DwgKeptValue>& fields) : m_fields(fields) {}
    const int64_t* integer() { return next<int64_t>(); }
    const double* real() { return next<double>(); }
    const uint64_t* handle() { return next<uint64_t>(); }
    bool atEnd() const { return m_at == m_fields.size(); }

private:
    template <class T>
    const T* next() {
        // Null means the list has ended or the field has another type. The position moves on even
        // for a wrong type, so a caller has to give up after a null and not try another type.
        return m_at < m_fields.size() ? std::get_if<T>(&m_fields[m_at++]) : nullptr;
    }
    const std::vector<DwgKeptValue>& m_fields;
    size_t m_at = 0;
};

}  // namespace

bool dwgMlineFieldsFromDwg(const OdDbProxyData& kept, DwgVersion version, std::vector<DwgKeptValue>& out) {
    out.clear();
    // The style is the one reference a multiline has, and it holds no text, so other handles or
    // string data mean another layout.
    if (kept.dwgHandles.size() != 1 || kept.dwgStringBits != 0)
        return false;
    DwgBitReader data(kept.dwgData.data(), kept.dwgData.size(), version);
    // The end is set in bits, since the exact end test below counts what remains up to it.
    data.setEnd(static_cast<size_t>(kept.dwgDataBits));
    out.emplace_back(data.readBD());
    out.emplace_back(int64_t{data.readRC()});
    for (int k = 0; k < 2; ++k) {
        const DwgPoint3 p = data.read3BD();
        addPoint(out, p.x, p.y, p.z);
    }
    out.emplace_back(int64_t{data.readBS()});
    const int64_t lines = data.readRC();
    const int64_t vertices = data.readBS();
    out.emplace_back(lines);
    out.emplace_back(vertices);
    // Checked before the loops, which use both counts as bounds.
    if (!data.ok() || lines > kMaxLines || vertices > kMaxVertices)
        return false;
    for (int64_t v = 0; v < vertices && data.ok(); ++v) {
        for (int k = 0; k < 3; ++k) {
            const DwgPoint3 p = data.read3BD();
            addPoint(out, p.x, p.y, p.z);
        }
        // Each line has two lists, which DXF tells apart as 74 and 75; here they simply alternate,
        // so two lines give four lists per vertex.
        for (int64_t l = 0; l < lines * 2 && data.ok(); ++l) {
            const int64_t n = data.readBS();
            if (n > kMaxParameters)
                return false;
            out.emplace_back(n);
            for (int64_t i = 0; i < n; ++i)
                out.emplace_back(data.readBD());
        }
    }
    out.emplace_back(handleOf(kept.dwgHandles[0]));
    // The data must end where the layout says, or it is not what we think it is.
    const bool exact = version >= DwgVersion::R2007 ? data.remainingBits() == 0 : data.remainingBits() < 8;
    return data.ok() && exact;
}

bool dwgMlineFieldsFromDxf(const OdResBuf* groups, std::vector<DwgKeptValue>& out) {
    out.clear();
    while (groups && groups->restype() == 100)
        groups = groups->next().get();
    // The leading groups in any order, up to the first vertex.
    double scale = 1.0;
    // The counts start at -1 so that a missing 72 or 73 is refused, while a count of 0 that is
    // really given passes.
    int64_t justification = 0, flags = 0, lines = -1, vertices = -1;
    OdGePoint3d base, normal(0, 0, 1);
    uint64_t style = 0;
    const OdResBuf* rb = groups;
    while (rb && rb->restype() != 11) {
        switch (rb->restype()) {
            case 40:
                scale = rb->getDouble();
                break;
            case 70:
                justification = rb->getInt64();
                break;
            case 71:
                flags = rb->getInt64();
                break;
            case 72:
                vertices = rb->getInt64();
                break;
            case 73:
                lines = rb->getInt64();
                break;
            case 340:
                style = handleOf(rb->getObjectId());
                break;
            case 10:
                takePoint(rb, 10, base);
                // takePoint has already moved past the point, so the step at the loop's end must
                // be skipped or the next group would be lost.
                continue;
            case 210:
                takePoint(rb, 210, normal);
                continue;
            default:
                break;
        }
        rb = rb->next().get();
    }
    // An empty group list also ends here, as no style was found.
    if (!style || lines < 0 || lines > kMaxLines || vertices < 0 || vertices > kMaxVertices)
        return false;
    out.emplace_back(scale);
    out.emplace_back(justification);
    addPoint(out, base.x, base.y, base.z);
    addPoint(out, normal.x, normal.y, normal.z);
    out.emplace_back(flags);
    out.emplace_back(lines);
    out.emplace_back(vertices);
    for (int64_t v = 0; v < vertices; ++v) {
        for (int code : {11, 12, 13}) {
            OdGePoint3d p;
            if (!takePoint(rb, code, p))
                return false;
            addPoint(out, p.x, p.y, p.z);
        }
        for (int64_t l = 0; l < lines; ++l) {
            for (int code : {74, 75}) {
                if (!rb || rb->restype() != code)
                    return false;
                const int64_t n = rb->getInt64();
                if (n < 0 || n > kMaxParameters)
                    return false;
                out.emplace_back(n);
                rb = rb->next().get();
                for (int64_t i = 0; i < n; ++i, rb = rb->next().get()) {
                    // The values' code follows from the count's: 41 after 74, 42 after 75.
                    if (!rb || rb->restype() != code - 33)
                        return false;
                    out.emplace_back(rb->getDouble());
                }
            }
        }
    }
    // Nothing of the multiline may be left over: more vertices than counted are not written.
    for (; rb; rb = rb->next().get())
        if (rb->restype() >= 11 && rb->restype() <= 75)
            return false;
    out.emplace_back(style);
    return true;
}

// Writes while it checks, so after false `data` may hold part of a record and has to be dropped.
bool dwgWriteMlineFields(const std::vector<DwgKeptValue>& fields, DwgBitWriter& data, DwgBitWriter& handles) {
    // Even without vertices the list has the fixed part and the style's handle.
    if (fields.size() < kHeadFields + 1)
        return false;
    FieldCursor at(fields);
    auto point = [&]() -> bool {
        const double* x = at.real();
        const double* y = at.real();
        const double* z = at.real();
        if (!x || !y || !z)
            return false;
        data.write3BD({*x, *y, *z});
        return true;
    };
    const double* scale = at.real();
    const int64_t* justification = at.integer();
    if (!scale || !justification)
        return false;
    data.writeBD(*scale);
    data.writeRC(static_cast<uint8_t>(*justification));
    if (!point() || !point())
        return false;
    const int64_t* flags = at.integer();
    const int64_t* lines = at.integer();
    const int64_t* vertices = at.integer();
    if (!flags || !lines || !vertices)
        return false;
    data.writeBS(static_cast<uint16_t>(*flags));
    data.writeRC(static_cast<uint8_t>(*lines));
    data.writeBS(static_cast<uint16_t>(*vertices));
    for (int64_t v = 0; v < *vertices; ++v) {
        if (!point() || !point() || !point())
            return false;
        for (int64_t l = 0; l < *lines * 2; ++l) {
            const int64_t* n = at.integer();
            if (!n)
                return false;
            data.writeBS(static_cast<uint16_t>(*n));
            for (int64_t i = 0; i < *n; ++i) {
                const double* d = at.real();
                if (!d)
                    return false;
                data.writeBD(*d);
            }
        }
    }
    const uint64_t* style = at.handle();
    // Fields left over mean that the counts do not fit the list. The reference is written after
    // this test, so `handles` is untouched whenever the result is false.
    if (!style || !at.atEnd())
        return false;
    handles.writeH(5, *style);
    return true;
}

// Expects a list as the readers above build it, since std::get throws on a field of another type.
// The style comes from the two arguments; the handle at the list's end is not read.
OdResBufPtr dwgMlineFieldsAsDxf(const std::vector<DwgKeptValue>& fields, const OdString& styleName,
                                const OdDbObjectId& styleId) {
    if (fields.size() < kHeadFields + 1)
        return OdResBufPtr();
    OdResBufPtr head = OdResBuf::newRb(100, OdString(L"AcDbMline"));
    OdResBuf* tail = head.get();
    auto add = [&](OdResBufPtr rb) { tail = odResBufLink(tail, std::move(rb)); };
    size_t at = 0;
    auto real = [&]() { return std::get<double>(fields[at++]); };
    auto integer = [&]() { return std::get<int64_t>(fields[at++]); };
    auto point = [&](int code) {
        const double x = real(), y = real(), z = real();
        add(OdResBuf::newRb(code, OdGePoint3d(x, y, z)));
    };
    add(OdResBuf::newRb(2, styleName));
    add(OdResBuf::newRb(340, styleId));
    add(OdResBuf::newRb(40, real()));
    add(OdResBuf::newRb(70, integer()));
    // DXF gives the counts before the points; DWG after them.
    const int64_t lines = std::get<int64_t>(fields[kLinesAt]);
    const int64_t vertices = std::get<int64_t>(fields[kVerticesAt]);
    // The position jumps here: from 2, where the points begin, to the flags at 8 behind their six
    // coordinates, back to 2 for the points, then to 11 for the first vertex.
    const size_t points = at;
    at = 8;
    add(OdResBuf::newRb(71, integer()));
    add(OdResBuf::newRb(72, vertices));
    add(OdResBuf::newRb(73, lines));
    at = points;
    point(10);
    point(210);
    at = kHeadFields;
    for (int64_t v = 0; v < vertices; ++v) {
        point(11);
        point(12);
        point(13);
        for (int64_t l = 0; l < lines; ++l) {
            // Same order as the list: for each line the 74 count with its 41 values, then the 75
            // count with its 42 values. An empty list still gives its count group, which the DXF
            // reader requires.
            for (int code : {74, 75}) {
                const int64_t n = integer();
                add(OdResBuf::newRb(code, n));
                for (int64_t i = 0; i < n; ++i)
                    add(OdResBuf::newRb(code - 33, real()));
            }
        }
    }
    return head;
}

}  // namespace kit::dwg
