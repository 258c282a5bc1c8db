/*
 * Converts a table geometry between its DWG record, its DXF groups and a flat list of typed fields
 * that sits between the two. One template, walk, holds the layout; two visitors read a source into
 * fields and two others write fields out, so a change of layout belongs in walk and reaches both
 * directions. The visitors keep their own position in the source, and walk stops at the first call
 * that returns false. After a full walk the entry points also ask whole, which refuses input left
 * over behind the layout.
 */
#include "kit/io/dwgw/DwgKeptTableGeometry.h"

#include <optional>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbKeptData.h"
#include "kit/io/dwgw/DwgBitWriter.h"

namespace kit::dwg {
namespace {

// Counts past these are damage, not a table.
constexpr int64_t kMostCells = 1000000;
constexpr int64_t kMostContents = 10000;
// The reference each cell holds goes as a soft pointer.
constexpr uint8_t kSoftPointer = 4;

// Walks the layout, handing each field to the visitor with its DXF code; a count answers how many of
// the following items there are. False as soon as the visitor fails.
template <class Visitor>
bool walk(Visitor& v) {
    int64_t cells = 0;
    // The order of the operands is the order of the stream, since each call consumes or emits one
    // field. A table of one cell with one content gives 3 + 5 + 11 = 19 fields.
    if (!v.integer(90) || !v.integer(91) || !v.count(92, cells, kMostCells))
        return false;
    for (int64_t i = 0; i < cells; ++i) {
        int64_t contents = 0;
        if (!v.integer(93) || !v.real(40) || !v.real(41) || !v.reference(330) || !v.count(94, contents, kMostContents))
            return false;
        for (int64_t k = 0; k < contents; ++k) {
            for (int code : {10, 20, 30, 11, 21, 31, 43, 44, 45, 46})
                if (!v.real(code))
                    return false;
            if (!v.integer(95))
                return false;
        }
    }
    return true;
}

// Reads from two sources side by side: numbers from the bit stream, references from the separate
// list of handles, which m_next steps through.
class FromDwg {
public:
    FromDwg(const OdDbProxyData& kept, DwgVersion version, std::vector<DwgKeptValue>& out)
        : m_data(kept.dwgData.data(), kept.dwgData.size(), version), m_kept(kept), m_out(out) {
        // The end is set in bits because the record may stop inside its last byte; whole measures
        // what is left against it.
        m_data.setEnd(static_cast<size_t>(kept.dwgDataBits));
    }
    bool integer(int) {
        m_out.emplace_back(int64_t{m_data.readBLd()});
        return m_data.ok();
    }
    bool count(int, int64_t& n, int64_t most) {
        n = m_data.readBL();
        m_out.emplace_back(n);
        // An item takes at least one bit, so a count above the bits left cannot be true and is
        // refused before the loop fills the list. A negative count turns huge in the cast and
        // fails too.
        return m_data.ok() && n <= most && static_cast<size_t>(n) <= m_data.remainingBits();
    }
    bool real(int) {
        m_out.emplace_back(m_data.readBD());
        return m_data.ok();
    }
    bool reference(int) {
        if (m_next >= m_kept.dwgHandles.size())
            return false;
        // The unsigned type marks the field as a reference: Fields hands it out only when asked
        // for uint64_t, while integers are kept as int64_t.
        m_out.emplace_back(static_cast<uint64_t>(m_kept.dwgHandles[m_next++].getHandle()));
        return true;
    }
    // The layout has to account for all of the data (up to the byte padding files before 2007 may leave)
    // and every reference.
    bool whole(DwgVersion version) const {
        const bool exact = version >= DwgVersion::R2007 ? m_data.remainingBits() == 0 : m_data.remainingBits() < 8;
        // The layout has no text, so a record with string data is not of this form.
        return exact && m_next == m_kept.dwgHandles.size() && m_kept.dwgStringBits == 0;
    }

private:
    DwgBitReader m_data;
    const OdDbProxyData& m_kept;
    std::vector<DwgKeptValue>& m_out;
    size_t m_next = 0;
};

// The groups in order, a point's coordinates as groups of their own.
class FromDxf {
public:
    FromDxf(const OdResBuf* rb, std::vector<DwgKeptValue>& out) : m_out(out) {
        for (; rb; rb = rb->next().get()) {
            // Subclass markers are skipped because the layout has no step for them; ToDxf puts its
            // own in front.
            if (rb->restype() == 100)
                continue;
            if (rb->holdsPoint()) {
                // A point under code 10 becomes items 10, 20 and 30, and one under 11 becomes 11,
                // 21 and 31, which is how walk asks for them.
                const OdGePoint3d p = rb->getPoint3d();
                m_items.push_back({rb->restype(), p.x, rb});
                m_items.push_back({rb->restype() + 10, p.y, rb});
                m_items.push_back({rb->restype() + 20, p.z, rb});
            } else {
                m_items.push_back({rb->restype(), rb->getDouble(), rb});
            }
        }
    }
    bool integer(int code) {
        const Item* i = take(code);
        if (i)
            m_out.emplace_back(i->rb->getInt64());
        return i != nullptr;
    }
    bool count(int code, int64_t& n, int64_t most) {
        const Item* i = take(code);
        if (!i)
            return false;
        n = i->rb->getInt64();
        m_out.emplace_back(n);
        // A cell or a content needs several groups, so a count above the number of items cannot be
        // met.
        return n >= 0 && n <= most && static_cast<size_t>(n) <= m_items.size();
    }
    bool real(int code) {
        const Item* i = take(code);
        if (i)
            m_out.emplace_back(i->number);
        return i != nullptr;
    }
    bool reference(int code) {
        const Item* i = take(code);
        if (!i)
            return false;
        const OdDbObjectId id = i->rb->getObjectId();
        // Where the group gives no object id, the handle it holds itself is kept.
        m_out.emplace_back(static_cast<uint64_t>(id.isNull() ? i->rb->getHandle() : id.getHandle()));
        return true;
    }
    bool whole() const { return m_at == m_items.size(); }

private:
    struct Item {
        int code;
        double number;
        const OdResBuf* rb;
    };
    // Takes the next item only if it has the code asked for. Nothing is searched or skipped, so a
    // missing, extra or misplaced group ends the walk.
    const Item* take(int code) {
        if (m_at >= m_items.size() || m_items[m_at].code != code)
            return nullptr;
        return &m_items[m_at++];
    }
    std::vector<Item> m_items;
    size_t m_at = 0;
    std::vector<DwgKeptValue>& m_out;
};

// Hands the fields out in order, each of the kind the layout asks for.
class Fields {
public:
    explicit Fields(const std::vector<DwgKeptValue>& fields) : m_fields(fields) {}
    std::optional<int64_t> integer() { return next<int64_t>(); }
    std::optional<double> real() { return next<double>(); }
    std::optional<uint64_t> reference() { return next<uint64_t>(); }
    bool whole() const { return m_at == m_fields.size(); }

private:
    template <class T>
    std::optional<T> next() {
        if (m_at >= m_fields.size())
            return std::nullopt;
        // The type must match exactly, with no conversion between integer, real and reference. The
        // position moves on even after a mismatch, which does no harm as the walk ends there.
        if (const T* v = std::get_if<T>(&m_fields[m_at++]))
            return *v;
        return std::nullopt;
    }
    const std::vector<DwgKeptValue>& m_fields;
    size_t m_at = 0;
};

// Writes while it checks, so fields that turn out wrong halfway leave the earlier ones in both
// writers.
class ToDwg {
public:
    ToDwg(const std::vector<DwgKeptValue>& fields, DwgBitWriter& data, DwgBitWriter& handles)
        : m_fields(fields), m_data(data), m_handles(handles) {}
    bool integer(int) {
        const auto v = m_fields.integer();
        // The cast keeps the low 32 bits, so -1 goes out as 0xFFFFFFFF.
        if (v)
            m_data.writeBL(static_cast<uint32_t>(*v));
        return v.has_value();
    }
    bool count(int, int64_t& n, int64_t most) {
        const auto v = m_fields.integer();
        n = v.value_or(0);
        if (!v || n < 0 || n > most)
            return false;
        m_data.writeBL(static_cast<uint32_t>(n));
        return true;
    }
    bool real(int) {
        const auto v = m_fields.real();
        if (v)
            m_data.writeBD(*v);
        return v.has_value();
    }
    bool reference(int) {
        const auto v = m_fields.reference();
        if (v)
            m_handles.writeH(kSoftPointer, *v);
        return v.has_value();
    }
    bool whole() const { return m_fields.whole(); }

private:
    Fields m_fields;
    DwgBitWriter& m_data;
    DwgBitWriter& m_handles;
};

// Builds the chain of groups as the walk goes; its count, unlike that of ToDwg, adds the group
// before checking the range, as a failed chain is dropped whole.
class ToDxf {
public:
    ToDxf(const std::vector<DwgKeptValue>& fields, OdDbDatabase* db) : m_fields(fields), m_db(db) {
        add(OdResBuf::newRb(100, OdString(L"AcDbTableGeometry")));
    }
    bool integer(int code) {
        const auto v = m_fields.integer();
        if (v)
            add(OdResBuf::newRb(code, *v));
        return v.has_value();
    }
    bool count(int code, int64_t& n, int64_t most) {
        const auto v = m_fields.integer();
        n = v.value_or(0);
        if (v)
            add(OdResBuf::newRb(code, n));
        return v && n >= 0 && n <= most;
    }
    bool real(int code) {
        const auto v = m_fields.real();
        if (!v)
            return false;
        // The corners go as points: their x starts them, y and z follow in the same item.
        if (code == 10 || code == 11) {
            m_point = OdGePoint3d(*v, 0, 0);
        } else if (code == 20 || code == 21) {
            m_point.y = *v;
        } else if (code == 30 || code == 31) {
            m_point.z = *v;
            // The code goes back to that of x: 30 gives 10 and 31 gives 11. Fields 1, 2, 0 under
            // 10, 20, 30 thus leave as one group 10 with the point (1, 2, 0).
            add(OdResBuf::newRb(code - 20, m_point));
        } else {
            add(OdResBuf::newRb(code, *v));
        }
        return true;
    }
    bool reference(int code) {
        const auto v = m_fields.reference();
        // A zero handle or a missing database still gives a group, with a null id, so that the
        // groups keep their sequence.
        if (v)
            add(OdResBuf::newRb(code, *v && m_db ? m_db->getOdDbObjectId(OdDbHandle(*v)) : OdDbObjectId()));
        return v.has_value();
    }
    bool whole() const { return m_fields.whole(); }
    OdResBufPtr take() { return std::move(m_head); }

private:
    // m_head owns the chain, while m_tail only marks where the next group is linked.
    void add(OdResBufPtr rb) { m_tail = m_tail ? odResBufLink(m_tail, std::move(rb)) : (m_head = std::move(rb)).get(); }
    Fields m_fields;
    OdDbDatabase* m_db;
    OdResBufPtr m_head;
    OdResBuf* m_tail = nullptr;
    // Carries x and y from call to call until z completes the corner.
    OdGePoint3d m_point;
};

}  // namespace

// On false, out may hold the fields read up to the failure, so use it only after true.
bool dwgTableGeometryFieldsFromDwg(const OdDbProxyData& kept, DwgVersion version, std::vector<DwgKeptValue>& out) {
    out.clear();
    FromDwg v(kept, version, out);
    return walk(v) && v.whole(version);
}

// Null groups give no items, so the first step of the walk fails and the result is false.
bool dwgTableGeometryFieldsFromDxf(const OdResBuf* groups, std::vector<DwgKeptValue>& out) {
    out.clear();
    FromDxf v(groups, out);
    return walk(v) && v.whole();
}

// Fields left over are noticed only after the rest is written; on false the caller has to discard
// what both writers received.
bool dwgWriteTableGeometryFields(const std::vector<DwgKeptValue>& fields, DwgBitWriter& data, DwgBitWriter& handles) {
    ToDwg v(fields, data, handles);
    return walk(v) && v.whole();
}

// A null result stands for fields that break off, have a wrong kind or count, or run on past the
// layout.
OdResBufPtr dwgTableGeometryFieldsAsDxf(const std::vector<DwgKeptValue>& fields, OdDbDatabase* db) {
    ToDxf v(fields, db);
    return walk(v) && v.whole() ? v.take() : OdResBufPtr();
}

}  // namespace kit::dwg
