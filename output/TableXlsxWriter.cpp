// Writing a table to an .xlsx file. libxlsxwriter makes a workbook of the one sheet in a temporary
// file; the target is then assembled from it: as a new workbook, or with every part of the user's
// existing workbook copied unchanged and the new sheet spliced in (registered in the workbook, its
// relationships and content types, its formats appended to the styles and renumbered). The result is
// written beside the target and replaces it only once complete.
#include <xlsxwriter.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "app/PathHelpers.h"
#include "app/StringHelpers.h"
#include "kithost/KitDebugLog.h"
#include "output/TableFiles.h"
#include "output/TableXml.h"
#include "output/TableZip.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Path.h"

namespace {

// The name libxlsxwriter gives its first worksheet. CopyNewWorkbook rewrites this part on the way
// through, and SpliceSheet takes it out under another name.
constexpr const char* kSheetPart = "xl/worksheets/sheet1.xml";
constexpr const char* kWorksheetType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
constexpr const char* kStylesType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
constexpr const char* kRelationshipsNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kWorksheetContentType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
constexpr const char* kStylesContentType = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";

// Cuts a text that a sheet cell cannot hold at a character boundary; characters beyond the basic
// plane count twice, as the sheet counts them.
std::string CutCellText(const std::string& text, bool& cut) {
    size_t units = 0;
    for (size_t i = 0; i < text.size();) {
        const std::uint8_t lead = std::uint8_t(text[i]);
        // The lead byte of a UTF-8 sequence tells its length. A four-byte sequence is a surrogate
        // pair in UTF-16, hence two units: "é" takes two bytes and one unit, an emoji four bytes
        // and two units.
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        units += length == 4 ? 2 : 1;
        // The test runs before i moves on, so i still points at the start of the character that
        // does not fit and the cut cannot split it. With one unit left, a two-unit character is
        // dropped whole.
        if (units > kSpreadsheetCellTextLimit) {
            cut = true;
            return text.substr(0, i);
        }
        i += length;
    }
    cut = false;
    return text;
}

// Fills the one worksheet of a libxlsxwriter workbook. The workbook is borrowed and owns the
// formats cached here, so the writer must not be used once workbook_close has run.
class CSheetWriter {
public:
    explicit CSheetWriter(lxw_workbook* book) : m_book(book) {}

    lxw_format* FormatOf(const std::shared_ptr<EL2_excel_cell_format>& record) {
        // The raw bytes of the record are the cache key, so cells with equal formatting share one
        // workbook format even when their records are separate objects. A missing record gives the
        // empty key, which no real record can produce, and a format with nothing but the border.
        const std::string key = record ? std::string(reinterpret_cast<const char*>(record.get()), sizeof(*record))
                                       : std::string();
        const auto found = m_formats.find(key);
        if (found != m_formats.end()) {
            return found->second;
        }
        lxw_format* format = workbook_add_format(m_book);
        format_set_border(format, LXW_BORDER_THIN);
        if (record) {
            const EL2_excel_cell_format& f = *record;
            // The two align calls do not overwrite each other: libxlsxwriter keeps horizontal and
            // vertical alignment apart and tells them by the constant passed.
            format_set_align(format, f.horizontalAlign == 1 ? LXW_ALIGN_CENTER
                                     : f.horizontalAlign == 2 ? LXW_ALIGN_RIGHT
                                                              : LXW_ALIGN_LEFT);
            format_set_align(format, f.verticalAlign == 1 ? LXW_ALIGN_VERTICAL_CENTER
                                     : f.verticalAlign == 0 ? LXW_ALIGN_VERTICAL_TOP
                                                            : LXW_ALIGN_VERTICAL_BOTTOM);
            if (f.fontSize > 0) {
                format_set_font_size(format, f.fontSize);
            }
            // libxlsxwriter takes colours as 0xRRGGBB: red 255, green 128, blue 0 gives 0xFF8000.
            format_set_font_color(format, (lxw_color_t(f.red) << 16) | (lxw_color_t(f.green) << 8) | f.blue);
            if (f.bold) {
                format_set_bold(format);
            }
            if (f.italic) {
                format_set_italic(format);
            }
            // The extra zeroed byte ends the string even when the name fills the whole fontName
            // array.
            char name[sizeof(f.fontName) + 1] = {};
            std::memcpy(name, f.fontName, sizeof(f.fontName));
            if (name[0]) {
                format_set_font_name(format, name);
            }
        }
        m_formats[key] = format;
        return format;
    }

