// The table tool started as the view starts it, with tables made through the table editor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "draw/TableDraw.h"
#include "draw/tests/TextToolTestSupport.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbPolyline.h"
#include "output/TableFiles.h"
#include "platform/win/WinUser.h"
#include "view/TableInsert.h"

using namespace editor_test;

namespace {

struct TTableParts {
    OdDbPolylinePtr frame;
    std::vector<OdDbLinePtr> lines;
    std::vector<OdDbMTextPtr> texts;
};

TTableParts PartsOf(const std::vector<OdDbEntityPtr>& entities) {
    TTableParts parts;
    for (const auto& e : entities) {
        if (OdDbPolylinePtr p = OdDbPolyline::cast(e.get())) {
            parts.frame = p;
        } else if (OdDbLinePtr l = OdDbLine::cast(e.get())) {
            parts.lines.push_back(l);
        } else if (OdDbMTextPtr m = OdDbMText::cast(e.get())) {
            parts.texts.push_back(m);
        }
    }
    return parts;
}

// A table of rows × columns cells; cells given a text hold it, the others are blank.
std::shared_ptr<TQZTable> MakeGrid(int rows, int columns, const std::vector<std::string>& texts = {},
                                   const EL2_excel_cell_format* format = nullptr) {
    CQZTableEditor editor(MakeTable());
    std::uint32_t f = 0;
    if (format) {
        f = editor.AddCellFormat(*format);
    }
    size_t next = 0;
    for (int r = 0; r < rows; ++r) {
        const std::uint32_t row = editor.AddRow(-1.0, false);
        for (int c = 0; c < columns; ++c) {
            if (next < texts.size() && !texts[next].empty()) {
                editor.AppendStringCell(row, f, texts[next]);
            } else {
                editor.AppendBlankCell(row);
            }
            ++next;
        }
    }
    return editor.GetTable();
}

class TableToolTest : public DrawToolTest {
protected:
    void SetUp() override {
        DrawToolTest::SetUp();
        static const bool registered = [] {
            RegisterTableToolClasses();
            return true;
        }();
        (void)registered;
        m_editor = MakeEditor();
        m_before = ModelSpaceIds().size();
    }
    void TearDown() override {
        m_editor.reset();
        DrawToolTest::TearDown();
    }
    std::vector<OdDbEntityPtr> NewEntities() const {
        std::vector<OdDbEntityPtr> out;
        const auto ids = ModelSpaceIds();
        for (size_t i = m_before; i < ids.size(); ++i) {
            out.push_back(OdDbEntity::cast(ids[i].openObject().get()));
        }
        return out;
    }
    CDTableDraw* Tool() const { return dynamic_cast<CDTableDraw*>(m_editor->GetActiveDragger()); }
    // The parts of a table the tool shows.
    TTableParts ShownTable(size_t index = 0) {
        const auto& helper = Tool()->GetTables().at(index);
        return PartsOf(helper->GetEntities());
    }
};

void ExpectLine(const OdDbLinePtr& line, OdGePoint3d a, OdGePoint3d b, const OdGeVector3d& shift) {
    EXPECT_TRUE(line->startPoint().isEqualTo(a + shift, OdGeTol(1e-9)))
        << line->startPoint().x << "," << line->startPoint().y;
    EXPECT_TRUE(line->endPoint().isEqualTo(b + shift, OdGeTol(1e-9)))
        << line->endPoint().x << "," << line->endPoint().y;
}

}  // namespace

