/*
 * Checks the spreadsheet reader and writer from both sides, with a Python script as the outside
 * partner. For reading, Make has the script create a workbook in the test's scratch folder, and
 * the loaded TQZTable is compared with known values. For writing, SampleTable or a table built on
 * the spot goes through SaveTableToXlsx, then comes back through Dump as JSON or through the
 * program's own loader. Bytes and Files watch the folder itself, so a changed target or a leftover
 * working file is noticed as well.
 */
#include "output/TableFiles.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/core/ChildProcess.h"

namespace {

namespace fs = std::filesystem;

// The script is found through the source tree's path, a macro set at build time, so the tests do
// not depend on the folder they are started from.
const std::string kFixtures = std::string(NP_SOURCE_DIR) + "/output/tests/fixtures/spreadsheets.py";

// Gives each test a fresh folder and the helpers that talk to the fixture script. Helpers that
// return a value use EXPECT, because the ASSERT macros work only in functions returning void; a
// test therefore goes on after a helper has recorded a failure.
class TableFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string and not a literal.
        std::string pattern = (fs::temp_directory_path() / "np-tables-XXXXXX").string();
        m_dir = ::mkdtemp(pattern.data());
    }
    void TearDown() override {
        // With an error code remove_all reports a failure instead of throwing it out of TearDown.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // Runs the fixture script; its standard output.
    static std::string Fixture(const std::vector<std::string>& args) {
        // The command is the interpreter, the script, then the caller's words, each as its own
        // element, so a path with spaces stays one argument.
        std::vector<std::string> argv{"/usr/bin/python3", kFixtures};
        argv.insert(argv.end(), args.begin(), args.end());
        np::CChildProcess child;
        np::TChildOptions options;
        options.captureOutput = true;
        EXPECT_TRUE(child.Start(argv, options));
        // The output is read to its end before Wait: a child blocked on a full pipe would not
        // exit, and waiting first could hang the test.
        const std::string out = child.ReadAllOutput();
        const np::TChildExit exit = child.Wait();
        // The first argument names the failing job in the message, so callers must pass at least
        // one.
        EXPECT_TRUE(exit.exited && exit.code == 0) << args[0];
        return out;
    }
    // Creates a workbook in the scratch folder and returns its path. When rawKind is given, kind
    // is ignored: Make("", "refs.xlsx", "bad-refs") runs the script with raw, the path and
    // bad-refs. The path is returned even if the script failed, which Fixture has recorded by
    // then.
    std::wstring Make(const std::string& kind, const std::string& name, const std::string& rawKind = "") {
        const fs::path path = m_dir / name;
        if (rawKind.empty()) {
            Fixture({kind, path.string()});
        } else {
            Fixture({"raw", path.string(), rawKind});
        }
        return path.wstring();
    }
    // Has the script describe a workbook as JSON, so written files are judged by a second reader
    // and not just by the program's own. On a parse error the message carries the script's whole
    // output.
    static Json::Value Dump(const std::wstring& path) {
        const std::string text = Fixture({"dump", fs::path(path).string()});
        Json::Value root;
        std::istringstream in(text);
        Json::CharReaderBuilder builder;
        std::string errors;
        EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << errors << text;
        return root;
    }
    // A file that cannot be opened gives an empty string, the same as an empty file.
    static std::string Bytes(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Names of everything in the scratch folder, as a set because directory iteration has no fixed
    // order. Comparing it with the one expected name shows that a save left no other file beside
    // its target.
    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir)) {
            names.insert(e.path().filename().string());
        }
        return names;
    }

    fs::path m_dir;
};

// The marker keeps a cell without a string value apart from a cell whose string is empty.
std::string Text(const std::shared_ptr<TQZTableCellValue>& cell) {
    return cell && cell->stringValue ? *cell->stringValue : std::string("<none>");
}

