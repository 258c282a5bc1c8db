/*
 * Turns table models into frames, grid lines and cell texts and lets the user put them down with
 * one click. Start makes a helper for each table, shifts it to the right of those before it, then
 * moves them all to the snap point; mouse moves repeat that last step and a left click commits
 * them. A helper draws its table in millimetres with the lower left corner at (0, 0), so size and
 * place come later as transforms. The tables keep equal base points, and SetPosition and SetScale
 * work from these, which holds the row together.
 */
#include "draw/TableDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/StringHelpers.h"
#include "draw/ShapeEntityHelpers.h"
#include "draw/TextStyles.h"
#include "draw/ToolParams.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbPolyline.h"
#include "view/CadViewWndBase.h"
#include "view/CursorManager.h"
#include "view/MeasureNormalParamMge.h"
#include "view/SnapManager.h"
#include "view/tools/ToolPrompt.h"

// In the runtime class tree the tool stands directly under CQZDraggerBase, although its C++ base
// is CPlaceAtCursorTool.
ODRX_CONS_DEFINE_MEMBERS(CDTableDraw, CQZDraggerBase)

void RegisterTableToolClasses() {
    CDTableDraw::rxInit();
}

namespace {

// Clear space between neighbouring tables, in table millimetres; SetScale stretches it along with
// the tables.
constexpr double kTableGapMm = 5.0;
constexpr const wchar_t* kDefaultCellFont = L"宋体";

// Adds up the first count values and stops at the end of the list when count is larger. The grid
// code uses it for the distance of a border from the table's edge: heights 5, 5 and 10 with count
// 2 give 10.
double Sum(const std::vector<double>& values, size_t count) {
    double total = 0;
    for (size_t i = 0; i < count && i < values.size(); ++i) {
        total += values[i];
    }
    return total;
}

}  // namespace

// Only the text is set, so no colour runs are added, and cells get the same escaping as multi-line
// texts.
std::wstring TableCellContents(const std::wstring& text) {
    CDEMulLineTextData data;
    data.m_text = text;
    return data.BuildMTextContents();
}

// Spaces, tabs and control characters below 0x20 go at both ends; blanks inside the name stay, and
// a full-width space (U+3000) does not count as blank. A name of blanks alone is used up by the
// first loop and ends as the default font.
std::wstring TableCellFontName(const EL2_excel_cell_format& format) {
    // The field may come from a file without its terminator: never read past it.
    const size_t length = strnlen(format.fontName, sizeof(format.fontName));
    std::wstring name = Utf8ToWide(std::string(format.fontName, length));
    const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c < 0x20; };
    while (!name.empty() && blank(name.back())) {
        name.pop_back();
    }
    size_t first = 0;
    while (first < name.size() && blank(name[first])) {
        ++first;
    }
    name.erase(0, first);
    return name.empty() ? std::wstring(kDefaultCellFont) : name;
}

// --- one table ---

CQZTableEntityHelper::CQZTableEntityHelper(OdDbDatabasePtr database, OdGsViewPtr view, OdGsModelPtr model,
                                           IQZSnapManagerPtr snapManager, std::shared_ptr<TQZTable> table)
    : CEntityHelperBase(std::move(database), std::move(view), std::move(model), std::move(snapManager), 1, 0),
      m_table(std::move(table)) {
    // Done here already so that the width and height can be asked for before the first Rebuild.
    Layout();
}

// Fills both layout lists from the model, which holds centimetres: a width of 2.5 becomes 25 mm.
// The widest row sets the number of columns. A width or height that is missing, zero or negative
// takes the default, and a null row still gets a row of default height.
void CQZTableEntityHelper::Layout() {
    m_widths.clear();
    m_heights.clear();
    if (!m_table) {
        return;
    }
    size_t columns = 0;
    for (const auto& row : m_table->rows) {
        columns = std::max(columns, row ? row->cells.size() : size_t(0));
    }
    for (size_t j = 0; j < columns; ++j) {
        const double cm = j < m_table->columnWidths.size() && m_table->columnWidths[j] > 0
                              ? m_table->columnWidths[j]
                              : kDefaultColumnWidthCm;
        m_widths.push_back(10.0 * cm);
    }
    for (const auto& row : m_table->rows) {
        const double cm = row && row->height > 0 ? row->height : kDefaultRowHeightCm;
        m_heights.push_back(10.0 * cm);
    }
}