TEST_F(TableToolTest, ATwoByTwoTableWithoutSizesAndItsPlacedCopy) {
    m_editor->StartInsertTable({MakeGrid(2, 2)}, 1, nullptr);
    ASSERT_TRUE(Tool());
    EXPECT_EQ(Tool()->GetToolId(), 159);
    EXPECT_EQ(Tool()->GetPrompt(), L"表格：点击左键指定表格放置位置、Esc或右键退出");
    Move(150, 100);
    const OdGePoint3d at = WorldAt(150, 100);
    const OdGeVector3d shift = at - OdGePoint3d::kOrigin;
    TTableParts parts = ShownTable();
    ASSERT_TRUE(parts.frame);
    ASSERT_EQ(parts.frame->numVerts(), 4u);
    EXPECT_TRUE(parts.frame->isClosed());
    OdGeExtents3d box;
    parts.frame->getGeomExtents(box);
    EXPECT_NEAR(box.maxPoint().x - box.minPoint().x, 33.8, 1e-9);
    EXPECT_NEAR(box.maxPoint().y - box.minPoint().y, 9.0, 1e-9);
    EXPECT_TRUE(box.minPoint().isEqualTo(at, OdGeTol(1e-9))) << "the lower left corner is on the cursor";
    ASSERT_EQ(parts.lines.size(), 2u);
    ExpectLine(parts.lines[0], {0, 4.5, 0}, {33.8, 4.5, 0}, shift);
    ExpectLine(parts.lines[1], {16.9, 9, 0}, {16.9, 0, 0}, shift);
    EXPECT_TRUE(parts.texts.empty()) << "blank cells give no text";
    EXPECT_EQ(parts.lines[0]->colorIndex(), 7);

    EXPECT_TRUE(NewEntities().empty());
    Click(150, 100);
    EXPECT_FALSE(Tool()) << "one click places and ends";
    const TTableParts placed = PartsOf(NewEntities());
    EXPECT_TRUE(placed.frame);
    EXPECT_EQ(placed.lines.size(), 2u);
    m_view.database->undo();
    EXPECT_TRUE(NewEntities().empty()) << "one undo step for the table";
}

TEST_F(TableToolTest, AMergedTitleRowIsCrossedByNoColumnLine) {
    auto table = MakeGrid(3, 2, {"材料表", "", "a", "b", "c", "d"});
    CQZTableEditor(table).AddMergedRegion(
        std::make_shared<EL2_excel_cell_merge>(EL2_excel_cell_merge{0, 0, 0, 1}));
    m_editor->StartInsertTable({table}, 1, nullptr);
    ASSERT_TRUE(Tool());
    const OdGePoint3d base = Tool()->GetTables()[0]->GetBasePoint();
    const OdGeVector3d shift = base - OdGePoint3d::kOrigin;
    const TTableParts parts = ShownTable();
    // Both row borders run full length; the one column border starts at the title row's lower edge.
    ASSERT_EQ(parts.lines.size(), 3u);
    ExpectLine(parts.lines[0], {0, 9, 0}, {33.8, 9, 0}, shift);
    ExpectLine(parts.lines[1], {0, 4.5, 0}, {33.8, 4.5, 0}, shift);
    ExpectLine(parts.lines[2], {16.9, 9, 0}, {16.9, 0, 0}, shift);
    ASSERT_EQ(parts.texts.size(), 5u);
    const OdDbMTextPtr& title = parts.texts[0];
    EXPECT_EQ(std::wstring(title->contents().c_str()), L"材料表");
    EXPECT_EQ(title->attachment(), OdDbMText::kMiddleCenter);
    EXPECT_TRUE(title->location().isEqualTo(OdGePoint3d(16.9, 11.25, 0) + shift, OdGeTol(1e-9)))
        << title->location().x << "," << title->location().y;
}

