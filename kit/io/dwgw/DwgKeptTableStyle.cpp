#include "kit/io/dwgw/DwgKeptTableStyle.h"

#include <array>
#include <cstdint>
#include <string>

#include "kit/io/dwg/DwgTableContent.h"

namespace kit::dwg {
namespace {

// The older form's fields, in the order DwgKeptStyles lays them out: description, flow direction,
// flags, the two margins, whether title and header are suppressed, then the data, title and header rows,
// each its text style, height, alignment, text and fill colour, whether it is filled, its data type,
// unit type and format, and six borders (lineweight, visible, colour).
constexpr std::size_t kRowsAt = 7, kRowFields = 27, kBordersAt = 9, kOldFields = kRowsAt + 3 * kRowFields;
constexpr int kBorders = 6;

// Colours as the older form keeps them (with their method word) and as the record's groups give them
// (an index: 256 by layer, 0 by block, 257 none; a true colour beside its index as group 420).
struct GroupColor {
    int64_t index = 257;
    int64_t rgb = -1;  // the true colour, or none
};

bool groupColorOf(const DwgColor& c, GroupColor& out) {
    if (!c.name.empty() || !c.bookName.empty())
        return false;
    out.rgb = -1;
    switch (c.rgb >> 24) {
        case 0xC0: out.index = 256; return true;
        case 0xC1: out.index = 0; return true;
        case 0xC8: out.index = 257; return true;
        case 0xC3: out.index = c.rgb & 0xFF; return true;
        case 0xC2:
            out.index = c.index;
            out.rgb = c.rgb & 0xFFFFFF;
            return true;
        default: return false;
    }
}

DwgColor colorOfGroup(const GroupColor& g) {
    DwgColor c;
    c.index = 0;
    if (g.rgb >= 0) {
        c.index = static_cast<int16_t>(g.index);
        c.rgb = 0xC2000000u | static_cast<uint32_t>(g.rgb & 0xFFFFFF);
    } else if (g.index == 256) {
        c.rgb = 0xC0000000u;
    } else if (g.index == 0) {
        c.rgb = 0xC1000000u;
    } else if (g.index == 257) {
        c.rgb = 0xC8000000u;
    } else {
        c.rgb = 0xC3000000u | static_cast<uint32_t>(g.index & 0xFF);
    }
    return c;
}

struct Border {
    int64_t kind = 0, overrides = 1;
    GroupColor color{0};
    int64_t lineweight = -2;
    uint64_t linetype = 0;
    // Which of the two longs says the border is hidden the samples do not show (every border there is
    // visible, its first long 1 and its second 0): the second is taken for it.
    int64_t hidden = 0;
    double spacing = 1.125;
};

// A cell style with the values the CAD program's records give those the older form does not hold
// (verified on the records of the 2010, 2013 and 2018 samples). Two records of 2018 differ in the table's
// own cell style alone, which neither the older form nor DXF holds, and stay whole: the example's (the text
// height and last two margins 0.18, those of a format with nothing set, in a metric drawing, and no
// borders) and the leader drawing's (data type 4 and no margins).
struct CellStyle {
    int64_t kind = 5, hasProperties = 1, format91 = 0, flags = 0;
    GroupColor fill{257};
    int64_t format93 = 1;
    int64_t content90 = 0, content91 = 0, dataType = 512, unitType = 0;
    std::wstring format;
    double rotation = 0, scale = 1;
    int64_t alignment = 1;
    GroupColor text{0};
    uint64_t textStyle = 0;
    double height = 4.5;
    int64_t marginFlags = 1;
    std::array<double, 6> margins{1.5, 1.5, 1.5, 1.5, 4.5, 4.5};
    std::vector<Border> borders = std::vector<Border>(kBorders);
    int64_t id = 4, type = 2;
    std::wstring name = L"Table";
};

// The record: version, description, two longs, what it owns, the table's cell style and those of the
// rows under their keys.
struct Record {
    int64_t version = 0;
    std::wstring description;
    int64_t head1 = 0, head2 = 101;
    uint64_t owned = 0;
    CellStyle table;
    std::vector<std::pair<int64_t, CellStyle>> rows;
};

// Binds a Record to the record's fields (the groups of the walk of DwgTableContent.h) as that walk
// visits them: reading, each group goes into the part of the Record the walk is at; writing, each part
// goes out as its group. The marks seen so far say where in a cell style the walk is.
class Binder {
public:
    // Reads `fields` into `record`: a table style's, or (`map`) a cell style map's, whose cell styles
    // have no keys and go into the record's rows.
    Binder(const std::vector<DwgKeptValue>& fields, Record& record, bool map = false)
        : m_in(&fields), m_record(record), m_map(map) {
        const std::wstring marker = map ? L"AcDbCellStyleMap" : L"AcDbTableStyle";
        std::wstring given;
        exchange(100, given);
        if (given != marker)
            fail();
    }
    // Writes `record` into `out`.
    Binder(Record& record, std::vector<DwgKeptValue>& out) : m_out(&out), m_record(record) {
        std::wstring marker = L"AcDbTableStyle";
        exchange(100, marker);
    }
    bool ok() const { return m_ok; }
    bool whole() const { return m_ok && (!m_in || m_at == m_in->size()); }
    void fail() { m_ok = false; }

