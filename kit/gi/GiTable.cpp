/*
 * Draws a table entity, either by replaying its picture block at the insertion point or by laying
 * out its cells one by one. Both entry points read the entity's group list into a Table and a
 * Style through readGroups; odGiDrawTable prefers the block, while odGiDrawTableCells goes
 * straight to the cells. Settings are layered: the defaults, then the table style, then the
 * table's overrides, and last the cell's own optional values, which are resolved only while
 * drawing. TableDrawer trusts the counts that readTable has checked, and it refers to the Table
 * and Style without copying them, so both must outlive it.
 */
#include "kit/gi/GiTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbOcs.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTable.h"
#include "kit/db/ResBuf.h"
#include "kit/ge/GeExtents3d.h"
#include "kit/ge/GeScale3d.h"
#include "kit/gi/GiVectorizer.h"

namespace {

// Tables larger than this are damage, not drawings.
constexpr std::int64_t kMostRowsOrColumns = 100000;
// Checked as each cell is added, so 1000 rows by 1000 columns still fits, while 1001 by 1000 is
// refused although both counts are far below the row and column limit.
constexpr std::size_t kMostCells = 1000000;

// The order is the order of the border group codes, since the readers index with code - 64, code -
// 274 or code - 284: 276 gives 2, the bottom edge. Reordering the names would move borders to
// other sides.
enum Edge { kTop, kInsideHorizontal, kBottom, kLeft, kInsideVertical, kRight, kEdges };
// Indexes Style::rows. The groups and the override flags list the kinds in other orders, and each
// reader maps them with its own small array.
enum RowKind { kData, kTitle, kHeader, kRowKinds };

struct Border {
    std::int64_t color = 0;    // ACI; 0 by block
    std::int64_t weight = -2;  // lineweight; -2 by block, -1 by layer
    bool visible = true;
};

// The look of one kind of row. The initial values stay in force for whatever neither the style nor
// the table's overrides give.
struct RowStyle {
    OdDbObjectId textStyle;
    OdString textStyleName;
    double textHeight = 0.18;
    int alignment = 1;
    std::int64_t textColor = 0;
    // Has an effect only where the row's or the cell's fill flag is on.
    std::int64_t fillColor = 7;
    bool fill = false;
    Border borders[kEdges];
};

struct Style {
    int flow = 0;  // 0 rows go down from the insertion point, 1 up
    double hMargin = 0.06, vMargin = 0.06;
    bool titleSuppressed = false, headerSuppressed = false;
    RowStyle rows[kRowKinds];

    // Alignments count from 1 at top left to 9 at bottom right, row by row: 5 is the middle centre
    // for title and header, 2 the top centre for data.
    Style() {
        rows[kTitle].textHeight = 0.25;
        rows[kTitle].alignment = 5;
        rows[kHeader].alignment = 5;
        rows[kData].alignment = 2;
    }
};

// A cell's own border of one side (top, right, bottom, left), each part only where it overrides.
struct CellBorder {
    // An empty optional means the row style decides. A stored 0 colour is a real override to by
    // block, so zero must not be used to mean "not set".
    std::optional<std::int64_t> color, weight;
    std::optional<bool> visible;
};

// One entry per grid position. A merged cell keeps its slot although it is not drawn, because
// cells are found by row * columns + column.
struct Cell {
    int type = 1;  // 1 text, 2 block
    bool merged = false;  // covered by another cell's span
    std::int64_t spanColumns = 1, spanRows = 1;
    bool autofit = false;
    double rotation = 0;
    // `text` gathers the plain text groups; the other two are filled only between the value's
    // start and end groups.
    OdString text, valueData, valueShown;
    OdDbObjectId block;
    double blockScale = 1;
    std::optional<int> alignment;
    std::optional<std::int64_t> textColor, fillColor;
    std::optional<bool> fill;
    std::optional<double> textHeight;
    OdDbObjectId textStyle;
    OdString textStyleName;
    CellBorder sides[4];  // top, right, bottom, left

