// The measure statistics over a real drawing's view on the headless display: the number texts, the
// colour and category filters, the gathering of measures committed as our tools commit them, the
// window's lists, totals, modes and boxes, the clipboard, the spreadsheet and drawing tables, the
// emphasis locks (also in a saved file) and the two filter popups.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/windows/NormalMsgBox.h"
#include "app/windows/ShellBox.h"
#include "kit/db/DbAlignedDimension.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbSymbolTable.h"
#include "edit/select/SimpleSelector.h"
#include "kithost/CadLayerCacheMge.h"
#include "kithost/KitHelpers.h"
#include "measure/CustomEntityType.h"
#include "measure/MeasureClasses.h"
#include "measure/MeasureDimensions.h"
#include "measure/MeasureFigure.h"
#include "output/TableFiles.h"
#include "output/TableModel.h"
#include "platform/core/GlobalMemory.h"
#include "platform/win/WinUser.h"
#include "ui/controls/XButton.h"
#include "ui/controls/tests/ControlPictures.h"
#include "ui/controls/XCheckBox.h"
#include "ui/controls/XStatic.h"
#include "view/CadEditor.h"
#include "view/CadView.h"
#include "view/tools/ViewToolClasses.h"
#include "edit/EditClasses.h"
#include "viewer/panels/measure/MCFilterWnd.h"
#include "viewer/panels/measure/MCResultLists.h"
#include "viewer/panels/measure/MeasureCfgWndBase.h"
#include "viewer/panels/measure/MeasureCountWnd.h"
#include "viewer/tests/ViewerTestSupport.h"

using namespace np::viewer::testing;

namespace {

// A frame that is missing or not a label gives a visible placeholder, since dynamic_cast of a null
// pointer is null. A wrong control name then fails the comparison with a readable text and the
// test goes on.
std::wstring Text(CXFrame* frame) {
    auto* label = dynamic_cast<CXStatic*>(frame);
    return label ? label->GetText() : L"<no label>";
}

// Works as Text does, but for buttons, reading the text stored for state 0.
std::wstring ButtonText(CXFrame* frame) {
    auto* button = dynamic_cast<CXButton*>(frame);
    return button ? button->StateText(0) : L"<no button>";
}

// Returns an empty string when the clipboard cannot be opened or holds no Unicode text. The handle
// stays the clipboard's property, so it is unlocked and not freed, and its text is copied before
// CloseClipboard ends the right to read it.
std::wstring ClipboardText() {
    std::wstring clip;
    if (OpenClipboard(nullptr)) {
        if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
            clip = static_cast<const wchar_t*>(GlobalLock(h));
            GlobalUnlock(h);
        }
        CloseClipboard();
    }
    return clip;
}

// Reads in binary mode so that no line-end translation can hide a changed byte. A file that does
// not open gives an empty string.
std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Builds a colour that has only a method set, with neither index nor RGB value, for the ByBlock
// and None cases of the colour test.
OdCmColor Method(OdCmColor::ColorMethod method) {
    OdCmColor c;
    c.setColorMethod(method);
    return c;
}

// ---- number texts ----

TEST(MeasureCountTexts, ValuesAndTotalsReadAsWritten) {
    // The cases sit around the point where two decimals would lose the value: 0.006 still rounds
    // to 0.01, while 0.004 would read 0.00 and so takes the exponent form. Zero takes it too, but
    // -0.001 keeps two decimals, so the choice does not go by magnitude alone.
    struct TCase {
        double value;
        const wchar_t* text;
    } values[] = {{0, L"0.00e+00"},         {0.004, L"4.00e-03"},   {0.006, L"0.01"},
                  {-0.001, L"-0.00"},       {123.456, L"123.46"},   {2.5, L"2.50"}};
    for (const TCase& c : values) {
        EXPECT_EQ(FormatMeasureValue(c.value), c.text) << c.value;
    }
    EXPECT_EQ(FormatMeasureValueExp(123456789.123), L"1.23e+08");
    // Totals have their own zero texts, unlike FormatMeasureValue(0), which gives the exponent
    // form. The length total shows one decimal and no unit, the other two show two decimals and a
    // unit.
    EXPECT_EQ(FormatTotalLength(0), L"0.0");
    EXPECT_EQ(FormatTotalArea(0), L"0.00m²");
    EXPECT_EQ(FormatTotalPerimeter(0), L"0.00mm");
    // Areas come in as mm² and are shown in m²: 1250000 / 1e6 = 1.25. A single mm² is 1e-6 m²,
    // which two decimals would show as nothing, so the exponent form takes over.
    EXPECT_EQ(FormatTotalArea(1250000), L"1.25m²");
    EXPECT_EQ(FormatTotalArea(1), L"1.00e-06m²");
    EXPECT_EQ(FormatTotalPerimeter(12.5), L"12.50mm");
    EXPECT_EQ(FormatCountResultText(L"0.0", L"0.00m²", L"0.00mm"), L"总长度：0.0\r\n总面积：0.00m² 总周长：0.00mm");
}

// ---- the tables ----

std::vector<MCLenRow> Lengths(std::initializer_list<double> values) {
    // Only the fields the table builders are checked on are filled in; the others keep their
    // defaults.
    std::vector<MCLenRow> rows;
    for (double v : values) {
        auto row = std::make_shared<TMCLenListItemData>();
        row->length = v;
        row->categoryName = L"默认分类";
        rows.push_back(row);
    }
    return rows;
}

// Each pair is area in mm², then perimeter in mm. An area of -1 marks a measure that has a
// perimeter only.
std::vector<MCAPRow> Areas(std::initializer_list<std::pair<double, double>> values) {
    std::vector<MCAPRow> rows;
    for (auto [area, perimeter] : values) {
        auto row = std::make_shared<TMCAPListItemData>();
        row->area = area;
        row->perimeter = perimeter;
        row->categoryName = L"墙";
        rows.push_back(row);
    }
    return rows;
}

std::wstring Cell(const std::shared_ptr<TQZTable>& table, std::size_t row, std::size_t column) {
    if (row >= table->rows.size() || column >= table->rows[row]->cells.size()) {
        return L"<none>";
    }
    return FormatTableCellText(table->rows[row]->cells[column]);
}

TEST(MeasureCountTables, TheSpreadsheetHasBothBlocksWithTheirTotals) {
    // The two blocks stand side by side and each ends in its own total directly below its last
    // row. Three lengths put their total in row 4 and five areas put theirs in row 6, so with the
    // header the table has 1 + max(3 + 1, 5 + 1) = 7 rows.
    const auto table = BuildMeasureExcelTable(Lengths({10, 20, 30}),
                                              Areas({{1e6, 4000}, {2e6, 6000}, {-1, 100}, {5e5, 10}, {1e6, 1}}));
    ASSERT_TRUE(table);
    ASSERT_EQ(table->rows.size(), 7u) << "one header row and six data rows";
    // Columns 0 to 2 are the length block, column 3 is an empty separator, and columns 4 to 7 are
    // the area block. The column numbers in the checks below follow from this.
    const std::vector<std::wstring> header = {L"序号", L"长度(mm)", L"分类", L"", L"序号", L"面积(m²)", L"周长(mm)", L"分类"};
    for (std::size_t c = 0; c < header.size(); ++c) {
        EXPECT_EQ(Cell(table, 0, c), header[c]) << c;
    }
    EXPECT_EQ(Cell(table, 1, 1), L"10");
    EXPECT_EQ(Cell(table, 4, 0), L"总计") << "the length total in the fourth data row";
    EXPECT_EQ(Cell(table, 4, 1), L"60");
    EXPECT_EQ(Cell(table, 5, 0), L"") << "below the length total its cells stay empty";
    EXPECT_EQ(Cell(table, 3, 5), L"") << "a perimeter measure has no area";
    EXPECT_EQ(Cell(table, 3, 6), L"100");
    // The column expression is 4, the first column of the area block.
    EXPECT_EQ(Cell(table, 6, 4 - 1 + 1), L"总计") << "the area total in the sixth data row";
    // The areas add up to 1e6 + 2e6 + 5e5 + 1e6 = 4.5e6 mm², shown as 4.5 m². The -1 must stay out
    // of the sum, while that row's perimeter does count: 4000 + 6000 + 100 + 10 + 1 = 10111.
    EXPECT_EQ(Cell(table, 6, 5), L"4.5");
    EXPECT_EQ(Cell(table, 6, 6), L"10111");
    // With no rows at all the builder returns a null table, not a table that holds only headers. A
    // caller has to test for null before saving.
    EXPECT_FALSE(BuildMeasureExcelTable({}, {})) << "nothing to export";

    // With one block there is no separator column either, so the area columns move from 4..7 to
    // 0..3.
    const auto onlyAreas = BuildMeasureExcelTable({}, Areas({{1e6, 4000}}));
    ASSERT_TRUE(onlyAreas);
    EXPECT_EQ(Cell(onlyAreas, 0, 0), L"序号") << "a single block starts in the first column";
    EXPECT_EQ(Cell(onlyAreas, 0, 1), L"面积(m²)");
}