    std::uint32_t rc(int code) { return integer(code); }
    std::uint32_t bs(int code) { return integer(code); }
    std::uint32_t bl(int code) { return integer(code); }
    std::uint32_t count(int code) {
        int64_t n = 0;
        if (m_part == Part::Format && code == 94) {
            n = static_cast<int64_t>(style().borders.size());
        } else if (m_part == Part::Head && code == 90 && !m_inRows) {
            n = static_cast<int64_t>(m_record.rows.size());
            m_inRows = true;
        } else {
            fail();
        }
        exchange(code, n);
        if (n < 0 || (m_in && static_cast<std::size_t>(n) > m_in->size()))
            fail();
        return m_ok ? static_cast<std::uint32_t>(n) : 0;
    }
    std::uint32_t valueFlags() {
        fail();
        return 0;
    }
    void headFlag(bool) { fail(); }
    void valueText() { fail(); }
    void valueBytes() { fail(); }
    void bd(int code) {
        double spare = 0;
        double* slot = &spare;
        CellStyle& s = style();
        if (m_part == Part::Margins && m_margin < s.margins.size())
            slot = &s.margins[m_margin++];
        else if (m_part == Part::Border && code == 40)
            slot = &border().spacing;
        else if (m_part == Part::Content && code == 40)
            slot = &s.rotation;
        else if (m_part == Part::Content && code == 140)
            slot = &s.scale;
        else if (m_part == Part::Content && code == 144)
            slot = &s.height;
        else
            fail();
        exchange(code, *slot);
    }
    void text(int code) {
        std::wstring spare;
        std::wstring* slot = &spare;
        if (code == 3 && m_part == Part::Head)
            slot = &m_record.description;
        else if (code == 300 && m_part == Part::Content)
            slot = &style().format;
        else if (code == 300 && m_part == Part::Tail)
            slot = &style().name;
        else
            fail();
        exchange(code, *slot);
    }
    void mark(int code, const wchar_t* name) {
        std::wstring given = name;
        exchange(code, given);
        if (given != name) {
            fail();
            return;
        }
        const std::wstring n = name;
        if (n == L"CELLSTYLE") {
            if (m_map && m_inRows)
                m_record.rows.push_back({0, CellStyle()});
            if (m_in)
                style().borders.clear();
            m_border = -1;
            m_part = Part::Format;
        } else if (n == L"CONTENTFORMAT_BEGIN") {
            m_part = Part::Content;
        } else if (n == L"CONTENTFORMAT_END" || n == L"CELLMARGIN_END" || n == L"GRIDFORMAT_END") {
            m_part = Part::Format;
        } else if (n == L"CELLMARGIN_BEGIN") {
            m_part = Part::Margins;
            m_margin = 0;
        } else if (n == L"GRIDFORMAT_BEGIN") {
            m_part = Part::Border;
        } else if (n == L"CELLSTYLE_BEGIN") {
            m_part = Part::Tail;
        } else if (n == L"CELLSTYLE_END") {
            m_part = Part::Head;
        }
    }
    void color(int code) {
        GroupColor spare;
        GroupColor* slot = &spare;
        if (m_part == Part::Format)
            slot = &style().fill;
        else if (m_part == Part::Content)
            slot = &style().text;
        else if (m_part == Part::Border)
            slot = &border().color;
        else
            fail();
        exchange(code, slot->index);
        // A true colour follows its index.
        if (m_in ? codeAt(m_at) == 420 : slot->rgb >= 0)
            exchange(420, slot->rgb);
        else if (m_in)
            slot->rgb = -1;
    }
    void handle(int code, int) {
        uint64_t spare = 0;
        uint64_t* slot = &spare;
        if (m_part == Part::Head)
            slot = &m_record.owned;
        else if (m_part == Part::Content)
            slot = &style().textStyle;
        else if (m_part == Part::Border)
            slot = &border().linetype;
        else
            fail();
        exchange(code, *slot);
    }

private:
    enum class Part { Head, Format, Content, Margins, Border, Tail };