// A table built the way the exporting windows build theirs.
std::shared_ptr<TQZTable> SampleTable() {
    // The null argument makes the editor start a table of its own. Colours carry red in the lowest
    // byte: 0x0000FF is the red title and 0xFF0000 the blue body.
    CQZTableEditor editor(nullptr);
    EL2_excel_cell_format title;
    InitTableCellFormat(14, 0x0000FF, 1, title);
    EL2_excel_cell_format body;
    InitTableCellFormat(10, 0xFF0000, 0, body);
    // Set after InitTableCellFormat, which fills the whole record and would overwrite it.
    body.italic = 1;
    const std::uint32_t t = editor.AddCellFormat(title);
    const std::uint32_t b = editor.AddCellFormat(body);
    // The flag says the height is in millimetres: 10 becomes 1 cm in the table and 28.35 points in
    // the file.
    std::uint32_t r = editor.AddRow(10, true);
    editor.AppendStringCell(r, t, "统计表");
    // Two blank cells fill columns 1 and 2, so the title row has a cell under each column of the
    // merged region added below.
    editor.AppendBlankCell(r);
    editor.AppendBlankCell(r);
    r = editor.AddRow(-1, false);
    editor.AppendBoolCell(r, b, true);
    editor.AppendIntCell(r, b, 1234567);
    editor.AppendFloatCell(r, b, 2.25);
    r = editor.AddRow(-1, false);
    editor.AppendIntCell(r, b, 7);
    // The empty cell at row 2, column 1 is B3 in the sheet. It keeps the text after it in column
    // C, is missing from the written cells, and is the first cell of the region that gets dropped.
    editor.AppendEmptyCell(r);
    editor.AppendStringCell(r, b, " 前后有空格 ");
    editor.AddMergedRegion(std::make_shared<EL2_excel_cell_merge>(EL2_excel_cell_merge{0, 0, 0, 2}));
    // A region whose first cell holds nothing is not written.
    editor.AddMergedRegion(std::make_shared<EL2_excel_cell_merge>(EL2_excel_cell_merge{2, 1, 2, 1}));
    // Widths are in centimetres and -1 means unset, so column B must get no width in the file.
    editor.GetTable()->columnWidths = {2.0, -1.0, 3.0};
    return editor.GetTable();
}

// Covers value types, display texts, fonts, units and merges in one workbook. Row and cell counts
// are asserted first because the later checks index straight into the table.
TEST_F(TableFilesTest, ReadsTheActiveSheetOfAnOpenpyxlWorkbook) {
    const std::wstring path = Make("openpyxl-book", "book.xlsx");
    const std::shared_ptr<TQZTable> table = LoadTableFromExcelFile(path);
    ASSERT_TRUE(table);
    CQZTableEditor editor(table);
    ASSERT_EQ(table->rows.size(), 4u);
    ASSERT_EQ(table->rows[0]->cells.size(), 3u);
    EXPECT_EQ(Text(editor.GetCell(0, 0)), "标题");
    EXPECT_EQ(editor.GetCell(0, 1)->type, kCellEmpty);
    struct Case {
        std::uint32_t row, col;
        std::int32_t type;
        std::wstring shown;
    };
    // The last value, 1 followed by twenty zeros, is beyond a 64-bit integer (about 9.2 times ten
    // to the 18th). It must arrive as a float and still be shown with all its digits, without an
    // exponent.
    const Case cases[] = {
        {1, 0, kCellBool, L"True"}, {1, 1, kCellInt, L"42"},     {1, 2, kCellFloat, L"2.5"},
        {2, 0, kCellString, L"中文文字"}, {2, 1, kCellBool, L"False"}, {2, 2, kCellInt, L"-7"},
        {3, 2, kCellFloat, L"100000000000000000000"},
    };
    for (const Case& c : cases) {
        const auto cell = editor.GetCell(c.row, c.col);
        // Asserted and not just expected, since the next checks read through the pointer.
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->type, c.type) << c.row << "," << c.col;
        EXPECT_EQ(FormatTableCellText(cell), c.shown);
        EXPECT_TRUE(cell->format);
    }
    // Fonts: name, whole points, resolved colours (theme colour 1 is black), bold, italic.
    const EL2_excel_cell_format& title = *editor.GetCell(0, 0)->format;
    EXPECT_STREQ(title.fontName, "宋体");
    EXPECT_EQ(title.fontSize, 14);
    EXPECT_EQ(title.bold, 1);
    EXPECT_EQ(title.red, 255);
    EXPECT_EQ(title.blue, 0);
    const EL2_excel_cell_format& italic = *editor.GetCell(2, 0)->format;
    EXPECT_EQ(italic.fontSize, 11);
    EXPECT_EQ(italic.italic, 1);
    EXPECT_EQ(italic.blue, 255);
    const EL2_excel_cell_format& plain = *editor.GetCell(1, 1)->format;
    EXPECT_STREQ(plain.fontName, "Calibri");
    EXPECT_EQ(plain.red + plain.green + plain.blue, 0);
    // Units: 15 points and width 10.
    EXPECT_NEAR(table->rows[1]->height, 0.529101, 1e-6);
    // A row without a height of its own keeps -1, the mark for unset, and not a default height.
    EXPECT_DOUBLE_EQ(table->rows[0]->height, -1.0);
    ASSERT_GE(table->columnWidths.size(), 2u);
    // The width factor is 4.374 units per centimetre, the same one the writing test relies on: 10
    // / 4.374 = 2.28624.
    EXPECT_NEAR(table->columnWidths[1], 2.28624, 1e-5);
    ASSERT_EQ(table->mergedRegions.size(), 1u);
    // Regions are keyed by their first row and column. at() throws if this key is missing, which
    // fails the test instead of adding an entry.
    const EL2_excel_cell_merge& m = *table->mergedRegions.at(TableRegionKey(0, 0));
    EXPECT_EQ(m.lastRow, 0);
    EXPECT_EQ(m.lastCol, 2);
}