TEST(MeasureCountTables, DrawingTablesComeLengthFirstInTheirOwnFonts) {
    // Here each kind gets a table of its own, with the total again below the last data row: two
    // lengths fill rows 1 and 2, and 10 + 20 = 30 stands in row 3.
    const auto tables = BuildMeasureCadTables(Lengths({10, 20}), Areas({{2.5e6, 7000}}));
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(Cell(tables[0], 0, 1), L"长度(mm)");
    EXPECT_EQ(Cell(tables[0], 3, 0), L"总计");
    EXPECT_EQ(Cell(tables[0], 3, 1), L"30");
    EXPECT_EQ(Cell(tables[1], 0, 2), L"周长(mm)");
    EXPECT_EQ(Cell(tables[1], 1, 1), L"2.5");
    // Header and data cells have different formats, so one of each is looked at. The font names
    // are compared with EXPECT_STREQ because they are C strings, for which EXPECT_EQ would compare
    // addresses.
    const auto& data = tables[0]->rows[1]->cells[0]->format;
    const auto& head = tables[0]->rows[0]->cells[0]->format;
    EXPECT_STREQ(data->fontName, "DovOvIvo");
    EXPECT_EQ(data->fontSize, 12);
    EXPECT_EQ(data->bold, 0);
    EXPECT_STREQ(head->fontName, "宋体");
    EXPECT_EQ(head->bold, 1);
    // A kind without rows gets no table, so a caller cannot count on index 0 being the length
    // table.
    EXPECT_EQ(BuildMeasureCadTables({}, Areas({{1, 1}})).size(), 1u);
}

// ---- the window over a real view ----

