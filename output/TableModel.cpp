/*
 * Builds a table cell by cell, fits row heights and column widths to the contents, and works out
 * where a cell or region lies. A row must exist before cells are appended to it, and a format must
 * be in the editor's list before a cell can name its index. The auto-fit passes belong after the
 * filling, because they measure the cells already there and overwrite earlier sizes. Sizes are
 * stored in centimetres with 0 or less for unset; the position queries put a default in place of
 * an unset size.
 */
#include "output/TableModel.h"

#include <algorithm>
#include <cstring>

#include "app/StringHelpers.h"
#include "platform/core/MulDiv.h"
#include "ui/controls/XStatic.h"
#include "ui/core/DpiScale.h"

namespace {

// One point is 25.4 / 72 = 0.353 mm, so a 10 point font counts as 3.53 mm.
constexpr double kMmPerPoint = 25.4 / 72.0;

double FontSizeMm(const EL2_excel_cell_format& format) {
    return format.fontSize * kMmPerPoint;
}

// 1, plus 1 for every line feed that does not end the text.
int CountTextLines(const std::wstring& text) {
    // An empty text counts as one line, and "a\nb\n" as two, because its last line feed ends the
    // text.
    int lines = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\n' && i + 1 < text.size()) {
            ++lines;
        }
    }
    return lines;
}

// Only strings are split, since the other types are shown on one line. The carriage return of a CR
// LF pair is dropped first, or it would stay at the end of the line and be measured with it; a
// lone carriage return is kept.
std::vector<std::wstring> CellLines(const TQZTableCellValue& cell, const std::wstring& shown) {
    if (cell.type != kCellString) {
        return {shown};
    }
    std::wstring text;
    text.reserve(shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == L'\r' && i + 1 < shown.size() && shown[i + 1] == L'\n') {
            continue;
        }
        text += shown[i];
    }
    std::vector<std::wstring> lines;
    SplitByText(text, L"\n", lines);
    return lines;
}

}  // namespace

std::shared_ptr<TQZTable> MakeTable() {
    return std::make_shared<TQZTable>();
}

std::wstring FormatTableCellText(const std::shared_ptr<TQZTableCellValue>& cell) {
    if (!cell) {
        return {};
    }
    // The type alone selects the value that is read. A typed cell whose value pointer is null
    // still gives a text: False, 0 or an empty string.
    switch (cell->type) {
    case kCellBool:
        return cell->boolValue && *cell->boolValue ? L"True" : L"False";
    case kCellInt:
        return std::to_wstring(cell->intValue ? *cell->intValue : std::int64_t(0));
    case kCellFloat:
        // Two decimals are written first and the zeros cut afterwards: 2.5 becomes "2.50" and then
        // "2.5".
        return TrimTrailingZeros(FormatW(L"%0.2f", cell->floatValue ? *cell->floatValue : 0.0));
    case kCellString:
        return cell->stringValue ? Utf8ToWide(*cell->stringValue) : std::wstring();
    default:
        return {};
    }
}

void SetTableFontName(EL2_excel_cell_format& format, const std::string& utf8Name) {
    // The whole field is cleared first, because FindOrAddCellFormat compares every byte, including
    // those behind the terminator. Remains of a longer name would make equal formats differ.
    std::memset(format.fontName, 0, sizeof(format.fontName));
    size_t length = std::min(utf8Name.size(), sizeof(format.fontName) - 1);
    // Never end inside a character: step back over continuation bytes to the start of the cut one.
    if (length < utf8Name.size()) {
        // One ASCII letter followed by 85 three-byte characters takes 256 bytes, so the cut falls
        // at 255, on the last byte of the final character. The loop steps back to 253, where that
        // character starts, and drops it whole.
        while (length > 0 && (std::uint8_t(utf8Name[length]) & 0xC0) == 0x80) {
            --length;
        }
    }
    std::memcpy(format.fontName, utf8Name.data(), length);
}

void InitTableCellFormat(std::int32_t fontSize, std::uint32_t colour, std::int32_t bold,
                         EL2_excel_cell_format& format) {
    std::memset(&format, 0, sizeof(format));
    format.horizontalAlign = 1;
    format.verticalAlign = 1;
    format.fontSize = fontSize;
    // Red sits in the lowest byte: 0x0099FF gives red 255, green 153 and blue 0.
    format.red = std::uint8_t(colour & 0xFF);
    format.green = std::uint8_t((colour >> 8) & 0xFF);
    format.blue = std::uint8_t((colour >> 16) & 0xFF);
    format.alpha = 255;
    format.bold = bold;
    format.italic = 0;
    SetTableFontName(format, WideToUtf8(L"宋体"));
}