double CQZTableEntityHelper::GetWidthMm() const {
    return Sum(m_widths, m_widths.size());
}

double CQZTableEntityHelper::GetHeightMm() const {
    return Sum(m_heights, m_heights.size());
}

// Marks which cells belong together, so that borders inside a merged region can be left out. With
// region 2 over rows 0-1 and columns 0-1 of a table of two rows and three columns, the rows read
// 2, -2, 1 and -2, -2, 1. Needs a table; BuildEntities makes sure of that, as a null one has no
// rows.
std::vector<std::vector<int>> CQZTableEntityHelper::BuildMergeGrid() const {
    const size_t rows = m_heights.size();
    const size_t columns = m_widths.size();
    std::vector<std::vector<int>> grid(rows, std::vector<int>(columns, 1));
    int n = 2;
    for (const auto& [key, region] : m_table->mergedRegions) {
        (void)key;
        // The number is used up even when the region is skipped, so no two regions share one.
        // Counting starts at 2 because 1 marks a cell on its own.
        const int number = n++;
        // Negative starts would index before the grid, so such a region is passed over and its
        // cells stay single. Ends beyond the table are cut off by the loops below.
        if (!region || region->lastRow < region->firstRow || region->firstRow < 0 || region->firstCol < 0) {
            continue;
        }
        for (std::int64_t r = region->firstRow; r <= region->lastRow && r < std::int64_t(rows); ++r) {
            for (std::int64_t c = region->firstCol; c <= region->lastCol && c < std::int64_t(columns); ++c) {
                grid[r][c] = (r == region->firstRow && c == region->firstCol) ? number : -number;
            }
        }
    }
    return grid;
}

// True for two other cells of one region (-2 and -2) or its first cell and another (2 and -2). Two
// single cells, 1 and 1, match none of the cases, so the border between them is drawn.
bool CQZTableEntityHelper::SameRegion(const std::vector<std::vector<int>>& grid, size_t r1, size_t c1,
                                      size_t r2, size_t c2) {
    const int a = grid[r1][c1];
    const int b = grid[r2][c2];
    return (a < 0 && a == b) || (a > 1 && b == -a) || (b > 1 && a == -b);
}

// Uses m_normal and m_layer, which BuildEntities must have set for this drawing.
OdDbEntityPtr CQZTableEntityHelper::MakeGridLine(double x1, double y1, double x2, double y2) const {
    OdDbLinePtr line = OdDbLine::createObject();
    line->setDatabaseDefaults(m_database.get());
    line->setNormal(m_normal);
    if (m_layer.isValid()) {
        line->setLayer(m_layer);
    }
    line->setColorIndex(7);
    line->setStartPoint(OdGePoint3d(x1, y1, 0));
    line->setEndPoint(OdGePoint3d(x2, y2, 0));
    return OdDbEntityPtr(line.get());
}