    // False when a value or a merge could not be written.
    bool Write(lxw_worksheet* sheet, const TQZTable& table) {
        for (size_t i = 0; i < table.rows.size(); ++i) {
            const TQZTableRow& row = *table.rows[i];
            for (size_t j = 0; j < row.cells.size(); ++j) {
                const std::shared_ptr<TQZTableCellValue>& cell = row.cells[j];
                // A cell without a value is passed over before the merge lookup, so a region keyed
                // to such a cell is not merged.
                if (!cell || !cell->IsValued()) {
                    continue;
                }
                // The test has to come before the casts. lxw_col_t has 16 bits, so column 65536
                // would wrap round to 0 and overwrite the first column.
                if (i >= LXW_ROW_MAX || j >= LXW_COL_MAX) {
                    LogDebugA("Table: row %zu, column %zu lies outside a sheet", i + 1, j + 1);
                    return false;
                }
                lxw_format* format = FormatOf(cell->format);
                if (!WriteValue(sheet, lxw_row_t(i), lxw_col_t(j), *cell, format)) {
                    return false;
                }
                const auto region = table.mergedRegions.find(TableRegionKey(std::uint32_t(i), std::uint32_t(j)));
                if (region == table.mergedRegions.end() || !region->second) {
                    continue;
                }
                const EL2_excel_cell_merge& m = *region->second;
                // Starting from an error code lets a region with its corners reversed go through
                // the same logging and failure path as a merge the library refuses.
                lxw_error rc = LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
                if (m.lastRow >= m.firstRow && m.lastCol >= m.firstCol) {
                    rc = worksheet_merge_range(sheet, lxw_row_t(m.firstRow), lxw_col_t(m.firstCol),
                                               lxw_row_t(m.lastRow), lxw_col_t(m.lastCol), "", format);
                }
                if (rc != LXW_NO_ERROR) {
                    LogDebugA("Table: merging rows %d-%d, columns %d-%d failed: %s", m.firstRow, m.lastRow,
                              m.firstCol, m.lastCol, lxw_strerror(rc));
                    return false;
                }
                // The merge leaves its first cell blank: the value goes back in.
                if (!WriteValue(sheet, lxw_row_t(i), lxw_col_t(j), *cell, format)) {
                    return false;
                }
            }
        }
        for (size_t i = 0; i < table.rows.size(); ++i) {
            // Heights are in centimetres and the library wants points: 1 cm becomes 28.35. A row
            // without a positive height keeps the sheet's default.
            if (table.rows[i]->height > 0) {
                worksheet_set_row(sheet, lxw_row_t(i), table.rows[i]->height * 28.35, nullptr);
            }
        }
        return true;
    }

private:
    static bool WriteValue(lxw_worksheet* sheet, lxw_row_t r, lxw_col_t c, const TQZTableCellValue& cell,
                           lxw_format* format) {
        lxw_error rc = LXW_NO_ERROR;
        switch (cell.type) {
        case kCellBool:
            rc = worksheet_write_boolean(sheet, r, c, cell.boolValue && *cell.boolValue ? 1 : 0, format);
            break;
        case kCellInt:
            // A sheet stores numbers as doubles, so integers are exact up to 2^53 and may be
            // rounded beyond that. A missing value is written as 0.
            rc = worksheet_write_number(sheet, r, c, double(cell.intValue ? *cell.intValue : 0), format);
            break;
        case kCellFloat:
            rc = worksheet_write_number(sheet, r, c, cell.floatValue ? *cell.floatValue : 0.0, format);
            break;
        // Cell types without a case of their own are written as text too. Text that is too long is
        // cut and logged, and does not make the export fail.
        default: {
            bool cut = false;
            const std::string text = CutCellText(cell.stringValue ? *cell.stringValue : std::string(), cut);
            if (cut) {
                LogDebugA("Table: the text of row %u, column %u is longer than a sheet cell holds; cut to %zu "
                          "characters",
                          unsigned(r + 1), unsigned(c + 1), kSpreadsheetCellTextLimit);
            }
            rc = worksheet_write_string(sheet, r, c, text.c_str(), format);
            break;
        }
        }
        if (rc != LXW_NO_ERROR) {
            LogDebugA("Table: writing row %u, column %u failed: %s", unsigned(r + 1), unsigned(c + 1),
                      lxw_strerror(rc));
        }
        return rc == LXW_NO_ERROR;
    }