class MeasureCountTest : public ViewerTest {
protected:
    // The classes and the editor factory are in place before the base fixture starts and before
    // any drawing is opened. A failed ASSERT ends SetUp, and gtest then skips the test body, so
    // the tests may use these members without checking them again.
    void SetUp() override {
        RegisterDraggerBaseClasses();
        RegisterViewToolClasses();
        RegisterEditClasses();
        RegisterMeasureClasses();
        InstallCadEditorFactory();
        ViewerTest::SetUp();
        m_frame = ShowMainWindow();
        m_doc = OpenAndWait(CopyOfSample("plan.dwg").wstring());
        ASSERT_NE(m_doc, nullptr);
        m_view = m_doc->GetView();
        m_db = m_view->GetDatabase();
        m_layers = m_view->GetLayerCacheMge();
        EnsureMarkApp(m_db.get());
        // The default category layer. Length and Area put their measures on it unless told
        // otherwise, and the direct calls of GatherMeasureEntities pass it as the category to look
        // for.
        m_measureLayer = m_layers->GetDefaultMeasureLayerId();
        ASSERT_FALSE(m_measureLayer.isNull());
    }
    // Close comes first and the queue is pumped, so the window is gone before the base fixture
    // ends and before the classes it works with are unregistered, in the reverse order of SetUp.
    // Some tests have already closed the window by then, so Close also has to work with none open.
    void TearDown() override {
        CMeasureCountWnd::Close();
        td::PumpUntilIdle();
        ViewerTest::TearDown();
        UnregisterMeasureClasses();
        UnregisterEditClasses();
        UnregisterViewToolClasses();
        UnregisterDraggerBaseClasses();
    }
    // A null space means model space. The block record is open for writing only inside this method
    // and is closed when its smart pointer goes out of scope, so the gathering that follows does
    // not meet it still open.
    OdDbObjectId Append(OdDbEntity* entity, OdDbObjectId space = OdDbObjectId()) {
        if (space.isNull()) {
            space = m_db->getModelSpaceId();
        }
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(space.openObject(OdDb::kForWrite));
        return block->appendOdDbEntity(entity);
    }
    // A length measure: an aligned dimension from (x, 0) to (x + length, 0) on the category.
    OdDbObjectId Length(double x, double length, OdCmColor color = OdCmColor(),
                        OdDbObjectId layer = OdDbObjectId(), OdDbObjectId space = OdDbObjectId()) {
        // Both extension line points lie on y = 0, so the measured value is exactly the length
        // passed in. The definition point only places the dimension line, 5 units above.
        OdDbAlignedDimensionPtr dim = OdDbAlignedDimension::createObject();
        dim->setDatabaseDefaults(m_db.get());
        dim->setDimensionStyle(m_db->getDimStyleStandardId());
        dim->setFieldPoint(OdDbAlignedDimension::kXLine1Point, {x, 0, 0});
        dim->setFieldPoint(OdDbAlignedDimension::kXLine2Point, {x + length, 0, 0});
        dim->setFieldPoint(OdDbAlignedDimension::kDefPoint, {x, 5, 0});
        dim->setLayer(layer.isNull() ? m_measureLayer : layer);
        dim->setColor(color);
        // The dimension is appended before its block is recomputed, so it already belongs to the
        // database when its picture is built.
        const OdDbObjectId id = Append(dim.get(), space);
        dim->recomputeDimBlock();
        return id;
    }
    // An area measure committed as the area tool commits it, its outline a square at (x, y).
    OdDbObjectId Area(double x, double y, double side, OdCmColor color = OdCmColor(), bool perimeterOnly = false) {
        std::vector<OdDbEntityPtr> parts;
        // The corner array repeats its first point at the end, so line i can run from c[i] to c[i
        // + 1] and the fourth line closes the square without a special case.
        for (int i = 0; i < 4; ++i) {
            OdDbLinePtr line = OdDbLine::createObject();
            const OdGePoint3d c[5] = {{x, y, 0}, {x + side, y, 0}, {x + side, y + side, 0}, {x, y + side, 0}, {x, y, 0}};
            line->setStartPoint(c[i]);
            line->setEndPoint(c[i + 1]);
            parts.push_back(line);
        }
        OdDbObjectId id;
        if (perimeterOnly) {
            // The outline is the same in both branches; the class name and the type object make it
            // a perimeter or an area measure. A side of 100 gives a perimeter of 400 here, and
            // below a perimeter of 400 with an area of 10000.
            id = CommitMeasureBlock(m_db.get(), L"CMeasurePerimeterDragger", CCEMeasurePerimeterType(4 * side), parts,
                                    m_measureLayer, nullptr);
        } else {
            id = CommitMeasureBlock(m_db.get(), L"CMeasureAreaDragger", CCEMeasureAreaType(4 * side, side * side),
                                    parts, m_measureLayer, nullptr);
        }
        EXPECT_FALSE(id.isNull());
        // The colour goes on the committed entity itself, not on the four lines inside it.
        if (OdDbEntityPtr reference = OdDbEntity::cast(id.openObject(OdDb::kForWrite))) {
            reference->setColor(color);
        }
        return id;
    }
    // Shows the window and waits until its measures are listed. Returns null if no window came up.
    // After 30 seconds it gives up and returns the window as it is, so a test that depends on the
    // rows should check them or IsLoaded.
    CMeasureCountWnd* Open() {
        m_view->ShowMeasureCountWnd();
        CMeasureCountWnd* window = CMeasureCountWnd::Current();
        if (!window) {
            return nullptr;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!window->IsLoaded() && std::chrono::steady_clock::now() < deadline) {
            // Two clocks matter here: the test clock is moved on so that timers fire, while the
            // short real sleep gives other threads time to work. The deadline uses the real clock,
            // so a load that hangs cannot loop for ever.
            td::AdvanceClock(20);
            td::PumpUntilIdle();
            if (!window->IsLoaded()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        return window;
    }
    // The titles of the boxes shown while action runs, each closed at once.
    std::vector<std::wstring> BoxTitles(const std::function<void()>& action) {
        // The titles are held by a shared pointer captured by value, so the handler owns what it
        // writes to for as long as it is kept.
        auto titles = std::make_shared<std::vector<std::wstring>>();
        std::function<void(HWND)> answer;
        answer = [titles](HWND box) {
            titles->push_back(Text(FindElement(box, L"stTitle")));
            // Posted, not sent, so the handler returns before the box begins to close.
            PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
        };
        // The answer is good for one modal run and has to be set before the action, because a
        // modal box does not return until it is closed. Only the first box of an action is
        // therefore recorded.
        CShellBox::OnNextModalRun(answer);
        action();
        td::PumpUntilIdle();
        if (titles->empty()) {
            // A box of our own takes the answer the action left unused.
            ShowNormalMsgBox(m_frame->m_hWnd, CStringW(L"探测"), CStringW(L""), 0);
            td::PumpUntilIdle();
            EXPECT_EQ(*titles, std::vector<std::wstring>{L"探测"});
            // The probe's title does not belong to the action, so an action that showed no box
            // returns an empty list. Without the probe the unused answer would stay set and close
            // the next box of the test.
            titles->clear();
        }
        return *titles;
    }
    void Click(CMeasureCountWnd* window, const wchar_t* name) {
        // Moving the clock on by a second keeps two clicks on the same control from being taken
        // for a double-click, as when a check box is switched off and on again.
        td::AdvanceClock(1000);
        ClickFrame(window->m_hWnd, window->Control(name));
        td::PumpUntilIdle();
    }
    // Takes a snapshot of every layer's lock state by name. Because it is a plain map, two
    // snapshots compare as a whole, and a layer that was added or lost shows up as a difference
    // too.
    std::map<std::wstring, bool> LockFlags() {
        std::map<std::wstring, bool> flags;
        OdDbSymbolTablePtr table = OdDbSymbolTable::cast(m_db->getLayerTableId().openObject());
        for (OdDbSymbolTableIteratorPtr it = table->newIterator(); !it->done(); it->step()) {
            OdDbLayerTableRecordPtr layer = OdDbLayerTableRecord::cast(it->getRecord());
            flags[layer->getName().c_str()] = layer->isLocked();
        }
        return flags;
    }

    // Frame, document and view are raw pointers that the fixture only borrows; it deletes none of
    // them.
    CPVMainFrame* m_frame = nullptr;
    CCadDoc* m_doc = nullptr;
    CCadView* m_view = nullptr;
    OdDbDatabasePtr m_db;
    std::shared_ptr<CCadLayerCacheMge> m_layers;
    OdDbObjectId m_measureLayer;
};

TEST_F(MeasureCountTest, GatheringListsTheMeasuresOfTheCategoriesWithTheirTotals) {
    Length(0, 1000);
    Length(0, 2000);
    Length(0, 500.5);
    Area(0, 0, 1000);       // 1 m², 4000 mm
    Area(2000, 0, 500);     // 0.25 m², 2000 mm
    Area(4000, 0, 100, OdCmColor(), true);
    Length(0, 777, OdCmColor(), m_db->getLayerZeroId());  // an ordinary layer: no measure of ours
    CMeasureCountWnd* window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->IsLoaded());
    EXPECT_EQ(window->LengthRows().size(), 3u);
    ASSERT_EQ(window->AreaRows().size(), 3u);
    EXPECT_EQ(window->ListedObjects().size(), 6u);
    // 1000 + 2000 + 500.5 = 3500.5. The areas are 1e6 + 0.25e6 mm² = 1.25 m². The perimeter total
    // also takes in the perimeter-only measure: 4000 + 2000 + 400 = 6400.
    EXPECT_EQ(Text(window->Control(L"stTotalLen")), L"3500.50");
    EXPECT_EQ(Text(window->Control(L"stTotalArea")), L"1.25m²") << "the perimeter measure adds no area";
    EXPECT_EQ(Text(window->Control(L"stTotalPerimeter")), L"6400.00mm");
    // The area rows stand in the order they were made, so index 2 is the perimeter-only measure.
    EXPECT_EQ(window->AreaRows()[2]->area, -1);
    EXPECT_EQ(window->AreaRows()[0]->categoryName, L"默认分类");
    // The button texts read "checked/present". All six measures share one colour and one category,
    // hence 1/1 on both.
    EXPECT_EQ(ButtonText(window->Control(L"btnColorFilter")), L"1/1");
    EXPECT_EQ(ButtonText(window->Control(L"btnLayerFilter")), L"1/1");
    EXPECT_EQ(window->HighlightSet()->Size(), 6u) << "every listed measure is highlighted";

    // The area list shows the perimeter row with an empty area cell.
    window->SelectAreaTab();
    td::PumpUntilIdle();
    CMCAPListItem* row = window->AreaList()->BuiltRow(2);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->CellLabel(1)->GetText(), L"");
    EXPECT_EQ(row->CellLabel(2)->GetText(), L"400.00");

    // Copying takes the three totals as shown.
    window->CopyResult();
    EXPECT_EQ(ClipboardText(), L"总长度：3500.50\r\n总面积：1.25m² 总周长：6400.00mm");
}

// One measure goes into each space, so a pass that read the wrong space or both would return the
// wrong list of ids.
TEST_F(MeasureCountTest, TheActiveSpaceDecidesWhichMeasuresAreGathered) {
    const OdDbObjectId model = Length(0, 10);
    const OdDbObjectId paper = Length(0, 20, OdCmColor(), OdDbObjectId(), m_db->getPaperSpaceId());
    std::vector<OdDbObjectId> categories{m_measureLayer};
    std::atomic<int> stop{0};
    auto ids = [](const std::shared_ptr<MeasureEntInfos>& found) {
        std::vector<OdDbObjectId> out;
        for (const auto& info : *found) {
            out.push_back(info->entityId);
        }
        return out;
    };
    // TILEMODE selects the space: on means model space, off means the active paper layout. The
    // drawing's own value is put back once both have been checked.
    const bool tile = m_db->getTILEMODE();
    m_db->setTILEMODE(true);
    EXPECT_EQ(ids(GatherMeasureEntities(m_db.get(), categories, stop)), std::vector<OdDbObjectId>{model});
    m_db->setTILEMODE(false);
    ASSERT_EQ(m_db->getActiveLayoutBTRId(), m_db->getPaperSpaceId()) << "a paper layout is active";
    EXPECT_EQ(ids(GatherMeasureEntities(m_db.get(), categories, stop)), std::vector<OdDbObjectId>{paper});
    m_db->setTILEMODE(tile);
    // A raised stop flag ends the pass with no result.
    stop = 1;
    // Null means the pass was stopped; a pass that ends normally but finds nothing returns an
    // empty list, as the last check shows. Callers have to keep the two apart before they
    // dereference the result.
    EXPECT_EQ(GatherMeasureEntities(m_db.get(), categories, stop), nullptr);
    // Entities of other layers are not measures, whatever they are.
    stop = 0;
    EXPECT_TRUE(GatherMeasureEntities(m_db.get(), {m_db->getLayerZeroId()}, stop)->empty());
}