// Makes the text of one cell or merged range. The edges are layout millimetres with y growing
// upwards, so top is normally the larger value. The font fields of data have to be filled before
// the style is looked up.
OdDbEntityPtr CQZTableEntityHelper::MakeCellText(const std::wstring& text,
                                                 const std::shared_ptr<EL2_excel_cell_format>& format,
                                                 double left, double right, double top, double bottom) const {
    auto data = std::make_shared<CDETextBaseParam>();
    double size = 3.5277777777777777;  // 10 points
    unsigned value = 0;
    int hAlign = 1, vAlign = 1;
    if (format) {
        data->m_fontName = TableCellFontName(*format);
        data->m_bold = format->bold != 0;
        data->m_italic = format->italic != 0;
        // A size that is not a positive number of points takes half the cell.
        size = format->fontSize > 0 ? format->fontSize * 25.4 / 72.0 : std::fabs(top - bottom) * 0.5;
        value = unsigned(format->red) + unsigned(format->green) * 256u + unsigned(format->blue) * 65536u;
        hAlign = format->horizontalAlign;
        vAlign = format->verticalAlign;
    } else {
        data->m_fontName = kDefaultCellFont;
    }
    // A 10 point font measures 10 * 25.4 / 72 = 3.53 mm, which gives a text height of 2.82 mm.
    const double height = 0.8 * size;
    data->m_height = height;
    OdCmColor color;
    // Black, white and a cell without a format take colour index 7, which shows as white or black
    // depending on the background; other colours stay as RGB.
    if (value != 0 && value != 0xFFFFFFu) {
        color.setRGB(format->red, format->green, format->blue);
    } else {
        color.setColorIndex(7);
    }
    // Written as a negation so that a NaN height is turned away too.
    if (!(height > 0)) {
        return OdDbEntityPtr();  // a cell without height shows no text
    }
    OdDbMTextPtr mtext = OdDbMText::createObject();
    mtext->setDatabaseDefaults(m_database.get());
    mtext->setNormal(m_normal);
    if (m_layer.isValid()) {
        mtext->setLayer(m_layer);
    }
    std::shared_ptr<CCadTextStyleCacheMge> styles;
    if (ICadViewWndBase* wnd = ViewWnd()) {
        styles = wnd->GetTextStyleCacheMge();
    }
    const OdDbObjectId style = FindOrCreateTextStyle(m_database, styles, data);
    if (!style.isNull()) {
        mtext->setTextStyle(style);
    }
    mtext->setLinetype(m_database->getLinetypeContinuousId());
    mtext->setLineWeight(OdDb::kLnWtByLwDefault);
    mtext->setColor(color);
    mtext->setTextHeight(height);
    mtext->setContents(TableCellContents(text).c_str());
    // Leaves half a text height free at either side, matching the c / 2 in xs: a 25 mm cell with
    // 2.82 mm text wraps at 22.18 mm. A width of 0 means no wrapping in MText.
    mtext->setWidth(std::max(0.0, (right - left) - height));

    const double c = mtext->textHeight();
    const double slack = std::fabs(top - bottom) - c;
    // The usual inset is 0.45 of the text height, if that fits at both top and bottom. With 2.82
    // mm text a 10 mm cell has 7.18 mm to spare, so the inset is 1.27; a 4 mm cell has only 1.18,
    // so it is halved to 0.59 and a single line sits in the middle.
    const double inset = 0.9 * c > slack ? slack / 2 : 0.45 * c;
    // The two values index xs and ys below, so one of them out of range centres the text both
    // ways.
    if (hAlign < 0 || hAlign > 2 || vAlign < 0 || vAlign > 2) {
        hAlign = 1, vAlign = 1;
    }
    const double xs[3] = {left + c / 2, (left + right) / 2, right - c / 2};
    const double ys[3] = {top - inset, (top + bottom) / 2, bottom + inset};
    // The attachment points count row by row from 1 at top left to 9 at bottom right: vertical 2
    // with horizontal 0 gives 7, bottom left.
    mtext->setAttachment(OdDbMText::AttachmentPoint(1 + vAlign * 3 + hAlign));
    mtext->setLocation(OdGePoint3d(xs[hAlign], ys[vAlign], 0));
    return OdDbEntityPtr(mtext.get());
}