// The older xls format must give the same model as xlsx: the same cell types, display texts, font
// fields and centimetre units.
TEST_F(TableFilesTest, ReadsAnXlwtWorkbookWithItsHeightsMergesAndFonts) {
    const std::wstring path = Make("xlwt-book", "book.xls");
    const std::shared_ptr<TQZTable> table = LoadTableFromExcelFile(path);
    ASSERT_TRUE(table);
    CQZTableEditor editor(table);
    ASSERT_EQ(table->rows.size(), 3u);
    EXPECT_NEAR(table->rows[0]->height, 0.529101, 1e-6);
    EXPECT_DOUBLE_EQ(table->rows[1]->height, -1.0);
    EXPECT_EQ(Text(editor.GetCell(0, 0)), "标题");
    EXPECT_EQ(editor.GetCell(1, 0)->type, kCellBool);
    EXPECT_EQ(FormatTableCellText(editor.GetCell(1, 0)), L"True");
    EXPECT_EQ(FormatTableCellText(editor.GetCell(1, 1)), L"42");
    EXPECT_EQ(FormatTableCellText(editor.GetCell(1, 2)), L"2.5");
    EXPECT_EQ(FormatTableCellText(editor.GetCell(2, 1)), L"False");
    // The date is expected as text. A numeric cell would have no string value and give the marker
    // from Text.
    EXPECT_EQ(Text(editor.GetCell(2, 2)), "2024-03-05");
    const EL2_excel_cell_format& title = *editor.GetCell(0, 0)->format;
    EXPECT_STREQ(title.fontName, "宋体");
    EXPECT_EQ(title.fontSize, 14);
    EXPECT_EQ(title.bold, 1);
    EXPECT_EQ(title.red, 255);
    const EL2_excel_cell_format& italic = *editor.GetCell(2, 0)->format;
    EXPECT_EQ(italic.italic, 1);
    EXPECT_EQ(italic.fontSize, 10);
    EXPECT_EQ(italic.blue, 255);
    ASSERT_EQ(table->mergedRegions.size(), 1u);
    EXPECT_EQ(table->mergedRegions.begin()->second->lastCol, 2);
    // A width of 10 digits "0": ten times the measured digit.
    ASSERT_GE(table->columnWidths.size(), 2u);
    // The first 10 is the number of digits; the division by 10 turns the measured millimetres into
    // centimetres. The expected value is measured here because it depends on the font in use.
    EXPECT_NEAR(table->columnWidths[1], 10 * MeasureCellText({L"0"}, 10, 0, 0) / 10, 1e-9);
}

