// Reading the active sheet of an .xls workbook. Values come from FreeXL (dates as their text); the
// fonts, row heights, column widths and merged regions, which FreeXL does not give, are read from the
// BIFF8 records of the Workbook stream, opened with libgsf.
#include <freexl.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include <cmath>
#include <cstring>

#include "app/PathHelpers.h"
#include "app/StringHelpers.h"
#include "kithost/KitDebugLog.h"
#include "output/TableFiles.h"
#include "output/TableSheet.h"

namespace {

constexpr std::uint16_t kRecBof = 0x0809;
constexpr std::uint16_t kRecEof = 0x000A;
constexpr std::uint16_t kRecFont = 0x0031;
constexpr std::uint16_t kRecXf = 0x00E0;
constexpr std::uint16_t kRecPalette = 0x0092;
constexpr std::uint16_t kRecWindow1 = 0x003D;
constexpr std::uint16_t kRecBoundSheet = 0x0085;
constexpr std::uint16_t kRecDimensions = 0x0200;
constexpr std::uint16_t kRecRow = 0x0208;
constexpr std::uint16_t kRecColInfo = 0x007D;
constexpr std::uint16_t kRecMergedCells = 0x00E5;
constexpr std::uint16_t kRecBoolErr = 0x0205;
constexpr std::uint16_t kRecMulRk = 0x00BD;
constexpr std::uint16_t kRecMulBlank = 0x00BE;

// The default colour table behind colour indexes 8 to 63 (0xRRGGBB).
const std::uint32_t kDefaultPalette[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

// The default colour index 0x7FFF lies outside the palette, so PaletteColour turns it into black.
struct TBiffFont {
    int size = 10;
    std::uint16_t colour = 0x7FFF;
    bool bold = false;
    bool italic = false;
    std::string name;
};

// The workbook-wide records in file order. Position matters: cells refer to xfFonts and xfAlign by
// the same index, and xfFonts in turn refers to fonts, so entries must be neither skipped nor
// sorted.
struct TBiffBook {
    std::vector<TBiffFont> fonts;
    std::vector<std::uint16_t> xfFonts;
    std::vector<std::pair<int, int>> xfAlign;
    std::vector<std::uint32_t> palette;
    std::vector<std::pair<std::uint32_t, int>> sheets;  // stream offset, sheet type
    int activeTab = 0;
};

// Reads little-endian bytes one at a time, so p needs no alignment. The caller has to make sure
// that the bytes are there.
std::uint16_t U16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}

std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// A BIFF8 string of count characters at p (flags byte first); empty when it runs past the end.
std::string BiffString(const std::uint8_t* p, const std::uint8_t* end, size_t count) {
    if (p >= end) {
        return {};
    }
    // Bit 0 of the flags chooses two bytes per character or one; a single byte is the character
    // code itself. If the data ends early, the characters read so far are kept.
    const bool wide = (*p & 1) != 0;
    ++p;
    std::wstring text;
    for (size_t i = 0; i < count; ++i) {
        if (wide) {
            if (p + 2 > end) {
                break;
            }
            text += wchar_t(U16(p));
            p += 2;
        } else {
            if (p >= end) {
                break;
            }
            text += wchar_t(*p++);
        }
    }
    return WideToUtf8(text);
}

// Opens the file as an OLE container and copies its Workbook stream into memory. The result is
// false if any step fails, and each object obtained on the way is released before the return.
bool ReadWorkbookStream(const std::wstring& path, std::vector<std::uint8_t>& stream) {
    gsf_init();
    GError* error = nullptr;
    GsfInput* input = gsf_input_stdio_new(ToNativePath(path).c_str(), &error);
    if (!input) {
        if (error) {
            g_error_free(error);
        }
        return false;
    }
    bool ok = false;
    GsfInfile* ole = gsf_infile_msole_new(input, &error);
    if (ole) {
        GsfInput* book = gsf_infile_child_by_name(ole, "Workbook");
        if (book) {
            const gsf_off_t size = gsf_input_size(book);
            // The size is checked before the buffer is allocated, so the size given in a file
            // cannot ask for more than the limit.
            if (size > 0 && std::uint64_t(size) <= kSpreadsheetPartLimit) {
                stream.resize(size_t(size));
                ok = gsf_input_read(book, size_t(size), stream.data()) != nullptr;
            } else if (size > 0) {
                LogDebug(L"Table: the workbook stream of %s holds %lld bytes, more than %llu; refused", path.c_str(),
                         static_cast<long long>(size), static_cast<unsigned long long>(kSpreadsheetPartLimit));
            }
            g_object_unref(book);
        }
        g_object_unref(ole);
    }
    if (error) {
        g_error_free(error);
    }
    g_object_unref(input);
    return ok;
}

// Walks the records from offset to the matching EOF; the callback gets id, data and length.
template <typename F>
void WalkRecords(const std::vector<std::uint8_t>& stream, size_t offset, F&& record) {
    // Each record has a four-byte header, id and length, followed by its data. A record that
    // claims more bytes than the stream holds ends the walk without reaching the callback, so
    // callbacks need to check only their own length n.
    while (offset + 4 <= stream.size()) {
        const std::uint16_t id = U16(&stream[offset]);
        const std::uint16_t length = U16(&stream[offset + 2]);
        offset += 4;
        if (offset + length > stream.size()) {
            return;
        }
        if (!record(id, &stream[offset], length)) {
            return;
        }
        offset += length;
        if (id == kRecEof) {
            return;
        }
    }
}

// Collects fonts, cell formats, palette, active tab and sheet list from the first substream, which
// starts at offset 0. Each branch tests the record length before it reads fixed positions.
void ReadGlobals(const std::vector<std::uint8_t>& stream, TBiffBook& book) {
    WalkRecords(stream, 0, [&](std::uint16_t id, const std::uint8_t* p, std::uint16_t n) {
        const std::uint8_t* end = p + n;
        if (id == kRecFont && n >= 16) {
            TBiffFont font;
            // The height is stored in twentieths of a point: 210 is 10.5 points and is rounded to
            // 11.
            font.size = int(std::lround(U16(p) / 20.0));
            font.italic = (U16(p + 2) & 0x02) != 0;
            font.colour = U16(p + 4);
            // The file stores a weight, with 400 for normal and 700 for bold.
            font.bold = U16(p + 6) >= 700;
            font.name = BiffString(p + 15, end, p[14]);
            book.fonts.push_back(font);
        } else if (id == kRecXf && n >= 8) {
            book.xfFonts.push_back(U16(p));
            // The low three bits hold the horizontal and bits 4 to 6 the vertical alignment. File
            // values 2 and 3 become centre and right, anything else left; vertically 0 is top, 1
            // centre and the rest bottom.
            const int h = p[6] & 0x07;
            const int v = (p[6] >> 4) & 0x07;
            book.xfAlign.emplace_back(h == 2 ? 1 : h == 3 ? 2 : 0, v == 1 ? 1 : v == 0 ? 0 : 2);
        } else if (id == kRecPalette && n >= 2) {
            const int count = U16(p);
            // The stated count is not relied on alone: an entry is read only if all four of its
            // bytes lie inside the record.
            for (int i = 0; i < count && 2 + 4 * i + 3 < n; ++i) {
                const std::uint8_t* c = p + 2 + 4 * i;
                book.palette.push_back((std::uint32_t(c[0]) << 16) | (std::uint32_t(c[1]) << 8) | c[2]);
            }
        } else if (id == kRecWindow1 && n >= 12) {
            book.activeTab = U16(p + 10);
        } else if (id == kRecBoundSheet && n >= 6) {
            book.sheets.emplace_back(U32(p), p[5]);
        }
        return true;
    });
}

std::uint32_t PaletteColour(const TBiffBook& book, std::uint16_t index) {
    // Indexes 0 to 7 are the fixed colours, equal to the first eight table entries. From 8 on, the
    // workbook's own palette comes first and the default table fills in what it lacks.
    if (index < 8) {
        return kDefaultPalette[index];
    }
    if (index < 64) {
        const size_t i = index - 8;
        return i < book.palette.size() ? book.palette[i] : kDefaultPalette[i];
    }
    return 0;  // automatic and system colours: black text
}

// Follows a cell's format index to its font and alignment. On false the record is untouched, and
// the builder then uses its fallback format.
bool XfFormat(const TBiffBook& book, std::uint16_t xf, EL2_excel_cell_format& format) {
    if (xf >= book.xfFonts.size()) {
        return false;
    }
    // Font index 4 does not exist: the numbering skips it.
    std::uint16_t index = book.xfFonts[xf];
    // Index 5 therefore means the fifth font read, at position 4 of the list.
    if (index >= 4) {
        --index;
    }
    if (index >= book.fonts.size()) {
        return false;
    }
    const TBiffFont& font = book.fonts[index];
    const std::uint32_t rgb = PaletteColour(book, font.colour);
    // Red and blue change places, since the palette has red in the high byte and
    // InitTableCellFormat expects it in the low one: 0xFF9900 becomes 0x0099FF.
    InitTableCellFormat(font.size, ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16), font.bold ? 1 : 0,
                        format);
    // These fields come after InitTableCellFormat, which clears the whole record and sets its own
    // alignment, italic flag and font name.
    format.italic = font.italic ? 1 : 0;
    format.horizontalAlign = book.xfAlign[xf].first;
    format.verticalAlign = book.xfAlign[xf].second;
    SetTableFontName(format, font.name);
    return true;
}

