// Reading the active sheet of an .xlsx workbook: the package parts are unzipped (each within a size
// limit) and read as XML. Shared strings join their rich-text runs; fonts give size (whole points),
// colour (theme and indexed colours resolved, else black), bold, italic and name.
#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/PathHelpers.h"
#include "kithost/KitDebugLog.h"
#include "output/TableFiles.h"
#include "output/TableSheet.h"
#include "output/TableXml.h"
#include "output/TableZip.h"

namespace {

// Both limits are 1-based counts. ParseCellRef compares a reference's own numbers with them, while
// ReadSheet compares 0-based positions, hence > in one place and >= in the other.
constexpr std::uint32_t kMaxRows = 1048576;
constexpr std::uint32_t kMaxColumns = 16384;

// Used when the workbook's own indexedColors list has no entry at the index asked for.
// ResolveColour tests the index against a literal 66, so that bound and the array's length have to
// change together.
const std::uint32_t kIndexedColours[66] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x000000, 0xFFFFFF, 0xFF0000,
    0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080,
    0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080,
    0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99,
    0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99, 0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699,
    0x969696, 0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333, 0x000000, 0xFFFFFF};

struct TFont {
    int size = 11;
    std::uint32_t rgb = 0;  // 0xRRGGBB
    bool bold = false;
    bool italic = false;
    std::string name;
};

// What the cells refer to by index, filled by ReadTheme, ReadStyles and ReadSharedStrings before
// ReadSheet runs. A position in a list is the index the file uses, so entries have to keep their
// order and none may be dropped.
struct TWorkbook {
    std::vector<std::string> sharedStrings;
    std::vector<TFont> fonts;
    std::vector<int> xfFonts;  // cellXfs: font index
    // Horizontal and vertical code for the xf at the same position in xfFonts. ReadStyles appends
    // to both lists in one pass, which is why CellFormat checks a style index against xfFonts
    // alone.
    std::vector<std::pair<int, int>> xfAlign;
    std::vector<std::uint32_t> indexed;
    std::vector<std::uint32_t> theme;  // in scheme order: dk1 lt1 dk2 lt2 accent1..6 hlink folHlink
};

// Eight-digit values carry the alpha byte in front: "FF336699" parses to 0xFF336699 and the mask
// leaves 0x336699. Null gives 0, which is black.
std::uint32_t ParseHexColour(const char* text) {
    if (!text) {
        return 0;
    }
    const std::uint32_t v = std::uint32_t(std::strtoul(text, nullptr, 16));
    return std::strlen(text) > 6 ? (v & 0xFFFFFF) : v;
}

// The attributes are tried in the order rgb, theme, indexed. A theme reference ends the search
// even when the theme has no such slot: index 0 then gives white and any other index black. A
// colour element with none of the three counts as black, like a missing element.
std::uint32_t ResolveColour(const TiXmlElement* colour, const TWorkbook& book) {
    if (!colour) {
        return 0;
    }
    if (const char* rgb = colour->Attribute("rgb")) {
        return ParseHexColour(rgb);
    }
    int index = 0;
    if (colour->QueryIntAttribute("theme", &index) == TIXML_SUCCESS) {
        // Cell colours name the light and dark pairs the other way round from the scheme's order.
        static const int kSwap[4] = {1, 0, 3, 2};
        // theme="1" becomes slot 0 (dk1) and theme="0" slot 1 (lt1); from 4 upwards index and slot
        // agree, so theme="4" is accent1. A negative index passes through here and fails the range
        // test below.
        const int slot = index >= 0 && index < 4 ? kSwap[index] : index;
        if (slot >= 0 && size_t(slot) < book.theme.size()) {
            return book.theme[size_t(slot)];
        }
        return index == 0 ? 0xFFFFFF : 0;
    }
    if (colour->QueryIntAttribute("indexed", &index) == TIXML_SUCCESS && index >= 0) {
        // The workbook's palette may be shorter than the built-in table; an index past its end
        // falls through to that table.
        if (size_t(index) < book.indexed.size()) {
            return book.indexed[size_t(index)];
        }
        if (index < 66) {
            return kIndexedColours[index];
        }
    }
    return 0;
}

