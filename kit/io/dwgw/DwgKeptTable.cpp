#include "kit/io/dwgw/DwgKeptTable.h"

#include <numbers>
#include <optional>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbSymbolTableRecord.h"
#include "kit/db/DbTable.h"
#include "kit/db/DbTableContent.h"
#include "kit/db/DbTableStyle.h"
#include "kit/io/dwg/DwgTable.h"
#include "kit/io/dwg/DwgTableContent.h"
#include "kit/io/dwgw/DwgBitWriter.h"

namespace kit::dwg {
namespace {

// The fields are the groups in the form DXF of 2007 gives them, whatever the table was read from: its
// cells' overrides whole (32 bits) and their texts as values.
constexpr OdDb::DwgVersion kFieldsForm = OdDb::vAC21;
// Text styles are references in the record and names in DXF.
constexpr int kTextStyle = 7;
// Cells, rows and columns past these are damage, not a table.
constexpr std::int64_t kMostRowsOrColumns = 100000;
constexpr std::int64_t kMostCells = 1000000;

bool isReference(int code) {
    switch (OdDxfCode::_getType(code)) {
        case OdDxfCode::SoftPointerId:
        case OdDxfCode::HardPointerId:
        case OdDxfCode::SoftOwnershipId:
        case OdDxfCode::HardOwnershipId:
            return true;
        default:
            return false;
    }
}

uint64_t handleOf(const OdResBuf* rb) {
    const OdDbObjectId id = rb->getObjectId();
    return static_cast<uint64_t>(id.isNull() ? rb->getHandle() : id.getHandle());
}

OdDbSymbolTablePtr textStyles(OdDbDatabase* db) {
    return db ? OdDbSymbolTable::cast(db->getTextStyleTableId().openObject()) : OdDbSymbolTablePtr();
}

// Bytes as the fields keep them: two hex digits each.
std::wstring hexOf(const OdBinaryData& bytes) {
    static const wchar_t digits[] = L"0123456789ABCDEF";
    std::wstring out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

bool bytesOfHex(const std::wstring& hex, std::vector<std::uint8_t>& out) {
    if (hex.size() % 2)
        return false;
    auto digit = [](wchar_t c) { return c >= L'0' && c <= L'9' ? c - L'0' : c >= L'A' && c <= L'F' ? c - L'A' + 10 : -1; };
    out.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out.push_back(std::uint8_t(hi * 16 + lo));
    }
    return true;
}

// The groups as fields: the code, then its value. The block reference's name is left out: the record
// names the block by its reference, and DXF writers rename anonymous blocks as they please. (Names of
// a table's own and of a data table's columns stay.)
bool fieldsOfGroups(const OdResBuf* rb, OdDbDatabase* db, std::vector<DwgKeptValue>& out) {
    bool ownNames = false;
    for (; rb; rb = rb->next().get()) {
        const int c = rb->restype();
        if (c == 100)
            ownNames = rb->getString() == L"AcDbTable" || rb->getString() == L"AcDbDataTable";
        if (c == 2 && !ownNames)
            continue;
        if (rb->holdsPoint()) {
            const OdGePoint3d p = rb->getPoint3d();
            for (int i = 0; i < 3; ++i) {
                out.emplace_back(int64_t{c + 10 * i});
                out.emplace_back(i == 0 ? p.x : i == 1 ? p.y : p.z);
            }
            continue;
        }
        out.emplace_back(int64_t{c});
        if (c == kTextStyle) {
            // A reference as decoded from DWG, a name as read from DXF.
            uint64_t h = static_cast<uint64_t>(rb->getObjectId().getHandle());
            if (!h) {
                OdDbSymbolTablePtr styles = textStyles(db);
                h = styles.isNull() ? 0 : static_cast<uint64_t>(styles->getAt(rb->getString()).getHandle());
            }
            if (!h)
                return false;
            out.emplace_back(h);
            continue;
        }
        if (isReference(c)) {
            out.emplace_back(handleOf(rb));
            continue;
        }
        if (OdDxfCode::_getType(c) == OdDxfCode::BinaryChunk) {
            out.emplace_back(hexOf(rb->getBinaryChunk()));
            continue;
        }
        switch (OdDxfCode::_getType(c)) {
            case OdDxfCode::Double:
            case OdDxfCode::Angle:
            case OdDxfCode::Point:
                out.emplace_back(rb->getDouble());
                break;
            case OdDxfCode::Bool:
            case OdDxfCode::Integer8:
            case OdDxfCode::Integer16:
            case OdDxfCode::Integer32:
            case OdDxfCode::Integer64:
                out.emplace_back(rb->getInt64());
                break;
            default:
                out.emplace_back(std::wstring(rb->getString().c_str()));
                break;
        }
    }
    return true;
}

// An object's DXF groups from its subclass marker `name` on, whatever the source put before it.
const OdResBuf* fromMarker(const OdResBuf* rb, const wchar_t* name) {
    for (; rb; rb = rb->next().get())
        if (rb->restype() == 100 && rb->getString() == name)
            return rb;
    return nullptr;
}

// The groups a kept object's fields come from: its DXF groups from the marker on, or those its DWG
// data decode to (held in `decoded`).
const OdResBuf* keptGroups(const OdDbObject* obj, const OdDbProxyData& kept, const wchar_t* marker,
                           OdResBufPtr (*decode)(const OdDbObject*, const OdDbProxyData&), OdResBufPtr& decoded) {
    if (kept.dwgVersion == OdDb::kDHL_Unknown)
        return fromMarker(kept.dxfGroups.get(), marker);
    decoded = decode(obj, kept);
    return decoded.get();
}

struct Group {
    int code = 0;
    const DwgKeptValue* value = nullptr;
};

// Reads the fields back as groups, in order, and hands them out as the record's layout asks for them.
class Reader {
public:
    explicit Reader(const std::vector<DwgKeptValue>& fields) {
        for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
            const int64_t* code = std::get_if<int64_t>(&fields[i]);
            if (!code) {
                m_ok = false;
                return;
            }
            m_groups.push_back({static_cast<int>(*code), &fields[i + 1]});
        }
        m_ok = fields.size() % 2 == 0;
    }
    bool ok() const { return m_ok; }
    std::size_t size() const { return m_groups.size(); }
    std::size_t at() const { return m_at; }
    void seek(std::size_t i) { m_at = i; }
    const Group* peek() const { return m_at < m_groups.size() ? &m_groups[m_at] : nullptr; }
    const Group& operator[](std::size_t i) const { return m_groups[i]; }