// What the records tell about cells beside the values from FreeXL: the format index of each cell
// and which cells are booleans. The size is the used range as the file states it.
struct TBiffSheet {
    std::uint64_t rows = 0;
    std::uint64_t columns = 0;
    std::map<std::uint64_t, std::uint16_t> cellXf;
    std::map<std::uint64_t, bool> booleans;
};

// Row heights, column widths, merges and each cell's format record of the sheet substream at offset.
bool ReadSheetRecords(const std::vector<std::uint8_t>& stream, std::uint32_t offset, TSheetContents& sheet,
                      TBiffSheet& cells) {
    // The offset comes from the sheet list in the file, so it must point to a BOF record inside
    // the stream before anything is read there.
    if (offset + 4 > stream.size() || U16(&stream[offset]) != kRecBof) {
        return false;
    }
    WalkRecords(stream, offset, [&](std::uint16_t id, const std::uint8_t* p, std::uint16_t n) {
        if (id == kRecDimensions && n >= 12) {
            // Both values are one past the last used index, so they serve directly as counts.
            cells.rows = U32(p + 4);
            cells.columns = U16(p + 10);
        } else if (id == kRecRow && n >= 16) {
            // Only a row whose height was set on purpose has a height of its own.
            if (U16(p + 12) & 0x40) {
                // The top bit is a flag and not part of the height, so it is masked off.
                sheet.rowHeights[U16(p)] = U16(p + 6) & 0x7FFF;
            }
        } else if (id == kRecColInfo && n >= 10) {
            // One record covers a run of columns. The bound of 256 is the format's column limit
            // and stops a range that runs beyond it.
            for (std::uint32_t c = U16(p); c <= U16(p + 2) && c < 256; ++c) {
                sheet.columnWidths[c] = U16(p + 4);
            }
        } else if (id == kRecMergedCells && n >= 2) {
            const int count = U16(p);
            for (int i = 0; i < count && 2 + 8 * i + 7 < n; ++i) {
                const std::uint8_t* m = p + 2 + 8 * i;
                // The file stores first row, last row, first column, last column, while the
                // structure wants both first values before the last ones; hence the order 0, 4, 2,
                // 6.
                sheet.merges.push_back(EL2_excel_cell_merge{U16(m), U16(m + 4), U16(m + 2), U16(m + 6)});
            }
        } else if (id == kRecMulRk && n >= 6) {
            const std::uint16_t row = U16(p);
            const std::uint16_t first = U16(p + 2);
            // Each cell takes six bytes, a format index and a number, and the last two bytes of
            // the record hold the last column. With n = 18 the loop accepts i = 0 and 1, so two
            // cells.
            for (int i = 0; 4 + 6 * i + 6 <= n - 2; ++i) {
                cells.cellXf[TableRegionKey(row, first + i)] = U16(p + 4 + 6 * i);
            }
        } else if (id == kRecMulBlank && n >= 6) {
            const std::uint16_t row = U16(p);
            const std::uint16_t first = U16(p + 2);
            // Here a cell is just its two-byte format index: n = 12 gives three cells.
            for (int i = 0; 4 + 2 * i + 2 <= n - 2; ++i) {
                cells.cellXf[TableRegionKey(row, first + i)] = U16(p + 4 + 2 * i);
            }
        } else if ((id == 0x0203 || id == 0x027E || id == 0x00FD || id == 0x0204 || id == kRecBoolErr ||
                    id == 0x0201 || id == 0x0006 || id == 0x00D6) &&
                   n >= 6) {
            // These single-cell records share their beginning: row, column, format index.
            const std::uint64_t key = TableRegionKey(U16(p), U16(p + 2));
            cells.cellXf[key] = U16(p + 4);
            // The same record type carries error codes; byte 7 is 0 only for a boolean.
            if (id == kRecBoolErr && n >= 8 && p[7] == 0) {
                cells.booleans[key] = p[6] != 0;
            } else if (id == 0x0006 && n >= 14 && p[6] == 1 && U16(p + 12) == 0xFFFF) {
                cells.booleans[key] = p[8] != 0;
            }
        }
        return true;
    });
    return true;
}