// Lays the table out afresh, so a rebuild follows changes in the model, and draws at scale 1 from
// (0, 0). Without a database, rows or columns it returns an empty list.
std::vector<OdDbEntityPtr> CQZTableEntityHelper::BuildEntities() {
    Layout();
    const size_t rows = m_heights.size();
    const size_t columns = m_widths.size();
    if (!m_database || rows == 0 || columns == 0) {
        return {};
    }
    // Set before any line or text is made, since MakeGridLine and MakeCellText read both.
    m_normal = GetCurrentUcsNormal(m_database.get());
    m_layer = m_database->getCLAYER();
    const auto grid = BuildMergeGrid();
    const double W = GetWidthMm();
    const double H = GetHeightMm();
    std::vector<OdDbEntityPtr> out;

    OdDbPolylinePtr frame = OdDbPolyline::createObject();
    frame->setDatabaseDefaults(m_database.get());
    frame->setNormal(m_normal);
    if (m_layer.isValid()) {
        frame->setLayer(m_layer);
    }
    frame->setColorIndex(7);
    const OdGePoint2d corners[4] = {{0, H}, {W, H}, {W, 0}, {0, 0}};
    for (unsigned i = 0; i < 4; ++i) {
        frame->addVertexAt(i, corners[i]);
    }
    frame->setClosed(true);
    out.push_back(OdDbEntityPtr(frame.get()));

    // Row borders: pieces under merged cells are left out, the rest joined into segments.
    for (size_t r = 1; r < rows; ++r) {
        const double y = H - Sum(m_heights, r);
        double x = 0;
        bool open = false;
        double start = 0;
        for (size_t j = 0; j < columns; ++j) {
            // A segment opens at the first drawn piece and closes at the first one left out. With
            // three 25 mm columns and the middle cells merged across this border, the lines run
            // from 0 to 25 and from 50 to 75; the second is closed after the loop.
            const bool drawn = !SameRegion(grid, r - 1, j, r, j);
            if (drawn && !open) {
                open = true, start = x;
            } else if (!drawn && open) {
                out.push_back(MakeGridLine(start, y, x, y));
                open = false;
            }
            x += m_widths[j];
        }
        if (open) {
            out.push_back(MakeGridLine(start, y, x, y));
        }
    }
    // The same for the column borders, walking down the rows: d is the distance from the table's
    // top, so H - d turns it into y.
    for (size_t k = 1; k < columns; ++k) {
        const double x = Sum(m_widths, k);
        double d = 0;
        bool open = false;
        double start = 0;
        for (size_t l = 0; l < rows; ++l) {
            const bool drawn = !SameRegion(grid, l, k - 1, l, k);
            if (drawn && !open) {
                open = true, start = d;
            } else if (!drawn && open) {
                out.push_back(MakeGridLine(x, H - start, x, H - d));
                open = false;
            }
            d += m_heights[l];
        }
        if (open) {
            out.push_back(MakeGridLine(x, H - start, x, H - d));
        }
    }

    CQZTableEditor editor(m_table);
    for (size_t i = 0; i < rows; ++i) {
        for (size_t j = 0; j < columns; ++j) {
            const auto cell = editor.GetCell(std::uint32_t(i), std::uint32_t(j));
            if (!cell || !cell->IsValued()) {
                continue;
            }
            const std::wstring text = FormatTableCellText(cell);
            if (text.empty()) {
                continue;
            }
            // A cell in a merged region gets the rectangle of the whole region, so its text is
            // aligned within all of it. The rectangle is measured down from the table's top, hence
            // H minus its values.
            const TQZTableRectMm rect = editor.GetMergedRangeOfCell(std::uint32_t(i), std::uint32_t(j));
            if (OdDbEntityPtr mtext =
                    MakeCellText(text, cell->format, rect.left, rect.right, H - rect.top, H - rect.bottom)) {
                out.push_back(mtext);
            }
        }
    }
    return out;
}

// SetPosition advances the base point itself; Start calls this alone to give a table its lasting
// offset in the row.
void CQZTableEntityHelper::MoveEntities(const OdGeVector3d& offset) {
    const OdGeMatrix3d move = OdGeMatrix3d::translation(offset);
    for (const auto& entity : m_entities) {
        entity->transformBy(move);
    }
    RefreshView(m_entities);
}

void CQZTableEntityHelper::SetPosition(const OdGePoint3d& point) {
    // A move within the tolerance leaves the base point alone too, so small moves are not lost:
    // the next call still measures from the old point.
    if (point.isEqualTo(m_basePoint, OdGeTol(1e-10))) {
        return;
    }
    MoveEntities(point - m_basePoint);
    m_basePoint = point;
}

