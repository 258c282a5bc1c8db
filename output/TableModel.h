// The program's one table type: rows of typed cells with shared cell formats, row heights and column
// widths in centimetres, merged regions keyed by their first cell. Tables are built and read through
// CQZTableEditor; totals and cell rectangles come out in millimetres.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A cell format as the spreadsheet files keep it. Always zero-filled before it is filled, so that two
// equal formats compare equal byte for byte.
struct EL2_excel_cell_format {
    std::int32_t horizontalAlign;  // 0 left, 1 centre, 2 right
    std::int32_t verticalAlign;    // 0 top, 1 centre, 2 bottom
    std::int32_t fontSize;         // points
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    std::uint8_t alpha;
    std::int32_t bold;
    std::int32_t italic;
    char fontName[256];  // UTF-8, zero-terminated, the rest zero
};
static_assert(sizeof(EL2_excel_cell_format) == 280, "the format record has a fixed layout");

// A merged region, both ends inclusive; 0-based inside a table.
struct EL2_excel_cell_merge {
    std::int32_t firstRow;
    std::int32_t firstCol;
    std::int32_t lastRow;
    std::int32_t lastCol;
};

enum ETableCellType : std::int32_t {
    kCellEmpty = 0,
    kCellBlank = 1,  // exists, holds no value
    kCellBool = 2,
    kCellInt = 3,
    kCellFloat = 4,
    kCellString = 5,
};

struct TQZTableCellValue {
    std::int32_t type = kCellEmpty;
    std::shared_ptr<bool> boolValue;
    std::shared_ptr<std::int64_t> intValue;
    std::shared_ptr<double> floatValue;
    std::shared_ptr<std::string> stringValue;  // UTF-8
    std::shared_ptr<EL2_excel_cell_format> format;

    bool IsValued() const { return type >= kCellBool && type <= kCellString; }
};

struct TQZTableRow {
    double height = -1.0;  // centimetres; <= 0 unset
    std::vector<std::shared_ptr<TQZTableCellValue>> cells;
};

struct TQZTable {
    std::vector<std::shared_ptr<TQZTableRow>> rows;
    std::vector<double> columnWidths;  // centimetres; <= 0 unset
    std::map<std::uint64_t, std::shared_ptr<EL2_excel_cell_merge>> mergedRegions;
};

// Millimetres from the table's top-left corner, y downwards.
struct TQZTableRectMm {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// The request of an export to a spreadsheet file.
struct TExportExcelParam {
    std::wstring path;
    std::int32_t newFile = 1;
    std::int32_t autoOpen = 0;
};

// The height of a row without one and the width of a column without one, in centimetres.
inline constexpr double kDefaultRowHeightCm = 0.45;
inline constexpr double kDefaultColumnWidthCm = 1.69;

inline std::uint64_t TableRegionKey(std::uint32_t firstRow, std::uint32_t firstCol) {
    return (std::uint64_t(firstRow) << 32) | std::uint64_t(firstCol);
}

std::shared_ptr<TQZTable> MakeTable();
// The cell as shown: "True"/"False", integers in decimal, reals with at most two decimals and no
// trailing zeros, texts as they are; empty for no cell and cells without a value.
std::wstring FormatTableCellText(const std::shared_ptr<TQZTableCellValue>& cell);
// Centred both ways, 宋体, the size, colour 0x00BBGGRR and bold flag, not italic.
void InitTableCellFormat(std::int32_t fontSize, std::uint32_t colour, std::int32_t bold,
                         EL2_excel_cell_format& format);
// Copies a UTF-8 font name into the record's field: cut at a character boundary within 255 bytes,
// always zero-terminated, the rest of the field zero.
void SetTableFontName(EL2_excel_cell_format& format, const std::string& utf8Name);
// Width of the widest line in millimetres as a label of the UI shows it at the system DPI; -1.0 when
// no line has a width.
double MeasureCellText(const std::vector<std::wstring>& lines, std::int32_t fontSize, std::int32_t bold,
                       std::int32_t italic);

class CQZTableEditor {
public:
    explicit CQZTableEditor(std::shared_ptr<TQZTable> table);
    ~CQZTableEditor();

    const std::shared_ptr<TQZTable>& GetTable() const { return m_table; }
    const std::vector<std::shared_ptr<EL2_excel_cell_format>>& GetFormats() const { return m_formats; }

    std::uint32_t AddCellFormat(const EL2_excel_cell_format& format);
    // Index of a byte-identical format already in the list, or a new entry.
    std::uint32_t FindOrAddCellFormat(const EL2_excel_cell_format& format);
    std::uint32_t AddRow(double height, bool heightInMm);
    void AppendEmptyCell(std::uint32_t row);
    void AppendBlankCell(std::uint32_t row);
    void AppendBoolCell(std::uint32_t row, std::uint32_t format, bool value);
    void AppendIntCell(std::uint32_t row, std::uint32_t format, std::int64_t value);
    void AppendFloatCell(std::uint32_t row, std::uint32_t format, double value);
    void AppendStringCell(std::uint32_t row, std::uint32_t format, const std::string& utf8);
    void AutoFitRowHeights();
    void AutoFitColumnWidths();
    void AddMergedRegion(const std::shared_ptr<EL2_excel_cell_merge>& region);
    std::shared_ptr<TQZTableCellValue> GetCell(std::uint32_t row, std::uint32_t column) const;
    double GetTotalHeightMm() const;
    double GetTotalWidthMm() const;
    TQZTableRectMm GetCellRectMm(std::uint32_t firstRow, std::uint32_t firstCol, std::uint32_t lastRow,
                                 std::uint32_t lastCol) const;
    TQZTableRectMm GetMergedRangeOfCell(std::uint32_t row, std::uint32_t column) const;

private:
    void Append(std::uint32_t row, std::shared_ptr<TQZTableCellValue> cell, std::uint32_t format);
    double RowHeightCm(std::uint32_t row) const;
    double ColumnWidthCm(std::uint32_t column) const;

    std::shared_ptr<TQZTable> m_table;
    std::vector<std::shared_ptr<EL2_excel_cell_format>> m_formats;
};