    int64_t codeAt(std::size_t i) const {
        const int64_t* c = i < m_in->size() ? std::get_if<int64_t>(&(*m_in)[i]) : nullptr;
        return c ? *c : -1;
    }
    // Reads the next group, which has to be of `code` and of the slot's type, into the slot; or writes
    // the slot as that group.
    template <class T>
    void exchange(int code, T& slot) {
        if (!m_ok)
            return;
        if (m_out) {
            m_out->emplace_back(int64_t{code});
            m_out->emplace_back(slot);
            return;
        }
        const T* v = codeAt(m_at) == code && m_at + 1 < m_in->size() ? std::get_if<T>(&(*m_in)[m_at + 1]) : nullptr;
        if (!v) {
            fail();
            return;
        }
        slot = *v;
        m_at += 2;
    }
    std::uint32_t integer(int code) {
        int64_t spare = 0;
        int64_t* slot = &spare;
        if (m_part == Part::Head)
            slot = headSlot(code);
        else if (m_part == Part::Format && code == 95)
            slot = newBorder();
        else
            slot = styleSlot(code);
        if (!slot) {
            fail();
            slot = &spare;
        }
        exchange(code, *slot);
        // The border's bit is its place among the six: the n-th has bit 1 << n.
        if (m_part == Part::Format && code == 95 && *slot != (int64_t{1} << m_border))
            fail();
        return m_ok ? static_cast<std::uint32_t>(*slot) : 0;
    }
    int64_t* headSlot(int code) {
        if (code == 280 && !m_inRows)
            return &m_record.version;
        if (code == table_style::kHeadFirst && !m_inRows)
            return &m_record.head1;
        if (code == table_style::kHeadSecond && !m_inRows)
            return &m_record.head2;
        if (code != table_style::kKey || !m_inRows)
            return nullptr;
        // A row's cell style starts with its key.
        if (m_in)
            m_record.rows.push_back({0, CellStyle()});
        else if (++m_row >= m_record.rows.size())
            return nullptr;
        return &m_record.rows[m_in ? m_record.rows.size() - 1 : m_row].first;
    }
    int64_t* newBorder() {
        CellStyle& s = style();
        ++m_border;
        if (m_in)
            s.borders.emplace_back();
        else if (static_cast<std::size_t>(m_border) >= s.borders.size())
            return nullptr;
        m_bit = int64_t{1} << m_border;
        return &m_bit;
    }
    int64_t* styleSlot(int code) {
        CellStyle& s = style();
        switch (m_part) {
            case Part::Format:
                switch (code) {
                    case 90: return &s.kind;
                    case 170: return &s.hasProperties;
                    case 91: return &s.format91;
                    case 92: return &s.flags;
                    case 93: return &s.format93;
                    case 171: return &s.marginFlags;
                    default: return nullptr;
                }
            case Part::Content:
                switch (code) {
                    case 90: return &s.content90;
                    case 91: return &s.content91;
                    case 92: return &s.dataType;
                    case 93: return &s.unitType;
                    case 94: return &s.alignment;
                    default: return nullptr;
                }
            case Part::Border: {
                Border& b = border();
                switch (code) {
                    case 90: return &b.kind;
                    case 91: return &b.overrides;
                    case 92: return &b.lineweight;
                    case 93: return &b.hidden;
                    default: return nullptr;
                }
            }
            case Part::Tail:
                return code == 90 ? &s.id : code == 91 ? &s.type : nullptr;
            default:
                return nullptr;
        }
    }
    CellStyle& style() {
        if (!m_inRows)
            return m_record.table;
        const std::size_t row = m_in ? m_record.rows.size() - 1 : m_row;
        if (m_record.rows.empty() || row >= m_record.rows.size()) {
            fail();
            return m_spareStyle;
        }
        return m_record.rows[row].second;
    }
    Border& border() {
        CellStyle& s = style();
        if (m_border < 0 || static_cast<std::size_t>(m_border) >= s.borders.size()) {
            fail();
            return m_spareBorder;
        }
        return s.borders[static_cast<std::size_t>(m_border)];
    }

