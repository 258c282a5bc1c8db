/*
 * Checks the table model in memory, without files: CQZTableEditor builds small tables, and the
 * tests look at the sizes, rectangles, formats and display texts that come out. The table stores
 * heights and widths in centimetres, with -1 for unset, while totals, rectangles and measured
 * texts are in millimetres, hence the many factors of 10. Expected sizes come from the font size
 * in millimetres or from MeasureCellText itself, so they do not depend on one particular font.
 */
#include "output/TableModel.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

EL2_excel_cell_format Format(int size, std::uint32_t colour = 0, int bold = 0) {
    EL2_excel_cell_format f;
    InitTableCellFormat(size, colour, bold, f);
    return f;
}

// Builds a cell without an editor or a row, so that FormatTableCellText can be tried alone. The
// value sits behind a pointer, and just the one matching the type is set.
std::shared_ptr<TQZTableCellValue> FloatCell(double v) {
    auto cell = std::make_shared<TQZTableCellValue>();
    cell->type = kCellFloat;
    cell->floatValue = std::make_shared<double>(v);
    return cell;
}

// 10 pt in millimetres.
constexpr double kS = 10 * 25.4 / 72;

// Each block has its own editor, so formats, rows and widths from one case do not reach the next.
TEST(TableModel, EdgeCasesOfTheModel) {
    // Rows of 2, 5 and 3 cells: five widths, five columns in the total.
    {
        CQZTableEditor editor(nullptr);
        const std::uint32_t f = editor.AddCellFormat(Format(10));
        for (int n : {2, 5, 3}) {
            const std::uint32_t r = editor.AddRow(-1, false);
            for (int i = 0; i < n; ++i) {
                // Column 1 is the only one with text; the others hold empty cells and must keep an
                // unset width.
                if (i == 1) {
                    editor.AppendStringCell(r, f, "x");
                } else {
                    editor.AppendEmptyCell(r);
                }
            }
        }
        editor.AutoFitColumnWidths();
        const TQZTable& t = *editor.GetTable();
        ASSERT_EQ(t.columnWidths.size(), 5u);
        EXPECT_DOUBLE_EQ(t.columnWidths[0], -1.0);
        ASSERT_GT(t.columnWidths[1], 0.0);
        // The fitted width is the measured text plus two font heights of padding, about 7.06 mm at
        // 10 points.
        EXPECT_NEAR(t.columnWidths[1] * 10, MeasureCellText({L"x"}, 10, 0, 0) + 2 * kS, 1e-9);
        // A column without a width counts as 16.9 mm, and four of the five are unset.
        EXPECT_NEAR(editor.GetTotalWidthMm(), 4 * 16.9 + t.columnWidths[1] * 10, 1e-9);
    }
    // A row of empty and blank cells has no height and counts 0.45 cm; one non-text 10 pt cell gives
    // 0.670278 cm; line counts of texts; an empty text changes nothing.
    {
        CQZTableEditor editor(nullptr);
        const std::uint32_t f = editor.AddCellFormat(Format(10));
        struct Case {
            const char* text;  // null: a real number
            double expectedCm;
        };
        // Expected height for n lines: n font heights, a third of one between neighbouring lines,
        // and 0.9 as padding. One line gives 1.9 * 3.52778 mm = 0.670278 cm, three give 1.61102
        // cm. A line break at the end adds no line, but an empty line in the middle counts.
        const Case cases[] = {
            {nullptr, 0.670278}, {"a\nb", (2 * kS + kS / 3 + 0.9 * kS) / 10},
            {"a\nb\n", (2 * kS + kS / 3 + 0.9 * kS) / 10}, {"a\n\nb", 1.61102}, {"", -1.0},
        };
        // Starts with 3 cm on purpose: fitting must reset a row without content to unset, not keep
        // the old height.
        const std::uint32_t blankRow = editor.AddRow(3, false);
        editor.AppendEmptyCell(blankRow);
        editor.AppendBlankCell(blankRow);
        for (const Case& c : cases) {
            const std::uint32_t r = editor.AddRow(-1, false);
            if (c.text) {
                editor.AppendStringCell(r, f, c.text);
            } else {
                editor.AppendFloatCell(r, f, 1.0);
            }
        }
        editor.AutoFitRowHeights();
        const TQZTable& t = *editor.GetTable();
        EXPECT_DOUBLE_EQ(t.rows[0]->height, -1.0);
        for (size_t i = 0; i < std::size(cases); ++i) {
            // Row 0 is the blank row, so case i is found in row i + 1.
            EXPECT_NEAR(t.rows[i + 1]->height, cases[i].expectedCm, 5e-6) << i;  // figures to six digits
        }
        double sum = 0.45 + 0.45;  // the blank row and the empty-text row
        // Stops before the last case, the empty text, whose stored height of -1 must not enter the
        // sum; its 0.45 cm is already counted above.
        for (size_t i = 0; i + 1 < std::size(cases); ++i) {
            sum += t.rows[i + 1]->height;
        }
        EXPECT_NEAR(editor.GetTotalHeightMm(), sum * 10, 1e-9);
        // The empty text leaves its column's width unset as well.
        editor.AutoFitColumnWidths();
        // Column 0 also holds real texts from the other rows, so it does get a width. The separate
        // table below has nothing but the empty text and stays unset.
        EXPECT_GT(t.columnWidths[0], 0.0);
        CQZTableEditor lone(nullptr);
        const std::uint32_t g = lone.AddCellFormat(Format(10));
        lone.AppendStringCell(lone.AddRow(-1, false), g, "");
        lone.AutoFitColumnWidths();
        ASSERT_EQ(lone.GetTable()->columnWidths.size(), 1u);
        EXPECT_DOUBLE_EQ(lone.GetTable()->columnWidths[0], -1.0);
    }
    // Display texts.
    EXPECT_EQ(FormatTableCellText(FloatCell(2.50)), L"2.5");
    EXPECT_EQ(FormatTableCellText(FloatCell(7.0)), L"7");
    EXPECT_EQ(FormatTableCellText(FloatCell(1.25)), L"1.25");
    EXPECT_EQ(FormatTableCellText(nullptr), L"");
    {
        CQZTableEditor editor(nullptr);
        const std::uint32_t r = editor.AddRow(-1, false);
        editor.AppendBoolCell(r, 0, true);
        // The smallest 64-bit integer is written as a subtraction because its digits alone do not
        // fit a signed literal.
        editor.AppendIntCell(r, 0, -9223372036854775807LL - 1);
        editor.AppendStringCell(r, 0, "中文");
        editor.AppendBlankCell(r);
        EXPECT_EQ(FormatTableCellText(editor.GetCell(r, 0)), L"True");
        EXPECT_EQ(FormatTableCellText(editor.GetCell(r, 1)), L"-9223372036854775808");
        EXPECT_EQ(FormatTableCellText(editor.GetCell(r, 2)), L"中文");
        EXPECT_EQ(FormatTableCellText(editor.GetCell(r, 3)), L"");
    }
    // Row heights in millimetres or centimetres.
    {
        CQZTableEditor editor(nullptr);
        const TQZTable& t = *editor.GetTable();
        EXPECT_DOUBLE_EQ(t.rows[editor.AddRow(5, true)]->height, 0.5);
        EXPECT_DOUBLE_EQ(t.rows[editor.AddRow(5, false)]->height, 5);
        // The mark for unset passes through unchanged; converting it as millimetres would give
        // -0.1.
        EXPECT_DOUBLE_EQ(t.rows[editor.AddRow(-1, true)]->height, -1);
    }
    // GetCellRectMm(1, 0, 2, 0) on rows of 1 cm and unset, without widths.
    {
        CQZTableEditor editor(nullptr);
        editor.AddRow(1, false);
        editor.AddRow(-1, false);
        // Row 2 does not exist and still counts with the default 4.5 mm, like the unset row 1: 10
        // + 4.5 + 4.5 = 19.
        const TQZTableRectMm rect = editor.GetCellRectMm(1, 0, 2, 0);
        EXPECT_DOUBLE_EQ(rect.top, 10);
        EXPECT_NEAR(rect.bottom, 19, 1e-12);
        EXPECT_DOUBLE_EQ(rect.left, 0);
        EXPECT_NEAR(rect.right, 16.9, 1e-12);
    }
}