    // The first group of `code` in [from, to), or null.
    const Group* find(int code, std::size_t from, std::size_t to) const {
        for (std::size_t i = from; i < to && i < m_groups.size(); ++i)
            if (m_groups[i].code == code)
                return &m_groups[i];
        return nullptr;
    }
    // The next group when it is of `code`; otherwise nothing is taken.
    const Group* take(int code) {
        if (m_at < m_groups.size() && m_groups[m_at].code == code)
            return &m_groups[m_at++];
        return nullptr;
    }

private:
    std::vector<Group> m_groups;
    std::size_t m_at = 0;
    bool m_ok = true;
};

std::optional<int64_t> intOf(const Group* g) {
    if (!g)
        return std::nullopt;
    if (auto* i = std::get_if<int64_t>(g->value))
        return *i;
    return std::nullopt;
}

std::optional<double> realOf(const Group* g) {
    if (!g)
        return std::nullopt;
    if (auto* d = std::get_if<double>(g->value))
        return *d;
    if (auto* i = std::get_if<int64_t>(g->value))
        return double(*i);
    return std::nullopt;
}

std::wstring textOf(const Group* g) {
    if (g)
        if (auto* s = std::get_if<std::wstring>(g->value))
            return *s;
    return std::wstring();
}

uint64_t referenceOf(const Group* g) {
    if (g)
        if (auto* h = std::get_if<uint64_t>(g->value))
            return *h;
    return 0;
}

// The flags a value of `type` has in the records of 2007 to 2013 (2018 leaves them to the reader): a
// value that is empty (none, a general one) or set, and that a text has its shown form. Verified on the
// 2007 sample and its twin for texts, reals and general values.
int64_t valueFlagsOf(int64_t type) {
    return type == 0 ? 7 : type == 512 ? 5 : type == 4 ? 6 : 2;
}

// Table colours are filed with their method in every release: by layer, by block, or an index.
void writeColor(DwgBitWriter& d, int64_t index) {
    uint32_t rgb = 0xC3000000u | static_cast<uint32_t>(index & 0xFF);
    if (index == 256)
        rgb = 0xC0000000u;
    else if (index == 0)
        rgb = 0xC1000000u;
    d.writeBS(static_cast<uint16_t>(index));
    d.writeBL(rgb);
    d.writeRC(0);
}

// One override's value, by the kind its group code says: a colour, a real or a short.
bool writeOverride(DwgBitWriter& d, const Group* g, int expectedCode) {
    if (!g || g->code != expectedCode)
        return false;
    const int c = g->code;
    if ((c >= 62 && c <= 69)) {
        auto v = intOf(g);
        if (!v)
            return false;
        writeColor(d, *v);
    } else if (c == 40 || c == 41 || c == 140) {
        auto v = realOf(g);
        if (!v)
            return false;
        d.writeBD(*v);
    } else if (c == 280 || c == 281) {
        auto v = intOf(g);
        if (!v)
            return false;
        d.writeB(*v != 0);
    } else if (c == 283) {
        auto v = intOf(g);
        if (!v)
            return false;
        d.writeB(*v == 0);  // stored as "no fill"
    } else {
        auto v = intOf(g);
        if (!v)
            return false;
        d.writeBS(static_cast<uint16_t>(*v));
    }
    return true;
}

// A cell's value (2007 on) from its groups (the fields give every cell one, the old form's text made
// a string value); false when the cell has none.
bool writeValue(DwgBitWriter& d, Reader& r, std::size_t from, std::size_t to) {
    std::size_t s = from;
    while (s < to && r[s].code != 301)
        ++s;
    if (s == to)
        return false;
    std::size_t end = s;
    while (end < to && r[end].code != 304)
        ++end;
    d.writeBL(static_cast<uint32_t>(intOf(r.find(92, from, s)).value_or(0)));
    d.writeBL(static_cast<uint32_t>(intOf(r.find(93, s, end)).value_or(0)));
    const int64_t type = intOf(r.find(90, s, end)).value_or(0);
    d.writeBL(static_cast<uint32_t>(type));
    switch (type) {
        case 0:
            break;
        case 1:
            d.writeBL(static_cast<uint32_t>(intOf(r.find(91, s, end)).value_or(0)));
            break;
        case 2:
            d.writeBD(realOf(r.find(140, s, end)).value_or(0));
            break;
        case 4: {
            const std::wstring data = textOf(r.find(1, s, end));
            d.writeBL(static_cast<uint32_t>((data.size() + 1) * 2));
            for (wchar_t ch : data) {
                d.writeRC(static_cast<uint8_t>(ch & 0xFF));
                d.writeRC(static_cast<uint8_t>((ch >> 8) & 0xFF));
            }
            d.writeRC(0);
            d.writeRC(0);
            break;
        }
        default:
            return false;
    }
    d.writeBL(static_cast<uint32_t>(intOf(r.find(94, s, end)).value_or(0)));
    d.writeTUnterminated(textOf(r.find(300, s, end)));
    d.writeTUnterminated(textOf(r.find(302, s, end)));
    return true;
}

// The override bits of a cell with the group of each, in the order the record holds their values.
struct OverrideBit {
    uint32_t bit;
    int code;
};
constexpr OverrideBit kCellOverrides[] = {
    {0x01, 170},    {0x02, 283},    {0x04, 63},     {0x08, 64},     {0x20, 140},    {0x40, 69},
    {0x400, 279},   {0x4000, 289},  {0x80, 65},     {0x800, 275},   {0x8000, 285},  {0x100, 66},
    {0x1000, 276},  {0x10000, 286}, {0x200, 68},    {0x2000, 278},  {0x20000, 288},
};

bool writeCell(DwgBitWriter& d, DwgBitWriter& h, Reader& r, std::size_t from, std::size_t to, DwgVersion v) {
    const int64_t type = intOf(&r[from]).value_or(0);
    d.writeBS(static_cast<uint16_t>(type));
    d.writeRC(static_cast<uint8_t>(intOf(r.find(172, from, to)).value_or(0)));
    d.writeB(intOf(r.find(173, from, to)).value_or(0) != 0);
    d.writeB(intOf(r.find(174, from, to)).value_or(0) != 0);
    d.writeBL(static_cast<uint32_t>(intOf(r.find(175, from, to)).value_or(1)));
    d.writeBL(static_cast<uint32_t>(intOf(r.find(176, from, to)).value_or(1)));
    d.writeBD(realOf(r.find(145, from, to)).value_or(0));
    // The value's own groups are not the cell's: the cell's are looked for outside them.
    std::size_t valueStart = to, valueEnd = to;
    for (std::size_t i = from; i < to; ++i)
        if (r[i].code == 301) {
            valueStart = i;
            valueEnd = i;
            while (valueEnd < to && r[valueEnd].code != 304)
                ++valueEnd;
            break;
        }
    auto cellGroup = [&](int code) -> const Group* {
        if (const Group* g = r.find(code, from, valueStart))
            return g;
        return valueEnd < to ? r.find(code, valueEnd + 1, to) : nullptr;
    };
    // The text the cell shows: its own group before 2007, the value's from 2007 on.
    std::wstring text = textOf(cellGroup(1));
    if (const Group* shown = valueStart < to ? r.find(302, valueStart, valueEnd) : nullptr;
        text.empty() && shown)
        text = textOf(shown);
    if (type == 1 && v < DwgVersion::R2007)
        d.writeT(text);
    std::vector<std::pair<uint64_t, std::wstring>> attributes;
    if (type == 2) {
        d.writeBD(realOf(cellGroup(144)).value_or(1));
        for (std::size_t i = from; i < to; ++i)
            if (r[i].code == 331) {
                const Group* value = i + 1 < to && r[i + 1].code == 300 ? &r[i + 1] : nullptr;
                attributes.emplace_back(referenceOf(&r[i]), textOf(value));
            }
        d.writeB(!attributes.empty());
        if (!attributes.empty()) {
            d.writeBS(static_cast<uint16_t>(attributes.size()));
            for (std::size_t k = 0; k < attributes.size(); ++k) {
                d.writeBS(static_cast<uint16_t>(k + 1));
                d.writeT(attributes[k].second);
            }
        }
    }
    const Group* flagsGroup = cellGroup(177);
    if (!flagsGroup)
        flagsGroup = cellGroup(91);
    const uint32_t overrides = static_cast<uint32_t>(intOf(flagsGroup).value_or(0));
    const int64_t virtualEdge = intOf(cellGroup(178)).value_or(0);
    d.writeB(overrides != 0 || virtualEdge != 0);
    if (overrides != 0 || virtualEdge != 0) {
        d.writeBL(overrides);
        d.writeRC(static_cast<uint8_t>(virtualEdge));
        for (const OverrideBit& o : kCellOverrides)
            if ((overrides & o.bit) && !writeOverride(d, cellGroup(o.code), o.code))
                return false;
    }
    if (v >= DwgVersion::R2007 && !writeValue(d, r, from, to))
        return false;
    h.writeH(5, referenceOf(cellGroup(type == 2 ? 340 : 344)));
    for (const auto& [ref, value] : attributes)
        h.writeH(5, ref);
    if (overrides & 0x10) {
        const Group* style = cellGroup(kTextStyle);
        if (!style)
            return false;
        h.writeH(5, referenceOf(style));
    }
    return true;
}

// The record part of the fields of a table read from 2010 on, after the old form's cells.
constexpr int kContentMark = 0;
const wchar_t* const kContentName = L"AcDbTableContent";

// The fields before the record part and the record part itself (empty when the table has none).
void splitAtContent(const std::vector<DwgKeptValue>& fields, std::vector<DwgKeptValue>& old,
                    std::vector<DwgKeptValue>& record) {
    std::size_t at = fields.size();
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2)
        if (const int64_t* code = std::get_if<int64_t>(&fields[i]); code && *code == kContentMark) {
            at = i;
            break;
        }
    old.assign(fields.begin(), fields.begin() + std::ptrdiff_t(at));
    record.assign(fields.begin() + std::ptrdiff_t(std::min(at + 2, fields.size())), fields.end());
}