// Follows SampleTable into a file, first through the outside reader and then through the program's
// loader, so an error that writer and loader share would still show.
TEST_F(TableFilesTest, OpenpyxlReadsTheWrittenWorkbook) {
    const fs::path path = m_dir / "out.xlsx";
    ASSERT_TRUE(SaveTableToXlsx(SampleTable(), TExportExcelParam{path.wstring(), 1, 0}));
    EXPECT_EQ(Files(), std::set<std::string>{"out.xlsx"});
    const Json::Value book = Dump(path.wstring());
    ASSERT_EQ(book["sheets"].size(), 1u);
    const Json::Value& sheet = book["sheets"][0];
    const Json::Value& cells = sheet["cells"];
    EXPECT_EQ(cells["A1"]["value"].asString(), "统计表");
    EXPECT_EQ(cells["A2"]["type"].asString(), "bool");
    EXPECT_TRUE(cells["A2"]["value"].asBool());
    EXPECT_EQ(cells["B2"]["value"].asInt(), 1234567);
    EXPECT_DOUBLE_EQ(cells["C2"]["value"].asDouble(), 2.25);
    EXPECT_EQ(cells["C3"]["value"].asString(), " 前后有空格 ");
    // The empty cell is left out of the sheet altogether, not written as a cell without a value.
    EXPECT_FALSE(cells.isMember("B3"));
    EXPECT_EQ(sheet["merges"].size(), 1u);
    EXPECT_EQ(sheet["merges"][0].asString(), "A1:C1");
    // Fonts, alignment and borders.
    const Json::Value& font = cells["A1"]["font"];
    EXPECT_EQ(font[0].asString(), "宋体");
    EXPECT_DOUBLE_EQ(font[1].asDouble(), 14);
    EXPECT_TRUE(font[2].asBool());
    // The dumped font is a list: name, size, bold, italic, colour. The file's colour has alpha
    // first, then red, green and blue, so the model's 0x0000FF becomes FFFF0000.
    EXPECT_EQ(font[4].asString(), "FFFF0000");
    EXPECT_TRUE(cells["B2"]["font"][3].asBool());
    EXPECT_EQ(cells["B2"]["font"][4].asString(), "FF0000FF");
    EXPECT_EQ(cells["B2"]["align"][0].asString(), "center");
    EXPECT_EQ(cells["B2"]["align"][1].asString(), "center");
    EXPECT_EQ(cells["B2"]["border"].asString(), "thin");
    // 1 cm of height is 28.35 points; 2 cm of width is 8.748.
    EXPECT_DOUBLE_EQ(sheet["heights"]["1"].asDouble(), 28.35);
    // Row 2 was added with -1, so no height may be written for it.
    EXPECT_FALSE(sheet["heights"].isMember("2"));
    EXPECT_DOUBLE_EQ(sheet["widths"]["A"].asDouble(), 8.748);
    EXPECT_FALSE(sheet["widths"].isMember("B"));
    // 3 cm times 4.374 gives 13.122.
    EXPECT_DOUBLE_EQ(sheet["widths"]["C"].asDouble(), 13.122);

    // And the program reads back what it wrote.
    const std::shared_ptr<TQZTable> again = LoadTableFromXlsx(path.wstring());
    ASSERT_TRUE(again);
    // Back through the same factors: 28.35 points give 1 cm again and 8.748 units give 2 cm.
    EXPECT_NEAR(again->rows[0]->height, 1.0, 1e-9);
    EXPECT_NEAR(again->columnWidths[0], 2.0, 1e-9);
    EXPECT_EQ(again->mergedRegions.size(), 1u);
    CQZTableEditor editor(again);
    EXPECT_EQ(Text(editor.GetCell(2, 2)), " 前后有空格 ");
    EXPECT_EQ(editor.GetCell(1, 0)->type, kCellBool);
    EXPECT_EQ(editor.GetCell(1, 1)->type, kCellInt);
    EXPECT_EQ(editor.GetCell(1, 2)->type, kCellFloat);
}