    // The formatted value wins over the raw one, and the raw one over the plain text: with "2.50"
    // shown, "2.5" as data and "x" as text, the cell shows "2.50".
    OdString shown() const {
        if (!valueShown.isEmpty())
            return valueShown;
        return valueData.isEmpty() ? text : valueData;
    }
};

// When readTable returns true, heights and widths match rows and columns, and cells holds rows *
// columns entries row by row. When it returns false only the placement and block members are of
// use, and odGiDrawTable still relies on them.
struct Table {
    OdGePoint3d at;
    OdGeVector3d direction{1, 0, 0}, normal{0, 0, 1};
    OdDbObjectId style, block;
    OdString blockName;
    std::int64_t rows = 0, columns = 0;
    std::vector<double> heights, widths;
    std::vector<Cell> cells;
};

bool finite(const OdGePoint3d& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Turns NaN and infinity into 0, so that one bad width cannot push every later column edge to
// infinity.
double real(const OdResBuf* rb) {
    const double d = rb->getDouble();
    return std::isfinite(d) ? d : 0;
}

// A point given as one group (decoded DWG data) or as its coordinate groups (DXF): the cursor ends past it.
OdGePoint3d pointAt(const OdResBuf*& p) {
    const int code = p->restype();
    // This path returns the point unfiltered, unlike the coordinate groups read through real(),
    // which is why the insertion point is tested with finite() before use.
    if (p->holdsPoint())
        return p->getPoint3d();
    OdGePoint3d pt(real(p), 0, 0);
    // Y is expected right after X, and Z right after Y: 10, 20, 30 or 210, 220, 230. Without a Y
    // group the Z is not looked for and both stay 0. The cursor rests on the last group used, as
    // the caller's loop does the stepping.
    if (p->next() && p->next()->restype() == code + 10) {
        p = p->next().get();
        pt.y = real(p);
        if (p->next() && p->next()->restype() == code + 20) {
            p = p->next().get();
            pt.z = real(p);
        }
    }
    return pt;
}

// The style's row of each kind: the DXF groups give them data, title, header.
void readStyle(const OdResBuf* p, Style& style) {
    // Stays -1 until the first text style group, so the groups before it are read as settings of
    // the whole table.
    int row = -1;
    const RowKind order[3] = {kData, kTitle, kHeader};
    for (; p; p = p->next().get()) {
        const int code = p->restype();
        RowStyle* r = row >= 0 ? &style.rows[order[row]] : nullptr;
        // Each text style group opens the next row kind, and the groups after it belong to that
        // kind. A fourth one ends the reading.
        if (code == 7) {
            if (++row >= 3)
                return;
            r = &style.rows[order[row]];
            r->textStyle = p->getObjectId();
            r->textStyleName = p->getString();
            continue;
        }
        if (!r) {
            switch (code) {
                case 70: style.flow = int(p->getInt64()); break;
                // A negative margin would push content outside its cell, so it becomes 0.
                case 40: style.hMargin = std::max(0.0, real(p)); break;
                case 41: style.vMargin = std::max(0.0, real(p)); break;
                case 280: style.titleSuppressed = p->getInt64() != 0; break;
                case 281: style.headerSuppressed = p->getInt64() != 0; break;
                default: break;
            }
            continue;
        }
        // The three border ranges stop just short of the row's own codes: 283 is the fill flag and
        // 63 the fill colour, both handled in the switch below.
        if (code >= 274 && code <= 279) {
            r->borders[code - 274].weight = p->getInt64();
        } else if (code >= 284 && code <= 289) {
            r->borders[code - 284].visible = p->getInt64() != 0;
        } else if (code >= 64 && code <= 69) {
            r->borders[code - 64].color = p->getInt64();
        } else {
            switch (code) {
                case 140: r->textHeight = real(p); break;
                case 170: r->alignment = int(p->getInt64()); break;
                case 62: r->textColor = p->getInt64(); break;
                case 63: r->fillColor = p->getInt64(); break;
                case 283: r->fill = p->getInt64() != 0; break;
                default: break;
            }
        }
    }
}

// Overrides of the whole table come before its cells, in the order of their flags (93 for the rows'
// text and fill, 94 to 96 for the borders); each group takes the next target waiting for its code.
class TableOverrides {
public:
    // Keeps a reference and writes straight into the style, so take() has to run after readStyle,
    // which would otherwise overwrite the overrides.
    explicit TableOverrides(Style& style) : m_style(style) {}

    // Queues one target for each flag bit set. Targets that share a code are served first in,
    // first out, so the order of pushing here must match the order in which the values follow in
    // the groups.
    void flags(int code, std::uint32_t f) {
        const RowKind kinds[3] = {kTitle, kHeader, kData};
        if (code == 93) {
            if (f & 0x01) m_wait[280].push_back({-1, 0});
            if (f & 0x02) m_wait[281].push_back({-1, 0});
            if (f & 0x04) m_wait[70].push_back({-1, 0});
            if (f & 0x08) m_wait[40].push_back({-1, 0});
            if (f & 0x10) m_wait[41].push_back({-1, 0});
            // Each bit is the title's; shifted by one it is the header's, by two the data rows'.
            // For the text height, 0x200000 is 0x100000 << 1 and so means the header.
            const std::pair<int, std::uint32_t> rowParts[] = {{64, 0x20},    {283, 0x100},    {63, 0x800},
                                                              {170, 0x4000}, {140, 0x100000}, {7, 0x20000}};
            for (const auto& [c, bit] : rowParts)
                for (int k = 0; k < 3; ++k)
                    if (f & (bit << k))
                        m_wait[c].push_back({kinds[k], -1});
            return;
        }
        // Six edges for each of three kinds, in the order of Edge. With code 94, bit 8 gives kind
        // 8 / 6 = 1, the header, and edge 8 % 6 = 2, the bottom, so a group 66 is awaited. Code 64
        // thus serves both a row's text colour and its top border colour, told apart by their
        // place in the queue.
        const int base = code == 94 ? 64 : code == 95 ? 274 : 284;
        for (int bit = 0; bit < 18; ++bit)
            if (f & (1u << bit))
                m_wait[base + bit % 6].push_back({kinds[bit / 6], bit % 6});
    }

    // True when the group was an override waited for.
    bool take(const OdResBuf* p) {
        auto it = m_wait.find(p->restype());
        if (it == m_wait.end() || it->second.empty())
            return false;
        // Copied out, not bound by reference, because pop_front destroys the element.
        const auto [kind, edge] = it->second.front();
        it->second.pop_front();
        const int code = p->restype();
        // A negative kind marks a setting of the whole table, which belongs to no row.
        if (kind < 0) {
            switch (code) {
                case 280: m_style.titleSuppressed = p->getInt64() != 0; break;
                case 281: m_style.headerSuppressed = p->getInt64() != 0; break;
                case 70: m_style.flow = int(p->getInt64()); break;
                case 40: m_style.hMargin = std::max(0.0, real(p)); break;
                case 41: m_style.vMargin = std::max(0.0, real(p)); break;
                default: break;
            }
            return true;
        }
        RowStyle& r = m_style.rows[kind];
        if (edge >= 0) {
            Border& b = r.borders[edge];
            // Only border codes reach this point, so two comparisons separate them: 64 to 69 are
            // colours, 274 to 279 weights, 284 to 289 visibility.
            if (code < 100)
                b.color = p->getInt64();
            else if (code < 284)
                b.weight = p->getInt64();
            else
                b.visible = p->getInt64() != 0;
            return true;
        }
        switch (code) {
            case 64: r.textColor = p->getInt64(); break;
            case 283: r.fill = p->getInt64() != 0; break;
            case 63: r.fillColor = p->getInt64(); break;
            case 170: r.alignment = int(p->getInt64()); break;
            case 140: r.textHeight = real(p); break;
            case 7:
                r.textStyle = p->getObjectId();
                r.textStyleName = p->getString();
                break;
            default: break;
        }
        return true;
    }

private:
    Style& m_style;
    std::map<int, std::deque<std::pair<int, int>>> m_wait;  // code -> (row kind or -1, edge or -1)
};

// A cell's groups; `inValue` is set between the value's start and end groups, whose codes mean other things.
void readCellGroup(const OdResBuf* p, Cell& c, bool& inValue) {
    const int code = p->restype();
    if (inValue) {
        // Long strings come in several groups, so the pieces are appended in order. Until the end
        // group arrives, codes such as 140 or 170 are ignored instead of changing the cell's look.
        if (code == 304)
            inValue = false;
        else if (code == 1 || code == 2)
            c.valueData += p->getString();
        else if (code == 302 || code == 303)
            c.valueShown += p->getString();
        return;
    }
    auto side = [&](int s) -> CellBorder& { return c.sides[s]; };
    switch (code) {
        case 301: inValue = true; break;
        case 173: c.merged = p->getInt64() != 0; break;
        case 174: c.autofit = p->getInt64() != 0; break;
        // A span of 0 counts as 1, so a cell covers at least itself, and the upper limit keeps the
        // later column + span sums from overflowing.
        case 175: c.spanColumns = std::clamp<std::int64_t>(p->getInt64(), 1, kMostRowsOrColumns); break;
        case 176: c.spanRows = std::clamp<std::int64_t>(p->getInt64(), 1, kMostRowsOrColumns); break;
        case 145: c.rotation = real(p); break;
        case 1:
        case 2: c.text += p->getString(); break;
        case 340: c.block = p->getObjectId(); break;
        case 144: c.blockScale = real(p); break;
        case 170: c.alignment = int(p->getInt64()); break;
        case 283: c.fill = p->getInt64() != 0; break;
        case 63: c.fillColor = p->getInt64(); break;
        case 64: c.textColor = p->getInt64(); break;
        case 140: c.textHeight = real(p); break;
        case 7:
            c.textStyle = p->getObjectId();
            c.textStyleName = p->getString();
            break;
        // Cell border codes do not follow the order of Edge: here 69 is the top, whereas in a
        // style row 69 is the right edge. 64 is not a border at all in a cell but its text colour.
        case 69: side(0).color = p->getInt64(); break;
        case 279: side(0).weight = p->getInt64(); break;
        case 289: side(0).visible = p->getInt64() != 0; break;
        case 65: side(1).color = p->getInt64(); break;
        case 275: side(1).weight = p->getInt64(); break;
        case 285: side(1).visible = p->getInt64() != 0; break;
        case 66: side(2).color = p->getInt64(); break;
        case 276: side(2).weight = p->getInt64(); break;
        case 286: side(2).visible = p->getInt64() != 0; break;
        case 68: side(3).color = p->getInt64(); break;
        case 278: side(3).weight = p->getInt64(); break;
        case 288: side(3).visible = p->getInt64() != 0; break;
        default: break;
    }
}

// The table's own groups; false when they do not describe a table we can lay out.
bool readTable(const OdResBuf* p, Table& t, Style& style) {
    // Set anew at every subclass marker, since codes such as 2 and 10 name the block and the
    // insertion point only outside the table's own section.
    bool inTable = false, inValue = false;
    TableOverrides overrides(style);
    std::vector<const OdResBuf*> pending;  // table overrides seen before the style was read
    for (; p; p = p->next().get()) {
        const int code = p->restype();
        if (code == 100) {
            inTable = p->getString() == L"AcDbTable";
            continue;
        }
        if (!inTable) {
            switch (code) {
                case 2: t.blockName = p->getString(); break;
                case 10: t.at = pointAt(p); break;
                case 210: t.normal = pointAt(p).asVector(); break;
                default: break;
            }
            continue;
        }
        if (code == 171) {
            if (t.cells.size() >= kMostCells)
                return false;
            t.cells.emplace_back();
            t.cells.back().type = int(p->getInt64());
            // A value left open by the previous cell must not swallow the groups of this one.
            inValue = false;
            continue;
        }
        // From the first cell on, every group goes to the latest cell, so sizes, flags and table
        // overrides are recognised only ahead of the cells.
        if (!t.cells.empty()) {
            readCellGroup(p, t.cells.back(), inValue);
            continue;
        }
        switch (code) {
            case 342: t.style = p->getObjectId(); break;
            case 343: t.block = p->getObjectId(); break;
            case 11: t.direction = pointAt(p).asVector(); break;
            case 91: t.rows = p->getInt64(); break;
            case 92: t.columns = p->getInt64(); break;
            // Only the flags are queued now; the values they announce fall to the default branch
            // and wait, as the style they change has not been read yet.
            case 93:
            case 94:
            case 95:
            case 96: overrides.flags(code, std::uint32_t(p->getInt64())); break;
            case 141: if (t.heights.size() < kMostRowsOrColumns) t.heights.push_back(real(p)); break;
            case 142: if (t.widths.size() < kMostRowsOrColumns) t.widths.push_back(real(p)); break;
            // Collects every code not handled above, wanted or not; take() later passes over those
            // no flag announced. The pointers stay valid because readGroups holds the head of the
            // chain.
            default: pending.push_back(p); break;
        }
    }
    // The style first, then what the table overrides of it.
    if (OdDbObjectPtr s = t.style.openObject(); !s.isNull())
        readStyle(odDbTableGroups(s.get()).get(), style);
    // Replayed in the order of the groups, which is what pairs each value with its queued target.
    for (const OdResBuf* q : pending)
        overrides.take(q);
    // Everything TableDrawer indexes rests on this test: 3 rows by 4 columns need exactly 3
    // heights, 4 widths and 12 cells. The limits come before the product, which therefore stays
    // within 64 bits.
    return t.rows > 0 && t.columns > 0 && t.rows <= kMostRowsOrColumns && t.columns <= kMostRowsOrColumns &&
           std::size_t(t.rows) == t.heights.size() && std::size_t(t.columns) == t.widths.size() &&
           std::size_t(t.rows * t.columns) == t.cells.size() && finite(t.at);
}

OdCmEntityColor colorOf(std::int64_t aci, const OdDbEntity* owner) {
    if (aci == 0)  // by block: the table's own colour
        return owner->color().entityColor();
    OdCmEntityColor c;
    // Indexes outside 1 to 256 go to the nearer end, so 300 becomes 256, by layer. The clamp also
    // makes the narrowing to 16 bits lossless.
    c.setColorIndex(std::int16_t(std::clamp<std::int64_t>(aci, 1, 256)));
    return c;
}

OdDb::LineWeight weightOf(std::int64_t w, const OdDbEntity* owner) {
    if (w == -2)
        return owner->lineWeight();
    // Values outside the accepted set, such as 250, take the table's own lineweight like by block
    // does.
    if (w == -1 || w == -3 || (w >= 0 && w <= 211))
        return OdDb::LineWeight(w);
    return owner->lineWeight();
}

// Returns a null id when there is no database, no name or no text style table; drawContent then
// leaves the text's style unset.
OdDbObjectId textStyleNamed(OdDbDatabase* db, const OdString& name) {
    if (!db || name.isEmpty())
        return OdDbObjectId();
    OdDbSymbolTablePtr styles = OdDbSymbolTable::cast(db->getTextStyleTableId().openObject());
    return styles ? styles->getAt(name) : OdDbObjectId();
}

// Good for a single draw() per object: the set of edges already drawn is not cleared, so a second
// call would leave the borders out.
class TableDrawer {
public:
    TableDrawer(OdGiDbVectorizer* v, const OdDbEntity* e, const Table& t, const Style& s)
        : m_v(v), m_e(e), m_t(t), m_s(s) {
        // Row and column edges from the table's corner: columns to the right, rows down (or up).
        m_x.push_back(0);
        // Gives one edge more than there are columns: widths 2 and 3 become 0, 2, 5. Negative
        // widths count as 0, so the edges never run backwards.
        for (double w : t.widths)
            m_x.push_back(m_x.back() + std::max(0.0, w));
        m_y.push_back(0);
        // Heights 1 and 2 give 0, -1, -3 when rows go down, and 0, 1, 3 when they go up.
        const double sign = s.flow == 1 ? 1 : -1;
        for (double h : t.heights)
            m_y.push_back(m_y.back() + sign * std::max(0.0, h));
        // The title takes the first row and the header the next free one, so with the title
        // suppressed the header is row 0. A table of one row with neither suppressed has only a
        // title.
        std::int64_t next = 0;
        m_kinds.assign(std::size_t(t.rows), kData);
        if (!s.titleSuppressed && next < t.rows)
            m_kinds[std::size_t(next++)] = kTitle;
        if (!s.headerSuppressed && next < t.rows)
            m_kinds[std::size_t(next)] = kHeader;
    }

    // Three passes over the whole table, not one per cell, so that a neighbour's fill is not
    // painted over borders and texts drawn before it.
    void draw() {
        forEachCell([&](std::int64_t r, std::int64_t c, const Cell& cell) { drawFill(r, c, cell); });
        forEachCell([&](std::int64_t r, std::int64_t c, const Cell& cell) { drawBorders(r, c, cell); });
        forEachCell([&](std::int64_t r, std::int64_t c, const Cell& cell) { drawContent(r, c, cell); });
    }

private:
    template <class F>
    void forEachCell(F f) {
        for (std::int64_t r = 0; r < m_t.rows; ++r)
            for (std::int64_t c = 0; c < m_t.columns; ++c) {
                const Cell& cell = m_t.cells[std::size_t(r * m_t.columns + c)];
                if (!cell.merged)
                    f(r, c, cell);
            }
    }

    // The cell's box in table coordinates, merged cells spanning their rows and columns.
    void box(std::int64_t r, std::int64_t c, const Cell& cell, double& x0, double& x1, double& top,
             double& bottom) const {
        // A span running past the table is cut at its edge: in 4 columns, a cell at column 3
        // spanning 3 ends at edge 4.
        const std::int64_t c1 = std::min(m_t.columns, c + cell.spanColumns);
        const std::int64_t r1 = std::min(m_t.rows, r + cell.spanRows);
        x0 = m_x[std::size_t(c)], x1 = m_x[std::size_t(c1)];
        top = m_y[std::size_t(r)], bottom = m_y[std::size_t(r1)];
        // When rows go up, the row's first edge is its lower one; swapping keeps top at or above
        // bottom for all callers.
        if (m_s.flow == 1)
            std::swap(top, bottom);
    }

    const RowStyle& rowOf(std::int64_t r) const { return m_s.rows[m_kinds[std::size_t(r)]]; }
    // Decides between outer and inside borders. For title, header, data, data, row 2 is the first
    // of its kind and row 3 the last, while the title row is both.
    bool firstOfKind(std::int64_t r) const { return r == 0 || m_kinds[std::size_t(r - 1)] != m_kinds[std::size_t(r)]; }
    bool lastOfKind(std::int64_t r) const {
        return r + 1 >= m_t.rows || m_kinds[std::size_t(r + 1)] != m_kinds[std::size_t(r)];
    }

    OdGePoint3d world(double x, double y) const {
        // The Y axis is built from the normal and the X axis, which makes the frame right-handed.
        const OdGeVector3d xd = xAxis(), yd = m_t.normal.crossProduct(xd).normal();
        return m_t.at + xd * x + yd * y;
    }
    OdGeVector3d xAxis() const {
        // A direction with almost no length cannot be normalised, so the world X axis stands in.
        return m_t.direction.length() < 1e-12 ? OdGeVector3d(1, 0, 0) : m_t.direction.normal();
    }

    void drawFill(std::int64_t r, std::int64_t c, const Cell& cell) {
        const RowStyle& row = rowOf(r);
        if (!cell.fill.value_or(row.fill))
            return;
        double x0, x1, top, bottom;
        box(r, c, cell, x0, x1, top, bottom);
        OdGePoint3d ring[4] = {world(x0, top), world(x1, top), world(x1, bottom), world(x0, bottom)};
        m_v->setEntityTraits(m_e);
        m_v->setTrueColor(colorOf(cell.fillColor.value_or(row.fillColor), m_e));
        m_v->setFillType(kOdGiFillAlways);
        m_v->polygon(4, ring);
        // Switched off again so that filling does not carry over to what is drawn next.
        m_v->setFillType(kOdGiFillNever);
    }

    void drawBorders(std::int64_t r, std::int64_t c, const Cell& cell) {
        double x0, x1, top, bottom;
        box(r, c, cell, x0, x1, top, bottom);
        const std::int64_t lastRow = std::min(m_t.rows, r + cell.spanRows) - 1;
        const std::int64_t lastColumn = std::min(m_t.columns, c + cell.spanColumns) - 1;
        const RowStyle& first = rowOf(r);
        // A cell spanning rows may end in a row of another kind, so its bottom border comes from
        // the last row it covers and the other three from the first.
        const RowStyle& last = rowOf(lastRow);
        // The style's border of each side, then what the cell overrides of it.
        const Border sides[4] = {
            first.borders[firstOfKind(r) ? kTop : kInsideHorizontal],
            first.borders[lastColumn + 1 >= m_t.columns ? kRight : kInsideVertical],
            last.borders[lastOfKind(lastRow) ? kBottom : kInsideHorizontal],
            first.borders[c == 0 ? kLeft : kInsideVertical],
        };
        // Each edge runs left to right or top to bottom whichever cell it belongs to, so one
        // cell's bottom and the top of the equally wide cell below have the same ends and the same
        // key.
        const double ends[4][4] = {{x0, top, x1, top}, {x1, top, x1, bottom}, {x0, bottom, x1, bottom},
                                   {x0, top, x0, bottom}};
        for (int s = 0; s < 4; ++s) {
            const CellBorder& own = cell.sides[s];
            // Tested before the key is recorded, so an edge hidden in one cell can still be drawn
            // by its neighbour.
            if (!own.visible.value_or(sides[s].visible))
                continue;
            // An edge two cells share is drawn once, by the first cell that shows it.
            auto key = std::make_tuple(std::llround(ends[s][0] * 1e6), std::llround(ends[s][1] * 1e6),
                                       std::llround(ends[s][2] * 1e6), std::llround(ends[s][3] * 1e6));
            if (!m_drawn.insert(key).second)
                continue;
            OdGePoint3d seg[2] = {world(ends[s][0], ends[s][1]), world(ends[s][2], ends[s][3])};
            // The table's own traits come first for each edge; the colour and weight set next
            // replace them.
            m_v->setEntityTraits(m_e);
            m_v->setTrueColor(colorOf(own.color.value_or(sides[s].color), m_e));
            m_v->setLineWeight(weightOf(own.weight.value_or(sides[s].weight), m_e));
            m_v->polyline(2, seg);
        }
    }

    void drawContent(std::int64_t r, std::int64_t c, const Cell& cell) {
        const RowStyle& row = rowOf(r);
        double x0, x1, top, bottom;
        box(r, c, cell, x0, x1, top, bottom);
        // Out-of-range alignments go to the nearest valid one, which the division below and the
        // cast to an attachment point both need.
        const int align = std::clamp(cell.alignment.value_or(row.alignment), 1, 9);
        // Where the content sits: the cell's margins inside its box, by the alignment's column and row.
        const double left = x0 + m_s.hMargin, right = x1 - m_s.hMargin;
        const double upper = top - m_s.vMargin, lower = bottom + m_s.vMargin;
        const int col = (align - 1) % 3, line = (align - 1) / 3;
        const double ax = col == 0 ? left : col == 1 ? (x0 + x1) / 2 : right;
        const double ay = line == 0 ? upper : line == 1 ? (top + bottom) / 2 : lower;
        if (cell.type == 2) {
            drawBlock(cell, ax, ay, col, line, right - left, upper - lower);
            return;
        }
        const OdString text = cell.shown();
        const double height = cell.textHeight.value_or(row.textHeight);
        // Written as a negated comparison so that a NaN height is rejected as well.
        if (text.isEmpty() || !(height > 0) || !std::isfinite(height))
            return;
        OdDbMTextPtr mtext = OdDbMText::createObject();
        // Must come before the colour is set, or the table's colour would replace the cell's.
        mtext->setPropertiesFrom(m_e);
        mtext->setColor(OdCmColor(colorOf(cell.textColor.value_or(row.textColor), m_e)));
        mtext->setNormal(m_t.normal);
        mtext->setLocation(world(ax, ay));
        OdGeVector3d dir = xAxis();
        if (cell.rotation != 0)
            dir.rotateBy(cell.rotation, m_t.normal);
        mtext->setDirection(dir);
        mtext->setTextHeight(height);
        // Upright text wraps within the margins; rotated text gets width 0, which means no
        // wrapping. Margins wider than the cell also end up as 0.
        mtext->setWidth(cell.rotation == 0 ? std::max(0.0, right - left) : 0);
        mtext->setAttachment(OdDbMText::AttachmentPoint(align));
        mtext->setFlowDirection(OdDbMText::kByStyle);  // as the writing program makes cell texts
        // The cell's choice beats the row's, and within each a reference beats a name.
        OdDbObjectId style = !cell.textStyle.isNull() ? cell.textStyle
                             : !cell.textStyleName.isEmpty() ? textStyleNamed(m_e->database(), cell.textStyleName)
                             : !row.textStyle.isNull()       ? row.textStyle
                                                             : textStyleNamed(m_e->database(), row.textStyleName);
        if (!style.isNull())
            mtext->setTextStyle(style);
        mtext->setContents(text);
        m_v->drawNested(mtext.get());
    }

    // Block content: the block's extents scaled (to fit the cell when the cell says so) and aligned in it.
    void drawBlock(const Cell& cell, double ax, double ay, int col, int line, double roomX, double roomY) {
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(cell.block.openObject());
        if (block.isNull())
            return;
        // Gathered from the entities one by one, so an entity without usable extents is skipped
        // and does not spoil the rest. If none has any, nothing is drawn.
        OdGeExtents3d ext;
        for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step())
            if (OdDbEntityPtr ent = it->entity(); !ent.isNull()) {
                OdGeExtents3d one;
                if (ent->getGeomExtents(one) == eOk && one.isValidExtents())
                    ext.addExt(one);
            }
        if (!ext.isValidExtents())
            return;
        const double w = ext.maxPoint().x - ext.minPoint().x, h = ext.maxPoint().y - ext.minPoint().y;
        double scale = cell.blockScale > 0 && std::isfinite(cell.blockScale) ? cell.blockScale : 1;
        // The smaller ratio keeps the proportions and fits both ways: a 4 by 2 block in a 2 by 2
        // room is scaled by min(0.5, 1) = 0.5. Fitting replaces the cell's own scale.
        if (cell.autofit && w > 0 && h > 0 && roomX > 0 && roomY > 0)
            scale = std::min(roomX / w, roomY / h);
        // The point of the scaled extents that the alignment names goes to the anchor.
        const double px = col == 0 ? ext.minPoint().x : col == 1 ? (ext.minPoint().x + ext.maxPoint().x) / 2
                                                                 : ext.maxPoint().x;
        const double py = line == 0 ? ext.maxPoint().y : line == 1 ? (ext.minPoint().y + ext.maxPoint().y) / 2
                                                                   : ext.minPoint().y;
        const OdGeVector3d xd = xAxis(), yd = m_t.normal.crossProduct(xd).normal();
        // Applied from right to left: the aligned point moves to the origin, scaling leaves it
        // there, and the frame then carries it to the anchor. Scaling before the shift would move
        // the point away from the anchor.
        OdGeMatrix3d m = OdGeMatrix3d().setCoordSystem(world(ax, ay), xd, yd, m_t.normal) *
                         OdGeMatrix3d().setToScaling(OdGeScale3d(scale, scale, scale)) *
                         OdGeMatrix3d::translation(OdGeVector3d(-px, -py, 0));
        m_v->pushModelTransform(m);
        m_v->drawBlockContent(cell.block, m_e);
        m_v->popModelTransform();
    }

    OdGiDbVectorizer* m_v;
    const OdDbEntity* m_e;
    const Table& m_t;
    const Style& m_s;
    // Cumulative edges in table coordinates, each one entry longer than the table's columns or
    // rows.
    std::vector<double> m_x, m_y;
    std::vector<RowKind> m_kinds;
    // Ends of the edges drawn so far, rounded to millionths of a unit so that tiny differences in
    // the sums do not separate equal edges.
    std::set<std::tuple<long long, long long, long long, long long>> m_drawn;
};

// The table's picture block, by reference or by name; null when there is none.
OdDbObjectId pictureBlock(const OdDbEntity* e, const Table& t) {
    if (!t.block.isNull())
        return t.block;
    OdDbDatabase* db = e->database();
    if (!db || t.blockName.isEmpty())
        return OdDbObjectId();
    OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject());
    return blocks ? blocks->getAt(t.blockName) : OdDbObjectId();
}