// Writes the record part back as the layout of DwgTableContent.h walks it, each field taken in turn:
// a field of another code than the layout's next is no such record.
class ContentWriter {
public:
    // Values of 2018's form (flags of zero, no shown text) written into an earlier release get the flags
    // and shown texts that release's records have, as DXF gives them: `fillValues`.
    ContentWriter(Reader& r, DwgBitWriter& d, DwgBitWriter& h, bool fillValues = false)
        : m_r(r), m_d(d), m_h(h), m_fillValues(fillValues) {}
    bool ok() const { return m_ok; }
    void fail() { m_ok = false; }
    bool valuesHaveFormat() const { return m_d.version() >= DwgVersion::R2007; }
    std::uint32_t valueFlags() {
        std::uint32_t v = static_cast<std::uint32_t>(integer(93));
        const Group* type = m_r.peek();
        if (m_fillValues && v == 0 && type && type->code == 90) {
            const int64_t t = intOf(type).value_or(0);
            v = static_cast<std::uint32_t>(valueFlagsOf(t));
            // A general value holds no data in those releases.
            m_dropData = t == 512;
            m_fillShown = t == 4;
        }
        m_d.writeBL(v);
        return v;
    }
    std::uint32_t bl(int code) {
        const std::uint32_t v = static_cast<std::uint32_t>(integer(code));
        m_d.writeBL(v);
        return v;
    }
    std::uint32_t count(int code) {
        const std::uint32_t n = bl(code);
        if (n > table_content::kMostItems || n > m_r.size())
            fail();
        return m_ok ? n : 0;
    }
    std::uint32_t bs(int code) {
        const std::uint32_t v = static_cast<std::uint32_t>(integer(code));
        m_d.writeBS(static_cast<std::uint16_t>(v));
        return v;
    }
    std::uint32_t rc(int code) {
        const std::uint32_t v = static_cast<std::uint32_t>(integer(code));
        m_d.writeRC(static_cast<std::uint8_t>(v));
        return v;
    }
    void headFlag(bool release2010) {
        const Group* bit = m_r.take(table_content::kHeadBit);
        const Group* later = bit ? nullptr : take(table_content::kHeadLater);
        if (release2010)
            m_d.writeB(bit ? intOf(bit).value_or(1) != 0 : true);
        else
            m_d.writeBL(later ? static_cast<std::uint32_t>(intOf(later).value_or(0)) : 0);
    }
    void bd(int code) {
        const Group* g = take(code);
        m_d.writeBD(realOf(g).value_or(0));
    }
    // Texts of the content go as the samples have them, without their closing zero.
    void text(int code) {
        std::wstring t = textOf(take(code));
        if (code == 302 && m_fillShown && t.empty())
            t = m_shown;
        m_d.writeTUnterminated(t);
    }
    void terminatedText(int code) {
        const std::wstring t = textOf(take(code));
        if (!t.empty()) {
            m_d.writeT(t);
            return;
        }
        m_d.writeBS(1);
        m_d.writeRC(0);
    }
    void mark(int code, const wchar_t* text) {
        const Group* g = take(code);
        if (g && textOf(g) != text)
            fail();
        if (code == 304)
            m_fillShown = false;
    }
    void color(int code) {
        const int64_t index = integer(code);
        if (const Group* rgb = m_r.take(420)) {
            m_d.writeBS(static_cast<std::uint16_t>(index));
            m_d.writeBL(0xC2000000u | (static_cast<std::uint32_t>(intOf(rgb).value_or(0)) & 0xFFFFFF));
        } else {
            const std::uint32_t method = index == 256 ? 0xC0000000u : index == 0 ? 0xC1000000u
                                         : index == 257                      ? 0xC8000000u
                                                                             : 0xC3000000u | std::uint32_t(index & 0xFF);
            m_d.writeBS(static_cast<std::uint16_t>(method >> 24 == 0xC3 ? index : 0));
            m_d.writeBL(method);
        }
        m_d.writeRC(0);
    }
    void handle(int code, int dwgCode) { m_h.writeH(static_cast<std::uint8_t>(dwgCode), referenceOf(take(code))); }
    void valueText() {
        const std::wstring data = textOf(take(1));
        m_shown = data;
        m_d.writeBL(static_cast<std::uint32_t>((data.size() + 1) * 2));
        for (wchar_t ch : data) {
            m_d.writeRC(static_cast<std::uint8_t>(ch & 0xFF));
            m_d.writeRC(static_cast<std::uint8_t>((ch >> 8) & 0xFF));
        }
        m_d.writeRC(0);
        m_d.writeRC(0);
    }
    void valueBytes() {
        std::vector<std::uint8_t> bytes;
        if (!bytesOfHex(textOf(take(310)), bytes))
            fail();
        m_d.writeBL(static_cast<std::uint32_t>(bytes.size()));
        for (std::uint8_t b : bytes)
            m_d.writeRC(b);
    }

private:
    const Group* take(int code) {
        // The general value's data follow its type.
        if (m_dropData && code != 90 && m_r.peek() && m_r.peek()->code == 310) {
            m_dropData = false;
            m_r.take(310);
        }
        const Group* g = m_ok ? m_r.take(code) : nullptr;
        if (!g)
            fail();
        return g;
    }
    int64_t integer(int code) {
        const Group* g = take(code);
        const auto v = intOf(g);
        if (g && !v)
            fail();
        return v.value_or(0);
    }

    Reader& m_r;
    DwgBitWriter& m_d;
    DwgBitWriter& m_h;
    const bool m_fillValues;
    bool m_dropData = false, m_fillShown = false;
    std::wstring m_shown;
    bool m_ok = true;
};

// The block reference part of the record, from the groups before the table's marker.
void writePlacement(const Reader& r, std::size_t tableAt, DwgVersion v, DwgBitWriter& data) {
    auto ref = [&](int code, double def) { return realOf(r.find(code, 0, tableAt)).value_or(def); };
    data.write3BD({ref(10, 0), ref(20, 0), ref(30, 0)});
    const double sx = ref(41, 1), sy = ref(42, 1), sz = ref(43, 1);
    if (v < DwgVersion::R2000) {
        data.write3BD({sx, sy, sz});
    } else if (sx == 1 && sy == 1 && sz == 1) {
        data.writeBB(3);
    } else if (sx == 1) {
        data.writeBB(1);
        data.writeDD(sy, 1);
        data.writeDD(sz, 1);
    } else if (sx == sy && sx == sz) {
        data.writeBB(2);
        data.writeRD(sx);
    } else {
        data.writeBB(0);
        data.writeRD(sx);
        data.writeDD(sy, sx);
        data.writeDD(sz, sx);
    }
    data.writeBD(ref(50, 0) * std::numbers::pi / 180.0);
    data.write3BD({ref(210, 0), ref(220, 0), ref(230, 1)});
    data.writeB(false);  // a table owns no attributes
}