// The worker reads only while the drawing is lent to it; between loans this thread erases measures, as
// a user deleting objects while the statistics gather.
TEST_F(MeasureCountTest, TheWorkerReadsOnlyWhileTheDrawingIsLentWhileMeasuresAreErased) {
    std::vector<OdDbObjectId> made;
    // There are enough measures that the pass needs several loans, which leaves room for erasing
    // between them.
    for (int i = 0; i < 3000; ++i) {
        made.push_back(Length(i * 10.0, 5));
    }
    std::atomic<int> stop{0};
    CMeasureDrawingBaton baton;
    std::shared_ptr<MeasureEntInfos> result;
    // Finish follows the gathering whatever its result. It is what makes Lend return true, so
    // without it the loop below would never end.
    std::thread worker([&] {
        result = GatherMeasureEntities(m_db.get(), {m_measureLayer}, stop, &baton);
        baton.Finish();
    });
    std::size_t erased = 0;
    int loans = 0;
    // Each Lend hands the drawing to the worker and returns once it is back. False means the
    // worker wants it again, true that it has finished. Only between two calls may this thread
    // touch the database.
    while (!baton.Lend(-1)) {
        ++loans;
        // The drawing is ours again: erase the next measure.
        if (erased < made.size()) {
            // 7 and 3000 have no common factor, so the index meets every measure once before it
            // repeats: 0, 7, 14 up to 2996, then 3, 10 and so on. The erasures thus fall both
            // ahead of and behind the place the worker has reached. The object is closed again at
            // the end of this block, before the next loan.
            OdDbObjectPtr object = made[erased * 7 % made.size()].openObject(OdDb::kForWrite);
            if (object && !object->isErased()) {
                object->erase();
                ++erased;
            }
        }
    }
    // The result is written by the worker with no lock of its own, so it may be read only after
    // the join.
    worker.join();
    ASSERT_TRUE(result);
    // A measure erased before the worker read it is missing, one erased afterwards is still
    // listed. The exact number depends on timing, so only its limits are checked: at least 3000
    // minus the erased ones, at most 3000.
    EXPECT_GE(result->size() + erased, made.size()) << "every measure not erased is found";
    EXPECT_LE(result->size(), made.size());
    for (const auto& info : *result) {
        EXPECT_EQ(info->layerId, m_measureLayer);
        ASSERT_TRUE(info->length);
        EXPECT_NEAR(*info->length, 5, 1e-9);
    }
    EXPECT_GT(loans, 2) << "the pass went slice by slice";
    EXPECT_GT(erased, 2u);

    // Stopping wakes a worker that waits for a loan; it ends with no result.
    CMeasureDrawingBaton idle;
    std::atomic<int> halt{0};
    // Starts out non-null, so the null at the end can only come from the stopped pass.
    std::shared_ptr<MeasureEntInfos> none = std::make_shared<MeasureEntInfos>();
    std::thread waiting([&] {
        none = GatherMeasureEntities(m_db.get(), {m_measureLayer}, halt, &idle);
        idle.Finish();
    });
    // The flag goes up before the wake, so a woken worker already sees it. Nothing waits for the
    // worker to reach its wait first: the stop may arrive before or during it, and the pass has to
    // end either way.
    halt = 1;
    idle.Wake();
    waiting.join();
    EXPECT_EQ(none, nullptr);
}

TEST_F(MeasureCountTest, OddColoursAreListedAndCountedUnderTheirCategorysColour) {
    // The lengths differ, so the total of 210 shows that all six are counted: 10 + 20 + 30 + 40 +
    // 50 + 60.
    Length(0, 10, Method(OdCmColor::kByBlock));
    Length(0, 20, OdCmColor::fromACI(0));
    Length(0, 30, Method(OdCmColor::kNone));
    Length(0, 40, OdCmColor::fromACI(7));
    Length(0, 50, OdCmColor::fromACI(1));
    Length(0, 60, OdCmColor::fromRGB(255, 0, 0));
    CMeasureCountWnd* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->LengthRows().size(), 6u) << "no measure is left out of the totals";
    EXPECT_EQ(Text(window->Control(L"stTotalLen")), L"210.00");
    MCColorNodes nodes;
    window->ColorFilter()->GetNodes(nodes);
    std::uint32_t layerRgb = 0;
    // The category's colour is read from the drawing, not assumed. RGB values here have red in the
    // lowest byte, so 0x0000FF is pure red.
    ASSERT_TRUE(CmColorToRgb(m_layers->GetLayerColor(m_measureLayer), layerRgb));
    std::map<std::uint32_t, int> counts;
    for (const auto& node : nodes) {
        counts[node->color] += node->count;
    }
    EXPECT_EQ(counts[0x0000FF], 2) << "ACI 1 and RGB(255,0,0) are one colour";
    // If the category itself is white, its three measures and the ACI 7 one fall under a single
    // key, 3 + 1 = 4. Otherwise the white key holds one and the category's key three.
    EXPECT_EQ(counts[0xFFFFFF], layerRgb == 0xFFFFFF ? 4 : 1) << "ACI 7 in its palette colour";
    EXPECT_EQ(counts[layerRgb], layerRgb == 0xFFFFFF ? 4 : 3) << "ByBlock, ACI 0 and None in the category's";
}

TEST_F(MeasureCountTest, TheFiltersShareOneFlagPerColourAndKeepTheirInvariant) {
    auto colors = std::make_shared<CMCColorFilter>(m_layers);
    auto layers = std::make_shared<CMCLayerFilter>(m_layers);
    std::vector<std::shared_ptr<TMCListItemData>> rows;
    // Two spellings of red and one green: three rows but only two colours. Each row goes through
    // both filters, as IsShown depends on both.
    for (const OdCmColor& c : {OdCmColor::fromACI(1), OdCmColor::fromRGB(255, 0, 0), OdCmColor::fromACI(3)}) {
        auto row = std::make_shared<TMCLenListItemData>();
        ASSERT_TRUE(colors->AddItem(c, m_measureLayer, row));
        ASSERT_TRUE(layers->AddItem(m_measureLayer, row));
        rows.push_back(row);
    }
    MCColorNodes nodes;
    colors->GetNodes(nodes);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0]->count, 2);
    EXPECT_EQ(rows[0]->colorVisible, rows[1]->colorVisible) << "one flag for both";
    EXPECT_EQ(colors->GetCountText(), L"2/2");

    // One call for the colour reaches both red rows through their common flag. The flag follows
    // from two things, whether the filter is on and whether the colour is checked, and hides a row
    // only when the filter is on and the colour is unchecked.
    colors->SetChecked(0x0000FF, 0);
    EXPECT_TRUE(rows[0]->IsShown()) << "with the filter off an unchecked colour stays visible";
    colors->SetEnabled(1);
    EXPECT_FALSE(rows[0]->IsShown());
    EXPECT_FALSE(rows[1]->IsShown());
    EXPECT_TRUE(rows[2]->IsShown());
    colors->SetEnabled(0);
    EXPECT_TRUE(rows[0]->IsShown()) << "off again: everything shows";
    EXPECT_EQ(colors->GetCountText(), L"1/2") << "the choice itself is kept";

    // A row the category filter refuses does not count for its colour.
    auto orphan = std::make_shared<TMCLenListItemData>();
    ASSERT_TRUE(colors->AddItem(OdCmColor::fromACI(5), m_db->getLayerZeroId(), orphan));
    EXPECT_FALSE(layers->AddItem(m_db->getLayerZeroId(), orphan)) << "layer 0 is no category";
    colors->RemoveItem(orphan);
    nodes.clear();
    colors->GetNodes(nodes);
    EXPECT_EQ(nodes.size(), 2u);
    EXPECT_EQ(CMCColorFilter(m_layers).GetCountText(), L"0/0");
}

