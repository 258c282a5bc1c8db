/*
 * Turns the contents collected from a sheet into a table and picks the reader for a file by its
 * extension. The builder walks the whole used range row by row, because the editor can only
 * append, and fills every position without a cell with an empty one. Sizes go through the
 * conversion functions of the calling reader, so file units never reach the table. Column widths
 * and merged regions follow once the cells are in place.
 */
#include "output/TableSheet.h"

#include "app/PathHelpers.h"
#include "output/TableFiles.h"
#include "platform/core/Path.h"

std::shared_ptr<TQZTable> BuildTableFromSheet(const TSheetContents& sheet, double (*rowHeightCm)(double),
                                              double (*columnWidthCm)(double, double), double columnParam) {
    if (sheet.rowCount == 0 || sheet.columnCount == 0) {
        return nullptr;
    }
    std::shared_ptr<TQZTable> table = MakeTable();
    // The editor shares this table, so the widths written directly to it below belong to the same
    // object.
    CQZTableEditor editor(table);
    // Valued cells without a format of their own get 10 points, black, not bold.
    EL2_excel_cell_format fallback;
    InitTableCellFormat(10, 0, 0, fallback);
    for (std::uint32_t r = 0; r < sheet.rowCount; ++r) {
        const auto height = sheet.rowHeights.find(r);
        const double h = height != sheet.rowHeights.end() && height->second > 0 ? rowHeightCm(height->second) : -1.0;
        // The height is already in centimetres, hence false; -1.0 leaves the row unset.
        editor.AddRow(h, false);
        for (std::uint32_t c = 0; c < sheet.columnCount; ++c) {
            const auto found = sheet.cells.find(TableRegionKey(r, c));
            if (found == sheet.cells.end() || found->second.type == kCellEmpty || found->second.type > kCellString) {
                editor.AppendEmptyCell(r);
                continue;
            }
            const TSheetCell& cell = found->second;
            if (cell.type == kCellBlank) {
                editor.AppendBlankCell(r);
                continue;
            }
            const std::uint32_t format = editor.FindOrAddCellFormat(cell.hasFormat ? cell.format : fallback);
            switch (cell.type) {
            case kCellBool:
                editor.AppendBoolCell(r, format, cell.boolValue);
                break;
            case kCellInt:
                editor.AppendIntCell(r, format, cell.intValue);
                break;
            case kCellFloat:
                editor.AppendFloatCell(r, format, cell.floatValue);
                break;
            default:
                editor.AppendStringCell(r, format, cell.text.c_str());
                break;
            }
        }
    }
    for (std::uint32_t c = 0; c < sheet.columnCount; ++c) {
        const auto width = sheet.columnWidths.find(c);
        if (width == sheet.columnWidths.end()) {
            continue;
        }
        // The gap up to this column is filled with unset widths. If only column 3 has a width, the
        // list grows to four entries and the first three stay at -1.0.
        if (table->columnWidths.size() <= c) {
            table->columnWidths.resize(c + 1, -1.0);
        }
        table->columnWidths[c] = width->second > 0 ? columnWidthCm(width->second, columnParam) : width->second;
    }
    for (const EL2_excel_cell_merge& m : sheet.merges) {
        // A region that reaches outside the range is dropped whole, not clipped. The first tests
        // ensure that the casts to unsigned only see values of 0 or more.
        if (m.firstRow < 0 || m.firstCol < 0 || m.lastRow < m.firstRow || m.lastCol < m.firstCol ||
            std::uint32_t(m.lastRow) >= sheet.rowCount || std::uint32_t(m.lastCol) >= sheet.columnCount) {
            continue;
        }
        editor.AddMergedRegion(std::make_shared<EL2_excel_cell_merge>(m));
    }
    return table;
}

std::shared_ptr<TQZTable> LoadTableFromExcelFile(const std::wstring& path) {
    if (!PathFileExistsW(path.c_str())) {
        return nullptr;
    }
    const std::wstring extension = GetFileExtension(path, false);
    // Every other extension, and a name without one, goes to the .xlsx reader.
    if (extension.size() == 3 && (extension[0] == L'x' || extension[0] == L'X') &&
        (extension[1] == L'l' || extension[1] == L'L') && (extension[2] == L's' || extension[2] == L'S')) {
        return LoadTableFromXls(path);
    }
    return LoadTableFromXlsx(path);
}