std::size_t tableMarkerOf(const Reader& r) {
    for (std::size_t i = 0; i < r.size(); ++i)
        if (r[i].code == 100 && textOf(&r[i]) == L"AcDbTable")
            return i;
    return r.size();
}

// The record part for a table known in the old form alone (read from DWG up to 2007 or from DXF), made
// as the CAD program makes that of a plain table: each column and row with its width or height and a
// format of its kind, each cell with its value as its one content, the spans as merged ranges, the
// table's direction and flags in the tail. Old-form overrides of cells or of the table, and block cells,
// have no such content: false for them.
class RecordMaker {
public:
    explicit RecordMaker(std::vector<DwgKeptValue>& out) : m_out(out) {}
    void add(int code, DwgKeptValue v) {
        m_out.emplace_back(int64_t{code});
        m_out.push_back(std::move(v));
    }
    void integer(int code, int64_t v) { add(code, v); }
    void mark(int code, const wchar_t* text) { add(code, std::wstring(text)); }
    void emptyCustomData() {
        mark(301, L"CUSTOMDATA");
        mark(1, L"DATAMAP_BEGIN");
        integer(90, 0);
        mark(309, L"DATAMAP_END");
    }
    void plainFormat(const wchar_t* name, int64_t kind) {
        mark(300, name);
        mark(1, L"TABLEFORMAT_BEGIN");
        integer(90, kind);
        integer(170, 0);
        mark(309, L"TABLEFORMAT_END");
    }
    // A column's or row's format of `kind` without properties, then its style and width or height.
    void formatAndSize(const DwgTablePartNames& names, int64_t kind, int64_t style, double size) {
        mark(1, names.formattedBegin);
        plainFormat(names.format, kind);
        mark(309, names.formattedEnd);
        mark(1, names.sizeBegin);
        integer(90, style);
        add(40, size);
        mark(309, names.sizeEnd);
    }

private:
    std::vector<DwgKeptValue>& m_out;
};

bool recordOfOldForm(const std::vector<DwgKeptValue>& old, DwgVersion v, std::vector<DwgKeptValue>& out) {
    namespace tc = table_content;
    Reader r(old);
    const std::size_t tableAt = tableMarkerOf(r);
    if (!r.ok() || tableAt == r.size())
        return false;
    std::size_t headEnd = tableAt + 1;
    while (headEnd < r.size() && r[headEnd].code != 141 && r[headEnd].code != 171)
        ++headEnd;
    auto head = [&](int code) { return intOf(r.find(code, tableAt, headEnd)); };
    const auto rows = head(91), cols = head(92);
    if (!rows || !cols || *rows <= 0 || *cols <= 0 || *rows > kMostRowsOrColumns || *cols > kMostRowsOrColumns ||
        *rows * *cols > kMostCells)
        return false;
    for (int code = 93; code <= 96; ++code)
        if (head(code).value_or(0) != 0)
            return false;
    std::vector<double> heights, widths;
    std::size_t at = headEnd;
    for (; at < r.size() && (r[at].code == 141 || r[at].code == 142); ++at)
        (r[at].code == 141 ? heights : widths).push_back(realOf(&r[at]).value_or(0));
    std::vector<std::size_t> cellStarts;
    for (std::size_t i = at; i < r.size(); ++i)
        if (r[i].code == 171)
            cellStarts.push_back(i);
    const std::size_t nRows = std::size_t(*rows), nCols = std::size_t(*cols);
    if (heights.size() != nRows || widths.size() != nCols || cellStarts.size() != nRows * nCols ||
        (cellStarts.empty() ? r.size() : cellStarts[0]) != at)
        return false;
    struct Range {
        int64_t top, left, bottom, right;
    };
    std::vector<Range> merged;
    RecordMaker m(out);
    out.clear();
    m.integer(tc::kHeadByte, 0);
    m.add(tc::kHeadReference, uint64_t{0});
    m.integer(tc::kHeadLong, 0);
    m.integer(v == DwgVersion::R2010 ? tc::kHeadBit : tc::kHeadLater, v == DwgVersion::R2010 ? 1 : 0);
    m.add(1, std::wstring());
    m.add(300, std::wstring());
    m.mark(100, L"AcDbLinkedTableData");
    m.integer(90, int64_t(nCols));
    for (double w : widths) {
        m.mark(300, L"COLUMN");
        m.mark(1, L"LINKEDTABLEDATACOLUMN_BEGIN");
        m.add(300, std::wstring());
        m.integer(91, 0);
        m.emptyCustomData();
        m.mark(309, L"LINKEDTABLEDATACOLUMN_END");
        m.formatAndSize(kColumnNames, 3, 0, w);
    }
    m.integer(91, int64_t(nRows));
    for (std::size_t row = 0; row < nRows; ++row) {
        m.mark(301, L"ROW");
        m.mark(1, L"LINKEDTABLEDATAROW_BEGIN");
        m.integer(90, int64_t(nCols));
        for (std::size_t col = 0; col < nCols; ++col) {
            const std::size_t k = row * nCols + col;
            const std::size_t from = cellStarts[k], to = k + 1 < cellStarts.size() ? cellStarts[k + 1] : r.size();
            // A text cell without overrides of its own (0x40000 marks a content's format, which has no
            // old groups), its value between its start and end.
            const int64_t overrides = intOf(r.find(91, from, to)).value_or(0) | intOf(r.find(177, from, to)).value_or(0);
            if (intOf(&r[from]).value_or(0) != 1 || (overrides & ~int64_t{0x40000}) != 0)
                return false;
            const int64_t spanColumns = intOf(r.find(175, from, to)).value_or(1);
            const int64_t spanRows = intOf(r.find(176, from, to)).value_or(1);
            if (spanColumns < 1 || spanRows < 1 || std::size_t(spanColumns) > nCols - col ||
                std::size_t(spanRows) > nRows - row)
                return false;
            if (spanColumns > 1 || spanRows > 1)
                merged.push_back({int64_t(row), int64_t(col), int64_t(row) + spanRows - 1, int64_t(col) + spanColumns - 1});
            std::size_t s = from;
            while (s < to && r[s].code != 301)
                ++s;
            std::size_t e = s;
            while (e < to && r[e].code != 304)
                ++e;
            if (e >= to)
                return false;
            const int64_t type = intOf(r.find(90, s, e)).value_or(0);
            const Group* data = type == 1 ? r.find(91, s, e) : type == 2 ? r.find(140, s, e) : type == 4 ? r.find(1, s, e) : nullptr;
            if ((type == 1 || type == 2 || type == 4) != (data != nullptr) || (type != 0 && !data))
                return false;
            m.mark(300, L"CELL");
            m.mark(1, L"LINKEDTABLEDATACELL_BEGIN");
            m.integer(90, 0);
            m.add(300, std::wstring());
            m.integer(91, 0);
            m.emptyCustomData();
            m.integer(92, 0);
            // An empty cell marked as formatted keeps an empty value with its format.
            const bool formatted = (overrides & 0x40000) != 0;
            m.integer(95, data || formatted ? 1 : 0);
            if (data || formatted) {
                m.mark(302, L"CONTENT");
                m.mark(1, L"CELLCONTENT_BEGIN");
                m.integer(90, 1);
                m.mark(300, L"VALUE");
                m.integer(93, intOf(r.find(93, s, e)).value_or(0));
                m.integer(90, type);
                if (data)
                    m.add(data->code, *data->value);
                m.integer(94, intOf(r.find(94, s, e)).value_or(0));
                m.add(300, textOf(r.find(300, s, e)));
                m.add(302, textOf(r.find(302, s, e)));
                m.mark(304, L"ACVALUE_END");
                m.integer(91, 0);
                m.mark(309, L"CELLCONTENT_END");
                m.mark(1, L"FORMATTEDCELLCONTENT_BEGIN");
                // The old form marks a content with a format of its own: one that overrides nothing.
                m.integer(170, formatted ? 1 : 0);
                if (formatted) {
                    m.mark(300, L"CONTENTFORMAT");
                    m.mark(1, L"CONTENTFORMAT_BEGIN");
                    for (int code : {90, 91, 92, 93})
                        m.integer(code, 0);
                    m.add(300, std::wstring());
                    m.add(40, 0.0);
                    m.add(140, 1.0);
                    m.integer(94, 0);
                    m.integer(62, 0);
                    m.add(340, uint64_t{0});
                    m.add(144, 0.0);
                    m.mark(309, L"CONTENTFORMAT_END");
                }
                m.mark(309, L"FORMATTEDCELLCONTENT_END");
            }
            m.mark(309, L"LINKEDTABLEDATACELL_END");
            m.mark(1, L"FORMATTEDTABLEDATACELL_BEGIN");
            m.plainFormat(L"CELLTABLEFORMAT", 1);
            m.mark(309, L"FORMATTEDTABLEDATACELL_END");
            m.mark(1, L"TABLECELL_BEGIN");
            m.integer(90, 0);
            m.integer(91, 0);
            m.mark(309, L"TABLECELL_END");
            m.add(tc::kCellReference, uint64_t{0});
        }
        m.integer(91, 0);
        m.emptyCustomData();
        m.mark(309, L"LINKEDTABLEDATAROW_END");
        // The row's style in the table style: title, header, then data, as the samples number them.
        m.formatAndSize(kRowNames, 2, row == 0 ? 1 : row == 1 ? 2 : 3, heights[row]);
    }
    m.integer(92, 0);
    m.mark(100, L"AcDbFormattedTableData");
    m.plainFormat(L"TABLEFORMAT", 4);
    m.integer(90, int64_t(merged.size()));
    for (const Range& range : merged) {
        m.integer(91, range.top);
        m.integer(92, range.left);
        m.integer(93, range.bottom);
        m.integer(94, range.right);
    }
    m.integer(tc::kTailFlags, head(90).value_or(0x16) & ~int64_t{0x10});
    const double direction[3] = {realOf(r.find(11, tableAt, headEnd)).value_or(1),
                                 realOf(r.find(21, tableAt, headEnd)).value_or(0),
                                 realOf(r.find(31, tableAt, headEnd)).value_or(0)};
    for (int k = 0; k < 3; ++k)
        m.add(tc::kTailDirection + k, direction[k]);
    m.integer(tc::kTailBreak, 0);
    m.integer(tc::kTailRanges, 1);
    for (int k = 0; k < 3; ++k)
        m.add(tc::kRangeAt + k, 0.0);
    m.integer(tc::kRangeFirst, 0);
    m.integer(tc::kRangeLast, int64_t(nRows) - 1);
    m.add(342, referenceOf(r.find(342, tableAt, headEnd)));
    return true;
}