    const std::vector<DwgKeptValue>* m_in = nullptr;
    std::vector<DwgKeptValue>* m_out = nullptr;
    Record& m_record;
    const bool m_map = false;
    std::size_t m_at = 0;
    bool m_ok = true;
    bool m_inRows = false;
    Part m_part = Part::Head;
    std::size_t m_margin = 0;
    std::size_t m_row = static_cast<std::size_t>(-1);
    int m_border = -1;
    int64_t m_bit = 0;
    CellStyle m_spareStyle;
    Border m_spareBorder;
};

// The rows of the older form (data, title, header) and the cell styles that stand for them, in the
// order the record lists those: title, header, data, each with its id and kind.
struct RowStyle {
    std::size_t oldRow;
    const wchar_t* name;
    int64_t id, type, flags;
};
constexpr RowStyle kRowStyles[] = {{1, L"_TITLE", 1, 1, 0x8000}, {2, L"_HEADER", 2, 1, 0}, {0, L"_DATA", 3, 2, 0}};

// The first long of the record's head: 8 in the 2018 samples, 0 in those of 2010 and 2013 (the records
// of the 2010 and 2013 examples and of the 2018 sample differ there alone).
int64_t headFor(DwgVersion release) {
    return release >= DwgVersion::R2018 ? 8 : 0;
}

const int64_t* intAt(const std::vector<DwgKeptValue>& f, std::size_t i) {
    return std::get_if<int64_t>(&f[i]);
}

// The record from the older form's fields; the row cell styles start from those of `map` (the cell style
// map of the style, as files up to 2007 and DXF files keep it) where it has them, from the values the
// samples' records have otherwise.
bool recordOfOld(const std::vector<DwgKeptValue>& old, int64_t head1, const Record* map, Record& r) {
    if (old.size() != kOldFields)
        return false;
    const std::wstring* description = std::get_if<std::wstring>(&old[0]);
    const double* horizontal = std::get_if<double>(&old[3]);
    const double* vertical = std::get_if<double>(&old[4]);
    if (!description || !horizontal || !vertical)
        return false;
    // Flow direction, flags and the suppressed title and header: the samples' records have none of
    // them set, and where a record keeps them is not known. Styles that set them are not made.
    for (std::size_t i : {1, 2, 5, 6})
        if (const int64_t* v = intAt(old, i); !v || *v != 0)
            return false;
    r = Record();
    r.description = *description;
    r.head1 = head1;
    // The margins: vertical ones first (the samples' are all alike, so their order is not shown).
    // The table's own cell style, the last two margins of every style and the borders' spacing follow
    // the data row's text height in the samples' records (4.5 in the metric ones, 0.18 in the imperial).
    const double* dataHeight = std::get_if<double>(&old[kRowsAt + 1]);
    if (!dataHeight)
        return false;
    r.table.height = *dataHeight;
    r.table.margins = {*vertical, *horizontal, *vertical, *horizontal, *dataHeight, *dataHeight};
    for (Border& b : r.table.borders)
        b.spacing = *dataHeight / 4;
    for (const RowStyle& rs : kRowStyles) {
        const std::size_t at = kRowsAt + rs.oldRow * kRowFields;
        const CellStyle* mapped = nullptr;
        for (std::size_t k = 0; map && k < map->rows.size() && !mapped; ++k)
            if (map->rows[k].second.name == rs.name && map->rows[k].second.borders.size() == kBorders)
                mapped = &map->rows[k].second;
        CellStyle s = mapped ? *mapped : CellStyle();
        const uint64_t* textStyle = std::get_if<uint64_t>(&old[at]);
        const double* height = std::get_if<double>(&old[at + 1]);
        const int64_t* alignment = intAt(old, at + 2);
        const DwgColor* text = std::get_if<DwgColor>(&old[at + 3]);
        const DwgColor* fill = std::get_if<DwgColor>(&old[at + 4]);
        const int64_t* filled = intAt(old, at + 5);
        const int64_t* dataType = intAt(old, at + 6);
        const int64_t* unitType = intAt(old, at + 7);
        const std::wstring* format = std::get_if<std::wstring>(&old[at + 8]);
        if (!textStyle || !height || !alignment || !text || !fill || !filled || !dataType || !unitType || !format)
            return false;
        s.textStyle = *textStyle;
        s.height = *height;
        s.alignment = *alignment;
        if (!groupColorOf(*text, s.text))
            return false;
        if (*filled && !groupColorOf(*fill, s.fill))
            return false;
        s.dataType = *dataType;
        s.unitType = *unitType;
        s.format = *format;
        if (mapped) {
            for (std::size_t m = 0; m < 4; ++m)
                s.margins[m] = r.table.margins[m];
        } else {
            s.margins = r.table.margins;
            s.borders = r.table.borders;
            }
        for (int b = 0; b < kBorders; ++b) {
            const std::size_t bat = at + kBordersAt + 3 * b;
            const int64_t* lineweight = intAt(old, bat);
            const int64_t* visible = intAt(old, bat + 1);
            const DwgColor* color = std::get_if<DwgColor>(&old[bat + 2]);
            if (!lineweight || !visible || !color || !groupColorOf(*color, s.borders[b].color))
                return false;
            s.borders[b].lineweight = *lineweight;
            s.borders[b].hidden = *visible ? 0 : 1;
        }
        s.flags = rs.flags;
        s.id = rs.id;
        s.type = rs.type;
        s.name = rs.name;
        r.rows.push_back({rs.id, s});
    }
    return true;
}

bool oldOfRecord(const Record& r, std::vector<DwgKeptValue>& old) {
    if (r.rows.size() != std::size(kRowStyles))
        return false;
    old.assign(kOldFields, int64_t{0});
    old[0] = r.description;
    old[3] = r.table.margins[1];
    old[4] = r.table.margins[0];
    for (std::size_t k = 0; k < r.rows.size(); ++k) {
        const CellStyle& s = r.rows[k].second;
        const RowStyle& rs = kRowStyles[k];
        if (s.name != rs.name || s.borders.size() != kBorders)
            return false;
        const std::size_t at = kRowsAt + rs.oldRow * kRowFields;
        old[at] = s.textStyle;
        old[at + 1] = s.height;
        old[at + 2] = s.alignment;
        old[at + 3] = colorOfGroup(s.text);
        // No fill is the older form's fill colour 7, not set.
        const bool filled = s.fill.index != 257 || s.fill.rgb >= 0;
        old[at + 4] = filled ? colorOfGroup(s.fill) : colorOfGroup(GroupColor{7});
        old[at + 5] = int64_t{filled};
        old[at + 6] = s.dataType;
        old[at + 7] = s.unitType;
        old[at + 8] = s.format;
        for (int b = 0; b < kBorders; ++b) {
            const std::size_t bat = at + kBordersAt + 3 * b;
            old[bat] = s.borders[b].lineweight;
            old[bat + 1] = int64_t{s.borders[b].hidden == 0};
            old[bat + 2] = colorOfGroup(s.borders[b].color);
        }
    }
    return true;
}

// A cell style map's cell styles, as the rows of `map`.
bool mapOf(const std::vector<DwgKeptValue>& fields, Record& map) {
    Binder reader(fields, map, true);
    dwgWalkCellStyleMap(reader);
    return reader.whole();
}

bool fieldsOfRecord(Record& r, std::vector<DwgKeptValue>& out) {
    out.clear();
    Binder writer(r, out);
    dwgWalkTableStyle(writer);
    return writer.ok();
}

bool sameValue(const DwgKeptValue& a, const DwgKeptValue& b) {
    if (a.index() != b.index())
        return false;
    if (const DwgColor* ca = std::get_if<DwgColor>(&a)) {
        const DwgColor& cb = std::get<DwgColor>(b);
        return ca->index == cb.index && ca->rgb == cb.rgb && ca->name == cb.name && ca->bookName == cb.bookName;
    }
    if (const double* d = std::get_if<double>(&a))
        return *d == std::get<double>(b);
    if (const int64_t* n = std::get_if<int64_t>(&a))
        return *n == std::get<int64_t>(b);
    if (const uint64_t* h = std::get_if<uint64_t>(&a))
        return *h == std::get<uint64_t>(b);
    return std::get<std::wstring>(a) == std::get<std::wstring>(b);
}

bool sameFields(const std::vector<DwgKeptValue>& a, const std::vector<DwgKeptValue>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!sameValue(a[i], b[i]))
            return false;
    return true;
}

}  // namespace