    lxw_workbook* m_book;
    std::map<std::string, lxw_format*> m_formats;
};

// Fifteen significant digits hide binary rounding noise: 2.5 * 4.374 is written as 10.935.
std::string FormatNumber(double value) {
    char text[64];
    std::snprintf(text, sizeof(text), "%.15g", value);
    return text;
}

// The sheet as it goes into the target: column widths in the sheet's own unit, style indexes moved
// by xfBase, and (for a sheet that joins another workbook) its shared strings written inline.
bool TransformSheet(std::string& xml, const std::vector<double>& widths, int xfBase,
                    const std::vector<std::string>* sharedStrings) {
    TTableXmlDoc doc;
    if (!doc.Parse(xml)) {
        return false;
    }
    TiXmlElement* root = doc.Root();
    TiXmlElement* data = FirstChild(root, "sheetData");
    if (!data) {
        return false;
    }
    for (TiXmlElement* row = FirstChild(data, "row"); row; row = row->NextSiblingElement()) {
        for (TiXmlElement* c = row->FirstChildElement(); c; c = c->NextSiblingElement()) {
            int s = 0;
            // With xfBase 5 a cell's s="2" becomes s="7". A base of 0 leaves the indexes as they
            // are, which suits a sheet that travels with its own styles part.
            if (xfBase && c->QueryIntAttribute("s", &s) == TIXML_SUCCESS) {
                c->SetAttribute("s", s + xfBase);
            }
            const char* t = c->Attribute("t");
            TiXmlElement* v = FirstChild(c, "v");
            // The string indexes count in the generated workbook's own list. The target keeps its
            // list unchanged, where the same index would name some other text, so the text itself
            // goes into the cell.
            if (sharedStrings && t && !std::strcmp(t, "s") && v) {
                const int index = std::atoi(v->GetText() ? v->GetText() : "0");
                const std::string text =
                    index >= 0 && size_t(index) < sharedStrings->size() ? (*sharedStrings)[size_t(index)] : "";
                // RemoveChild deletes v, so its text must have been read by now; the copy in text
                // outlives it. The elements built below can live on the stack because
                // InsertEndChild inserts copies.
                c->RemoveChild(v);
                c->SetAttribute("t", "inlineStr");
                TiXmlElement is("is");
                TiXmlElement te("t");
                // Without this attribute a reader may drop spaces at the start and end of the
                // text.
                te.SetAttribute("xml:space", "preserve");
                TiXmlText tt(text);
                te.InsertEndChild(tt);
                is.InsertEndChild(te);
                c->InsertEndChild(is);
            }
        }
    }
    TiXmlElement cols("cols");
    bool any = false;
    for (size_t j = 0; j < widths.size(); ++j) {
        if (widths[j] > 0) {
            TiXmlElement col("col");
            // Column numbers in the file are 1-based, so widths[0] goes to min="1" max="1".
            // Columns without a positive width get no element and keep the default.
            col.SetAttribute("min", int(j + 1));
            col.SetAttribute("max", int(j + 1));
            col.SetAttribute("width", FormatNumber(widths[j] * 4.374));
            col.SetAttribute("customWidth", "1");
            cols.InsertEndChild(col);
            any = true;
        }
    }
    // An empty cols element is not valid in a sheet, so it goes in only with at least one col. The
    // schema wants it ahead of sheetData, and a sheet may hold just one, so an existing one is
    // removed first.
    if (any) {
        if (TiXmlElement* old = FirstChild(root, "cols")) {
            root->RemoveChild(old);
        }
        root->InsertBeforeChild(data, cols);
    }
    xml = PrintXml(doc.Doc());
    return true;
}

struct TStylesMerge {
    int xfBase = 0;
};

// Counts the elements themselves and does not rely on the section's count attribute. The result
// serves both as the index the next appended item will get and as the new count value.
int CountChildren(TiXmlElement* section, const char* name) {
    int n = 0;
    for (const TiXmlElement* e = FirstChild(section, name); e; e = NextSibling(e, name)) {
        ++n;
    }
    return n;
}

// The section of the styles part, made in its place when the workbook has none.
TiXmlElement* StylesSection(TiXmlElement* root, const char* name) {
    // The order the schema requires for the children of the styles root; a section in the wrong
    // place makes the part invalid.
    static const char* const kOrder[] = {"numFmts",     "fonts",      "fills", "borders",     "cellStyleXfs",
                                         "cellXfs",     "cellStyles", "dxfs",  "tableStyles", "colors",
                                         "extLst"};
    if (TiXmlElement* found = FirstChild(root, name)) {
        return found;
    }
    TiXmlElement fresh(name);
    bool after = false;
    for (const char* n : kOrder) {
        // Sections are looked up only once the wanted name has been passed. For "fills" in a part
        // with fonts and cellXfs, borders and cellStyleXfs are not found, so the new section goes
        // before cellXfs. With no later section present it goes at the end.
        if (after) {
            if (TiXmlElement* next = FirstChild(root, n)) {
                return root->InsertBeforeChild(next, fresh)->ToElement();
            }
        }
        after = after || !std::strcmp(n, name);
    }
    return root->InsertEndChild(fresh)->ToElement();
}

// Appends the new sheet's fonts, fills, borders and cell formats to the workbook's styles, with their
// references renumbered; xfBase is where the sheet's cell formats now start.
bool MergeStyles(std::string& target, const std::string& added, int& xfBase) {
    TTableXmlDoc to;
    TTableXmlDoc from;
    if (!to.Parse(target) || !from.Parse(added)) {
        return false;
    }
    std::map<std::string, int> bases;
    for (const char* section : {"fonts", "fills", "borders"}) {
        // Dropping the final "s" turns the section name into its item name, "fonts" into "font".
        // This is also the key under which the base is stored.
        const std::string item(section, std::strlen(section) - 1);
        TiXmlElement* into = StylesSection(to.Root(), section);
        // The base has to be taken before anything is appended. New items go behind the existing
        // ones, so the indexes the workbook already uses stay valid.
        bases[item] = CountChildren(into, item.c_str());
        for (const TiXmlElement* e = FirstChild(FirstChild(from.Root(), section), item.c_str()); e;
             e = NextSibling(e, item.c_str())) {
            into->InsertEndChild(*e);
        }
        into->SetAttribute("count", CountChildren(into, item.c_str()));
    }
    const bool styleXfs = FirstChild(to.Root(), "cellStyleXfs") != nullptr;
    TiXmlElement* xfs = StylesSection(to.Root(), "cellXfs");
    xfBase = CountChildren(xfs, "xf");
    for (const TiXmlElement* e = FirstChild(FirstChild(from.Root(), "cellXfs"), "xf"); e; e = NextSibling(e, "xf")) {
        TiXmlElement xf(*e);
        for (const char* ref : {"fontId", "fillId", "borderId"}) {
            int id = 0;
            if (xf.QueryIntAttribute(ref, &id) == TIXML_SUCCESS) {
                // Cutting "Id" off the attribute name gives the key in bases. If the workbook had
                // 4 fonts, fontId 1 of the new sheet becomes 5.
                xf.SetAttribute(ref, id + bases[std::string(ref, std::strlen(ref) - 2)]);
            }
        }
        int numFmt = 0;
        // Ids from 164 upwards are custom number formats defined in the numFmts section, which is
        // not merged. Such an id could name a different format in the target, so it is replaced by
        // 0, the general format.
        if (xf.QueryIntAttribute("numFmtId", &numFmt) == TIXML_SUCCESS && numFmt >= 164) {
            xf.SetAttribute("numFmtId", 0);
        }
        // xfId points into cellStyleXfs. It is set to the first entry there, or removed when the
        // workbook has no such section to point into.
        if (styleXfs) {
            xf.SetAttribute("xfId", 0);
        } else {
            xf.RemoveAttribute("xfId");
        }
        xfs->InsertEndChild(xf);
    }
    xfs->SetAttribute("count", CountChildren(xfs, "xf"));
    // target is replaced at the very end, so a failed merge leaves the caller's text as it was.
    target = PrintXml(to.Doc());
    return true;
}

// Sheet names must differ by more than case, so SpliceSheet compares them in small letters.
// Folding ASCII is enough there, since the names tried are "sheet" plus a number.
std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    return text;
}