// A block that does not open and one without entities are treated alike, which sends odGiDrawTable
// on to the cells.
bool hasEntities(const OdDbObjectId& id) {
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(id.openObject());
    return !block.isNull() && !block->newIterator()->done();
}

// The placement part of the groups (and the rest as far as it reads); false without groups.
bool readGroups(const OdDbEntity* e, Table& t, Style& style, bool& cellsKnown) {
    OdResBufPtr groups = odDbTableGroups(e);
    if (!groups)
        return false;
    // A false result here is not a failure of readGroups: the picture block needs only the
    // placement, which may be known even when the cells do not add up.
    cellsKnown = readTable(groups.get(), t, style);
    t.normal = odDbSafeNormal(t.normal);
    return true;
}

}  // namespace

bool odGiDrawTableCells(OdGiDbVectorizer* v, const OdDbEntity* e) {
    if (!OdDbTable::cast(e))
        return false;
    Table t;
    Style style;
    bool cellsKnown = false;
    // Here the cells are the only source, so an inconsistent grid means nothing is drawn and false
    // is returned.
    if (!readGroups(e, t, style, cellsKnown) || !cellsKnown)
        return false;
    TableDrawer(v, e, t, style).draw();
    return true;
}

bool odGiDrawTable(OdGiDbVectorizer* v, const OdDbEntity* e) {
    if (!OdDbTable::cast(e))
        return false;
    Table t;
    Style style;
    bool cellsKnown = false;
    if (!readGroups(e, t, style, cellsKnown))
        return false;
    const OdDbObjectId block = pictureBlock(e, t);
    // Does not ask for cellsKnown, so a table whose cells cannot be laid out still shows its
    // picture.
    if (!block.isNull() && finite(t.at) && hasEntities(block)) {
        const OdGeVector3d x = t.direction.length() < 1e-12 ? OdGeVector3d(1, 0, 0) : t.direction.normal();
        const OdGeVector3d y = t.normal.crossProduct(x).normal();
        // Places the block's origin at the insertion point, turned to the table's axes and without
        // scaling.
        v->pushModelTransform(OdGeMatrix3d().setCoordSystem(t.at, x, y, t.normal));
        v->drawBlockContent(block, e);
        v->popModelTransform();
        return true;
    }
    if (!cellsKnown)
        return false;
    TableDrawer(v, e, t, style).draw();
    return true;
}