// The record of 2010 on: the placement, its block, then the record part and its style.
bool writeContentRecord(const std::vector<DwgKeptValue>& old, const std::vector<DwgKeptValue>& record,
                        DwgVersion v, DwgBitWriter& data, DwgBitWriter& handles) {
    Reader placement(old), r(record);
    const std::size_t tableAt = tableMarkerOf(placement);
    if (!placement.ok() || !r.ok() || record.empty() || tableAt == placement.size())
        return false;
    const uint64_t block = referenceOf(placement.find(343, tableAt, placement.size()));
    if (!block)
        return false;
    writePlacement(placement, tableAt, v, data);
    handles.writeH(5, block);
    ContentWriter w(r, data, handles, v < DwgVersion::R2018);
    dwgWalkTableRecord(w, v == DwgVersion::R2010);
    const Group* style = r.take(342);
    if (!w.ok() || !style || r.peek())
        return false;
    handles.writeH(5, referenceOf(style));
    return true;
}

}  // namespace

bool dwgTableIsConvertible(const OdDbObject* obj) {
    const OdDbProxyData* kept = odDbKeptDataOf(obj);
    return kept && (kept->dwgVersion == OdDb::kDHL_Unknown || kept->dwgVersion <= OdDb::vAC32);
}

bool dwgTableRecordFits(const OdDbObject* obj, DwgVersion version) {
    if (version <= DwgVersion::R2007)
        return true;
    // From 2010 on the record carries its content: that of a record of those releases, or one made of
    // the old form's cells when they have one.
    const OdDbProxyData* kept = odDbKeptDataOf(obj);
    if (!kept)
        return false;
    if (kept->dwgVersion >= OdDb::vAC24 && kept->dwgVersion <= OdDb::vAC32)
        return true;
    std::vector<DwgKeptValue> fields, old, record;
    if (!obj->database() || !dwgTableFieldsFromKept(obj, *kept, fields))
        return false;
    splitAtContent(fields, old, record);
    return recordOfOldForm(old, version, record);
}

bool dwgTableFieldsFromKept(const OdDbObject* obj, const OdDbProxyData& kept, std::vector<DwgKeptValue>& out) {
    out.clear();
    // From 2010 on the record's cells come from its content, in the old form.
    OdResBufPtr decoded;
    const OdResBuf* groups = keptGroups(obj, kept, L"AcDbBlockReference", &dwgTableGroups, decoded);
    if (!groups || !fieldsOfGroups(odDbTableGroupsForVersion(groups, kFieldsForm).get(), obj->database(), out))
        return false;
    // A record of 2010 on keeps its own part whole after the old form's cells, for the records of those
    // releases.
    DwgVersion release = DwgVersion::R2007;
    if (kept.dwgVersion >= OdDb::vAC24) {
        const OdResBufPtr record = dwgTableRecordGroups(obj, kept);
        if (record.isNull())
            return false;
        out.emplace_back(int64_t{kContentMark});
        out.emplace_back(std::wstring(kContentName));
        if (!fieldsOfGroups(record.get(), obj->database(), out))
            return false;
        release = kept.dwgVersion == OdDb::vAC24 ? DwgVersion::R2010
                  : kept.dwgVersion == OdDb::vAC27 ? DwgVersion::R2013
                                                   : DwgVersion::R2018;
    }
    // The groups are only a table when they make a whole record (another program's may not; values of
    // kinds we have no groups for do not): a trial write tells, so a file is never left half written.
    for (DwgVersion v : {DwgVersion::R2007, release}) {
        DwgBitWriter data(v), strings(v), handles(v);
        data.setStringStream(&strings);
        if (!dwgWriteTableFields(obj, out, v, data, handles))
            return false;
    }
    return true;
}