TEST_F(MeasureCountTest, WithoutMeasuresEveryActionButCopyingSaysSo) {
    CMeasureCountWnd* window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->IsLoaded());
    EXPECT_EQ(Text(window->Control(L"stTotalLen")), L"0.0");
    EXPECT_EQ(Text(window->Control(L"stTotalArea")), L"0.00m²");
    EXPECT_EQ(Text(window->Control(L"stTotalPerimeter")), L"0.00mm");
    const std::vector<std::wstring> one = {L"无测量记录"};
    struct TCase {
        const char* what;
        std::function<void()> action;
    } cases[] = {
        {"part mode", [&] { Click(window, L"ckPartMeasure"); }},
        {"colour filter", [&] { window->EditColorFilter(); }},
        {"category filter", [&] { window->EditCategoryFilter(); }},
        {"spreadsheet", [&] { window->ExportExcel(); }},
        {"drawing tables", [&] { window->ExportCadTable(); }},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(BoxTitles(c.action), one) << c.what;
    }
    EXPECT_FALSE(IsChecked(window->Control(L"ckPartMeasure"))) << "the mode box is set back";
    // Copying needs no measures: it shows no box and puts the three zero texts on the clipboard.
    EXPECT_TRUE(BoxTitles([&] { window->CopyResult(); }).empty());
    EXPECT_EQ(ClipboardText(), L"总长度：0.0\r\n总面积：0.00m² 总周长：0.00mm");
}

TEST_F(MeasureCountTest, EverythingFilteredOutStopsBothExportsAndCancelledPopupsLeaveTheFilterOn) {
    Length(0, 10, OdCmColor::fromACI(1));
    Length(0, 10, OdCmColor::fromACI(2));
    Area(0, 0, 10, OdCmColor::fromACI(3));
    CMeasureCountWnd* window = Open();
    ASSERT_NE(window, nullptr);
    // Cancelling the colour popup with the filter off: the filter is on, every colour still checked.
    CancelNextBox();
    window->EditColorFilter();
    td::PumpUntilIdle();
    EXPECT_TRUE(IsChecked(window->Control(L"ckColorFilter")));
    EXPECT_EQ(ButtonText(window->Control(L"btnColorFilter")), L"3/3");
    EXPECT_EQ(window->VisibleLengthRows().size(), 2u);

    // Unticking all in the popup and confirming hides every row.
    CShellBox::OnNextModalRun([](HWND box) {
        // The queue is pumped between the clicks so that the unticking has been handled before OK
        // takes over the choice.
        ClickFrame(box, FindElement(box, L"btnCancelAllClr"));
        td::PumpUntilIdle();
        ClickFrame(box, FindElement(box, L"btnOK"));
    });
    window->EditColorFilter();
    td::PumpUntilIdle();
    EXPECT_EQ(ButtonText(window->Control(L"btnColorFilter")), L"0/3");
    EXPECT_TRUE(window->VisibleLengthRows().empty());
    EXPECT_TRUE(window->VisibleAreaRows().empty());
    const std::vector<std::wstring> filtered = {L"筛选后无测量记录"};
    EXPECT_EQ(BoxTitles([&] { window->ExportExcel(); }), filtered);
    EXPECT_EQ(BoxTitles([&] { window->ExportCadTable(); }), filtered);
    // The totals are taken over the visible rows only. With none left the length total falls back
    // to the text for an empty list, not to 0.00.
    EXPECT_EQ(Text(window->Control(L"stTotalLen")), L"0.0");

    // Switching the filter off by its box shows them again without changing the choice.
    Click(window, L"ckColorFilter");
    EXPECT_EQ(window->VisibleLengthRows().size(), 2u);
    EXPECT_EQ(ButtonText(window->Control(L"btnColorFilter")), L"0/3");
}