void ReadTheme(const std::string& xml, TWorkbook& book) {
    TTableXmlDoc doc;
    // Unreadable XML leaves the list empty and the load goes on, with ResolveColour using its
    // black and white fallbacks.
    if (!doc.Parse(xml)) {
        return;
    }
    const TiXmlElement* scheme = FindDescendant(doc.Root(), "clrScheme");
    for (const TiXmlElement* entry = FirstChild(scheme, nullptr); entry; entry = NextSibling(entry, nullptr)) {
        const TiXmlElement* value = FirstChild(entry, nullptr);
        std::uint32_t rgb = 0;
        if (value && LocalNameIs(value, "srgbClr")) {
            rgb = ParseHexColour(value->Attribute("val"));
        } else if (value && LocalNameIs(value, "sysClr")) {
            rgb = ParseHexColour(value->Attribute("lastClr"));
        }
        // An entry of another kind is stored as black and not skipped. Skipping it would move each
        // later colour down one slot, and theme indexes would pick the wrong neighbour.
        book.theme.push_back(rgb);
    }
}

// The codes are 0 left, 1 centre and 2 right, the same ones FormatOf in the writer maps back.
// Other values, such as "general" or "justify", come out as left.
int HorizontalCode(const char* value) {
    if (!value) {
        return 0;
    }
    if (!std::strcmp(value, "center") || !std::strcmp(value, "centerContinuous")) {
        return 1;
    }
    return !std::strcmp(value, "right") ? 2 : 0;
}

// The codes are 0 top, 1 centre and 2 bottom. Values with no code of their own, such as "justify",
// come out as bottom.
int VerticalCode(const char* value) {
    if (!value) {
        return 2;  // a cell without its own vertical alignment sits at the bottom
    }
    if (!std::strcmp(value, "center")) {
        return 1;
    }
    return !std::strcmp(value, "top") ? 0 : 2;
}

void ReadStyles(const std::string& xml, TWorkbook& book) {
    TTableXmlDoc doc;
    if (!doc.Parse(xml)) {
        return;
    }
    const TiXmlElement* root = doc.Root();
    // The palette has to be read before the fonts, because ResolveColour turns an indexed colour
    // into RGB while the font is being read.
    if (const TiXmlElement* indexed = FirstChild(FirstChild(root, "colors"), "indexedColors")) {
        for (const TiXmlElement* c = FirstChild(indexed, "rgbColor"); c; c = NextSibling(c, "rgbColor")) {
            book.indexed.push_back(ParseHexColour(c->Attribute("rgb")));
        }
    }
    for (const TiXmlElement* f = FirstChild(FirstChild(root, "fonts"), "font"); f; f = NextSibling(f, "font")) {
        TFont font;
        double size = 11;
        if (const TiXmlElement* sz = FirstChild(f, "sz")) {
            sz->QueryDoubleAttribute("val", &size);
        }
        // Clamping comes before rounding, and halves round up here: 10.5 gives 11, 0.2 gives 1.
        font.size = int(std::lround(std::clamp(size, 1.0, 409.0)));
        const TiXmlElement* b = FirstChild(f, "b");
        // A b element means bold unless its val attribute is a false value; no element means not
        // bold. Italic follows the same rule.
        font.bold = b && !AttributeIsFalse(b, "val");
        const TiXmlElement* i = FirstChild(f, "i");
        font.italic = i && !AttributeIsFalse(i, "val");
        font.rgb = ResolveColour(FirstChild(f, "color"), book);
        if (const TiXmlElement* name = FirstChild(f, "name")) {
            font.name = name->Attribute("val") ? name->Attribute("val") : "";
        }
        book.fonts.push_back(font);
    }
    for (const TiXmlElement* xf = FirstChild(FirstChild(root, "cellXfs"), "xf"); xf; xf = NextSibling(xf, "xf")) {
        // An xf without a fontId uses font 0. The index is stored unchecked; CellFormat tests it
        // against the font list.
        int font = 0;
        xf->QueryIntAttribute("fontId", &font);
        book.xfFonts.push_back(font);
        const TiXmlElement* align = FirstChild(xf, "alignment");
        book.xfAlign.emplace_back(HorizontalCode(align ? align->Attribute("horizontal") : nullptr),
                                  VerticalCode(align ? align->Attribute("vertical") : nullptr));
    }
}