// The list keeps the order of the si elements, because TransformSheet looks texts up by position.
// If the part is absent or unreadable the list is empty.
std::vector<std::string> ReadSharedStringList(CTableZipReader& zip) {
    std::vector<std::string> strings;
    std::string xml;
    TTableXmlDoc doc;
    if (zip.Read("xl/sharedStrings.xml", kSpreadsheetPartLimit, xml) && doc.Parse(xml)) {
        for (const TiXmlElement* si = FirstChild(doc.Root(), "si"); si; si = NextSibling(si, "si")) {
            strings.push_back(InlineText(si));
        }
    }
    return strings;
}

// The user's workbook, read far enough to take one more sheet.
struct TTargetWorkbook {
    // The archive stays open after OpenTargetWorkbook, because SpliceSheet copies the remaining
    // parts straight out of it.
    CTableZipReader zip;
    std::string workbookName;
    std::string relsName;
    std::string typesName;
    std::string stylesName;  // empty when the workbook has no styles part
    std::string workbookXml;
    std::string relsXml;
    std::string typesXml;
    std::string stylesXml;
};

bool OpenTargetWorkbook(const std::wstring& path, TTargetWorkbook& book) {
    if (!book.zip.Open(ToNativePath(path))) {
        return false;
    }
    // The names are kept as Find returns them; SpliceSheet compares them with the archive's own
    // list to pick out the parts it replaces.
    book.typesName = book.zip.Find("[Content_Types].xml");
    book.workbookName = book.zip.Find("xl/workbook.xml");
    book.relsName = book.zip.Find("xl/_rels/workbook.xml.rels");
    if (book.typesName.empty() || book.workbookName.empty() || book.relsName.empty() ||
        !book.zip.Read(book.typesName, kSpreadsheetPartLimit, book.typesXml) ||
        !book.zip.Read(book.workbookName, kSpreadsheetPartLimit, book.workbookXml) ||
        !book.zip.Read(book.relsName, kSpreadsheetPartLimit, book.relsXml)) {
        return false;
    }
    TTableXmlDoc workbook;
    TTableXmlDoc rels;
    TTableXmlDoc types;
    // SpliceSheet parses the same three texts again without testing the result and uses the sheets
    // element directly. It relies on these checks having passed.
    if (!workbook.Parse(book.workbookXml) || !rels.Parse(book.relsXml) || !types.Parse(book.typesXml) ||
        !FirstChild(workbook.Root(), "sheets")) {
        return false;
    }
    for (const TiXmlElement* r = FirstChild(rels.Root(), "Relationship"); r; r = NextSibling(r, "Relationship")) {
        if (r->Attribute("Type") && std::string(r->Attribute("Type")) == kStylesType && r->Attribute("Target")) {
            book.stylesName = book.zip.Find(ResolvePartTarget("xl/workbook.xml", r->Attribute("Target")));
        }
    }
    // Having no styles part is fine, but one that is present and cannot be read makes the whole
    // call fail.
    return book.stylesName.empty() || book.zip.Read(book.stylesName, kSpreadsheetPartLimit, book.stylesXml);
}

