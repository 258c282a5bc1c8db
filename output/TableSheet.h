// What the spreadsheet readers take from a sheet before it becomes a table: the used range, cells by
// position with their types, values and formats, row heights, column widths and merged regions, in
// the file's own units. One builder turns it into a table for both formats.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "output/TableModel.h"

struct TSheetCell {
    std::int32_t type = kCellEmpty;
    bool boolValue = false;
    std::int64_t intValue = 0;
    double floatValue = 0;
    std::string text;  // UTF-8
    bool hasFormat = false;
    EL2_excel_cell_format format{};
};

struct TSheetContents {
    std::uint32_t rowCount = 0;
    std::uint32_t columnCount = 0;
    std::map<std::uint64_t, TSheetCell> cells;  // key: row << 32 | column, 0-based
    std::map<std::uint32_t, double> rowHeights;    // 0-based row: file unit
    std::map<std::uint32_t, double> columnWidths;  // 0-based column: file unit
    std::vector<EL2_excel_cell_merge> merges;      // 0-based, as read (checked by the builder)
};

// The table of a sheet: heights by rowHeightCm(h) and widths by columnWidthCm(w) for values > 0;
// regions outside the used range or reversed are dropped.
std::shared_ptr<TQZTable> BuildTableFromSheet(const TSheetContents& sheet, double (*rowHeightCm)(double),
                                              double (*columnWidthCm)(double, double), double columnParam);