void ReadSharedStrings(const std::string& xml, TWorkbook& book) {
    TTableXmlDoc doc;
    if (!doc.Parse(xml)) {
        return;
    }
    for (const TiXmlElement* si = FirstChild(doc.Root(), "si"); si; si = NextSibling(si, "si")) {
        // Each si takes exactly one place, since cells name their strings by position.
        book.sharedStrings.push_back(InlineText(si));
    }
}

// False for a style reference that names no format: the reader's fallback format is used.
bool CellFormat(const TWorkbook& book, int style, EL2_excel_cell_format& format) {
    // The lookup takes two steps, style to xfFonts and from there to fonts. Both indexes come from
    // the file, so each is range-checked before use.
    if (style < 0 || size_t(style) >= book.xfFonts.size()) {
        return false;
    }
    const int fontIndex = book.xfFonts[size_t(style)];
    if (fontIndex < 0 || size_t(fontIndex) >= book.fonts.size()) {
        return false;
    }
    const TFont& font = book.fonts[size_t(fontIndex)];
    const std::uint32_t rgb = font.rgb;
    // The colour goes in with red in the lowest byte, the reverse of TFont::rgb: 0xFF8000 is
    // passed as 0x0080FF.
    InitTableCellFormat(font.size, ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16), font.bold ? 1 : 0,
                        format);
    format.italic = font.italic ? 1 : 0;
    format.horizontalAlign = book.xfAlign[size_t(style)].first;
    format.verticalAlign = book.xfAlign[size_t(style)].second;
    SetTableFontName(format, font.name);
    return true;
}

// "B12" → 0-based row 11, column 1; false for a reference outside the sheet grid.
bool ParseCellRef(const char* ref, std::uint32_t& row, std::uint32_t& column) {
    if (!ref) {
        return false;
    }
    std::uint64_t c = 0;
    int letters = 0;
    while ((*ref >= 'A' && *ref <= 'Z') || (*ref >= 'a' && *ref <= 'z')) {
        // The letters are base-26 digits running from 1 to 26, with no zero: "AB" is 1 * 26 + 2 =
        // 28, column index 27, and "XFD" is 16384, the last column allowed. Setting bit 0x20 folds
        // capitals to small letters.
        c = c * 26 + std::uint64_t((*ref | 0x20) - 'a' + 1);
        ++ref;
        if (++letters > 3) {
            return false;
        }
    }
    std::uint64_t r = 0;
    int digits = 0;
    while (*ref >= '0' && *ref <= '9') {
        r = r * 10 + std::uint64_t(*ref - '0');
        ++ref;
        if (++digits > 7) {
            return false;
        }
    }
    // A character left over at *ref rejects input such as "A1:B2". The outputs are written after
    // all the tests, so a failed call leaves the caller's values alone.
    if (*ref || letters == 0 || digits == 0 || c == 0 || r == 0 || c > kMaxColumns || r > kMaxRows) {
        return false;
    }
    row = std::uint32_t(r - 1);
    column = std::uint32_t(c - 1);
    return true;
}