// The editor works on the table it is given, so the checks can read the results directly from that
// table.
TEST(TableModel, EditorKeepsItsRulesForFormatsRowsAndRegions) {
    auto table = MakeTable();
    CQZTableEditor editor(table);
    EXPECT_EQ(editor.GetTable(), table);
    const std::uint32_t f = editor.AddCellFormat(Format(12, 0x0000FF, 1));
    const std::uint32_t r = editor.AddRow(-1, false);
    editor.AppendStringCell(r, f, "a");
    editor.AppendIntCell(r, f, 1);
    // An unknown format keeps the cell but leaves its format null, while an unknown row drops the
    // cell. That is why one row with three cells is expected.
    editor.AppendFloatCell(r, 7, 1.0);  // no such format
    editor.AppendIntCell(5, f, 1);      // no such row
    ASSERT_EQ(table->rows.size(), 1u);
    ASSERT_EQ(table->rows[0]->cells.size(), 3u);
    // Cells of one editor share its format object.
    EXPECT_EQ(table->rows[0]->cells[0]->format.get(), table->rows[0]->cells[1]->format.get());
    EXPECT_EQ(table->rows[0]->cells[0]->format->red, 0xFF);
    EXPECT_EQ(table->rows[0]->cells[0]->format->alpha, 255);
    EXPECT_FALSE(table->rows[0]->cells[2]->format);
    EXPECT_FALSE(editor.GetCell(0, 3));
    EXPECT_FALSE(editor.GetCell(1, 0));

    // Formats compare byte for byte: equal records find each other.
    EXPECT_EQ(editor.FindOrAddCellFormat(Format(12, 0x0000FF, 1)), f);
    // A colour differing in a single bit is a different record, so it is added under the next
    // index.
    EXPECT_EQ(editor.FindOrAddCellFormat(Format(12, 0x0000FE, 1)), f + 1);

    // The second region under one first cell replaces the first.
    editor.AddMergedRegion(std::make_shared<EL2_excel_cell_merge>(EL2_excel_cell_merge{0, 0, 0, 1}));
    editor.AddMergedRegion(std::make_shared<EL2_excel_cell_merge>(EL2_excel_cell_merge{0, 0, 0, 2}));
    // A null region is ignored and does not disturb the entry already there.
    editor.AddMergedRegion(nullptr);
    ASSERT_EQ(table->mergedRegions.size(), 1u);
    EXPECT_EQ(table->mergedRegions.begin()->second->lastCol, 2);
    // A valued cell inside the region answers the region; a cell beyond the row answers itself.
    const TQZTableRectMm region = editor.GetMergedRangeOfCell(0, 1);
    // No widths are set, so the region over columns 0 to 2 ends at 3 * 16.9 = 50.7 mm.
    EXPECT_NEAR(region.right, 3 * 16.9, 1e-9);
    const TQZTableRectMm alone = editor.GetMergedRangeOfCell(0, 5);
    EXPECT_NEAR(alone.left, 5 * 16.9, 1e-9);
    EXPECT_NEAR(alone.right, 6 * 16.9, 1e-9);
}