// Measures with a temporary label control, not with the table's own font: the format's font name
// is not a parameter, so only size, bold and italic affect the result.
double MeasureCellText(const std::vector<std::wstring>& lines, std::int32_t fontSize, std::int32_t bold,
                       std::int32_t italic) {
    const int dpi = int(GetSystemDpi());
    // A negative font height means character height without the internal leading. At 96 DPI, 10
    // points give -13, and a UI scale of 200 percent turns that into -26.
    int height = -MulDiv(fontSize, dpi, 72);
    const TDpiScale* scale = GetDpiScale();
    if (scale->enabled && scale->percent != 100) {
        height = MulDiv(height, scale->percent, 100);
    }
    XPtr<CXStatic> label(new CXStatic());
    label->TextDraw->Font->Size = height;
    label->TextDraw->Font->Bold = bold ? TRUE : FALSE;
    label->TextDraw->Font->Italic = italic ? TRUE : FALSE;
    label->TextDraw->Font->DropHandle();
    int widest = -1;
    for (const std::wstring& line : lines) {
        label->SetText(line);
        widest = std::max(widest, int(label->GetDesiredSize().cx));
    }
    // Pixels become millimetres through the DPI: 48 pixels at 96 DPI are 12.7 mm. A widest line of
    // 0 pixels counts as no width.
    return widest > 0 ? widest * 25.4 / dpi : -1.0;
}

// A null table is replaced by a new empty one, so the other methods use m_table without a check.
// The format list starts empty even if the table already has formatted cells; a format index is
// therefore valid only in the editor that returned it.
CQZTableEditor::CQZTableEditor(std::shared_ptr<TQZTable> table)
    : m_table(table ? std::move(table) : MakeTable()) {}

CQZTableEditor::~CQZTableEditor() = default;

std::uint32_t CQZTableEditor::AddCellFormat(const EL2_excel_cell_format& format) {
    // The list keeps its own copy of the record. Cells that use this index share that one object,
    // so a later change to it shows in all of them.
    m_formats.push_back(std::make_shared<EL2_excel_cell_format>(format));
    return std::uint32_t(m_formats.size() - 1);
}

std::uint32_t CQZTableEditor::FindOrAddCellFormat(const EL2_excel_cell_format& format) {
    for (size_t i = 0; i < m_formats.size(); ++i) {
        if (std::memcmp(m_formats[i].get(), &format, sizeof(format)) == 0) {
            return std::uint32_t(i);
        }
    }
    return AddCellFormat(format);
}

// Only a positive height in millimetres is converted, 4.5 becoming 0.45 cm. Zero or a negative
// value is stored unchanged and means unset.
std::uint32_t CQZTableEditor::AddRow(double height, bool heightInMm) {
    auto row = std::make_shared<TQZTableRow>();
    row->height = heightInMm && height > 0 ? height / 10.0 : height;
    m_table->rows.push_back(std::move(row));
    return std::uint32_t(m_table->rows.size() - 1);
}

// All typed append methods end here. There is no column argument: the cell takes the next free
// column of the row, so a gap has to be filled with an empty cell. An unknown row drops the cell
// silently.
void CQZTableEditor::Append(std::uint32_t row, std::shared_ptr<TQZTableCellValue> cell, std::uint32_t format) {
    if (row >= m_table->rows.size()) {
        return;
    }
    // An unknown format index leaves the cell without a format. The cell is still appended, which
    // keeps later columns in place, but both auto-fit passes skip it.
    if (cell->IsValued() && format < m_formats.size()) {
        cell->format = m_formats[format];
    }
    m_table->rows[row]->cells.push_back(std::move(cell));
}

void CQZTableEditor::AppendEmptyCell(std::uint32_t row) {
    // The format index 0 has no effect here, because Append gives formats to valued cells only.
    Append(row, std::make_shared<TQZTableCellValue>(), 0);
}