bool IsIntegerLiteral(const std::string& text) {
    size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    // Eighteen digits stay below 10^18, so strtoll cannot overflow 64 bits. A longer number is
    // handled as floating point by ReadCellValue. A lone sign and empty text fail here too.
    if (i >= text.size() || text.size() - i > 18) {
        return false;
    }
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

void ReadCellValue(const TiXmlElement* c, const TWorkbook& book, TSheetCell& cell) {
    const char* t = c->Attribute("t");
    const TiXmlElement* v = FirstChild(c, "v");
    const std::string value = v && v->GetText() ? v->GetText() : "";
    const std::string type = t ? t : "n";
    // Inline strings are handled before the test for v, because their text sits in an is element
    // and they would otherwise be taken for blank cells.
    if (type == "inlineStr") {
        cell.type = kCellString;
        cell.text = InlineText(FirstChild(c, "is"));
        return;
    }
    if (!v) {
        cell.type = kCellBlank;
        return;
    }
    if (type == "s") {
        cell.type = kCellString;
        char* end = nullptr;
        const long index = std::strtol(value.c_str(), &end, 10);
        // The whole value must be a number within the list. If it is not, the cell is still a
        // string cell but gets no text from the list.
        if (end != value.c_str() && *end == 0 && index >= 0 && size_t(index) < book.sharedStrings.size()) {
            cell.text = book.sharedStrings[size_t(index)];
        }
        return;
    }
    if (type == "b") {
        cell.type = kCellBool;
        cell.boolValue = value == "1" || value == "true";
        return;
    }
    if (type == "str" || type == "e" || type == "d") {
        cell.type = kCellString;
        cell.text = value;
        return;
    }
    if (value.empty()) {
        cell.type = kCellBlank;
        return;
    }
    // "42" becomes an integer, while "42.5" and "1e3" go on to strtod.
    if (IsIntegerLiteral(value)) {
        cell.type = kCellInt;
        cell.intValue = std::strtoll(value.c_str(), nullptr, 10);
        return;
    }
    char* end = nullptr;
    cell.floatValue = std::strtod(value.c_str(), &end);
    // The number has to use up the whole value. For "12abc" strtod stops at the "a", and the cell
    // keeps the raw text as a string.
    cell.type = end && *end == 0 ? kCellFloat : kCellString;
    if (cell.type == kCellString) {
        cell.text = value;
    }
}

bool ReadSheet(const std::string& xml, const TWorkbook& book, TSheetContents& sheet) {
    TTableXmlDoc doc;
    if (!doc.Parse(xml)) {
        LogDebug(L"Table: the sheet of the workbook is not readable XML");
        return false;
    }
    const TiXmlElement* root = doc.Root();
    std::uint64_t rows = 0;
    std::uint64_t columns = 0;
    std::uint32_t nextRow = 0;
    for (const TiXmlElement* row = FirstChild(FirstChild(root, "sheetData"), "row"); row;
         row = NextSibling(row, "row")) {
        // The r attribute is optional: after a row marked r="3" (index 2), a row without one gets
        // index 3. A number outside the grid is replaced by the running position in the same way.
        std::uint32_t r = nextRow;
        int number = 0;
        if (row->QueryIntAttribute("r", &number) == TIXML_SUCCESS && number >= 1 && number <= int(kMaxRows)) {
            r = std::uint32_t(number - 1);
        }
        if (r >= kMaxRows) {
            break;
        }
        nextRow = r + 1;
        double height = 0;
        if (row->QueryDoubleAttribute("ht", &height) == TIXML_SUCCESS && height > 0) {
            sheet.rowHeights[r] = height;
        }
        std::uint32_t nextColumn = 0;
        for (const TiXmlElement* c = FirstChild(row, "c"); c; c = NextSibling(c, "c")) {
            // A cell's own reference overrides both the row and the running column. A malformed
            // reference drops the cell and leaves nextColumn where it was.
            std::uint32_t cr = r;
            std::uint32_t cc = nextColumn;
            if (c->Attribute("r") && !ParseCellRef(c->Attribute("r"), cr, cc)) {
                continue;
            }
            if (cc >= kMaxColumns) {
                continue;
            }
            nextColumn = cc + 1;
            TSheetCell cell;
            int style = 0;
            c->QueryIntAttribute("s", &style);
            ReadCellValue(c, book, cell);
            // This depends on the order of the cell type values: types below kCellBool get no
            // format.
            if (cell.type >= kCellBool) {
                cell.hasFormat = CellFormat(book, style, cell.format);
            }
            rows = std::max<std::uint64_t>(rows, cr + 1);
            columns = std::max<std::uint64_t>(columns, cc + 1);
            sheet.cells[TableRegionKey(cr, cc)] = std::move(cell);
        }
    }
    // The product covers the whole rectangle from A1. Two cells, in A1 and XFD1048576, already
    // count as 2^34, more than 32 bits can hold, hence the 64-bit counters.
    if (rows * columns > kSpreadsheetCellLimit) {
        LogDebug(L"Table: the sheet's used range of %llu x %llu cells is larger than %llu cells; refused",
                 static_cast<unsigned long long>(rows), static_cast<unsigned long long>(columns),
                 static_cast<unsigned long long>(kSpreadsheetCellLimit));
        return false;
    }
    sheet.rowCount = std::uint32_t(rows);
    sheet.columnCount = std::uint32_t(columns);
    for (const TiXmlElement* col = FirstChild(FirstChild(root, "cols"), "col"); col; col = NextSibling(col, "col")) {
        int first = 0;
        int last = 0;
        double width = 0;
        if (col->QueryIntAttribute("min", &first) != TIXML_SUCCESS ||
            col->QueryIntAttribute("max", &last) != TIXML_SUCCESS ||
            col->QueryDoubleAttribute("width", &width) != TIXML_SUCCESS || first < 1) {
            continue;
        }
        // One col element may span the grid, as with max="16384". The loop stops at the last used
        // column, so the cells have to be read first.
        for (std::int64_t i = first; i <= last && i <= std::int64_t(columns); ++i) {
            sheet.columnWidths[std::uint32_t(i - 1)] = width;
        }
    }
    for (const TiXmlElement* m = FirstChild(FirstChild(root, "mergeCells"), "mergeCell"); m;
         m = NextSibling(m, "mergeCell")) {
        const std::string ref = m->Attribute("ref") ? m->Attribute("ref") : "";
        const size_t colon = ref.find(':');
        EL2_excel_cell_merge region{};
        std::uint32_t r1 = 0;
        std::uint32_t c1 = 0;
        std::uint32_t r2 = 0;
        std::uint32_t c2 = 0;
        // Without a colon, find returns npos and substr takes the whole reference, which then
        // serves as both corners. "B2:D4" gives rows 1 to 3 and columns 1 to 3.
        const std::string a = ref.substr(0, colon);
        const std::string b = colon == std::string::npos ? a : ref.substr(colon + 1);
        if (!ParseCellRef(a.c_str(), r1, c1) || !ParseCellRef(b.c_str(), r2, c2)) {
            continue;
        }
        region.firstRow = std::int32_t(r1);
        region.firstCol = std::int32_t(c1);
        region.lastRow = std::int32_t(r2);
        region.lastCol = std::int32_t(c2);
        sheet.merges.push_back(region);
    }
    return true;
}

// 28.35 points make a centimetre, so a 15-point row is about 0.53 cm high. CSheetWriter::Write
// multiplies by the same factor.
double PointsToCm(double points) {
    return points / 28.35;
}

// A width of 8.748 gives 2 cm; TransformSheet multiplies by the same 4.374. The unnamed second
// argument has no influence on the result.
double ColumnUnitToCm(double width, double) {
    return width / 4.374;
}

}  // namespace