// With 0 as the second parameter, saving to an existing workbook adds a sheet to it and does not
// start a new book.
TEST_F(TableFilesTest, AddingASheetLeavesTheUsersSheetsAsTheyWere) {
    const std::wstring path = Make("styled-book", "styled.xlsx");
    const Json::Value before = Dump(path);
    // The second round works on the file the first one has already extended, so adding must also
    // succeed on the program's own output.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(SaveTableToXlsx(SampleTable(), TExportExcelParam{path, 0, 0}));
    }
    const Json::Value after = Dump(path);
    ASSERT_EQ(after["sheets"].size(), 4u);
    for (Json::ArrayIndex i = 0; i < 2; ++i) {
        // Comparing JSON values goes through the whole tree, so a change in any cell, font, merge
        // or size that the dump lists for these sheets fails here.
        EXPECT_EQ(after["sheets"][i], before["sheets"][i]) << i;
    }
    EXPECT_EQ(after["names"], before["names"]);
    EXPECT_EQ(after["active"], before["active"]);
    // The first free "SheetN" names, each sheet with its own cells, fonts and merges.
    EXPECT_EQ(after["sheets"][2]["name"].asString(), "Sheet2");
    EXPECT_EQ(after["sheets"][3]["name"].asString(), "Sheet3");
    for (Json::ArrayIndex i = 2; i < 4; ++i) {
        const Json::Value& cells = after["sheets"][i]["cells"];
        EXPECT_EQ(cells["A1"]["value"].asString(), "统计表");
        EXPECT_EQ(cells["A1"]["font"][0].asString(), "宋体");
        // Also proves that the added cells still find their own fonts in a workbook that already
        // had styles.
        EXPECT_EQ(cells["B2"]["font"][4].asString(), "FF0000FF");
        EXPECT_EQ(cells["C3"]["value"].asString(), " 前后有空格 ");
        EXPECT_EQ(after["sheets"][i]["merges"][0].asString(), "A1:C1");
        EXPECT_DOUBLE_EQ(after["sheets"][i]["widths"]["A"].asDouble(), 8.748);
    }
    EXPECT_EQ(Files(), std::set<std::string>{"styled.xlsx"});
}

// Guards the sharing of formats on a large sheet: 1000 rows of 50 cells must not come back with a
// format object per cell.
TEST_F(TableFilesTest, ManyCellsInThreeLooksShareThreeFormats) {
    CQZTableEditor editor(nullptr);
    std::uint32_t formats[3];
    for (int i = 0; i < 3; ++i) {
        EL2_excel_cell_format f;
        // The three looks differ in size (9, 10, 11) and in colour (0, 0x102030, 0x204060), and
        // the last one is also bold.
        InitTableCellFormat(9 + i, 0x102030u * std::uint32_t(i), i == 2, f);
        formats[i] = editor.AddCellFormat(f);
    }
    for (int r = 0; r < 1000; ++r) {
        const std::uint32_t row = editor.AddRow(-1, false);
        for (int c = 0; c < 50; ++c) {
            // The format changes from cell to cell and shifts by one on each row. The values count
            // upwards, so the last cell holds 999 * 50 + 49 = 49999.
            editor.AppendIntCell(row, formats[(r + c) % 3], r * 50 + c);
        }
    }
    const fs::path path = m_dir / "many.xlsx";
    ASSERT_TRUE(SaveTableToXlsx(editor.GetTable(), TExportExcelParam{path.wstring(), 1, 0}));
    const std::shared_ptr<TQZTable> table = LoadTableFromXlsx(path.wstring());
    ASSERT_TRUE(table);
    // Holds pointers, not contents: equal formats in separate objects would be counted separately,
    // so a size of 3 proves that cells share them.
    std::set<const EL2_excel_cell_format*> seen;
    size_t cells = 0;
    for (const auto& row : table->rows) {
        for (const auto& cell : row->cells) {
            seen.insert(cell->format.get());
            ++cells;
        }
    }
    EXPECT_EQ(cells, 50000u);
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(*table->rows[999]->cells[49]->intValue, 49999);
}