bool dwgWriteTableFields(const OdDbObject* obj, const std::vector<DwgKeptValue>& fields, DwgVersion v,
                         DwgBitWriter& data, DwgBitWriter& handles) {
    std::vector<DwgKeptValue> old, record;
    splitAtContent(fields, old, record);
    if (!obj)
        return false;
    if (v >= DwgVersion::R2010) {
        if (record.empty() && !recordOfOldForm(old, v, record))
            return false;
        return writeContentRecord(old, record, v, data, handles);
    }
    Reader r(old);
    if (!r.ok())
        return false;
    const std::size_t tableAt = tableMarkerOf(r);
    if (tableAt == r.size())
        return false;
    writePlacement(r, tableAt, v, data);

    // The table's head runs up to its first row height; its overrides follow the last border flags.
    std::size_t headEnd = tableAt + 1;
    while (headEnd < r.size() && r[headEnd].code != 141 && r[headEnd].code != 171)
        ++headEnd;
    const uint64_t block = referenceOf(r.find(343, tableAt, headEnd));
    if (!block)
        return false;
    handles.writeH(5, block);
    handles.writeH(5, referenceOf(r.find(342, tableAt, headEnd)));
    std::size_t overridesAt = tableAt + 1;
    for (std::size_t i = tableAt + 1; i < headEnd; ++i)
        if (r[i].code >= 90 && r[i].code <= 96)
            overridesAt = i + 1;
    auto head = [&](int code) { return r.find(code, tableAt, overridesAt); };
    const auto rows = intOf(head(91)), cols = intOf(head(92));
    if (!rows || !cols || *rows <= 0 || *cols <= 0 || *rows > kMostRowsOrColumns || *cols > kMostRowsOrColumns ||
        *rows * *cols > kMostCells)
        return false;
    data.writeBS(static_cast<uint16_t>(intOf(head(90)).value_or(0)));
    data.write3BD({realOf(head(11)).value_or(1), realOf(head(21)).value_or(0), realOf(head(31)).value_or(0)});
    data.writeBL(static_cast<uint32_t>(*cols));
    data.writeBL(static_cast<uint32_t>(*rows));
    // Row heights and column widths, then the cells, one after the other.
    std::vector<double> heights, widths;
    std::size_t at = headEnd;
    for (; at < r.size() && (r[at].code == 141 || r[at].code == 142); ++at)
        (r[at].code == 141 ? heights : widths).push_back(realOf(&r[at]).value_or(0));
    if (heights.size() != std::size_t(*rows) || widths.size() != std::size_t(*cols))
        return false;
    for (double w : widths)
        data.writeBD(w);
    for (double hgt : heights)
        data.writeBD(hgt);
    std::vector<std::size_t> cellStarts;
    for (std::size_t i = at; i < r.size(); ++i)
        if (r[i].code == 171)
            cellStarts.push_back(i);
    if (cellStarts.size() != std::size_t(*rows * *cols) || (cellStarts.empty() ? r.size() : cellStarts[0]) != at)
        return false;
    for (std::size_t k = 0; k < cellStarts.size(); ++k)
        if (!writeCell(data, handles, r, cellStarts[k], k + 1 < cellStarts.size() ? cellStarts[k + 1] : r.size(),
                       v))
            return false;

    // Overrides of the whole table, their groups in the order of their flags (the rows go title,
    // header, data), then the border colours, lineweights and visibility of each row kind.
    r.seek(overridesAt);
    const uint32_t t = static_cast<uint32_t>(intOf(head(93)).value_or(0));
    data.writeB(t != 0);
    if (t)
        data.writeBL(t);
    struct TableBit {
        uint32_t bit;
        int code;
    };
    static constexpr TableBit kTableOverrides[] = {
        {0x01, 280},     {0x02, 281},     {0x04, 70},      {0x08, 40},      {0x10, 41},      {0x20, 64},
        {0x40, 64},      {0x80, 64},      {0x100, 283},    {0x200, 283},    {0x400, 283},    {0x800, 63},
        {0x1000, 63},    {0x2000, 63},    {0x4000, 170},   {0x8000, 170},   {0x10000, 170},  {0x100000, 140},
        {0x200000, 140}, {0x400000, 140},
    };
    for (const TableBit& b : kTableOverrides)
        if ((t & b.bit) && !writeOverride(data, r.take(b.code), b.code))
            return false;
    std::vector<uint64_t> rowStyles;
    for (uint32_t row = 0; row < 3; ++row)
        if (t & (0x20000u << row)) {
            const Group* style = r.take(kTextStyle);
            if (!style)
                return false;
            rowStyles.push_back(referenceOf(style));
        }
    for (int kind = 0; kind < 3; ++kind) {
        const uint32_t b = static_cast<uint32_t>(intOf(head(94 + kind)).value_or(0));
        data.writeB(b != 0);
        if (!b)
            continue;
        data.writeBL(b);
        for (int bit = 0; bit < 18; ++bit)
            if ((b & (1u << bit)) && !writeOverride(data, r.take((kind == 0 ? 64 : kind == 1 ? 274 : 284) + bit % 6),
                                                    (kind == 0 ? 64 : kind == 1 ? 274 : 284) + bit % 6))
                return false;
    }
    if (r.at() != headEnd)
        return false;
    for (uint64_t style : rowStyles)
        handles.writeH(5, style);
    return true;
}

OdResBufPtr dwgTableAsDxf(const OdDbObject* obj, const OdDbProxyData& kept) {
    if (kept.dwgVersion == OdDb::kDHL_Unknown)
        return OdResBufPtr();
    // Only what makes a whole record goes as its groups (the rest as the proxy record).
    std::vector<DwgKeptValue> fields;
    if (!dwgTableFieldsFromKept(obj, kept, fields))
        return OdResBufPtr();
    OdResBufPtr groups = dwgTableGroups(obj, kept);
    OdDbSymbolTablePtr styles = textStyles(obj->database());
    for (OdResBuf* rb = groups.get(); rb; rb = rb->next().get()) {
        if (rb->restype() != kTextStyle)
            continue;
        OdString name = L"Standard";
        if (auto rec = OdDbSymbolTableRecord::cast(rb->getObjectId().openObject()); !rec.isNull())
            name = rec->getName();
        rb->setString(name);
    }
    return groups;
}

}  // namespace kit::dwg