std::string FirstFreeRelationshipId(const TiXmlElement* rels) {
    std::set<std::string> used;
    for (const TiXmlElement* r = FirstChild(rels, "Relationship"); r; r = NextSibling(r, "Relationship")) {
        used.insert(r->Attribute("Id") ? r->Attribute("Id") : "");
    }
    // Gaps are filled: with rId1 and rId3 taken the result is rId2. The set is finite, so the loop
    // ends.
    for (int i = 1;; ++i) {
        const std::string id = "rId" + std::to_string(i);
        if (!used.count(id)) {
            return id;
        }
    }
}

// target is relative to the xl folder, where the workbook part lies. Callers therefore pass
// part.substr(3), which turns "xl/worksheets/sheet4.xml" into "worksheets/sheet4.xml".
void AddRelationship(TiXmlElement* rels, const std::string& id, const char* type, const std::string& target) {
    TiXmlElement r("Relationship");
    r.SetAttribute("Id", id);
    r.SetAttribute("Type", type);
    r.SetAttribute("Target", target);
    rels->InsertEndChild(r);
}

// Part names in the content types start from the package root, hence the leading slash, which the
// names inside the archive do not have.
void AddOverride(TiXmlElement* types, const std::string& part, const char* contentType) {
    TiXmlElement o("Override");
    o.SetAttribute("PartName", "/" + part);
    o.SetAttribute("ContentType", contentType);
    types->InsertEndChild(o);
}