bool dwgTableStyleFieldsAreRecord(const std::vector<DwgKeptValue>& fields) {
    return fields.size() >= 2 && std::holds_alternative<int64_t>(fields[0]) && std::get<int64_t>(fields[0]) == 100;
}

bool dwgTableStyleRecordIn(const std::vector<DwgKeptValue>& record, DwgVersion release,
                           std::vector<DwgKeptValue>& out) {
    // The walk gives the marker, the version and the description first, then the head's first long: its
    // place is the same in every record, whatever cell styles follow (some we cannot take apart further).
    constexpr std::size_t kHeadAt = 7;
    const int64_t* code = record.size() > kHeadAt ? intAt(record, kHeadAt - 1) : nullptr;
    const int64_t* head = code ? intAt(record, kHeadAt) : nullptr;
    if (release < DwgVersion::R2010 || !dwgTableStyleFieldsAreRecord(record) || !code ||
        *code != table_style::kHeadFirst || !head)
        return false;
    out = record;
    // A value no sample has there says what we do not know: it stays as it is.
    if (*head == headFor(DwgVersion::R2010) || *head == headFor(DwgVersion::R2018))
        out[kHeadAt] = headFor(release);
    return true;
}

bool dwgTableStyleOldFromRecord(const std::vector<DwgKeptValue>& record, const std::vector<DwgKeptValue>* cellStyleMap,
                                std::vector<DwgKeptValue>& old) {
    Record map;
    if (cellStyleMap && !mapOf(*cellStyleMap, map))
        return false;
    Record r;
    Binder reader(record, r);
    dwgWalkTableStyle(reader);
    if (!reader.whole() || (r.head1 != headFor(DwgVersion::R2010) && r.head1 != headFor(DwgVersion::R2018)) ||
        !oldOfRecord(r, old))
        return false;
    Record again;
    std::vector<DwgKeptValue> fields;
    if (!recordOfOld(old, r.head1, cellStyleMap ? &map : nullptr, again) || !fieldsOfRecord(again, fields))
        return false;
    return sameFields(fields, record);
}

bool dwgTableStyleRecordFromOld(const std::vector<DwgKeptValue>& old, DwgVersion release,
                                const std::vector<DwgKeptValue>* cellStyleMap, std::vector<DwgKeptValue>& record) {
    Record map;
    if (cellStyleMap && !mapOf(*cellStyleMap, map))
        return false;
    Record r;
    if (release < DwgVersion::R2010 || !recordOfOld(old, headFor(release), cellStyleMap ? &map : nullptr, r))
        return false;
    std::vector<DwgKeptValue> back;
    return fieldsOfRecord(r, record) && oldOfRecord(r, back) && sameFields(back, old);
}

}  // namespace kit::dwg