namespace kit::dwg {
namespace {

// The value groups as DXF of 2018 gives them, where the record leaves them to the reader (flags of
// zero, which earlier releases never write): the flags by the value's type, the shown text of a text,
// no data for a general value. Verified on the 2018 sample's twin for texts, reals and general values;
// empty values as the old form's twins have them.
void valuesAsDxf2018(OdResBuf* rb) {
    for (; rb; rb = rb->next().get()) {
        if (!(rb->restype() == 300 && rb->getString() == L"VALUE") &&
            !(rb->restype() == 301 && rb->getString() == L"DATAMAP_VALUE"))
            continue;
        OdResBuf* flags = rb->next().get();
        OdResBuf* type = flags ? flags->next().get() : nullptr;
        if (!flags || !type || flags->restype() != 93 || type->restype() != 90 || flags->getInt64() != 0)
            continue;
        const int64_t t = type->getInt64();
        flags->setValue(valueFlagsOf(t));
        if (t == 512 && type->next() && type->next()->restype() == 310)
            type->setNext(type->next()->next().get());
        if (t != 4 || !type->next() || type->next()->restype() != 1)
            continue;
        const OdString text = type->next()->getString();
        for (OdResBuf* v = type->next().get(); v && v->restype() != 304; v = v->next().get())
            if (v->restype() == 302 && v->getString().isEmpty())
                v->setString(text);
    }
}

// DXF gives no cell geometry: each cell's goes, its flag left unset.
void dropGeometry(OdResBuf* rb) {
    for (; rb; rb = rb->next().get()) {
        if (!(rb->restype() == 1 && rb->getString() == L"TABLECELL_BEGIN"))
            continue;
        OdResBuf* has = rb->next() ? rb->next()->next().get() : nullptr;
        if (!has || has->restype() != 91 || has->getInt64() == 0)
            continue;
        has->setValue(int64_t{0});
        OdResBuf* end = has->next().get();
        while (end && !(end->restype() == 309 && end->getString() == L"TABLECELL_END"))
            end = end->next().get();
        if (end)
            has->setNext(end);
    }
}

bool isValueMark(const Group& g) {
    return (g.code == 300 && textOf(&g) == L"VALUE") || (g.code == 301 && textOf(&g) == L"DATAMAP_VALUE");
}

// The code of the data a value of `type` holds, or 0 for none (the older form gives a general value
// an empty text).
int valueDataCode(int64_t type) {
    switch (type) {
        case 1: return 91;
        case 2: return 140;
        case 4:
        case 512: return 1;
        default: return 0;
    }
}

// A content's fields with their values in the form of the records of 2007 on (`formed`: flags, type,
// data, units, format and shown text) or of those before (type and data alone). The older ones get the
// flags of their type, no units or format, and a text's own text shown, as the 2007 twin gives the values
// of the 2000 one; the later ones go back only when they hold nothing more than that (2018's flags of
// zero and a general value's data, which the reader makes and drops, aside). False when a value is of
// another kind or says more than the older form holds.
bool contentValuesInForm(const std::vector<DwgKeptValue>& fields, bool formed, std::vector<DwgKeptValue>& out) {
    Reader r(fields);
    if (!r.ok())
        return false;
    out.clear();
    auto add = [&](int code, DwgKeptValue v) {
        out.emplace_back(int64_t{code});
        out.push_back(std::move(v));
    };
    auto next = [&](std::size_t& i, int code) { return i < r.size() && r[i].code == code ? &r[i++] : nullptr; };
    for (std::size_t i = 0; i < r.size();) {
        const Group& mark = r[i++];
        add(mark.code, *mark.value);
        if (!isValueMark(mark) || (i < r.size() && r[i].code == 93) == formed)
            continue;
        if (formed) {
            const std::optional<int64_t> type = intOf(next(i, 90));
            const int dataCode = type ? valueDataCode(*type) : 0;
            const Group* data = dataCode ? next(i, dataCode) : nullptr;
            if (!type || (*type != 0 && !data) || (*type == 512 && !textOf(data).empty()))
                return false;
            add(93, valueFlagsOf(*type));
            add(90, *type);
            if (data && *type != 512)
                add(dataCode, *data->value);
            add(94, int64_t{0});
            add(300, std::wstring());
            add(302, *type == 4 ? textOf(data) : std::wstring());
            add(304, std::wstring(L"ACVALUE_END"));
            continue;
        }
        const std::optional<int64_t> flags = intOf(next(i, 93)), type = intOf(next(i, 90));
        const int dataCode = type ? valueDataCode(*type) : 0;
        const Group* data = dataCode && *type != 512 ? next(i, dataCode) : nullptr;
        if (type == 512)
            next(i, 310);
        const std::optional<int64_t> units = intOf(next(i, 94));
        const Group* format = next(i, 300);
        const Group* shown = next(i, 302);
        if (!flags || !type || (*flags != 0 && *flags != valueFlagsOf(*type)) || (*type != 0 && *type != 512 && !data) ||
            units != 0 || !format || !textOf(format).empty() || !shown ||
            !(textOf(shown).empty() || (*type == 4 && textOf(shown) == textOf(data))) || !next(i, 304))
            return false;
        add(90, *type);
        if (*type == 512)
            add(1, std::wstring());
        else if (data)
            add(dataCode, *data->value);
    }
    return true;
}

bool valuesFormedIn(DwgVersion version) {
    return version >= DwgVersion::R2007;
}

}  // namespace

bool dwgIsTableContent(const OdDbObject* obj) {
    return obj && !OdDbTableContent::cast(obj).isNull();
}

bool dwgTableContentIsConvertible(const OdDbObject* obj) {
    const OdDbProxyData* kept = odDbKeptDataOf(obj);
    if (!kept)
        return false;
    if (kept->dwgVersion != OdDb::kDHL_Unknown)
        return true;
    std::vector<DwgKeptValue> fields;
    return obj->database() && dwgTableContentFieldsFromKept(obj, *kept, fields);
}

bool dwgTableContentFieldsAsStoredIn(const std::vector<DwgKeptValue>& given, DwgVersion version,
                                     std::vector<DwgKeptValue>& out) {
    // Values the release's records cannot hold keep the content whole in a proxy record: as they are.
    std::vector<DwgKeptValue> fields;
    if (!contentValuesInForm(given, valuesFormedIn(version), fields)) {
        out = given;
        return true;
    }
    out = fields;
    // 2018 stores them as they are, and so do the releases before 2007, in their own form.
    if (version >= DwgVersion::R2018 || !valuesFormedIn(version))
        return true;
    // As the writer gives the values of 2018's form to earlier releases: the fields written back, read.
    DwgBitWriter data(version), strings(version), handles(version);
    data.setStringStream(&strings);
    if (!dwgWriteTableContentFields(fields, version, data, handles))
        return false;
    out.clear();
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
        const int64_t* code = std::get_if<int64_t>(&fields[i]);
        const std::wstring* mark = std::get_if<std::wstring>(&fields[i + 1]);
        out.push_back(fields[i]);
        out.push_back(fields[i + 1]);
        if (!code || !mark || !((*code == 300 && *mark == L"VALUE") || (*code == 301 && *mark == L"DATAMAP_VALUE")) ||
            i + 5 >= fields.size())
            continue;
        const int64_t* flags = std::get_if<int64_t>(&fields[i + 3]);
        const int64_t* type = std::get_if<int64_t>(&fields[i + 5]);
        if (!flags || !type || *flags != 0)
            continue;
        const int64_t t = *type;
        out.push_back(fields[i + 2]);
        out.emplace_back(valueFlagsOf(t));
        out.push_back(fields[i + 4]);
        out.push_back(fields[i + 5]);
        std::size_t j = i + 6;
        if (t == 512 && j + 1 < fields.size() && std::get_if<int64_t>(&fields[j]) &&
            std::get<int64_t>(fields[j]) == 310)
            j += 2;
        std::wstring text;
        for (; j + 1 < fields.size(); j += 2) {
            const int64_t* c = std::get_if<int64_t>(&fields[j]);
            if (c && *c == 1 && t == 4 && std::get_if<std::wstring>(&fields[j + 1]))
                text = std::get<std::wstring>(fields[j + 1]);
            out.push_back(fields[j]);
            const std::wstring* v = std::get_if<std::wstring>(&fields[j + 1]);
            out.push_back(c && *c == 302 && t == 4 && v && v->empty() ? DwgKeptValue(text) : fields[j + 1]);
            if (c && *c == 304)
                break;
        }
        i = j;
    }
    return true;
}

bool dwgTableContentRecordFits(const OdDbObject* obj, DwgVersion version) {
    const OdDbProxyData* kept = odDbKeptDataOf(obj);
    std::vector<DwgKeptValue> fields, own;
    return kept && obj->database() && dwgTableContentFieldsFromKept(obj, *kept, fields) &&
           contentValuesInForm(fields, valuesFormedIn(version), own);
}

bool dwgTableContentFieldsFromKept(const OdDbObject* obj, const OdDbProxyData& kept, std::vector<DwgKeptValue>& out) {
    out.clear();
    OdResBufPtr decoded;
    const OdResBuf* groups = keptGroups(obj, kept, L"AcDbLinkedData", &dwgTableContentGroups, decoded);
    if (!groups || !fieldsOfGroups(groups, obj->database(), out))
        return false;
    // They are a content when they walk to their end in the form their values are of (the release the
    // record is of; DXF of a release before 2007 gives the older form).
    Reader r(out);
    bool formed = true;
    for (std::size_t i = 0; r.ok() && i + 1 < r.size(); ++i)
        if (isValueMark(r[i])) {
            formed = r[i + 1].code == 93;
            break;
        }
    const DwgVersion form = formed ? DwgVersion::R2007 : DwgVersion::R2004;
    DwgBitWriter data(form), strings(form), handles(form);
    data.setStringStream(&strings);
    return dwgWriteTableContentFields(out, form, data, handles);
}

