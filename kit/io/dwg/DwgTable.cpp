#include "kit/io/dwg/DwgTable.h"

#include <cmath>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCodePages.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbOcs.h"
#include "kit/db/DbTable.h"
#include "kit/db/DbTableStyle.h"
#include "kit/io/dwg/DwgBitReader.h"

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

// The name of the table's picture block, as the DXF block reference names it.
OdString blockName(const OdDbObjectId& block) {
    OdDbBlockTableRecordPtr rec = OdDbBlockTableRecord::cast(block.openObject());
    return rec.isNull() ? OdString() : rec->getName();
}

OdResBufPtr tableGroups(const OdDbObject* obj, const OdDbProxyData& kept, DwgVersion version) {
    Source s(obj, kept, version);
    DwgBitReader& d = s.d();
    Groups g;
    // The block reference part.
    const DwgPoint3 at = d.read3BD();
    DwgPoint3 scale{1, 1, 1};
    if (version < DwgVersion::R2000) {
        scale = d.read3BD();
    } else {
        switch (d.readBB()) {
            case 3: break;
            case 1: scale = {1, d.readDD(1), d.readDD(1)}; break;
            case 2: {
                const double x = d.readRD();
                scale = {x, x, x};
                break;
            }
            default: {
                const double x = d.readRD();
                scale = {x, d.readDD(x), d.readDD(x)};
            }
        }
    }
    const double rotation = d.readBD();
    const DwgPoint3 normal = d.read3BD();
    if (d.readB())
        return OdResBufPtr();  // a table owns no attributes: not the layout we know
    const OdDbObjectId block = s.handle();
    const OdDbObjectId style = s.handle();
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
    if (version >= DwgVersion::R2010) {
        // From 2010 on the cells are kept in the table-content form, which we do not decode: the
        // placement and the picture block are all these groups say (no rows, so no cells to draw).
        const OdGeVector3d n = odDbSafeNormal(OdGeVector3d(normal.x, normal.y, normal.z));
        OdGeVector3d x = odDbOcsXAxis(n);
        if (std::isfinite(rotation))
            x.rotateBy(rotation, n);
        g.add(343, block);
        g.add(11, OdGePoint3d(x.x, x.y, x.z));
        return d.ok() ? g.take() : OdResBufPtr();
    }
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

OdResBufPtr styleGroups(const OdDbObject* obj, const OdDbProxyData& kept, DwgVersion version) {
    if (version >= DwgVersion::R2010)
        return OdResBufPtr();  // cell styles, a form we do not decode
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