TEST_F(TableFilesTest, AFailedWriteLeavesTheEarlierFileAsItWas) {
    const fs::path path = m_dir / "keep.xlsx";
    ASSERT_TRUE(SaveTableToXlsx(SampleTable(), TExportExcelParam{path.wstring(), 1, 0}));
    const std::string earlier = Bytes(path);
    // A row wider than any sheet: the value beyond the last column cannot be written.
    CQZTableEditor editor(nullptr);
    const std::uint32_t row = editor.AddRow(-1, false);
    // The loop includes 16384 and so adds 16385 cells, one more than the 16384 columns an xlsx
    // sheet can have.
    for (int c = 0; c <= 16384; ++c) {
        editor.AppendIntCell(row, 0, c);
    }
    EXPECT_FALSE(SaveTableToXlsx(editor.GetTable(), TExportExcelParam{path.wstring(), 0, 0}));
    // The bytes must match exactly, and the folder check after it shows that the failed attempt
    // left no partial file.
    EXPECT_EQ(Bytes(path), earlier);
    EXPECT_EQ(Files(), std::set<std::string>{"keep.xlsx"});
    // A target in a folder that does not exist: nothing written, false.
    EXPECT_FALSE(SaveTableToXlsx(SampleTable(), TExportExcelParam{(m_dir / "no" / "x.xlsx").wstring(), 1, 0}));
    // A file that is no workbook is replaced by a new one.
    const fs::path other = m_dir / "other.xlsx";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the save looks at it.
    std::ofstream(other) << "not a workbook";
    ASSERT_TRUE(SaveTableToXlsx(SampleTable(), TExportExcelParam{other.wstring(), 0, 0}));
    EXPECT_EQ(Dump(other.wstring())["sheets"].size(), 1u);
}

// A cell holds at most 32767 characters. The 20000 Chinese ones leave room for 12767 of the
// letters that follow.
TEST_F(TableFilesTest, ATextLongerThanACellHoldsIsCut) {
    CQZTableEditor editor(nullptr);
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        text += "中";
    }
    text += std::string(20000, 'a');
    editor.AppendStringCell(editor.AddRow(-1, false), 0, text);
    const fs::path path = m_dir / "long.xlsx";
    ASSERT_TRUE(SaveTableToXlsx(editor.GetTable(), TExportExcelParam{path.wstring(), 1, 0}));
    const std::shared_ptr<TQZTable> table = LoadTableFromXlsx(path.wstring());
    ASSERT_TRUE(table);
    const std::string read = *table->rows[0]->cells[0]->stringValue;
    // substr counts bytes, and each Chinese character takes three in UTF-8: 60000 + 12767 = 72767
    // bytes are kept.
    EXPECT_EQ(read, text.substr(0, 20000 * 3 + 12767));
}