void CQZTableEditor::AppendBlankCell(std::uint32_t row) {
    auto cell = std::make_shared<TQZTableCellValue>();
    cell->type = kCellBlank;
    Append(row, std::move(cell), 0);
}

void CQZTableEditor::AppendBoolCell(std::uint32_t row, std::uint32_t format, bool value) {
    auto cell = std::make_shared<TQZTableCellValue>();
    cell->type = kCellBool;
    cell->boolValue = std::make_shared<bool>(value);
    Append(row, std::move(cell), format);
}

void CQZTableEditor::AppendIntCell(std::uint32_t row, std::uint32_t format, std::int64_t value) {
    auto cell = std::make_shared<TQZTableCellValue>();
    cell->type = kCellInt;
    cell->intValue = std::make_shared<std::int64_t>(value);
    Append(row, std::move(cell), format);
}

void CQZTableEditor::AppendFloatCell(std::uint32_t row, std::uint32_t format, double value) {
    auto cell = std::make_shared<TQZTableCellValue>();
    cell->type = kCellFloat;
    cell->floatValue = std::make_shared<double>(value);
    Append(row, std::move(cell), format);
}

void CQZTableEditor::AppendStringCell(std::uint32_t row, std::uint32_t format, const std::string& utf8) {
    auto cell = std::make_shared<TQZTableCellValue>();
    cell->type = kCellString;
    cell->stringValue = std::make_shared<std::string>(utf8);
    Append(row, std::move(cell), format);
}

// Replaces every row's height by that of its tallest cell, working in millimetres until the end. A
// row with nothing to measure becomes unset, even if AddRow gave it a height.
void CQZTableEditor::AutoFitRowHeights() {
    for (const std::shared_ptr<TQZTableRow>& row : m_table->rows) {
        double m = -1.0;
        for (const std::shared_ptr<TQZTableCellValue>& cell : row->cells) {
            if (!cell || !cell->IsValued() || !cell->format) {
                continue;
            }
            const double s = FontSizeMm(*cell->format);
            double h = s;
            if (cell->type == kCellString) {
                const std::wstring text = FormatTableCellText(cell);
                if (text.empty()) {
                    continue;
                }
                const int n = CountTextLines(text);
                // Lines are separated by a third of the font size, and 0.9 of it is added below as
                // margin. Two lines at 12 points: s = 4.23, h = 8.47 + 1.41 = 9.88, with margin
                // 13.69 mm, stored as 1.37 cm.
                h = n * s + (n - 1) * s / 3.0;
            }
            m = std::max(m, h + 0.9 * s);
        }
        row->height = m > 0 ? m / 10.0 : -1.0;
    }
}

void CQZTableEditor::AutoFitColumnWidths() {
    m_table->columnWidths.clear();
    // Rows may differ in length, so the loop has no fixed bound. It ends at the first column that
    // no row reaches.
    for (size_t c = 0;; ++c) {
        bool found = false;
        double m = -1.0;
        for (const std::shared_ptr<TQZTableRow>& row : m_table->rows) {
            if (row->cells.size() <= c) {
                continue;
            }
            // Set before the cell is examined: a column of empty cells still gets an entry, which
            // keeps the indexes of columnWidths in step with the columns.
            found = true;
            const std::shared_ptr<TQZTableCellValue>& cell = row->cells[c];
            if (!cell || !cell->IsValued() || !cell->format) {
                continue;
            }
            const std::wstring shown = FormatTableCellText(cell);
            if (shown.empty()) {
                continue;
            }
            const EL2_excel_cell_format& f = *cell->format;
            double w = MeasureCellText(CellLines(*cell, shown), f.fontSize, f.bold != 0, f.italic != 0);
            if (w > 0) {
                // One font size is left free on each side: a 10 point text 20 mm wide needs 20 +
                // 7.06 = 27.06 mm, stored as 2.71 cm.
                w += 2 * FontSizeMm(f);
                m = std::max(m, w);
            }
        }
        if (!found) {
            break;
        }
        m_table->columnWidths.push_back(m > 0 ? m / 10.0 : -1.0);
    }
}

void CQZTableEditor::AddMergedRegion(const std::shared_ptr<EL2_excel_cell_merge>& region) {
    if (!region) {
        return;
    }
    // A second region with the same first cell replaces the earlier one. The table keeps the
    // caller's object, not a copy.
    m_table->mergedRegions[TableRegionKey(std::uint32_t(region->firstRow), std::uint32_t(region->firstCol))] =
        region;
}