bool dwgWriteTableContentFields(const std::vector<DwgKeptValue>& given, DwgVersion version, DwgBitWriter& data,
                                DwgBitWriter& handles) {
    std::vector<DwgKeptValue> fields;
    if (!contentValuesInForm(given, valuesFormedIn(version), fields))
        return false;
    Reader r(fields);
    if (!r.ok())
        return false;
    ContentWriter w(r, data, handles, version < DwgVersion::R2018);
    w.mark(100, L"AcDbLinkedData");
    dwgWalkTableContent(w, false);
    w.mark(100, L"AcDbTableContent");
    w.handle(340, kContentSoftPointer);
    return w.ok() && !r.peek();
}

OdResBufPtr dwgTableContentAsDxf(const OdDbObject* obj, const OdDbProxyData& kept) {
    std::vector<DwgKeptValue> fields;
    if (kept.dwgVersion == OdDb::kDHL_Unknown || !dwgTableContentFieldsFromKept(obj, kept, fields))
        return OdResBufPtr();
    OdResBufPtr groups = dwgTableContentGroups(obj, kept);
    dropGeometry(groups.get());
    // Values of 2018's form carried into a record of another release are given as 2018's are.
    valuesAsDxf2018(groups.get());
    return groups;
}

}  // namespace kit::dwg

namespace kit::dwg {
namespace {

// The fields of a record of the walk `walk` from its groups, checked by writing them back: groups that
// do not walk to their end are no such record.
template <class Walk>
bool walkedFields(const OdResBuf* groups, OdDbDatabase* db, Walk walk, std::vector<DwgKeptValue>& out) {
    out.clear();
    if (!groups || !fieldsOfGroups(groups, db, out))
        return false;
    DwgBitWriter data(DwgVersion::R2010), strings(DwgVersion::R2010), handles(DwgVersion::R2010);
    data.setStringStream(&strings);
    return walk(out, DwgVersion::R2010, data, handles);
}

const wchar_t* const kDataTableMarker = L"AcDbDataTable";

template <class WalkOf>
bool writeWalked(const std::vector<DwgKeptValue>& fields, DwgBitWriter& data, DwgBitWriter& handles,
                 const wchar_t* marker, WalkOf walk) {
    Reader r(fields);
    if (!r.ok())
        return false;
    ContentWriter w(r, data, handles);
    w.mark(100, marker);
    walk(w);
    return w.ok() && !r.peek();
}

}  // namespace

bool dwgIsCellStyleMap(const OdDbObject* obj) {
    const OdDbProxyObject* proxy = OdDbProxyObject::cast(obj).get();
    return proxy && proxy->proxyData().originalDxfName == OdString(L"CELLSTYLEMAP");
}

bool dwgCellStyleMapIsConvertible(const OdDbObject* obj) {
    const OdDbProxyData* kept = dwgIsCellStyleMap(obj) ? odDbKeptDataOf(obj) : nullptr;
    std::vector<DwgKeptValue> fields;
    return kept && obj->database() && dwgCellStyleMapFieldsFromKept(obj, *kept, fields);
}

bool dwgCellStyleMapFieldsFromKept(const OdDbObject* obj, const OdDbProxyData& kept, std::vector<DwgKeptValue>& out) {
    OdResBufPtr decoded;
    const OdResBuf* groups = keptGroups(obj, kept, L"AcDbCellStyleMap", &dwgCellStyleMapGroups, decoded);
    return walkedFields(groups, obj->database(), &dwgWriteCellStyleMapFields, out);
}

bool dwgWriteCellStyleMapFields(const std::vector<DwgKeptValue>& fields, DwgVersion, DwgBitWriter& data,
                                DwgBitWriter& handles) {
    return writeWalked(fields, data, handles, L"AcDbCellStyleMap",
                       [](ContentWriter& w) { dwgWalkCellStyleMap(w); });
}

OdResBufPtr dwgCellStyleMapAsDxf(const OdDbObject* obj, const OdDbProxyData& kept) {
    std::vector<DwgKeptValue> fields;
    if (kept.dwgVersion == OdDb::kDHL_Unknown || !dwgCellStyleMapFieldsFromKept(obj, kept, fields))
        return OdResBufPtr();
    return dwgCellStyleMapGroups(obj, kept);
}

bool dwgIsDataTable(const OdDbObject* obj) {
    const OdDbProxyObject* proxy = OdDbProxyObject::cast(obj).get();
    if (!proxy)
        return false;
    // DXF of 2000 names the class by its old DXF name, the files of the other releases DATATABLE.
    const OdString& name = proxy->proxyData().originalDxfName;
    return name == OdString(L"DATATABLE") || name == OdString(L"ACDBDATATABLE");
}

bool dwgDataTableIsConvertible(const OdDbObject* obj) {
    const OdDbProxyData* kept = dwgIsDataTable(obj) ? odDbKeptDataOf(obj) : nullptr;
    std::vector<DwgKeptValue> fields;
    return kept && obj->database() && dwgDataTableFieldsFromKept(obj, *kept, fields);
}

bool dwgDataTableFieldsFromKept(const OdDbObject* obj, const OdDbProxyData& kept, std::vector<DwgKeptValue>& out) {
    OdResBufPtr decoded;
    const OdResBuf* groups = keptGroups(obj, kept, kDataTableMarker, &dwgDataTableGroups, decoded);
    // DXF of 2000 marks the groups with the old name too: the fields have the one marker.
    if (const OdResBuf* old = kept.dwgVersion == OdDb::kDHL_Unknown && !groups
                                  ? fromMarker(kept.dxfGroups.get(), L"ACDBDATATABLE")
                                  : nullptr) {
        decoded = OdResBuf::newRb(100, OdString(kDataTableMarker));
        decoded->setNext(old->next());
        groups = decoded.get();
    }
    return walkedFields(groups, obj->database(), &dwgWriteDataTableFields, out);
}

bool dwgWriteDataTableFields(const std::vector<DwgKeptValue>& fields, DwgVersion, DwgBitWriter& data,
                             DwgBitWriter& handles) {
    return writeWalked(fields, data, handles, kDataTableMarker, [](ContentWriter& w) { dwgWalkDataTable(w); });
}

OdResBufPtr dwgDataTableAsDxf(const OdDbObject* obj, const OdDbProxyData& kept) {
    std::vector<DwgKeptValue> fields;
    if (kept.dwgVersion == OdDb::kDHL_Unknown || !dwgDataTableFieldsFromKept(obj, kept, fields))
        return OdResBufPtr();
    return dwgDataTableGroups(obj, kept);
}

bool dwgTableStyleRecordFieldsFromKept(const OdDbObject* obj, const OdDbProxyData& kept,
                                       std::vector<DwgKeptValue>& out) {
    const OdResBufPtr groups = dwgTableStyleRecordGroups(obj, kept);
    return walkedFields(groups.get(), obj->database(), &dwgWriteTableStyleRecordFields, out);
}

bool dwgWriteTableStyleRecordFields(const std::vector<DwgKeptValue>& fields, DwgVersion version,
                                    DwgBitWriter& data, DwgBitWriter& handles) {
    return version >= DwgVersion::R2010 &&
           writeWalked(fields, data, handles, L"AcDbTableStyle",
                       [](ContentWriter& w) { dwgWalkTableStyle(w); });
}

}  // namespace kit::dwg