// Writes the target package: the user's parts, the new sheet registered under the first free
// "SheetN" name.
bool SpliceSheet(TTargetWorkbook& book, CTableZipReader& made, const std::vector<double>& widths,
                 CTableZipWriter& out) {
    std::string sheetXml;
    std::string madeStyles;
    if (!made.Read(kSheetPart, kSpreadsheetPartLimit, sheetXml) ||
        !made.Read("xl/styles.xml", kSpreadsheetPartLimit, madeStyles)) {
        return false;
    }
    // The styles are merged before the sheet is transformed, since the merge yields the xfBase its
    // cells are moved by. Without a styles part the base stays 0, and the generated styles are
    // added whole further down, so the indexes still fit.
    int xfBase = 0;
    std::string stylesXml = book.stylesXml;
    if (!book.stylesName.empty() && !MergeStyles(stylesXml, madeStyles, xfBase)) {
        return false;
    }
    const std::vector<std::string> strings = ReadSharedStringList(made);
    if (!TransformSheet(sheetXml, widths, xfBase, &strings)) {
        return false;
    }
    TTableXmlDoc workbook;
    TTableXmlDoc rels;
    TTableXmlDoc types;
    workbook.Parse(book.workbookXml);
    rels.Parse(book.relsXml);
    types.Parse(book.typesXml);
    TiXmlElement* sheets = FirstChild(workbook.Root(), "sheets");
    std::set<std::string> names;
    int maxId = 0;
    for (const TiXmlElement* s = FirstChild(sheets, "sheet"); s; s = NextSibling(s, "sheet")) {
        names.insert(LowerAscii(s->Attribute("name") ? s->Attribute("name") : ""));
        int id = 0;
        s->QueryIntAttribute("sheetId", &id);
        // Sheet ids must be unique but need not be consecutive, so one more than the highest is
        // free whatever gaps there are.
        maxId = std::max(maxId, id);
    }
    std::string name;
    // With "Sheet1" and "SHEET2" present the new sheet is called "Sheet3".
    for (int i = 1; name.empty(); ++i) {
        if (!names.count("sheet" + std::to_string(i))) {
            name = "Sheet" + std::to_string(i);
        }
    }
    std::string part;
    // The part number is searched for separately, because a sheet's visible name and its file name
    // need not carry the same number.
    for (int i = 1; part.empty(); ++i) {
        const std::string candidate = "xl/worksheets/sheet" + std::to_string(i) + ".xml";
        if (book.zip.Find(candidate).empty()) {
            part = candidate;
        }
    }
    // The prefix the workbook gives the relationships namespace, declared when it has none.
    std::string prefix;
    // The id attribute has to be in the relationships namespace, and its prefix is the workbook's
    // choice, commonly "r". Writing a fixed prefix could leave it undeclared and the workbook part
    // unreadable.
    for (const TiXmlAttribute* a = workbook.Root()->FirstAttribute(); a; a = a->Next()) {
        const std::string n = a->Name();
        if (n.rfind("xmlns:", 0) == 0 && std::string(a->Value()) == kRelationshipsNs) {
            prefix = n.substr(6);
        }
    }
    if (prefix.empty()) {
        prefix = "np_r";
        workbook.Root()->SetAttribute("xmlns:np_r", kRelationshipsNs);
    }
    const std::string id = FirstFreeRelationshipId(rels.Root());
    TiXmlElement sheet("sheet");
    sheet.SetAttribute("name", name);
    sheet.SetAttribute("sheetId", maxId + 1);
    sheet.SetAttribute(prefix + ":id", id);
    sheets->InsertEndChild(sheet);
    AddRelationship(rels.Root(), id, kWorksheetType, part.substr(3));
    AddOverride(types.Root(), part, kWorksheetContentType);
    std::string stylesName = book.stylesName;
    if (stylesName.empty()) {
        // A workbook without styles takes the new sheet's styles whole.
        stylesName = "xl/styles.xml";
        // A part of this name may be in the archive without being listed as the styles part, so a
        // free name is looked for.
        for (int i = 1; !book.zip.Find(stylesName).empty(); ++i) {
            stylesName = "xl/styles" + std::to_string(i) + ".xml";
        }
        stylesXml = madeStyles;
        // The id is searched for again after the sheet's relationship has been inserted, so the
        // two cannot get the same one.
        AddRelationship(rels.Root(), FirstFreeRelationshipId(rels.Root()), kStylesType, stylesName.substr(3));
        AddOverride(types.Root(), stylesName, kStylesContentType);
    }
    // Parts changed above are written from the edited texts under their old names; the rest are
    // copied raw from the user's archive. The first failure ends the splice, and the caller then
    // discards the unfinished file.
    for (const std::string& n : book.zip.Names()) {
        bool ok = true;
        if (n == book.workbookName) {
            ok = out.Add(n, PrintXml(workbook.Doc()));
        } else if (n == book.relsName) {
            ok = out.Add(n, PrintXml(rels.Doc()));
        } else if (n == book.typesName) {
            ok = out.Add(n, PrintXml(types.Doc()));
        } else if (n == book.stylesName) {
            ok = out.Add(n, stylesXml);
        } else {
            ok = out.CopyRaw(book.zip, n);
        }
        if (!ok) {
            return false;
        }
    }
    // Parts new to the package are not in the archive's list, so the loop has not written them and
    // they are added here.
    if (book.stylesName.empty() && !out.Add(stylesName, stylesXml)) {
        return false;
    }
    return out.Add(part, sheetXml);
}

