#include "kit/io/dwg/DwgTable.h"

#include <atomic>
#include <cmath>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCodePages.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbTable.h"
#include "kit/db/DbTableContent.h"
#include "kit/db/DbTableStyle.h"
#include "kit/io/dwg/DwgBitReader.h"
#include "kit/io/dwg/DwgCodePage.h"
#include "kit/io/dwg/DwgTableContent.h"

namespace kit::dwg {
namespace {

constexpr double kPi = 3.14159265358979323846;
// A cell takes at least this many bits (type, flags, spans, rotation, override flag): counts that the
// data cannot hold are damage, refused before anything is made for them.
constexpr std::size_t kLeastCellBits = 19;
constexpr std::uint64_t kMostCells = 1000000;

bool releaseOf(OdDb::DwgVersion v, DwgVersion& out) {
    switch (v) {
        case OdDb::vAC12: out = DwgVersion::R13; return true;
        case OdDb::vAC14: out = DwgVersion::R14; return true;
        case OdDb::vAC15: out = DwgVersion::R2000; return true;
        case OdDb::vAC18: out = DwgVersion::R2004; return true;
        case OdDb::vAC21: out = DwgVersion::R2007; return true;
        case OdDb::vAC24: out = DwgVersion::R2010; return true;
        case OdDb::vAC27: out = DwgVersion::R2013; return true;
        case OdDb::vAC32: out = DwgVersion::R2018; return true;
        default: return false;
    }
}

class Groups {
public:
    template <class T>
    void add(int code, const T& value) {
        OdResBufPtr rb = OdResBuf::newRb(code, value);
        if (!m_head) {
            m_head = rb;
            m_tail = m_head.get();
        } else {
            m_tail = odResBufLink(m_tail, std::move(rb));
        }
    }
    void addInt(int code, std::int64_t v) { add(code, v); }
    void addCopy(const OdResBuf* item) {
        OdResBufPtr rb = OdResBuf::newRb(item->restype());
        rb->copyFrom(item);
        if (!m_head) {
            m_head = rb;
            m_tail = m_head.get();
        } else {
            m_tail = odResBufLink(m_tail, std::move(rb));
        }
    }
    // Moves the groups of `other` to the end of these.
    void append(Groups& other) {
        if (!other.m_head)
            return;
        if (!m_head)
            m_head = other.m_head;
        else
            odResBufLink(m_tail, OdResBufPtr(other.m_head));
        m_tail = other.m_tail;
        other.m_head = OdResBufPtr();
        other.m_tail = nullptr;
    }
    OdResBufPtr take() { return std::move(m_head); }

private:
    OdResBufPtr m_head;
    OdResBuf* m_tail = nullptr;
};

// The data of one kept record: its bits, 2007-or-later texts in their own stream, its references in order.
class Source {
public:
    Source(const OdDbObject* obj, const OdDbProxyData& kept, DwgVersion version)
        : m_data(kept.dwgData.data(), kept.dwgData.size(), version),
          m_strings(kept.dwgStrings.data(), kept.dwgStrings.size(), version),
          m_kept(kept),
          m_version(version) {
        m_data.setEnd(static_cast<std::size_t>(kept.dwgDataBits));
        m_strings.setEnd(static_cast<std::size_t>(kept.dwgStringBits));
        if (OdDbDatabase* db = obj->database())
            m_data.setCodePage(kit::dwgNumberOfDxfCodePage(db->getDWGCODEPAGE().toUtf8()));
        if (version >= DwgVersion::R2007)
            m_data.setStringStream(&m_strings);
    }
    DwgBitReader& d() { return m_data; }
    DwgVersion version() const { return m_version; }
    OdDbObjectId handle() { return m_next < m_kept.dwgHandles.size() ? m_kept.dwgHandles[m_next++] : OdDbObjectId(); }
    // The code of the next reference (relative ones count as the soft pointers they were resolved from);
    // -1 when there are no more.
    int nextHandleCode() const {
        if (m_next >= m_kept.dwgHandles.size())
            return -1;
        const int code = m_next < m_kept.dwgHandleCodes.size() ? m_kept.dwgHandleCodes[m_next] : 5;
        return code > 5 ? 5 : code;
    }
    bool handlesUsed() const { return m_next == m_kept.dwgHandles.size(); }
    OdString text() { return OdString(m_data.readT().c_str()); }
    // Table colours carry their method, true colour and names in every release (the 2004 form of the
    // colour); the method byte says how to read them: by layer, by block, an index.
    std::int64_t color() {
        const std::int64_t index = m_data.readBSd();
        const std::uint32_t rgb = m_data.readBL();
        const std::uint8_t flags = m_data.readRC();
        if (flags & 1)
            m_data.readT();
        if (flags & 2)
            m_data.readT();
        switch (rgb >> 24) {
            case 0xC0: return 256;
            case 0xC1: return 0;
            case 0xC3: return rgb & 0xFF;
            default: return index > 0 && index <= 256 ? index : 7;  // a true colour: its nearest index is not kept
        }
    }
    // The data must end where the layout says, or it is not what we think it is.
    bool endsWhole() const {
        if (!m_data.ok() || !m_strings.ok())
            return false;
        return m_version >= DwgVersion::R2007 ? m_data.remainingBits() == 0 : m_data.remainingBits() < 8;
    }

private:
    DwgBitReader m_data;
    DwgBitReader m_strings;
    const OdDbProxyData& m_kept;
    DwgVersion m_version;
    std::size_t m_next = 0;
};

// A cell's or the table's border of one edge: colour, lineweight and visibility, each when its flag is set.
void readEdge(Source& s, Groups& g, std::uint32_t flags, std::uint32_t colorBit, std::uint32_t weightBit,
              std::uint32_t visibleBit, int colorCode, int weightCode, int visibleCode) {
    if (flags & colorBit)
        g.addInt(colorCode, s.color());
    if (flags & weightBit)
        g.addInt(weightCode, s.d().readBSd());
    if (flags & visibleBit)
        g.addInt(visibleCode, s.d().readBSd());
}

// The value of a cell (2007 on) as its groups: the cell's extended flags, then between its start and end
// the value's flags, its data by type, units, format and the text it shows. Data of other types (dates,
// points, buffers) are their bytes as a binary group, for the text beside them to be drawn: no DXF
// groups we know of stand for them, so such a table goes to files as it was read.
bool readValue(Source& s, Groups& g) {
    DwgBitReader& d = s.d();
    g.addInt(92, d.readBL());
    g.add(301, OdString(L"CELL_VALUE"));
    g.addInt(93, d.readBL());
    const std::uint32_t type = d.readBL();
    g.addInt(90, type);
    switch (type) {
        case 0: break;
        case 1: g.addInt(91, d.readBLd()); break;
        case 2: g.add(140, d.readBD()); break;
        case 4: {
            // A byte count, then the text as UTF-16 with its closing zero.
            const std::uint32_t n = d.readBL();
            if (!d.ok() || n % 2 || std::size_t(n) * 8 > d.remainingBits())
                return false;
            OdString data;
            for (std::uint32_t i = 0; i < n; i += 2) {
                const std::uint8_t lo = d.readRC(), hi = d.readRC();
                if (lo || hi)
                    data += wchar_t(lo | (hi << 8));
            }
            g.add(1, data);
            break;
        }
        default: {
            const std::uint32_t n = d.readBL();
            if (!d.ok() || std::size_t(n) * 8 > d.remainingBits())
                return false;
            OdBinaryData bytes(n);
            for (std::uint8_t& byte : bytes)
                byte = d.readRC();
            g.add(310, bytes);
        }
    }
    g.addInt(94, d.readBL());
    g.add(300, s.text());
    g.add(302, s.text());
    g.add(304, OdString(L"ACVALUE_END"));
    return d.ok();
}

// Reads a table's content (2010 on) into its groups as the walk of its layout asks for them. Colours
// and texts are taken only in the forms the samples have (no colour names, value texts closed by their
// zero), so that the groups write back to the same bits; anything else stops the read.
class ContentReader {
public:
    ContentReader(Source& s, Groups& g) : m_s(s), m_d(s.d()), m_g(g) {}
    bool ok() const { return m_ok && m_d.ok(); }
    void fail() { m_ok = false; }
    // DXF gives longs signed (a border's lineweight by layer is -2).
    std::uint32_t bl(int code) {
        const std::uint32_t v = m_d.readBL();
        m_g.addInt(code, static_cast<std::int32_t>(v));
        return ok() ? v : 0;
    }
    std::uint32_t valueFlags() { return bl(93); }
    bool valuesHaveFormat() const { return m_s.version() >= DwgVersion::R2007; }
    // A count: each item takes two bits at least, so more than the data can hold is damage.
    std::uint32_t count(int code) {
        const std::uint32_t n = bl(code);
        if (n > table_content::kMostItems || std::size_t(n) * 2 > m_d.remainingBits())
            fail();
        return ok() ? n : 0;
    }
    std::uint32_t bs(int code) {
        const std::uint32_t v = m_d.readBS();
        m_g.addInt(code, v);
        return ok() ? v : 0;
    }
    std::uint32_t rc(int code) {
        const std::uint32_t v = m_d.readRC();
        m_g.addInt(code, v);
        return v;
    }
    void headFlag(bool release2010) {
        if (release2010)
            m_g.addInt(table_content::kHeadBit, m_d.readB());
        else
            m_g.addInt(table_content::kHeadLater, m_d.readBL());
    }
    void bd(int code) { m_g.add(code, m_d.readBD()); }
    void text(int code) { m_g.add(code, m_s.text()); }
    // A text before 2007 that keeps its closing zero when empty too: one without is not the form seen.
    void terminatedText(int code) {
        const std::uint16_t n = m_d.readBS();
        if (!ok() || n == 0 || std::size_t(n) * 8 > m_d.remainingBits()) {
            fail();
            return;
        }
        std::string bytes(n, '\0');
        for (char& c : bytes)
            c = static_cast<char>(m_d.readRC());
        if (bytes.back() != '\0')
            fail();
        bytes.pop_back();
        m_g.add(code, OdString(dwgDecodeText(bytes, m_d.codePage()).c_str()));
    }
    void mark(int code, const wchar_t* text) { m_g.add(code, OdString(text)); }
    // By layer, by block, none, an index or a true colour (its index beside it, 420 the colour).
    void color(int code) {
        const std::uint32_t index = m_d.readBS();
        const std::uint32_t rgb = m_d.readBL();
        if (m_d.readRC() != 0) {
            fail();  // named colours: not seen
            return;
        }
        switch (rgb >> 24) {
            case 0xC0: m_g.addInt(code, 256); break;
            case 0xC1: m_g.addInt(code, 0); break;
            case 0xC8: m_g.addInt(code, 257); break;
            case 0xC3: m_g.addInt(code, rgb & 0xFF); break;
            case 0xC2:
                m_g.addInt(code, index);
                m_g.addInt(420, rgb & 0xFFFFFF);
                return;
            default: fail(); return;
        }
        if (index != ((rgb >> 24) == 0xC3 ? (rgb & 0xFF) : 0))
            fail();
    }
    void handle(int code, int dwgCode) {
        if (m_s.nextHandleCode() != dwgCode) {
            fail();
            return;
        }
        m_g.add(code, m_s.handle());
    }
    // A text value: its bytes (UTF-16 and a closing zero) counted before them.
    void valueText() {
        const std::uint32_t n = m_d.readBL();
        if (!ok() || n < 2 || n % 2 || std::size_t(n) * 8 > m_d.remainingBits()) {
            fail();
            return;
        }
        OdString data;
        for (std::uint32_t i = 0; i < n; i += 2) {
            const wchar_t ch = wchar_t(m_d.readRC() | (m_d.readRC() << 8));
            if ((ch == 0) != (i + 2 == n))
                fail();
            if (ch)
                data += ch;
        }
        m_g.add(1, data);
    }
    void valueBytes() {
        const std::uint32_t n = m_d.readBL();
        if (!ok() || std::size_t(n) * 8 > m_d.remainingBits()) {
            fail();
            return;
        }
        OdBinaryData bytes(n);
        for (std::uint8_t& byte : bytes)
            byte = m_d.readRC();
        m_g.add(310, bytes);
    }

private:
    Source& m_s;
    DwgBitReader& m_d;
    Groups& m_g;
    bool m_ok = true;
};

// The record's groups in order, for the walk of the old form's cells below.
std::vector<const OdResBuf*> listOf(const OdResBuf* rb) {
    std::vector<const OdResBuf*> out;
    for (; rb; rb = rb->next().get())
        out.push_back(rb);
    return out;
}

bool isGroup(const OdResBuf* rb, int code, const wchar_t* text) {
    return rb->restype() == code && rb->getString() == text;
}

struct OldCell {
    bool merged = false;
    std::int64_t spanColumns = 1, spanRows = 1;
    // The first content's value, when it shows something: its groups from the flags to the end.
    std::vector<const OdResBuf*> value;
    bool formatted = false;
};

// The cells of the old form (2007 and before, as DXF writes every release's) from the content of a
// record of 2010 on: rows and columns, their sizes, each cell's span and its value. Verified on the
// 2010, 2013 and 2018 samples against their twins' table groups: a cell whose first content holds a text
// or number is a text cell with the content's value, flagged 0x40000 when the content has its own format;
// a cell without one (no content, an empty text, an empty or general value) shows an empty value. The value flags
// say there is a formatted text (4) and that the value is set (2); 2018 leaves both, and the shown text,
// to the reader. Formats of rows, columns and the table, and contents other than values (fields, blocks)
// have no groups here: such a table is not decoded.
bool oldFormOfContent(const OdResBuf* record, Groups& g) {
    const std::vector<const OdResBuf*> r = listOf(record);
    std::vector<double> widths, heights;
    std::vector<OldCell> cells;
    std::size_t rows = 0, columns = 0;
    std::size_t i = 0;
    auto at = [&](std::size_t k) -> const OdResBuf* { return k < r.size() ? r[k] : nullptr; };
    for (; i < r.size(); ++i) {
        const OdResBuf* rb = r[i];
        if (isGroup(rb, 1, L"TABLECOLUMN_BEGIN") && at(i + 2)) {
            widths.push_back(at(i + 2)->getDouble());
        } else if (isGroup(rb, 1, L"TABLEROW_BEGIN") && at(i + 2)) {
            heights.push_back(at(i + 2)->getDouble());
        } else if (isGroup(rb, 301, L"ROW")) {
            ++rows;
        } else if (isGroup(rb, 300, L"CELL")) {
            cells.emplace_back();
        } else if ((isGroup(rb, 300, L"COLUMNTABLEFORMAT") || isGroup(rb, 300, L"ROWTABLEFORMAT") ||
                    isGroup(rb, 300, L"TABLEFORMAT")) &&
                   at(i + 3) && at(i + 3)->getInt64() != 0) {
            return false;  // properties of a row, column or the table
        } else if (isGroup(rb, 1, L"CELLCONTENT_BEGIN") && !cells.empty() && at(i + 1)) {
            if (at(i + 1)->getInt64() != 1)
                return false;
            OldCell& cell = cells.back();
            std::size_t end = i + 3;
            while (end < r.size() && r[end]->restype() != 304)
                ++end;
            if (end == r.size())
                return false;
            const bool first = cell.value.empty() && !cell.formatted;
            std::size_t next = end;
            while (next < r.size() && !isGroup(r[next], 1, L"FORMATTEDCELLCONTENT_BEGIN"))
                ++next;
            if (!first || next + 1 >= r.size())
                continue;
            const std::int64_t flags = r[i + 3]->getInt64(), type = r[i + 4]->getInt64();
            // A general value (512) is one not set; dates, points and the like have no old form here.
            if (type != 0 && type != 1 && type != 2 && type != 4 && type != 512)
                return false;
            const OdResBuf* data = type == 0 || type == 512 || (flags & 1) ? nullptr : r[i + 5];
            const bool shows = data && !(type == 4 && data->getString().isEmpty());
            cell.formatted = r[next + 1]->getInt64() != 0;
            if (shows) {
                cell.value.assign(r.begin() + std::ptrdiff_t(i + 3), r.begin() + std::ptrdiff_t(end + 1));
            } else {
                // Only an unset value keeps the mark of a format (as our own records carry the old
                // form's formatted empty cells); an empty text's does not, as the 2018 twin shows.
                cell.formatted = cell.formatted && type == 0;
                cell.value.clear();
                // An empty content: the cell shows nothing, as one without content.
                cell.value.push_back(nullptr);
            }
        } else if (isGroup(rb, 100, L"AcDbFormattedTableData")) {
            break;
        }
    }
    columns = widths.size();
    if (rows == 0 || columns == 0 || heights.size() != rows || cells.size() != rows * columns)
        return false;
    // The merged ranges follow the table's format.
    while (i < r.size() && !isGroup(r[i], 309, L"TABLEFORMAT_END"))
        ++i;
    if (++i >= r.size())
        return false;
    const std::int64_t merged = r[i]->getInt64();
    if (merged < 0 || i + 1 + std::size_t(merged) * 4 > r.size())
        return false;
    for (std::int64_t m = 0; m < merged; ++m) {
        const std::int64_t top = r[i + 1 + m * 4]->getInt64(), left = r[i + 2 + m * 4]->getInt64();
        const std::int64_t bottom = r[i + 3 + m * 4]->getInt64(), right = r[i + 4 + m * 4]->getInt64();
        if (top < 0 || left < 0 || bottom < top || right < left || std::size_t(bottom) >= rows ||
            std::size_t(right) >= columns)
            return false;
        for (std::int64_t row = top; row <= bottom; ++row)
            for (std::int64_t col = left; col <= right; ++col)
                cells[std::size_t(row) * columns + std::size_t(col)].merged = row != top || col != left;
        OldCell& first = cells[std::size_t(top) * columns + std::size_t(left)];
        first.spanColumns = right - left + 1;
        first.spanRows = bottom - top + 1;
    }
    g.addInt(91, std::int64_t(rows));
    g.addInt(92, std::int64_t(columns));
    for (int k = 93; k <= 96; ++k)
        g.addInt(k, 0);
    for (double h : heights)
        g.add(141, h);
    for (double w : widths)
        g.add(142, w);
    for (const OldCell& cell : cells) {
        const bool shows = !cell.value.empty() && cell.value[0];
        g.addInt(171, 1);
        g.addInt(172, 0);
        g.addInt(173, cell.merged);
        g.addInt(174, 0);
        g.addInt(175, cell.spanColumns);
        g.addInt(176, cell.spanRows);
        g.addInt(91, cell.formatted ? 0x40000 : 0);
        g.addInt(178, 0);
        g.add(145, 0.0);
        g.addInt(92, 0);
        g.add(301, OdString(L"CELL_VALUE"));
        if (!shows) {
            g.addInt(93, 7);
            g.addInt(90, 0);
            g.addInt(94, 0);
            g.add(300, OdString());
            g.add(302, OdString());
            g.add(304, OdString(L"ACVALUE_END"));
            continue;
        }
        const std::vector<const OdResBuf*>& v = cell.value;
        const std::int64_t type = v[1]->getInt64();
        const OdResBuf* data = v[2];
        // The groups after the data: units, format, the shown text, the end.
        const std::size_t tail = v.size() - 4;
        OdString shown = v[tail + 2]->getString();
        if (shown.isEmpty() && type == 4)
            shown = data->getString();
        g.addInt(93, v[0]->getInt64() | 2 | (shown.isEmpty() ? 0 : 4));
        g.addInt(90, type);
        g.addCopy(data);
        g.addInt(94, v[tail]->getInt64());
        g.add(300, v[tail + 1]->getString());
        g.add(302, shown);
        g.add(304, OdString(L"ACVALUE_END"));
    }
    return true;
}

// The name of the table's picture block, as the DXF block reference names it.
OdString blockName(const OdDbObjectId& block) {
    OdDbBlockTableRecordPtr rec = OdDbBlockTableRecord::cast(block.openObject());
    return rec.isNull() ? OdString() : rec->getName();
}

struct Placement {
    DwgPoint3 at, scale{1, 1, 1}, normal;
    double rotation = 0;
};

// The block reference part of the record; false when the table owns attributes (not the layout we know).
bool readPlacement(Source& s, Placement& p) {
    DwgBitReader& d = s.d();
    p.at = d.read3BD();
    if (s.version() < DwgVersion::R2000) {
        p.scale = d.read3BD();
    } else {
        switch (d.readBB()) {
            case 3: break;
            case 1: p.scale = {1, d.readDD(1), d.readDD(1)}; break;
            case 2: {
                const double x = d.readRD();
                p.scale = {x, x, x};
                break;
            }
            default: {
                const double x = d.readRD();
                p.scale = {x, d.readDD(x), d.readDD(x)};
            }
        }
    }
    p.rotation = d.readBD();
    p.normal = d.read3BD();
    return !d.readB() && d.ok();
}

// The record of 2010 on after its block reference part, as its own groups (null when it does not
// decode to its last bit, string and reference); its style is its last reference.
OdResBufPtr contentRecordGroups(Source& s, OdDbObjectId& style) {
    Groups record;
    ContentReader reader(s, record);
    dwgWalkTableRecord(reader, s.version() == DwgVersion::R2010);
    if (!reader.ok() || s.nextHandleCode() != kContentSoftPointer)
        return OdResBufPtr();
    style = s.handle();
    if (!s.handlesUsed() || !s.endsWhole())
        return OdResBufPtr();
    return record.take();
}

// The table groups of a record of 2010 on in the old form: its style, picture block, direction and flags
// from the record's tail (the old flags are the tail's with 0x10, as the samples' twins have them), then
// the cells from the content.
bool recordGroups(Source& s, Groups& g, const OdDbObjectId& block) {
    OdDbObjectId style;
    const OdResBufPtr record = contentRecordGroups(s, style);
    if (record.isNull())
        return false;
    std::int64_t flags = 0;
    double direction[3] = {1, 0, 0};
    for (const OdResBuf* rb = record.get(); rb; rb = rb->next().get()) {
        if (rb->restype() == table_content::kTailFlags)
            flags = rb->getInt64();
        else if (rb->restype() >= table_content::kTailDirection && rb->restype() < table_content::kTailDirection + 3)
            direction[rb->restype() - table_content::kTailDirection] = rb->getDouble();
    }
    if (!style.isNull())
        g.add(342, style);
    g.add(343, block);
    g.add(11, OdGePoint3d(direction[0], direction[1], direction[2]));
    g.addInt(90, flags | 0x10);
    return oldFormOfContent(record.get(), g);
}

OdResBufPtr tableGroups(const OdDbObject* obj, const OdDbProxyData& kept, DwgVersion version) {
    Source s(obj, kept, version);
    DwgBitReader& d = s.d();
    Groups g;
    Placement p;
    if (!readPlacement(s, p))
        return OdResBufPtr();
    const DwgPoint3 at = p.at, scale = p.scale, normal = p.normal;
    const double rotation = p.rotation;
    const OdDbObjectId block = s.handle();
    // From 2010 on the style is the last reference, after the content's.
    const OdDbObjectId style = version >= DwgVersion::R2010 ? OdDbObjectId() : s.handle();
    g.add(100, OdString(L"AcDbBlockReference"));
    if (const OdString name = blockName(block); !name.isEmpty())
        g.add(2, name);
    g.add(10, OdGePoint3d(at.x, at.y, at.z));
    // Scales of one, no rotation and the world's normal are the groups' defaults, left out as DXF does.
    const double scales[3] = {scale.x, scale.y, scale.z};
    for (int i = 0; i < 3; ++i)
        if (scales[i] != 1)
            g.add(41 + i, scales[i]);
    if (rotation != 0)
        g.add(50, rotation * 180 / kPi);
    if (normal.x != 0 || normal.y != 0 || normal.z != 1)
        g.add(210, OdGePoint3d(normal.x, normal.y, normal.z));
    g.add(100, OdString(L"AcDbTable"));
    if (version >= DwgVersion::R2010)
        return recordGroups(s, g, block) ? g.take() : OdResBufPtr();
    if (!style.isNull())
        g.add(342, style);
    g.add(343, block);
    const std::int64_t flags = d.readBS();
    const DwgPoint3 dir = d.read3BD();
    const std::uint32_t cols = d.readBL(), rows = d.readBL();
    const std::uint64_t cells = std::uint64_t(rows) * cols;
    if (!d.ok() || cells == 0 || cells > kMostCells || (rows + std::uint64_t(cols)) * 2 > d.remainingBits() ||
        cells * kLeastCellBits > d.remainingBits())
        return OdResBufPtr();
    g.add(11, OdGePoint3d(dir.x, dir.y, dir.z));
    g.addInt(90, flags);
    g.addInt(91, rows);
    g.addInt(92, cols);
    std::vector<double> widths(cols), heights(rows);
    for (double& w : widths)
        w = d.readBD();
    for (double& h : heights)
        h = d.readBD();
    // The cells come first in the data and last in the groups, after the table's overrides.
    Groups cellGroups;
    for (double h : heights)
        cellGroups.add(141, h);
    for (double w : widths)
        cellGroups.add(142, w);
    for (std::uint64_t i = 0; i < cells && d.ok(); ++i) {
        const std::int64_t type = d.readBS();
        cellGroups.addInt(171, type);
        cellGroups.addInt(172, d.readRC());
        cellGroups.addInt(173, d.readB());
        cellGroups.addInt(174, d.readB());
        cellGroups.addInt(175, d.readBL());
        cellGroups.addInt(176, d.readBL());
        const double cellRotation = d.readBD();
        OdString text;
        if (type == 1 && version < DwgVersion::R2007)
            text = s.text();
        double blockScale = 1;
        std::vector<OdString> attributes;
        if (type == 2) {
            blockScale = d.readBD();
            if (d.readB()) {
                const std::uint32_t n = d.readBS();
                if (std::size_t(n) * 4 > d.remainingBits())
                    return OdResBufPtr();
                for (std::uint32_t k = 0; k < n && d.ok(); ++k) {
                    d.readBS();  // the attribute definition's index
                    attributes.push_back(s.text());
                }
            }
        }
        std::uint32_t overrides = 0;
        std::int64_t virtualEdge = 0;
        Groups props;
        if (d.readB()) {
            overrides = d.readBL();
            virtualEdge = d.readRC();
            if (overrides & 0x01)
                props.addInt(170, d.readBS());
            if (overrides & 0x02)
                props.addInt(283, d.readB() ? 0 : 1);  // stored as "no fill"
            if (overrides & 0x04)
                props.addInt(63, s.color());
            if (overrides & 0x08)
                props.addInt(64, s.color());
            if (overrides & 0x20)
                props.add(140, d.readBD());
            readEdge(s, props, overrides, 0x40, 0x400, 0x4000, 69, 279, 289);
            readEdge(s, props, overrides, 0x80, 0x800, 0x8000, 65, 275, 285);
            readEdge(s, props, overrides, 0x100, 0x1000, 0x10000, 66, 276, 286);
            readEdge(s, props, overrides, 0x200, 0x2000, 0x20000, 68, 278, 288);
        }
        // From 2007 on the overrides are group 91 and the text is the cell's value.
        cellGroups.addInt(version >= DwgVersion::R2007 ? 91 : 177, overrides);
        cellGroups.addInt(178, virtualEdge);
        cellGroups.add(145, cellRotation);
        if (version >= DwgVersion::R2007) {
            Groups value;
            if (!readValue(s, value))
                return OdResBufPtr();
            cellGroups.append(value);
        }
        // References of the cell: its block (or a text's field), the attribute definitions, its text style.
        const OdDbObjectId cellRef = s.handle();
        if (type == 2) {
            cellGroups.add(340, cellRef);
            cellGroups.add(144, blockScale);
            cellGroups.addInt(179, std::int64_t(attributes.size()));
            for (const OdString& value : attributes) {
                cellGroups.add(331, s.handle());
                cellGroups.add(300, value);
            }
        } else {
            if (version < DwgVersion::R2007)
                cellGroups.add(1, text);
            if (!cellRef.isNull())
                cellGroups.add(344, cellRef);
        }
        if (overrides & 0x10)
            cellGroups.add(7, s.handle());
        cellGroups.append(props);
    }
    // Overrides of the whole table, in the order of their flags; the rows go title, header, data.
    const std::uint32_t t = d.readB() ? d.readBL() : 0;
    g.addInt(93, t);
    Groups table;
    if (t & 0x01)
        table.addInt(280, d.readB());
    if (t & 0x02)
        table.addInt(281, d.readB());
    if (t & 0x04)
        table.addInt(70, d.readBS());
    if (t & 0x08)
        table.add(40, d.readBD());
    if (t & 0x10)
        table.add(41, d.readBD());
    for (std::uint32_t row = 0; row < 3; ++row)
        if (t & (0x20u << row))
            table.addInt(64, s.color());
    for (std::uint32_t row = 0; row < 3; ++row)
        if (t & (0x100u << row))
            table.addInt(283, d.readB() ? 0 : 1);
    for (std::uint32_t row = 0; row < 3; ++row)
        if (t & (0x800u << row))
            table.addInt(63, s.color());
    for (std::uint32_t row = 0; row < 3; ++row)
        if (t & (0x4000u << row))
            table.addInt(170, d.readBS());
    for (std::uint32_t row = 0; row < 3; ++row)
        if (t & (0x100000u << row))
            table.add(140, d.readBD());
    for (std::uint32_t row = 0; row < 3; ++row)
        if (t & (0x20000u << row))
            table.add(7, s.handle());
    // Border colours (94), lineweights (95) and visibility (96): six edges of each row kind.
    for (int kind = 0; kind < 3; ++kind) {
        const std::uint32_t b = d.readB() ? d.readBL() : 0;
        g.addInt(94 + kind, b);
        for (int bit = 0; bit < 18; ++bit) {
            if (!(b & (1u << bit)))
                continue;
            if (kind == 0)
                table.addInt(64 + bit % 6, s.color());
            else
                table.addInt((kind == 1 ? 274 : 284) + bit % 6, d.readBSd());
        }
    }
    g.append(table);
    g.append(cellGroups);
    if (!s.endsWhole())
        return OdResBufPtr();
    return g.take();
}

std::atomic<DwgTableStyleRecordReader> g_styleRecordReader{nullptr};

OdResBufPtr styleGroups(const OdDbObject* obj, const OdDbProxyData& kept, DwgVersion version) {
    if (version >= DwgVersion::R2010) {
        const DwgTableStyleRecordReader read = g_styleRecordReader;
        return read ? read(obj, kept) : OdResBufPtr();
    }
    Source s(obj, kept, version);
    DwgBitReader& d = s.d();
    Groups g;
    g.add(100, OdString(L"AcDbTableStyle"));
    g.add(3, s.text());
    g.addInt(70, d.readBS());
    g.addInt(71, d.readBS());
    g.add(40, d.readBD());
    g.add(41, d.readBD());
    g.addInt(280, d.readB());
    g.addInt(281, d.readB());
    // The data, title and header rows.
    for (int row = 0; row < 3 && d.ok(); ++row) {
        g.add(7, s.handle());
        g.add(140, d.readBD());
        g.addInt(170, d.readBS());
        g.addInt(62, s.color());
        g.addInt(63, s.color());
        g.addInt(283, d.readB());
        for (int edge = 0; edge < 6; ++edge) {
            g.addInt(274 + edge, d.readBSd());
            g.addInt(284 + edge, d.readB());
            g.addInt(64 + edge, s.color());
        }
        if (version >= DwgVersion::R2007) {
            d.readBL();  // data type
            d.readBL();  // unit type
            s.text();    // format
        }
    }
    if (!s.endsWhole())
        return OdResBufPtr();
    return g.take();
}

}  // namespace

OdResBufPtr dwgTableContentGroups(const OdDbObject* obj, const OdDbProxyData& kept) {
    DwgVersion version;
    if (!obj || !OdDbTableContent::cast(obj) || !releaseOf(kept.dwgVersion, version) || kept.dwgData.empty())
        return OdResBufPtr();
    Source s(obj, kept, version);
    Groups g;
    g.add(100, OdString(L"AcDbLinkedData"));
    ContentReader reader(s, g);
    dwgWalkTableContent(reader, false);
    if (!reader.ok() || s.nextHandleCode() != kContentSoftPointer)
        return OdResBufPtr();
    g.add(100, OdString(L"AcDbTableContent"));
    g.add(340, s.handle());
    if (!s.handlesUsed() || !s.endsWhole())
        return OdResBufPtr();
    return g.take();
}

namespace {

// The groups of a record the walk `walk` lays out, from `marker` on; null when the data are not that
// layout to their last bit, string and reference.
template <class Walk>
OdResBufPtr walkedGroups(const OdDbObject* obj, const OdDbProxyData& kept, DwgVersion version, const wchar_t* marker,
                         Walk walk) {
    Source s(obj, kept, version);
    Groups g;
    g.add(100, OdString(marker));
    ContentReader reader(s, g);
    walk(reader);
    if (!reader.ok() || !s.handlesUsed() || !s.endsWhole())
        return OdResBufPtr();
    return g.take();
}

}  // namespace

OdResBufPtr dwgCellStyleMapGroups(const OdDbObject* obj, const OdDbProxyData& kept) {
    DwgVersion version;
    if (!obj || !releaseOf(kept.dwgVersion, version) || kept.dwgData.empty())
        return OdResBufPtr();
    return walkedGroups(obj, kept, version, L"AcDbCellStyleMap",
                        [](ContentReader& r) { dwgWalkCellStyleMap(r); });
}

OdResBufPtr dwgDataTableGroups(const OdDbObject* obj, const OdDbProxyData& kept) {
    DwgVersion version;
    if (!obj || !releaseOf(kept.dwgVersion, version) || kept.dwgData.empty())
        return OdResBufPtr();
    return walkedGroups(obj, kept, version, L"AcDbDataTable", [](ContentReader& r) { dwgWalkDataTable(r); });
}

OdResBufPtr dwgTableStyleRecordGroups(const OdDbObject* obj, const OdDbProxyData& kept) {
    DwgVersion version;
    if (!obj || !OdDbTableStyle::cast(obj) || !releaseOf(kept.dwgVersion, version) ||
        version < DwgVersion::R2010 || kept.dwgData.empty())
        return OdResBufPtr();
    return walkedGroups(obj, kept, version, L"AcDbTableStyle", [](ContentReader& r) { dwgWalkTableStyle(r); });
}

OdResBufPtr dwgTableRecordGroups(const OdDbObject* obj, const OdDbProxyData& kept) {
    DwgVersion version;
    if (!obj || !OdDbTable::cast(obj) || !releaseOf(kept.dwgVersion, version) || version < DwgVersion::R2010 ||
        kept.dwgData.empty())
        return OdResBufPtr();
    Source s(obj, kept, version);
    Placement p;
    if (!readPlacement(s, p))
        return OdResBufPtr();
    s.handle();
    OdDbObjectId style;
    OdResBufPtr record = contentRecordGroups(s, style);
    if (record.isNull())
        return record;
    OdResBuf* tail = record.get();
    while (tail->next())
        tail = tail->next().get();
    odResBufLink(tail, OdResBuf::newRb(342, style));
    return record;
}

void dwgSetTableStyleRecordReader(DwgTableStyleRecordReader reader) {
    g_styleRecordReader = reader;
}

OdResBufPtr dwgTableGroups(const OdDbObject* obj, const OdDbProxyData& kept) {
    DwgVersion version;
    if (!obj || !releaseOf(kept.dwgVersion, version) || kept.dwgData.empty())
        return OdResBufPtr();
    if (OdDbTable::cast(obj))
        return tableGroups(obj, kept, version);
    if (OdDbTableStyle::cast(obj))
        return styleGroups(obj, kept, version);
    return OdResBufPtr();
}

}  // namespace kit::dwg