// A font name keeps at most 255 bytes, and a UTF-8 character that would cross this limit is
// dropped whole.
TEST(TableModel, FontNamesAreCutAtACharacterWithinTheField) {
    struct Case {
        std::string name;
        size_t kept;
    };
    std::string chinese = "a";
    for (int i = 0; i < 120; ++i) {
        chinese += "宋";  // three bytes each: 1 + 3k never lands on 255
    }
    // The long Chinese name takes 1 + 3 * 84 = 253 bytes; one more character would need 256.
    const Case cases[] = {
        {"宋体", 6},
        {std::string(300, 'x'), 255},
        {chinese, 253},
        {std::string(255, 'y'), 255},
    };
    for (const Case& c : cases) {
        EL2_excel_cell_format f;
        // The record is filled with a nonzero byte first, so the zeros checked below must come
        // from SetTableFontName. Leftover bytes would make equal names differ when formats are
        // compared byte for byte.
        std::memset(&f, 0x5A, sizeof(f));
        SetTableFontName(f, c.name);
        EXPECT_EQ(std::strlen(f.fontName), c.kept) << c.name.size();
        EXPECT_EQ(std::string(f.fontName), c.name.substr(0, c.kept));
        for (size_t i = c.kept; i < sizeof(f.fontName); ++i) {
            ASSERT_EQ(f.fontName[i], 0) << i;
        }
    }
    // The default format names 宋体 and leaves every unused byte zero.
    const EL2_excel_cell_format a = Format(10);
    EL2_excel_cell_format b;
    std::memset(&b, 0xFF, sizeof(b));
    InitTableCellFormat(10, 0, 0, b);
    // One record started with every byte set, so equality shows that InitTableCellFormat leaves
    // nothing of the old content, not even past the end of the name.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);
    EXPECT_STREQ(a.fontName, "宋体");
    EXPECT_EQ(a.horizontalAlign, 1);
    EXPECT_EQ(a.verticalAlign, 1);
}

// Uses ranges and ratios instead of exact widths, since the measured millimetres depend on the
// font.
TEST(TableModel, MeasuringGrowsWithTheTextAndTheStyle) {
    const double one = MeasureCellText({L"0"}, 10, 0, 0);
    const double many = MeasureCellText({L"0", L"0000000000"}, 10, 0, 0);
    const double big = MeasureCellText({L"0000000000"}, 20, 0, 0);
    EXPECT_GT(one, 0.5);
    EXPECT_LT(one, 5.0);
    EXPECT_GT(many, 5 * one);
    // The same ten digits at twice the size; the factor of 1.5 leaves room for rounding and
    // hinting.
    EXPECT_GT(big, 1.5 * many);
    EXPECT_GE(MeasureCellText({L"0000000000"}, 10, 1, 0), many);
    // No lines and a single empty line both give -1, the same value that marks an unset width.
    EXPECT_DOUBLE_EQ(MeasureCellText({}, 10, 0, 0), -1.0);
    EXPECT_DOUBLE_EQ(MeasureCellText({L""}, 10, 0, 0), -1.0);
}

}  // namespace