TEST_F(TableFilesTest, DamagedAndOversizedFilesGiveNoTable) {
    const std::wstring good = Make("openpyxl-book", "good.xlsx");
    const std::wstring goodXls = Make("xlwt-book", "good.xls");
    const std::string xlsx = Bytes(good);
    const std::string xls = Bytes(goodXls);
    // A zip archive keeps its directory at the end, so the first half of an xlsx file has lost it.
    std::ofstream(m_dir / "cut.xlsx", std::ios::binary) << xlsx.substr(0, xlsx.size() / 2);
    std::ofstream(m_dir / "cut.xls", std::ios::binary) << xls.substr(0, xls.size() / 2);
    // Bytes changed inside the active sheet's packed data: its checksum no longer holds.
    std::string damaged = xlsx;
    // Finds the first place where the part's name stands, which is the header in front of its
    // data. The name is 24 bytes long, so the change starts 16 bytes after it and covers 32 bytes.
    const size_t part = damaged.find("xl/worksheets/sheet2.xml");
    ASSERT_NE(part, std::string::npos);
    for (size_t i = part + 40; i < part + 72; ++i) {
        damaged[i] = char(damaged[i] ^ 0x5A);
    }
    std::ofstream(m_dir / "damaged.xlsx", std::ios::binary) << damaged;
    std::ofstream(m_dir / "noise.xls", std::ios::binary) << std::string(4096, '\x7f');
    std::ofstream(m_dir / "empty.xlsx", std::ios::binary) << "";
    const std::wstring huge = Make("", "huge.xlsx", "huge-range");
    const std::wstring oversized = Make("", "oversized.xlsx", "oversized");
    Make("xlwt-huge", "huge.xls");
    // The last name is never created, so a missing file is covered along with the damaged ones.
    for (const char* name : {"cut.xlsx", "cut.xls", "damaged.xlsx", "noise.xls", "empty.xlsx", "huge.xlsx",
                             "huge.xls", "oversized.xlsx", "missing.xlsx"}) {
        EXPECT_FALSE(LoadTableFromExcelFile((m_dir / name).wstring())) << name;
    }
    // The reader goes by the extension, in any case.
    fs::copy_file(goodXls, m_dir / "T.XLS");
    // Holds xls content under an xlsx name: the content does not select the reader, so this load
    // has to fail.
    fs::copy_file(goodXls, m_dir / "T.xlsx");
    fs::copy_file(good, m_dir / "T");
    fs::copy_file(good, m_dir / "T.csv");
    EXPECT_TRUE(LoadTableFromExcelFile((m_dir / "T.XLS").wstring()));
    EXPECT_FALSE(LoadTableFromExcelFile((m_dir / "T.xlsx").wstring()));
    EXPECT_TRUE(LoadTableFromExcelFile((m_dir / "T").wstring()));
    // A name without an extension or with an unrelated one goes to the xlsx reader, which can read
    // these copies.
    EXPECT_TRUE(LoadTableFromExcelFile((m_dir / "T.csv").wstring()));
}

// Bad indexes inside a workbook must not fail the whole load: the cells stay in place with
// substitute values.
TEST_F(TableFilesTest, ReferencesOutOfRangeGiveEmptyValuesFallbackFormatsAndNoRegions) {
    const std::shared_ptr<TQZTable> table = LoadTableFromXlsx(Make("", "refs.xlsx", "bad-refs"));
    ASSERT_TRUE(table);
    CQZTableEditor editor(table);
    ASSERT_EQ(table->rows.size(), 2u);
    ASSERT_EQ(table->rows[0]->cells.size(), 4u);
    // An empty string is expected, not the marker from Text: the cell has a string value with
    // nothing in it.
    EXPECT_EQ(Text(editor.GetCell(0, 0)), "");
    EL2_excel_cell_format fallback;
    InitTableCellFormat(10, 0, 0, fallback);
    for (std::uint32_t c : {1u, 2u}) {
        ASSERT_TRUE(editor.GetCell(0, c)->format);
        // A byte comparison works because InitTableCellFormat also sets the unused bytes of the
        // record.
        EXPECT_EQ(std::memcmp(editor.GetCell(0, c)->format.get(), &fallback, sizeof(fallback)), 0) << c;
    }
    // A good reference still works: rich-text runs joined, the phonetic run left out, indexed colour 10.
    EXPECT_EQ(Text(editor.GetCell(0, 3)), "富 text ");
    const EL2_excel_cell_format& f = *editor.GetCell(0, 3)->format;
    EXPECT_EQ(f.fontSize, 12);
    EXPECT_EQ(f.red, 255);
    EXPECT_EQ(f.bold, 1);
    // Only the region inside the used range and in order survives.
    ASSERT_EQ(table->mergedRegions.size(), 1u);
    EXPECT_EQ(table->mergedRegions.begin()->second->lastCol, 1);

    const std::shared_ptr<TQZTable> rich = LoadTableFromXlsx(Make("", "rich.xlsx", "rich-text"));
    ASSERT_TRUE(rich);
    CQZTableEditor r(rich);
    EXPECT_EQ(Text(r.GetCell(0, 0)), "富 text ");
    EXPECT_EQ(Text(r.GetCell(0, 1)), "内联");
    EXPECT_EQ(Text(r.GetCell(0, 2)), "cached");
    // A blank cell without a format is a different result from the fallback format that a bad
    // format reference gets.
    EXPECT_EQ(r.GetCell(0, 3)->type, kCellBlank);
    EXPECT_FALSE(r.GetCell(0, 3)->format);
}

}  // namespace