// Used when there is no workbook to join. The generated package goes over whole, with its styles
// and shared strings, so the sheet needs no index shift and no inline strings; TransformSheet only
// sets the column widths.
bool CopyNewWorkbook(CTableZipReader& made, const std::vector<double>& widths, CTableZipWriter& out) {
    for (const std::string& n : made.Names()) {
        if (n != kSheetPart) {
            if (!out.CopyRaw(made, n)) {
                return false;
            }
            continue;
        }
        std::string sheetXml;
        if (!made.Read(n, kSpreadsheetPartLimit, sheetXml) || !TransformSheet(sheetXml, widths, 0, nullptr) ||
            !out.Add(n, sheetXml)) {
            return false;
        }
    }
    return true;
}

// Removes a temporary file when it goes out of scope.
struct TTempFile {
    // Clearing the path gives up the deletion, which SaveTableToXlsx does after the finished file
    // has been moved.
    std::wstring path;
    ~TTempFile() {
        if (!path.empty()) {
            DeleteFileW(path.c_str());
        }
    }
};

}  // namespace

bool SaveTableToXlsx(const std::shared_ptr<TQZTable>& table, const TExportExcelParam& request) {
    if (!table || request.path.empty()) {
        return false;
    }
    const std::wstring folder = GetDirectoryFromPath(request.path, true);
    // Declared ahead of madeZip on purpose or not, the order matters: locals are destroyed in
    // reverse, so the reader is gone before this file is deleted. The same holds for assembled and
    // out.
    TTempFile made{CombinePath(GetTempDirPath(), L"np-table-" + MakeRandomGuidString() + L".xlsx")};
    lxw_workbook* book = workbook_new(ToNativePath(made.path).c_str());
    if (!book) {
        LogDebug(L"Table: no workbook could be made for %s", request.path.c_str());
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    CSheetWriter writer(book);
    const bool written = sheet && writer.Write(sheet, *table);
    // workbook_close runs even after a failed write, because it also frees the workbook with its
    // sheet and formats. It is the call that writes the file, so the package cannot be opened
    // before it.
    const lxw_error closed = workbook_close(book);
    if (!written || closed != LXW_NO_ERROR) {
        if (closed != LXW_NO_ERROR) {
            LogDebugA("Table: the workbook could not be saved: %s", lxw_strerror(closed));
        }
        return false;
    }
    CTableZipReader madeZip;
    if (!madeZip.Open(ToNativePath(made.path))) {
        return false;
    }
    // The file is made in the target's own folder so that the final move is a rename on one
    // volume. MoveFileExW is called without permission to copy, and a move across volumes would
    // fail.
    TTempFile assembled{CombinePath(folder, L".np-table-" + MakeRandomGuidString() + L".tmp")};
    CTableZipWriter out;
    if (!out.Create(ToNativePath(assembled.path))) {
        LogDebug(L"Table: %s cannot be written", assembled.path.c_str());
        return false;
    }
    bool ok = false;
    TTargetWorkbook existing;
    // A new file takes the target's place only once it is complete; otherwise the table joins the
    // workbook there as one more sheet.
    if (!request.newFile && PathFileExistsW(request.path.c_str()) && OpenTargetWorkbook(request.path, existing)) {
        ok = SpliceSheet(existing, madeZip, table->columnWidths, out);
    } else {
        // This branch also runs when a file exists at the path but OpenTargetWorkbook returns
        // false; the new workbook then takes its place.
        ok = CopyNewWorkbook(madeZip, table->columnWidths, out);
    }
    // Close stands first so that it runs even when assembling failed. The file has to be closed
    // before it can be moved.
    ok = out.Close() && ok;
    if (!ok) {
        LogDebug(L"Table: the workbook for %s could not be assembled", request.path.c_str());
        return false;
    }
    if (!MoveFileExW(assembled.path.c_str(), request.path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        LogDebug(L"Table: %s could not be replaced", request.path.c_str());
        return false;
    }
    // The file now bears the target's name, so there is nothing left under the temporary path to
    // delete.
    assembled.path.clear();
    return true;
}