std::shared_ptr<TQZTableCellValue> CQZTableEditor::GetCell(std::uint32_t row, std::uint32_t column) const {
    if (row >= m_table->rows.size() || column >= m_table->rows[row]->cells.size()) {
        return nullptr;
    }
    return m_table->rows[row]->cells[column];
}

double CQZTableEditor::RowHeightCm(std::uint32_t row) const {
    if (row < m_table->rows.size() && m_table->rows[row]->height > 0) {
        return m_table->rows[row]->height;
    }
    return kDefaultRowHeightCm;
}

double CQZTableEditor::ColumnWidthCm(std::uint32_t column) const {
    if (column < m_table->columnWidths.size() && m_table->columnWidths[column] > 0) {
        return m_table->columnWidths[column];
    }
    return kDefaultColumnWidthCm;
}

double CQZTableEditor::GetTotalHeightMm() const {
    double sum = 0;
    for (std::uint32_t r = 0; r < m_table->rows.size(); ++r) {
        sum += RowHeightCm(r);
    }
    return sum * 10.0;
}

double CQZTableEditor::GetTotalWidthMm() const {
    // The longest row decides how many columns count, so widths stored beyond it add nothing.
    // Three columns without a width give 3 * 1.69 * 10 = 50.7 mm.
    size_t n = 0;
    for (const std::shared_ptr<TQZTableRow>& row : m_table->rows) {
        n = std::max(n, row->cells.size());
    }
    double sum = 0;
    for (std::uint32_t c = 0; c < n; ++c) {
        sum += ColumnWidthCm(c);
    }
    return sum * 10.0;
}

// Adds up the sizes before the range for left and top, then those inside it for right and bottom.
// With default sizes, cell (1, 2) has top 4.5, bottom 9.0, left 33.8 and right 50.7. Rows and
// columns beyond the table count with the defaults.
TQZTableRectMm CQZTableEditor::GetCellRectMm(std::uint32_t firstRow, std::uint32_t firstCol, std::uint32_t lastRow,
                                             std::uint32_t lastCol) const {
    TQZTableRectMm rect;
    for (std::uint32_t r = 0; r < firstRow; ++r) {
        rect.top += RowHeightCm(r);
    }
    rect.bottom = rect.top;
    // The counter is 64 bits wide so that the loop also ends when lastRow is the largest 32-bit
    // value. A reversed range adds nothing and leaves bottom equal to top.
    for (std::uint64_t r = firstRow; r <= lastRow; ++r) {
        rect.bottom += RowHeightCm(std::uint32_t(r));
    }
    for (std::uint32_t c = 0; c < firstCol; ++c) {
        rect.left += ColumnWidthCm(c);
    }
    rect.right = rect.left;
    for (std::uint64_t c = firstCol; c <= lastCol; ++c) {
        rect.right += ColumnWidthCm(std::uint32_t(c));
    }
    rect.left *= 10;
    rect.top *= 10;
    rect.right *= 10;
    rect.bottom *= 10;
    return rect;
}

TQZTableRectMm CQZTableEditor::GetMergedRangeOfCell(std::uint32_t row, std::uint32_t column) const {
    const std::shared_ptr<TQZTableCellValue> cell = GetCell(row, column);
    if (!cell || cell->type == kCellEmpty) {
        return GetCellRectMm(row, column, row, column);
    }
    if (cell->IsValued()) {
        // Any valued cell inside a region yields the whole region, not just the first one. The
        // signed 64-bit casts keep a negative bound negative when it is compared with the unsigned
        // row or column.
        for (const auto& [key, region] : m_table->mergedRegions) {
            if (region && std::int64_t(region->firstRow) <= row && row <= std::int64_t(region->lastRow) &&
                std::int64_t(region->firstCol) <= column && column <= std::int64_t(region->lastCol)) {
                return GetCellRectMm(std::uint32_t(region->firstRow), std::uint32_t(region->firstCol),
                                     std::uint32_t(region->lastRow), std::uint32_t(region->lastCol));
            }
        }
    }
    // A blank cell (first of its region or not) and a valued cell outside every region: the cell itself.
    return GetCellRectMm(row, column, row, column);
}