TEST_F(MeasureCountTest, PartModePicksOnlyWhatTheWindowHoldsWhollyInside) {
    const OdDbObjectId a = Area(0, 0, 100);
    const OdDbObjectId b = Area(500, 0, 100);
    Length(0, 50);
    CMeasureCountWnd* window = Open();
    ASSERT_NE(window, nullptr);
    Click(window, L"ckPartMeasure");
    ASSERT_TRUE(window->PickedSet());
    EXPECT_TRUE(IsSwitchOn(window->Control(L"btnSelMeasure"))) << "the picker runs";
    EXPECT_FALSE(IsChecked(window->Control(L"ckAllMeasure")));
    EXPECT_TRUE(window->VisibleAreaRows().empty()) << "nothing picked yet";
    EXPECT_EQ(Text(window->Control(L"stTotalArea")), L"0.00m²");

    std::vector<OdDbObjectId> found;
    // Square a reaches from (0, 0) to (100, 100), so its upper edges lie exactly on the window's.
    // That still counts as wholly inside.
    window->CollectInWindow({-1, -1, 0}, {100, 100, 0}, found);
    EXPECT_EQ(found, std::vector<OdDbObjectId>{a}) << "edges count as inside; b lies outside";
    found.clear();
    // With the right side at 99 the window cuts the last unit off a. The list was emptied first,
    // so it can only hold what this second call finds.
    window->CollectInWindow({-1, -1, 0}, {99, 100, 0}, found);
    EXPECT_TRUE(found.empty()) << "a box cut by the window is not picked";

    // Whether the picker runs is read from the editor: while it does, the editor's active dragger
    // is a CDESimpleSelector.
    auto* editor = dynamic_cast<CCadEditor*>(m_view->GetEditor().get());
    ASSERT_NE(editor, nullptr);
    auto* selector = dynamic_cast<CDESimpleSelector*>(editor->GetActiveDragger());
    ASSERT_NE(selector, nullptr);
    (void)b;
    // The window's own picking: the added object shows, after the posted refresh.
    window->PickedSet()->emplace(a, 1);
    window->Refresh();
    EXPECT_EQ(window->VisibleAreaRows().size(), 1u);
    EXPECT_EQ(Text(window->Control(L"stTotalArea")), L"0.01m²");

    // Other keys and Alt+F4 do nothing to the window or the picker.
    PostMessageW(window->m_hWnd, WM_KEYDOWN, 'A', 0);
    td::PumpUntilIdle();
    EXPECT_TRUE(IsSwitchOn(window->Control(L"btnSelMeasure")));
    PostMessageW(window->m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    td::PumpUntilIdle();
    EXPECT_TRUE(::IsWindowVisible(window->m_hWnd)) << "Alt+F4 leaves the window open";

    // Back to all: the picker ends, the set is gone.
    Click(window, L"ckAllMeasure");
    EXPECT_FALSE(window->PickedSet());
    EXPECT_EQ(dynamic_cast<CDESimpleSelector*>(editor->GetActiveDragger()), nullptr) << "the picker ended";
    EXPECT_EQ(window->VisibleAreaRows().size(), 2u);

    // Esc given to the window is the view's own Esc: the picker ends and the view closes its windows.
    Click(window, L"ckPartMeasure");
    ASSERT_NE(dynamic_cast<CDESimpleSelector*>(editor->GetActiveDragger()), nullptr);
    PostMessageW(window->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
    td::PumpUntilIdle();
    // Esc has closed the window as well, so the window pointer may not be used from here on.
    EXPECT_EQ(dynamic_cast<CDESimpleSelector*>(editor->GetActiveDragger()), nullptr);
    EXPECT_EQ(CMeasureCountWnd::Current(), nullptr);
}

TEST_F(MeasureCountTest, EmphasisLocksOnlyOtherUnlockedLayersAndNeverReachesTheFile) {
    Length(0, 10);
    // One layer locked by the user beforehand.
    m_layers->NewLayer(L"用户锁定");
    OdDbObjectId userLocked;
    {
        // The inner scope closes the layer table again before the layer is locked.
        OdDbSymbolTablePtr table = OdDbSymbolTable::cast(m_db->getLayerTableId().openObject());
        userLocked = table->getAt(L"用户锁定");
    }
    ASSERT_TRUE(m_layers->SetLayerLocked(userLocked, 1));
    // Both snapshots are taken after the test's own changes and before the window opens, so any
    // difference later comes from the window.
    const auto before = LockFlags();
    const int changesBefore = m_doc->GetChangeCount();
    CMeasureCountWnd* window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->LayerLocker(), nullptr);
    const auto during = LockFlags();
    std::vector<std::shared_ptr<TCadMeasureLayerInfoEx>> categories;
    m_layers->GetMeasureLayerInfos(categories);
    for (const auto& [name, locked] : during) {
        const bool category = std::any_of(categories.begin(), categories.end(),
                                          [&](const auto& c) { return m_layers->GetLayerName(c->id) == name; });
        // A category layer keeps the state it had, and every other layer reads locked, including
        // the one the user had locked. The name is narrowed for the failure message only.
        EXPECT_EQ(locked, category ? before.at(name) : true) << std::string(name.begin(), name.end());
    }
    EXPECT_EQ(m_doc->GetChangeCount(), changesBefore) << "the emphasis marks nothing modified";

    // A file written while the window is open keeps the layers' own states.
    const std::filesystem::path saved = m_dir / "saved.dxf";
    // The emphasis locks are in force while the file is written. The file has to hold the states
    // from before, yet the open drawing must come out of the write with its emphasis unchanged,
    // which is why both are compared.
    ASSERT_EQ(m_db->writeFile(OdString(saved.wstring().c_str()), OdDb::kDxf, OdDb::vAC24), eOk);
    EXPECT_EQ(LockFlags(), during) << "the drawing itself stays emphasised";
    OdDbDatabasePtr reread = odDbCreateDatabase(false);
    ASSERT_EQ(reread->readFile(OdString(saved.wstring().c_str())), eOk);
    {
        OdDbSymbolTablePtr table = OdDbSymbolTable::cast(reread->getLayerTableId().openObject());
        std::map<std::wstring, bool> flags;
        for (OdDbSymbolTableIteratorPtr it = table->newIterator(); !it->done(); it->step()) {
            OdDbLayerTableRecordPtr layer = OdDbLayerTableRecord::cast(it->getRecord());
            flags[layer->getName().c_str()] = layer->isLocked();
        }
        // Comparing whole maps checks the layer names as well as every state.
        EXPECT_EQ(flags, before);
    }

    // Unchecking unlocks exactly those; checking again locks them again; closing unlocks.
    Click(window, L"ckHighlightMeasure");
    // The emphasis may unlock only what it locked itself. Unlocking every layer would also free
    // the one the user had locked, and the comparison would fail.
    EXPECT_EQ(LockFlags(), before);
    Click(window, L"ckHighlightMeasure");
    EXPECT_EQ(LockFlags(), during);
    CMeasureCountWnd::Close();
    td::PumpUntilIdle();
    EXPECT_EQ(LockFlags(), before);
    EXPECT_TRUE(LockFlags().at(L"用户锁定"));
}

// The sum of the view's pixel values: the drawing's lines are lighter than its dark background.
long long Brightness(HWND view) {
    const np::win::test::Image image = np::win::test::CaptureWindow(view);
    // Each pixel can add 3 * 255 = 765, so a picture of 3840 by 2160 could reach 6,345,216,000,
    // more than 32 bits hold. The top byte of a pixel is left out because it is no colour channel.
    long long sum = 0;
    for (std::uint32_t p : image.pixels) {
        sum += (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF);
    }
    return sum;
}

TEST_F(MeasureCountTest, TheLockedLayersDrawFaded) {
    // Forces a complete repaint first, so the starting value is that of a fully drawn view.
    m_view->Invalidate(true);
    td::PumpUntilIdle();
    const long long before = Brightness(m_view->GetHwnd());
    CMeasureCountWnd* window = Open();
    ASSERT_NE(window, nullptr);
    td::PumpUntilIdle();
    const long long during = Brightness(m_view->GetHwnd());
    CMeasureCountWnd::Close();
    td::PumpUntilIdle();
    const long long after = Brightness(m_view->GetHwnd());
    // The picture has to lose more than a tenth of its brightness: from 1,000,000 it must fall
    // below 900,000. After closing it must be back within one percent, here between 990,000 and
    // 1,010,000. No measure is added, so the change comes from the drawing's own layers.
    EXPECT_LT(during, before * 9 / 10) << "the drawing's layers are drawn faded";
    EXPECT_NEAR(double(after), double(before), double(before) * 0.01) << "and as before once the window is gone";
}

TEST_F(MeasureCountTest, TheWindowKeepsItsDistanceToTheMainWindowsTopAndRightEdges) {
    CMeasureCountWnd* window = Open();
    ASSERT_NE(window, nullptr);
    RECT own{};
    RECT main{};
    ::GetWindowRect(window->m_hWnd, &own);
    ::GetWindowRect(m_frame->m_hWnd, &main);
    EXPECT_EQ(main.right - own.right, 20) << "20 px inside the main window's right edge";
    // Dragged by the user, then the main window moves.
    ::MoveWindow(window->m_hWnd, own.left - 50, own.top + 30, own.right - own.left, own.bottom - own.top, TRUE);
    // The drag has to be handled before the main window moves, so that the distances in force are
    // the ones the user left.
    td::PumpUntilIdle();
    ::MoveWindow(m_frame->m_hWnd, main.left - 100, main.top + 10, main.right - main.left - 200,
                 main.bottom - main.top - 100, TRUE);
    td::PumpUntilIdle();
    RECT moved{};
    RECT mainNow{};
    ::GetWindowRect(window->m_hWnd, &moved);
    ::GetWindowRect(m_frame->m_hWnd, &mainNow);
    // Moving 100 to the left and narrowing by 200 shifts the right edge by 300, and the top goes
    // down by 10. If the main window had stayed put, the checks below would prove nothing.
    ASSERT_NE(mainNow.right, main.right) << "the main window moved";
    ASSERT_NE(mainNow.top, main.top);
    // The gap was 20 and the drag moved the window 50 to the left, so 70 must remain. The main
    // window's new width does not enter into it.
    EXPECT_EQ(mainNow.right - moved.right, 70) << "the right gap the user left";
    EXPECT_EQ(moved.top - mainNow.top, own.top + 30 - main.top) << "the top offset the user left";
    EXPECT_EQ(moved.right - moved.left, own.right - own.left);
}

TEST_F(MeasureCountTest, ASecondWindowUnlocksAndUnhighlightsTheFirst) {
    Length(0, 10);
    const auto before = LockFlags();
    CMeasureCountWnd* first = Open();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->HighlightSet()->Size(), 1u);
    // The first window is still open at this point. The first pointer is not used again, because
    // opening the second replaces it as the current one.
    CMeasureCountWnd* second = Open();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(CMeasureCountWnd::Current(), second);
    EXPECT_NE(LockFlags(), before) << "the second window locks again";
    // With the second window's emphasis off, any lock the first had left behind would still show
    // in the flags.
    second->SetHighlight(false);
    EXPECT_EQ(LockFlags(), before) << "the first window's locks are gone";
}