std::shared_ptr<TQZTable> LoadTableFromXlsx(const std::wstring& path) {
    CTableZipReader zip;
    if (!zip.Open(ToNativePath(path))) {
        LogDebug(L"Table: %s is not a workbook package", path.c_str());
        return nullptr;
    }
    std::string workbookXml;
    std::string relsXml;
    if (!zip.Read("xl/workbook.xml", kSpreadsheetPartLimit, workbookXml) ||
        !zip.Read("xl/_rels/workbook.xml.rels", kSpreadsheetPartLimit, relsXml)) {
        LogDebug(L"Table: %s has no readable workbook part", path.c_str());
        return nullptr;
    }
    TTableXmlDoc workbook;
    TTableXmlDoc rels;
    if (!workbook.Parse(workbookXml) || !rels.Parse(relsXml)) {
        return nullptr;
    }
    int active = 0;
    if (const TiXmlElement* view = FirstChild(FirstChild(workbook.Root(), "bookViews"), "workbookView")) {
        view->QueryIntAttribute("activeTab", &active);
    }
    std::vector<std::string> sheetIds;
    for (const TiXmlElement* s = FirstChild(FirstChild(workbook.Root(), "sheets"), "sheet"); s;
         s = NextSibling(s, "sheet")) {
        sheetIds.push_back(RelationshipIdOf(s));
    }
    if (sheetIds.empty()) {
        return nullptr;
    }
    // activeTab is a position in the workbook's sheet list. If it lies outside that list, the
    // first sheet is read.
    if (active < 0 || size_t(active) >= sheetIds.size()) {
        active = 0;
    }
    std::string sheetPart;
    std::string stylesPart;
    std::string stringsPart;
    std::string themePart;
    for (const TiXmlElement* r = FirstChild(rels.Root(), "Relationship"); r; r = NextSibling(r, "Relationship")) {
        const std::string id = r->Attribute("Id") ? r->Attribute("Id") : "";
        const std::string type = r->Attribute("Type") ? r->Attribute("Type") : "";
        const std::string target = ResolvePartTarget("xl/workbook.xml", r->Attribute("Target") ? r->Attribute("Target") : "");
        // The active sheet is found by its relationship id. The other parts are found by the end
        // of their type, so the address in front of it may vary.
        if (id == sheetIds[size_t(active)]) {
            sheetPart = target;
        } else if (EndsWith(type, "/styles")) {
            stylesPart = target;
        } else if (EndsWith(type, "/sharedStrings")) {
            stringsPart = target;
        } else if (EndsWith(type, "/theme")) {
            themePart = target;
        }
    }
    TWorkbook book;
    std::string xml;
    bool tooLarge = false;
    // The theme has to come before the styles, because ReadStyles resolves theme colours at once.
    // A workbook may lack any of the three parts; an empty name is skipped.
    for (const auto& [part, reader] :
         {std::pair<std::string, void (*)(const std::string&, TWorkbook&)>{themePart, ReadTheme},
          {stylesPart, ReadStyles},
          {stringsPart, ReadSharedStrings}}) {
        if (part.empty()) {
            continue;
        }
        // A part the workbook names but that cannot be unpacked means a damaged file.
        if (!zip.Read(part, kSpreadsheetPartLimit, xml, &tooLarge)) {
            LogDebugA("Table: the workbook part %s cannot be read", part.c_str());
            return nullptr;
        }
        reader(xml, book);
    }
    if (sheetPart.empty() || !zip.Read(sheetPart, kSpreadsheetPartLimit, xml, &tooLarge)) {
        LogDebug(L"Table: the active sheet of %s cannot be read", path.c_str());
        return nullptr;
    }
    TSheetContents sheet;
    if (!ReadSheet(xml, book, sheet)) {
        return nullptr;
    }
    return BuildTableFromSheet(sheet, PointsToCm, ColumnUnitToCm, 0);
}