TEST_F(TableToolTest, CellFormatsGiveColourSizeAndPlace) {
    struct TCase {
        std::uint8_t r, g, b;
        std::int32_t fontSize;
        std::int32_t hAlign, vAlign;
        bool trueColour;
        double height;
        OdDbMText::AttachmentPoint attachment;
    } cases[] = {
        {255, 255, 255, 10, 1, 1, false, 0.8 * 10 * 25.4 / 72, OdDbMText::kMiddleCenter},
        {0, 0, 0, 10, 0, 0, false, 0.8 * 10 * 25.4 / 72, OdDbMText::kTopLeft},
        {200, 10, 20, 0, 2, 2, true, 0.4 * 4.5, OdDbMText::kBottomRight},
        {1, 2, 3, -4, 7, 1, true, 0.4 * 4.5, OdDbMText::kMiddleCenter},  // odd values: centred, half the cell
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.r));
        EL2_excel_cell_format format;
        std::memset(&format, 0, sizeof(format));
        format.red = c.r, format.green = c.g, format.blue = c.b;
        format.fontSize = c.fontSize;
        format.horizontalAlign = c.hAlign;
        format.verticalAlign = c.vAlign;
        SetTableFontName(format, "Arial");
        m_editor->StartInsertTable({MakeGrid(1, 1, {"x"}, &format)}, 1, nullptr);
        ASSERT_TRUE(Tool());
        const TTableParts parts = ShownTable();
        ASSERT_EQ(parts.texts.size(), 1u);
        const OdDbMTextPtr& text = parts.texts[0];
        EXPECT_EQ(text->color().isByColor(), c.trueColour);
        if (!c.trueColour) {
            EXPECT_EQ(text->colorIndex(), 7);
        } else {
            EXPECT_EQ(text->color().red(), c.r);
        }
        EXPECT_NEAR(text->textHeight(), c.height, 1e-9);
        EXPECT_EQ(text->attachment(), c.attachment);
        EXPECT_NEAR(text->width(), 16.9 - c.height, 1e-9) << "half a text height of margin each side";
        m_editor->CancelTool();
    }
}

TEST_F(TableToolTest, ScaledTablesStandSideBySideAndFollowTheZoom) {
    auto narrow = MakeGrid(1, 1);
    narrow->columnWidths = {2.0};
    std::vector<int> calls;
    m_editor->StartInsertTable({MakeGrid(2, 2), narrow}, 0, [&] { calls.push_back(1); });
    ASSERT_TRUE(Tool());
    EXPECT_EQ(Tool()->GetToolId(), 160);
    const double unit = m_view.hub->GetViewUnit();
    ASSERT_GT(unit, 0);
    Move(100, 100);
    auto lowerLeft = [&](size_t index) {
        OdGeExtents3d box;
        ShownTable(index).frame->getGeomExtents(box);
        return box;
    };
    EXPECT_NEAR(lowerLeft(1).minPoint().x - lowerLeft(0).minPoint().x, 38.8 * unit, 1e-6);
    EXPECT_NEAR(lowerLeft(1).minPoint().y, lowerLeft(0).minPoint().y, 1e-9);
    EXPECT_NEAR(lowerLeft(0).maxPoint().x - lowerLeft(0).minPoint().x, 33.8 * unit, 1e-6);

    // Zoomed in twice: one table millimetre stays one screen millimetre.
    View()->setView(OdGePoint3d(200, 150, 1), OdGePoint3d(200, 150, 0), OdGeVector3d(0, 1, 0), 200, 150);
    m_view.hub->UpdateForView(0, View(), 96.0);
    const double zoomed = m_view.hub->GetViewUnit();
    EXPECT_NEAR(zoomed, unit / 2, unit * 1e-9);
    EXPECT_NEAR(lowerLeft(0).maxPoint().x - lowerLeft(0).minPoint().x, 33.8 * zoomed, 1e-6);
    EXPECT_TRUE(calls.empty());

    m_editor->CancelTool();  // Esc before the click
    EXPECT_EQ(calls.size(), 1u) << "the caller hears of the end";
    EXPECT_TRUE(NewEntities().empty());
}

TEST_F(TableToolTest, TablesAtTheirOwnSizeIgnoreTheZoom) {
    m_editor->StartInsertTable({MakeGrid(2, 2)}, 1, nullptr);
    View()->setView(OdGePoint3d(200, 150, 1), OdGePoint3d(200, 150, 0), OdGeVector3d(0, 1, 0), 100, 75);
    m_view.hub->UpdateForView(0, View(), 96.0);
    OdGeExtents3d box;
    ShownTable().frame->getGeomExtents(box);
    EXPECT_NEAR(box.maxPoint().x - box.minPoint().x, 33.8, 1e-9);
}