double TwipsToCm(double twips) {
    return twips * 0.5 / 28.35 / 10.0;
}

// Widths are in 1/256 of the width of the digit zero. A width of 2304 is nine digits, at 2 mm each
// 18 mm or 1.8 cm.
double CharUnitsToCm(double width, double zeroWidthMm) {
    return width / 256.0 * zeroWidthMm / 10.0;
}

}  // namespace

// Reads the file twice: first its records for formats, sizes, regions and booleans, then the cell
// values through FreeXL. Both passes use the same sheet index, and the results are joined by the
// row and column key.
std::shared_ptr<TQZTable> LoadTableFromXls(const std::wstring& path) {
    double zero = MeasureCellText({L"0"}, 10, 0, 0);
    // MeasureCellText gives -1.0 when it finds no width; 2 mm per digit then keeps the column
    // widths usable.
    if (!(zero > 0)) {
        zero = 2.0;
    }
    std::vector<std::uint8_t> stream;
    if (!ReadWorkbookStream(path, stream)) {
        LogDebug(L"Table: %s is not a readable .xls workbook", path.c_str());
        return nullptr;
    }
    TBiffBook book;
    ReadGlobals(stream, book);
    std::vector<int> worksheets;  // indexes into book.sheets
    for (size_t i = 0; i < book.sheets.size(); ++i) {
        worksheets.push_back(int(i));
    }
    if (worksheets.empty()) {
        return nullptr;
    }
    // A tab index outside the sheet list falls back to the first sheet.
    int active = book.activeTab >= 0 && size_t(book.activeTab) < book.sheets.size() ? book.activeTab : 0;
    if (book.sheets[size_t(active)].second != 0) {
        active = 0;
    }
    TSheetContents sheet;
    TBiffSheet records;
    if (!ReadSheetRecords(stream, book.sheets[size_t(active)].first, sheet, records)) {
        return nullptr;
    }
    // Checked before FreeXL opens the file. One used cell in the far corner is enough to exceed
    // the limit: 65536 x 256 is 16777216 cells against 1048576 allowed.
    if (records.rows * records.columns > kSpreadsheetCellLimit) {
        LogDebug(L"Table: the sheet's used range of %llu x %llu cells is larger than %llu cells; refused",
                 static_cast<unsigned long long>(records.rows), static_cast<unsigned long long>(records.columns),
                 static_cast<unsigned long long>(kSpreadsheetCellLimit));
        return nullptr;
    }
    const void* handle = nullptr;
    if (freexl_open(ToNativePath(path).c_str(), &handle) != FREEXL_OK) {
        // A failed open can still leave a handle behind, which has to be closed.
        if (handle) {
            freexl_close(handle);
        }
        LogDebug(L"Table: %s cannot be opened as an .xls workbook", path.c_str());
        return nullptr;
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    const bool selected = freexl_select_active_worksheet(handle, static_cast<unsigned short>(active)) == FREEXL_OK &&
                          freexl_worksheet_dimensions(handle, &rows, &columns) == FREEXL_OK;
    // FreeXL determines the range by itself, so its size is checked again; these counts drive the
    // loop and the table.
    if (!selected || std::uint64_t(rows) * columns > kSpreadsheetCellLimit) {
        freexl_close(handle);
        return nullptr;
    }
    sheet.rowCount = rows;
    sheet.columnCount = columns;
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            std::memset(&value, 0, sizeof(value));
            if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK) {
                // A cell that cannot be read is left out of the map, and the builder puts an empty
                // cell there.
                continue;
            }
            const std::uint64_t key = TableRegionKey(r, c);
            TSheetCell cell;
            switch (value.type) {
            case FREEXL_CELL_INT:
                cell.type = kCellInt;
                cell.intValue = value.value.int_value;
                break;
            case FREEXL_CELL_DOUBLE:
                cell.type = kCellFloat;
                cell.floatValue = value.value.double_value;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                cell.type = kCellString;
                cell.text = value.value.text_value ? value.value.text_value : "";
                break;
            default:
                // Without a value, a cell counts as blank if the file has a record for it, which
                // usually means it is formatted, and as empty otherwise.
                cell.type = records.cellXf.count(key) ? kCellBlank : kCellEmpty;
                break;
            }
            const auto boolean = records.booleans.find(key);
            // The type becomes boolean only where FreeXL gave an integer and the records marked
            // the same position; the value is taken from the records.
            if (boolean != records.booleans.end() && cell.type == kCellInt) {
                cell.type = kCellBool;
                cell.boolValue = boolean->second;
            }
            if (cell.type >= kCellBool) {
                const auto xf = records.cellXf.find(key);
                // XfFormat runs only if the cell has a format index; if either step fails,
                // hasFormat stays false.
                cell.hasFormat = xf != records.cellXf.end() && XfFormat(book, xf->second, cell.format);
            }
            if (cell.type != kCellEmpty) {
                sheet.cells[key] = std::move(cell);
            }
        }
    }
    // The handle can be closed before the table is built, because the texts were copied into the
    // cells.
    freexl_close(handle);
    return BuildTableFromSheet(sheet, TwipsToCm, CharUnitsToCm, zero);
}