TEST_F(MeasureCountTest, TheSpreadsheetExportWritesANewFileOrKeepsTheEarlierOne) {
    Length(0, 1000);
    Length(0, 2000);
    Area(0, 0, 1000);
    CMeasureCountWnd* window = Open();
    ASSERT_NE(window, nullptr);
    const std::filesystem::path target = m_dir / "stat.xlsx";
    // An earlier workbook with a single length, so that there is something to replace.
    ASSERT_TRUE(SaveTableToXlsx(BuildMeasureExcelTable(Lengths({1}), {}), TExportExcelParam{target.wstring(), 1, 0}));
    const std::string earlier = FileBytes(target);

    // A new-file export replaces the old workbook whole.
    std::shared_ptr<TQZTable> table = BuildMeasureExcelTable(window->VisibleLengthRows(), window->VisibleAreaRows());
    ASSERT_TRUE(SaveTableToXlsx(table, TExportExcelParam{target.wstring(), 1, 0}));
    std::shared_ptr<TQZTable> back = LoadTableFromXlsx(target.wstring());
    ASSERT_TRUE(back);
    // Two lengths and one area give 1 + max(2 + 1, 1 + 1) = 4 rows. The total 1000 + 2000 = 3000
    // stands in row 3, and the area of 1e6 mm² reads back as 1.
    EXPECT_EQ(back->rows.size(), 4u);
    EXPECT_EQ(Cell(back, 0, 5), L"面积(m²)");
    EXPECT_EQ(Cell(back, 3, 1), L"3000");
    EXPECT_EQ(Cell(back, 1, 5), L"1");
    EXPECT_NE(FileBytes(target), earlier);

    // A write that fails keeps the earlier file byte for byte.
    const std::string now = FileBytes(target);
    CQZTableEditor editor(nullptr);
    const std::uint32_t row = editor.AddRow(-1, false);
    // The loop adds 16385 cells, one more than the 16384 columns an xlsx sheet can have, which
    // makes the save fail.
    for (int c = 0; c <= 16384; ++c) {
        editor.AppendIntCell(row, 0, c);
    }
    EXPECT_FALSE(SaveTableToXlsx(editor.GetTable(), TExportExcelParam{target.wstring(), 1, 0}));
    EXPECT_EQ(FileBytes(target), now);
}

TEST_F(MeasureCountTest, RowClicksFrameTheMeasureAndTabsClearTheOtherSelection) {
    Area(0, 0, 1000);
    Area(3000, 0, 200);
    CMeasureCountWnd* window = Open();
    ASSERT_NE(window, nullptr);
    window->SelectAreaTab();
    td::PumpUntilIdle();
    // False addresses the area list, whose selection follows the click.
    window->OnRowClicked(false, 1);
    ASSERT_NE(window->RowFrame(), nullptr);
    EXPECT_TRUE(window->RowFrame()->IsShown());
    EXPECT_EQ(window->AreaList()->GetSelectedIndex(), 1);
    // The second square starts at (3000, 0) with side 200, so its outline reaches x = 3200 and y =
    // 200.
    const OdGePoint3dArray& outline = window->AreaRows()[1]->outline;
    ASSERT_EQ(outline.size(), 4u);
    EXPECT_NEAR(outline[0].x, 3000, 1e-6);
    EXPECT_NEAR(outline[3].x, 3200, 1e-6);
    EXPECT_NEAR(outline[3].y, 200, 1e-6);
    // The list has two rows, so index 5 matches none. The frame has to go, or it would still mark
    // the row clicked before.
    window->OnRowClicked(false, 5);
    EXPECT_FALSE(window->RowFrame()->IsShown()) << "a row outside the list hides the frame";
    // Shows the frame again, so that the next check sees the change of tab hide it. The change
    // also clears the selection of the list that is left, hence -1.
    window->OnRowClicked(false, 0);
    window->SelectLengthTab();
    EXPECT_FALSE(window->RowFrame()->IsShown());
    EXPECT_EQ(window->AreaList()->GetSelectedIndex(), -1);
}

TEST_F(MeasureCountTest, GoldenPictures) {
    const std::filesystem::path golden = std::filesystem::path(NP_SOURCE_DIR) / "viewer/panels/tests/golden";
    // The values bring both number forms into the pictures, 1234.50 and 4.00e-03, and the
    // perimeter-only measure adds a row with an empty area cell.
    Length(0, 1234.5, OdCmColor::fromACI(1));
    Length(0, 0.004, OdCmColor::fromACI(3));
    Area(0, 0, 1000, OdCmColor::fromACI(5));
    Area(2000, 0, 10, OdCmColor(), true);
    for (int scale : {100, 150}) {
        SCOPED_TRACE(scale);
        // The scale is set before the window opens, and the window is closed at the end of each
        // pass, so each picture comes from a window newly built at that scale. The measures are
        // made once and serve both passes.
        SetScale(scale);
        const std::string tag = "_" + std::to_string(scale);
        CMeasureCountWnd* window = Open();
        ASSERT_NE(window, nullptr);
        td::PumpUntilIdle();
        np::ui::testing::ExpectWindowGoldenPicture(window->m_hWnd, golden / ("measurecountwnd_length" + tag + ".png"),
                                                   "measurecountwnd_length" + tag);
        Click(window, L"btnAPMCList");
        np::ui::testing::ExpectWindowGoldenPicture(window->m_hWnd, golden / ("measurecountwnd_area" + tag + ".png"),
                                                   "measurecountwnd_area" + tag);
        for (const char* kind : {"mccolorfilterwnd", "mclayerfilterwnd"}) {
            const std::string name = kind + tag;
            // The handler captures by reference. It runs inside the Edit call below, while name
            // and the golden path are still alive.
            CShellBox::OnNextModalRun([&](HWND box) {
                td::PumpUntilIdle();
                np::ui::testing::ExpectWindowGoldenPicture(box, golden / (name + ".png"), name);
                PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
            });
            // Turned into a string first, because comparing two char pointers would compare
            // addresses, not text.
            if (std::string(kind) == "mccolorfilterwnd") {
                window->EditColorFilter();
            } else {
                window->EditCategoryFilter();
            }
            td::PumpUntilIdle();
        }
        CMeasureCountWnd::Close();
        td::PumpUntilIdle();
    }
}

// ---- the lists ----

class MeasureCountListTest : public ViewerTest {};

TEST_F(MeasureCountListTest, TenThousandRowsKeepOnlyTheRowsInViewAndTheSelectionSurvivesScrolling) {
    // The list lives in a shown window, as it does in the statistics window.
    RECT r{100, 100, 460, 100 + 20 * 28};
    XPtr<CXWindow> window(new CXWindow());
    ASSERT_NE(window->Create(nullptr, &r, L"list", WS_POPUP | WS_VISIBLE), nullptr);
    XPtr<CXDockPanel> root(new CXDockPanel());
    root->SetRect(RECT{0, 0, 360, 20 * 28}, false);
    window->SetRootFrame(root.p);
    XPtr<CXScrollFrame> frame(new CXScrollFrame());
    frame->SetParent(root.p);
    frame->SetDockType(kDockFill);
    frame->SetRect(RECT{0, 0, 360, 20 * 28}, false);
    root->Relayout();
    td::PumpUntilIdle();
    XPtr<CMCLenList> list(new CMCLenList());
    list->SetParent(frame.p);
    list->SetDockType(kDockTop);
    // The list begins with height 0; the height it needs comes from its items through
    // GetDesiredSize, 10000 * 28 = 280000 px.
    list->SetRect(RECT{0, 0, 360, 0}, false);
    frame->SetContent(list.p);
    TMCLenListLayout layout;
    layout.rowWidth = 360;
    layout.rowHeight = 28;
    int clicked = -1;
    // Stores the index only, so the click check further down can tell which row reported.
    layout.onItemEvent = [&](int index, MCListItemEventType) { clicked = index; };
    list->SetLayout(layout);
    std::vector<MCLenRow> rows;
    for (int i = 0; i < 10000; ++i) {
        auto row = std::make_shared<TMCLenListItemData>();
        row->length = i;
        rows.push_back(row);
    }
    list->SetItems(rows);
    frame->Relayout();
    list->Relayout();
    // The frame is 20 * 28 = 560 px high, so 20 whole rows fit, and one more can show when the
    // position falls inside a row. The number of built rows must stay within that whatever the
    // length of the list.
    EXPECT_LE(list->GetChildCount(), 21);
    EXPECT_EQ(list->GetDesiredSize().cy, 10000 * 28);
    // Row 100 is now at the top, so rows 100 to 119 are in view and 102 is the third of them.
    frame->SetVScrollPos(100 * 28);
    frame->Relayout();
    list->Relayout();
    EXPECT_LE(list->GetChildCount(), 21);
    CMCLenListItem* third = list->BuiltRow(102);
    ASSERT_NE(third, nullptr);
    // A click on the row's content reports its row index.
    third->Content()->FireEvent(kFrameEventClick, 0);
    EXPECT_EQ(clicked, 102);
    // The selection is kept by index in the list and not in the row frame, which is why it can
    // outlast the frame.
    list->SetSelectedIndex(102);
    EXPECT_TRUE(third->IsSelected());
    frame->SetVScrollPos(5000 * 28);
    list->Relayout();
    // Row 102 has left the view and is no longer built, so the pointer named third may not be used
    // after this.
    EXPECT_EQ(list->BuiltRow(102), nullptr);
    EXPECT_LE(list->GetChildCount(), 21);
    frame->SetVScrollPos(100 * 28);
    list->Relayout();
    ASSERT_NE(list->BuiltRow(102), nullptr);
    EXPECT_TRUE(list->BuiltRow(102)->IsSelected()) << "the highlight comes back with the row";
    // This is more than the scroll range needs: the last full page begins at 280000 - 560 =
    // 279440, this position is 279972. The last row has to be built in either case.
    frame->SetVScrollPos(9999 * 28);
    list->Relayout();
    EXPECT_NE(list->BuiltRow(9999), nullptr);

    // An empty list has to drop the built rows, its height and the selection. A selected index
    // kept from before would point past the end.
    list->SetItems({});
    list->Relayout();
    EXPECT_EQ(list->GetChildCount(), 0);
    EXPECT_EQ(list->GetDesiredSize().cy, 0);
    EXPECT_EQ(list->GetSelectedIndex(), -1);
    ::DestroyWindow(window->m_hWnd);
}