void CQZTableEntityHelper::SetScale(double factor) {
    // The negated comparison also stops NaN. Only positive finite factors get through, so m_scale
    // can always serve as divisor below.
    if (!(std::fabs(factor - m_scale) > 1e-10) || !(factor > 0) || !std::isfinite(factor)) {
        return;
    }
    // The entities already carry m_scale, so only the ratio is applied: going from 2 to 3 scales
    // by 1.5.
    const OdGeMatrix3d scale = OdGeMatrix3d::scaling(factor / m_scale, m_basePoint);
    for (const auto& entity : m_entities) {
        entity->transformBy(scale);
    }
    m_scale = factor;
    RefreshView(m_entities);
}

// --- the tool ---

CDTableDraw::~CDTableDraw() {
    // Whoever asked for the tables hears of every end, placed or not.
    if (m_onDone) {
        // Called while the helpers still exist; they are hidden and released afterwards.
        m_onDone();
    }
    for (const auto& table : m_tables) {
        table->HideFromView();
    }
    m_tables.clear();
    m_onDone = nullptr;
}

bool CDTableDraw::StartFromEditor(const TQZDraggerStartArgs& args) {
    // Mode 0: a spreadsheet's table, one table millimetre to one screen millimetre; mode 1: its own size.
    Start(args.param, args.measureParam, args.tables, args.placementMode != 0 ? 1 : 0, args.onDone);
    return true;
}

void CDTableDraw::Start(std::shared_ptr<TQZDraggerDrawParam> param,
                        std::shared_ptr<CMeasureNormalParamMge> hub,
                        const std::vector<std::shared_ptr<TQZTable>>& tables, int keepSize,
                        std::function<void()> onDone) {
    m_keepSize = keepSize;
    m_onDone = std::move(onDone);
    const int toolId = m_onDone ? 160 : 159;
    // The tables are laid out side by side before the snap context and the prompt come.
    InitWithParam(toolId, param);
    double x = 0;
    for (const auto& table : tables) {
        auto helper = std::make_shared<CQZTableEntityHelper>(
            param ? param->database : OdDbDatabasePtr(), m_helperView, param ? param->model : OdGsModelPtr(),
            m_snapManager, table);
        // Built at the origin first; the shift below then puts the table at its place in the row.
        // For widths of 100 and 60 the second table starts at 105 and the third at 170.
        helper->Rebuild();
        if (!m_tables.empty()) {
            const OdGePoint3d base = helper->GetBasePoint();
            helper->MoveEntities(OdGeVector3d(x - base.x, -base.y, -base.z));
        }
        m_tables.push_back(helper);
        x += helper->GetWidthMm() + kTableGapMm;
    }
    BeginPlacing(toolId, std::move(param), std::move(hub), L"表格：点击左键指定表格放置位置、Esc或右键退出");
    // Scaling works about the base point, so the gaps grow with the tables: at a unit of 2 a table
    // laid out at 105 starts 210 from the cursor. The tables are shown only once they have their
    // size and place.
    const double unit = ViewUnit();
    const OdGePoint3d point = SnapPoint();
    for (const auto& table : m_tables) {
        if (!m_keepSize) {
            table->SetScale(unit);
        }
        table->SetPosition(point);
        table->ShowInView();
    }
}

void CDTableDraw::OnMouseMove(UINT, WPARAM, LPARAM, int& handled) {
    if (m_placed || m_tables.empty()) {
        return;
    }
    const OdGePoint3d point = SnapPoint();
    for (const auto& table : m_tables) {
        table->SetPosition(point);
    }
    handled = 1;
}

void CDTableDraw::OnLButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    if (m_placed) {
        return;
    }
    // Set before anything is committed, so later clicks and moves are ignored.
    m_placed = 1;
    if (m_tables.empty()) {
        return;
    }
    for (const auto& table : m_tables) {
        table->HideFromView();
        table->CommitToDatabase();
    }
    m_tables.clear();
    handled = 1;
}

// The base point stays under the cursor while the size follows the view. False means nothing was
// rescaled, either for want of tables or because they keep their own size.
bool CDTableDraw::OnViewUnitChanged(double unit) {
    if (m_tables.empty() || m_keepSize) {
        return false;
    }
    for (const auto& table : m_tables) {
        table->SetScale(unit);
    }
    return true;
}