TEST_F(TableToolTest, AnEmptyListEndsAtTheFirstClick) {
    m_editor->StartInsertTable({}, 0, nullptr);
    ASSERT_TRUE(Tool());
    Click(100, 100);
    EXPECT_FALSE(Tool());
    EXPECT_TRUE(NewEntities().empty());
}

TEST_F(TableToolTest, SpreadsheetsAreReadByTheirExtensionInAnyCase) {
    const std::filesystem::path folder(m_home);
    const std::filesystem::path xlsx = folder / "table.XLSX";
    TExportExcelParam request;
    request.path = xlsx.wstring();
    ASSERT_TRUE(SaveTableToXlsx(MakeGrid(2, 2, {"C:\\Temp {A}", "b", "c", "d"}), request));
    // The same workbook named as an old-format file: the old-format reader refuses it.
    const std::filesystem::path xls = folder / "table.XLS";
    std::filesystem::copy_file(xlsx, xls);
    struct TCase {
        std::filesystem::path path;
        bool started;
    } cases[] = {{xlsx, true}, {xls, false}, {folder / "missing.xlsx", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        m_view.messageBoxes.clear();
        EXPECT_EQ(InsertTableFromSpreadsheet(&m_view, m_editor.get(), c.path.wstring()), c.started);
        if (c.started) {
            ASSERT_TRUE(Tool());
            EXPECT_EQ(Tool()->GetToolId(), 159);
            EXPECT_TRUE(m_view.messageBoxes.empty());
            const TTableParts parts = ShownTable();
            ASSERT_EQ(parts.texts.size(), 4u);
            EXPECT_EQ(std::wstring(odDbMTextPlainText(parts.texts[0]->contents()).c_str()), L"C:\\Temp {A}");
            m_editor->CancelTool();
        } else {
            EXPECT_FALSE(Tool());
            ASSERT_EQ(m_view.messageBoxes.size(), 1u);
            EXPECT_EQ(m_view.messageBoxes[0].title, L"读取表格文件失败");
            EXPECT_EQ(m_view.messageBoxes[0].text, L"此表格文件已损坏或内容格式不支持。");
        }
    }
}

TEST(TableCellText, ContentsShowTheCellAsWritten) {
    struct TCase {
        std::wstring text, contents;
    } cases[] = {
        {L"C:\\Temp {A}", L"C:\\\\Temp \\{A\\}"},
        {L"第一行\n第二行", L"第一行\\P第二行"},
        {L"a\r\nb", L"a\\Pb"},
        {L"12.5", L"12.5"},
    };
    for (const auto& c : cases) {
        const std::wstring contents = TableCellContents(c.text);
        EXPECT_EQ(contents, c.contents);
    }
    EXPECT_EQ(std::wstring(odDbMTextPlainText(TableCellContents(L"C:\\Temp {A}").c_str()).c_str()),
              L"C:\\Temp {A}");
}

TEST(TableCellText, FontNamesAreReadWithinTheirField) {
    EL2_excel_cell_format format;
    std::memset(&format, 0, sizeof(format));
    EXPECT_EQ(TableCellFontName(format), L"宋体");
    SetTableFontName(format, "  Arial \t");
    EXPECT_EQ(TableCellFontName(format), L"Arial");
    // A field without its terminator, as a damaged file may give it.
    struct {
        EL2_excel_cell_format format;
        char after[8];
    } padded;
    std::memset(&padded, 'Z', sizeof(padded));
    std::memset(padded.format.fontName, 'f', sizeof(padded.format.fontName));
    EXPECT_EQ(TableCellFontName(padded.format), std::wstring(256, L'f'));
}