TEST_F(MeasureCountListTest, NarrowValueCellsFallBackToTheExponentThenClip) {
    XPtr<CXFrame> host(new CXFrame());
    host->SetRect(RECT{0, 0, 600, 28}, false);
    // The first three cases show one value in ever narrower cells: the full text at 200, the
    // exponent form at 56, and at 12 the exponent form again, cut off by the cell. A clipped label
    // is recognised by its automatic width being off. The 0.004 takes the exponent in a wide cell
    // because of its size, not for lack of room.
    struct TCase {
        int width;
        double length;
        const wchar_t* text;
        bool clipped;
    } cases[] = {{200, 123456789.123, L"123456789.12", false},
                 {56, 123456789.123, L"1.23e+08", false},
                 {12, 123456789.123, L"1.23e+08", true},
                 {200, 0.004, L"4.00e-03", false}};
    for (const TCase& c : cases) {
        TMCLenListLayout layout;
        layout.lengthWidth = c.width;
        layout.rowWidth = 600;
        auto row = std::make_shared<TMCLenListItemData>();
        row->length = c.length;
        XPtr<CMCLenListItem> item(new CMCLenListItem());
        item->Init(host.p, layout, 0, row);
        CXStatic* label = item->CellLabel(1);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetText(), c.text) << c.width;
        EXPECT_EQ(!label->IsAutoWidth(), c.clipped) << c.width;
        // Each item is created inside the host, so it is taken out before the next case.
        host->RemoveAllChildren();
    }
    TMCAPListLayout apLayout;
    apLayout.rowWidth = 600;
    auto area = std::make_shared<TMCAPListItemData>();
    area->area = 2500000;
    area->perimeter = 6000;
    XPtr<CMCAPListItem> item(new CMCAPListItem());
    item->Init(host.p, apLayout, 0, area);
    // The area cell shows m², 2500000 / 1e6 = 2.50, while the perimeter stays in mm.
    EXPECT_EQ(item->CellLabel(1)->GetText(), L"2.50");
    EXPECT_EQ(item->CellLabel(2)->GetText(), L"6000.00");
}

// ---- the popups ----

class MeasureCountPopupTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        m_frame = ShowMainWindow();
        for (std::uint32_t c : {0x0000FFu, 0x00FF00u, 0xFF0000u}) {
            auto node = std::make_shared<TMCColorNode>();
            node->color = c;
            // The low three bits of the colour give unequal counts: 7 + 1 = 8 for the first node,
            // 0 + 1 = 1 for the other two.
            node->count = int(c & 7) + 1;
            m_nodes.push_back(node);
        }
    }
    CPVMainFrame* m_frame = nullptr;
    MCColorNodes m_nodes;
};

TEST_F(MeasureCountPopupTest, OnlyOkReturnsTheEditedCopies) {
    struct TCase {
        const char* what;
        std::function<void(HWND)> close;
        int result;
    } cases[] = {
        {"cancel", [](HWND box) { ClickFrame(box, FindElement(box, L"btnCancel")); }, 2},
        {"close", [](HWND box) { ClickFrame(box, FindElement(box, L"BtnClose")); }, 2},
        {"Esc", [](HWND box) { PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 0); }, 2},
        {"Alt+F4", [](HWND box) { PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0); }, 2},
    };
    for (const TCase& c : cases) {
        MCColorNodes out;
        CShellBox::OnNextModalRun([&](HWND box) {
            // Every colour is unticked before each way of closing. If the popup worked on the
            // caller's nodes and not on copies, the edit would show in m_nodes afterwards.
            ClickFrame(box, FindElement(box, L"btnCancelAllClr"));
            td::PumpUntilIdle();
            c.close(box);
        });
        EXPECT_EQ(CMCColorFilterWnd::Show(m_frame->m_hWnd, m_nodes, out), c.result) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
        EXPECT_EQ(m_nodes[0]->checked, 1) << c.what;
    }
    MCColorNodes out;
    ClickInNextBox(L"btnOK");
    EXPECT_EQ(CMCColorFilterWnd::Show(m_frame->m_hWnd, m_nodes, out), 1);
    ASSERT_EQ(out.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Pointers are compared here, so equal contents in the same object would fail. The fields
        // are then compared one by one.
        EXPECT_NE(out[i], m_nodes[i]) << "copies, not the input";
        EXPECT_EQ(out[i]->color, m_nodes[i]->color);
        EXPECT_EQ(out[i]->count, m_nodes[i]->count);
        EXPECT_EQ(out[i]->checked, m_nodes[i]->checked);
    }

    // A row's tick reaches its copy; the category popup works alike.
    out.clear();
    CShellBox::OnNextModalRun([](HWND box) {
        // Every step of the lookup tolerates a null. If the row is not found nothing is ticked,
        // but OK is still clicked, so the popup closes and the checks fail instead of the test
        // hanging. Child 1 is the second node, the only one whose copy may change.
        auto* list = dynamic_cast<CXScrollFrame*>(FindElement(box, L"sfList"));
        CXFrame* row = list && list->GetContent() ? list->GetContent()->GetChild(1) : nullptr;
        if (auto* check = dynamic_cast<CXCheckBox*>(row ? row->GetChild(0) : nullptr)) {
            ClickFrame(box, check->Icon.p);
            td::PumpUntilIdle();
        }
        ClickFrame(box, FindElement(box, L"btnOK"));
    });
    EXPECT_EQ(CMCColorFilterWnd::Show(m_frame->m_hWnd, m_nodes, out), 1);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1]->checked, 0);
    EXPECT_EQ(out[0]->checked, 1);

    // A long name and an eight-digit count put more text into the row than usual; the name has to
    // come back uncut.
    auto category = std::make_shared<TMCLayerNode>();
    category->name = L"一个很长很长很长很长的分类名称";
    category->count = 12345678;
    MCLayerNodes layersOut;
    ClickInNextBox(L"btnOK");
    EXPECT_EQ(CMCLayerFilterWnd::Show(m_frame->m_hWnd, {category}, layersOut), 1);
    ASSERT_EQ(layersOut.size(), 1u);
    EXPECT_EQ(layersOut[0]->name, category->name);
}

}  // namespace
