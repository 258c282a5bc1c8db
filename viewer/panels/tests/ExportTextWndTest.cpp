// The text export: the file it writes, the texts the walk takes from a drawing's layout (whole or in
// a picked window) and their reading order, and the window's copy and save over a real view.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "app/tests/RecordingUsageReporter.h"
#include "app/windows/ShellBox.h"
#include "kit/db/DbArcAlignedText.h"
#include "kit/db/DbAttribute.h"
#include "kit/db/DbAttributeDefinition.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbRText.h"
#include "kit/db/DbRotatedDimension.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbText.h"
#include "kit/db/DbViewport.h"
#include "kit/gi/GiContextForDbDatabase.h"
#include "kit/io/KitStartup.h"
#include "kithost/KitViewHelpers.h"
#include "platform/core/GlobalMemory.h"
#include "platform/core/Path.h"
#include "platform/core/Utf8.h"
#include "ui/controls/XEdit.h"
#include "ui/services/UITask.h"
#include "view/CadViewWndBase.h"
#include "viewer/panels/find/ExportTextWnd.h"
#include "viewer/panels/tests/PanelsTestSupport.h"

using namespace np::viewer::panels::testing;

namespace {

namespace fs = std::filesystem;

std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ExportedTextFile, BomThenTheTextWithCrLfLineEnds) {
    const fs::path dir = fs::temp_directory_path() / ("np-exporttext-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path target = dir / fs::path(u8"导出文字.txt");
    const std::wstring targetW = np::WidePath(target.string());
    struct TCase {
        std::wstring text;
        std::string bytes;
    };
    const TCase cases[] = {
        {L"A\r\nB",
         "\xEF\xBB\xBF"
         "A\r\nB"},
        {L"A\nB",
         "\xEF\xBB\xBF"
         "A\r\nB"},  // a lone LF becomes CR LF
        {L"A\rB",
         "\xEF\xBB\xBF"
         "AB"},  // a lone CR is dropped
        {L"一\n",
         "\xEF\xBB\xBF"
         "\xE4\xB8\x80\r\n"},  // UTF-8, the final line end kept
    };
    // Each write replaces a longer earlier file without a trace of it.
    std::ofstream(target, std::ios::binary) << std::string(500, 'x');
    for (const TCase& c : cases) {
        ASSERT_TRUE(WriteExportedText(targetW, c.text));
        EXPECT_EQ(FileBytes(target), c.bytes);
    }
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    EXPECT_FALSE(WriteExportedText(np::WidePath((dir / "gone" / "x.txt").string()), L"A"));
    EXPECT_FALSE(fs::exists(dir / "gone"));
    fs::remove_all(dir);
}

// A drawing laid out for the walk, shown in a view of 400 x 400 pixels over (0,0)-(200,200).
class TextDrawing {
public:
    TextDrawing() {
        db = odDbCreateDatabase(true);
        off = AddLayer(L"off", true, false);
        frozen = AddLayer(L"frozen", false, true);
    }
    OdDbObjectId AddLayer(const std::wstring& name, bool isOff, bool isFrozen) {
        OdDbSymbolTablePtr layers = OdDbSymbolTable::cast(db->getLayerTableId().openObject(OdDb::kForWrite));
        OdDbLayerTableRecordPtr layer = OdDbLayerTableRecord::createObject();
        layer->setName(name);
        layer->setIsOff(isOff);
        layer->setIsFrozen(isFrozen);
        return layers->add(layer);
    }
    static OdSmartPtr<OdDbText> Text(const wchar_t* s, double x, double y) {
        OdSmartPtr<OdDbText> text = OdDbText::createObject();
        text->setTextString(s);
        text->setPosition(OdGePoint3d(x, y, 0));
        text->setHeight(5);
        return text;
    }
    OdDbObjectId Add(OdDbEntity* entity, OdDbObjectId owner = OdDbObjectId(),
                     OdDbObjectId layer = OdDbObjectId()) {
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(
            (owner.isNull() ? db->getModelSpaceId() : owner).openObject(OdDb::kForWrite));
        entity->setDatabaseDefaults(db.get());
        if (!layer.isNull()) {
            entity->setLayer(layer);
        }
        return block->appendOdDbEntity(entity);
    }
    OdDbObjectId AddBlock(const std::wstring& name) {
        OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject(OdDb::kForWrite));
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
        block->setName(name);
        return blocks->add(block);
    }
    OdDbBlockReferencePtr Reference(OdDbObjectId block, double x, double y, OdDbObjectId layer) {
        OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
        ref->setBlockTableRecord(block);
        ref->setPosition(OdGePoint3d(x, y, 0));
        Add(ref.get(), OdDbObjectId(), layer);
        return ref;
    }
    OdGsView* View() {
        context = OdGiContextForDbDatabase::createObject();
        context->setDatabase(db.get());
        device = OdGsBitmapDevice::createObject();
        device->onSize(OdGsDCRect(0, 400, 400, 0));
        helper = OdDbGsManager::setupActiveLayoutViews(device.get(), context.get());
        OdGsView* view = GetActiveGsView(helper.get());
        view->zoomExtents(OdGePoint3d(0, 0, 0), OdGePoint3d(200, 200, 0));
        return view;
    }
    std::wstring Extract(std::shared_ptr<TExportTextSelectRect> region = nullptr) {
        CExportTextWnd wnd;
        wnd.SetSource(db, OdGsViewPtr(View()), std::move(region));
        return wnd.ExtractedText();
    }

    OdDbDatabasePtr db;
    OdDbObjectId off, frozen;
    OdGiContextForDbDatabasePtr context;
    OdSmartPtr<OdGsBitmapDevice> device;
    OdGsLayoutHelperPtr helper;
};

TEST(ExportTextWalk, TakesShownTextsOfTheLayoutInReadingOrder) {
    TextDrawing d;
    EXPECT_EQ(d.Extract(), L"");  // a drawing without texts
    d.Add(TextDrawing::Text(L"right", 120, 150));
    d.Add(TextDrawing::Text(L"left", 20, 150));   // same top edge: left one first
    d.Add(TextDrawing::Text(L"again", 20, 150));  // same top and left: walk order
    d.Add(TextDrawing::Text(L"hidden", 20, 120), OdDbObjectId(), d.off);
    d.Add(TextDrawing::Text(L"frozen", 20, 110), OdDbObjectId(), d.frozen);  // frozen but on: taken
    d.Add(TextDrawing::Text(L"", 20, 105));                                  // empty: skipped
    OdSmartPtr<OdDbMText> mtext = OdDbMText::createObject();
    mtext->setContents(L"first\\Psecond");
    mtext->setLocation(OdGePoint3d(20, 90, 0));
    mtext->setTextHeight(5);
    d.Add(mtext.get());

    // A block: its text, a constant attribute definition (never a text) and attributes of the reference.
    const OdDbObjectId block = d.AddBlock(L"TB");
    d.Add(TextDrawing::Text(L"inblock", 0, 0), block);
    OdSmartPtr<OdDbAttributeDefinition> definition = OdDbAttributeDefinition::createObject();
    definition->setTag(L"C");
    definition->setTextString(L"constant");
    definition->setConstant(true);
    definition->setHeight(5);
    d.Add(definition.get(), block);
    OdDbBlockReferencePtr shown = d.Reference(block, 20, 50, OdDbObjectId());
    for (const auto& [value, invisible] : {std::pair{L"attr", false}, std::pair{L"secret", true}}) {
        OdSmartPtr<OdDbAttribute> attribute = OdDbAttribute::createObject();
        attribute->setDatabaseDefaults(d.db.get());
        attribute->setTag(L"T");
        attribute->setTextString(value);
        attribute->setPosition(OdGePoint3d(60, 40, 0));
        attribute->setHeight(5);
        attribute->setInvisible(invisible);
        attribute->setLayer(d.off);  // an attribute follows its reference's layer, not its own
        shown->appendAttribute(attribute.get());
    }
    shown.release();
    d.Reference(block, 20, 10, d.off).release();  // the reference's layer is off: nothing of it

    EXPECT_EQ(d.Extract(), L"left\r\nagain\r\nright\r\nfrozen\r\nfirst\nsecond\r\ninblock\r\nattr");
}

TEST(ExportTextWalk, AMultiLineAttributeGivesTheLinesItShows) {
    TextDrawing d;
    const OdDbObjectId block = d.AddBlock(L"NOTE");
    OdDbBlockReferencePtr reference = d.Reference(block, 20, 50, OdDbObjectId());
    OdSmartPtr<OdDbAttribute> attribute = OdDbAttribute::createObject();
    attribute->setDatabaseDefaults(d.db.get());
    attribute->setTag(L"N");
    attribute->setTextString(L"第一行");
    attribute->setPosition(OdGePoint3d(60, 40, 0));
    attribute->setHeight(5);
    OdSmartPtr<OdDbMText> lines = OdDbMText::createObject();
    lines->setContents(L"第一行\\P第二行");
    lines->setLocation(OdGePoint3d(60, 40, 0));
    lines->setTextHeight(5);
    attribute->setMTextAttribute(lines.get());
    reference->appendAttribute(attribute.get());
    reference.release();
    EXPECT_EQ(d.Extract(), L"第一行\n第二行");
    // A window around the first line (and the single-line value's place) does not hold all it shows.
    OdGsView* view = d.View();
    std::shared_ptr<TExportTextSelectRect> region =
        MakeExportTextRegion(view, TSelectedWindowRect{OdGePoint3d(55, 33, 0), OdGePoint3d(150, 46, 0)});
    ASSERT_TRUE(region);
    EXPECT_EQ(d.Extract(region), L"");
}

TEST(ExportTextWalk, APickedWindowTakesOnlyTextsWhollyInsideItBordersIncluded) {
    TextDrawing d;
    OdSmartPtr<OdDbText> inside = TextDrawing::Text(L"inside", 50, 50);
    d.Add(inside.get());
    OdSmartPtr<OdDbText> out = TextDrawing::Text(L"sticks out", 90, 80);
    d.Add(out.get());
    OdGeExtents3d box;
    ASSERT_EQ(inside->getGeomExtents(box), eOk);
    OdGsView* view = d.View();
    // The window picked from bottom right to top left, exactly on the first text's box.
    TSelectedWindowRect picked{OdGePoint3d(box.maxPoint().x, box.minPoint().y, 0),
                               OdGePoint3d(box.minPoint().x, std::max(box.maxPoint().y, 82.0), 0)};
    std::shared_ptr<TExportTextSelectRect> region = MakeExportTextRegion(view, picked);
    ASSERT_TRUE(region);
    EXPECT_LT(region->topLeft.x, region->bottomRight.x);
    EXPECT_GT(region->topLeft.y, region->bottomRight.y);
    EXPECT_EQ(d.Extract(region), L"inside");
    // A window without width gives no record.
    EXPECT_FALSE(MakeExportTextRegion(view, TSelectedWindowRect{OdGePoint3d(5, 0, 0), OdGePoint3d(5, 9, 0)}));
}

// Remote texts by their contents as stored, left out while they hold an expression; an arc-aligned text
// by its text, its region test on the corners of its extents.
TEST(ExportTextWalk, RemoteAndArcTextsComeOutUnlessTheyHoldAnExpression) {
    odKitInitialize();
    TextDrawing d;
    auto remote = [&](const wchar_t* contents, double y, bool expression, OdDbObjectId layer = OdDbObjectId()) {
        RTextPtr r = RText::createObject();
        r->setPoint(OdGePoint3d(20, y, 0));
        r->setHeight(5);
        r->setContents(contents);
        r->setToExpression(expression);
        d.Add(r.get(), OdDbObjectId(), layer);
    };
    remote(L"notes.txt", 150, false);
    remote(L"$(getvar,dwgname)", 140, true);
    remote(L"hidden.txt", 130, false, d.off);
    remote(L"", 125, false);
    OdDbArcAlignedTextPtr arc = OdDbArcAlignedText::createObject();
    arc->setTextString(L"ARC 文字");
    arc->setCenter(OdGePoint3d(100, 40, 0));
    arc->setRadius(20);
    arc->setStartAngle(3.14159265358979);
    arc->setEndAngle(0);
    arc->setTextSize(5);
    arc->setAlignment(OdDbArcAlignedText::kCenter);
    d.Add(arc.get());
    OdGeExtents3d arcBox;
    ASSERT_EQ(arc->getGeomExtents(arcBox), eOk);
    arc.release();
    EXPECT_EQ(d.Extract(), L"notes.txt\r\nARC 文字");
    OdGsView* view = d.View();
    struct TCase {
        const char* what;
        TSelectedWindowRect window;
        const wchar_t* texts;
    };
    const OdGePoint3d lo = arcBox.minPoint(), hi = arcBox.maxPoint();
    const TCase cases[] = {
        {"the arc text's box", {lo, hi}, L"ARC 文字"},
        {"half the arc text", {lo, OdGePoint3d((lo.x + hi.x) / 2, hi.y, 0)}, L""},
        {"the remote texts", {OdGePoint3d(15, 120, 0), OdGePoint3d(90, 160, 0)}, L"notes.txt"},
    };
    for (const TCase& c : cases) {
        std::shared_ptr<TExportTextSelectRect> region = MakeExportTextRegion(view, c.window);
        ASSERT_TRUE(region) << c.what;
        EXPECT_EQ(d.Extract(region), c.texts) << c.what;
    }
}

TEST(ExportTextWalk, SortKeepsTheWalkOrderAmongEquals) {
    auto at = [](const wchar_t* text, double left, double top) {
        auto r = std::make_shared<TETResultTextInfo>();
        r->text = text;
        r->minPoint = OdGePoint2d(left, top - 5);
        r->maxPoint = OdGePoint2d(left + 10, top);
        return r;
    };
    ETResultList input{at(L"c", 10, 50), at(L"a", 0, 90), at(L"b1", 5, 50), at(L"b2", 5, 50)};
    ETResultList output;
    CExportTextWnd::SortTextsByPosition(input, output);
    EXPECT_TRUE(input.empty());
    std::vector<std::wstring> order;
    for (const auto& r : output) {
        order.push_back(r->text);
    }
    EXPECT_EQ(order, (std::vector<std::wstring>{L"a", L"b1", L"b2", L"c"}));
}

}  // namespace

namespace {

class ExportTextWindowTest : public PanelsTest {
protected:
    void SetUp() override { PanelsTest::SetUp(); }
};

// Lets the window's timeout come (the harness's clock moves only when told) and pumps until the
// extraction has filled the box.
bool WaitForText(CExportTextWnd* wnd) {
    td::PumpUntilIdle();
    EXPECT_TRUE(wnd->EditText().empty());  // not before its 10 ms
    td::AdvanceClock(10);
    return td::PumpUntil([wnd] { return !wnd->EditText().empty(); }, 20000);
}

TEST_F(ExportTextWindowTest, FillsItselfFromTheViewAndLooksAsKept) {
    for (int scale : {100, 150}) {
        SetScale(scale);
        MakeHost();
        TextDrawing d;
        d.Add(TextDrawing::Text(L"门窗表", 20, 150));
        d.Add(TextDrawing::Text(L"一层平面图 1:100", 20, 60));
        td::Image picture;
        std::wstring shown;
        WhenShown(L"QZQJ_ExportTextWnd_Cls", [&](HWND h) {
            auto* wnd = dynamic_cast<CExportTextWnd*>(WindowObject(h));
            ASSERT_NE(wnd, nullptr);
            EXPECT_TRUE(WaitForText(wnd));
            shown = wnd->EditText();
            td::PumpUntilIdle();
            picture = np::app::testing::CaptureWithShadow(h, 0);
            ClickElement(h, L"BtnClose");
        });
        CExportTextWnd::Show(m_host->m_hWnd, d.db, OdGsViewPtr(d.View()), nullptr);
        EXPECT_EQ(shown, L"门窗表\r\n一层平面图 1:100") << scale;
        ExpectPanelsGolden(picture, "export_text_" + std::to_string(scale));
    }
}

}  // namespace

namespace {

// A paper layout with its own viewport and two viewports side by side onto the same part of model
// space; a layer frozen in the left one only.
class LayoutDrawing : public TextDrawing {
public:
    LayoutDrawing() {
        db->setTILEMODE(false);
        wall = AddLayer(L"wall", false, false);
        Viewport(OdGePoint3d(100, 100, 0), 200, OdGePoint2d(100, 100), 1);  // the sheet's own
        left = Viewport(OdGePoint3d(50, 100, 0), 80, OdGePoint2d(50, 50), 2);
        right = Viewport(OdGePoint3d(150, 100, 0), 80, OdGePoint2d(50, 50), 3);
        OdDbViewportPtr frozenIn = OdDbViewport::cast(left.openObject(OdDb::kForWrite));
        frozenIn->freezeLayersInViewport(OdDbObjectIdArray{wall});
        frozenIn.release();
        Add(Text(L"title", 20, 180), db->getPaperSpaceId());
        Add(Text(L"model", 40, 45), db->getModelSpaceId());
        Add(Text(L"wall", 20, 20), db->getModelSpaceId(), wall);
    }
    OdDbObjectId Viewport(const OdGePoint3d& centre, double size, const OdGePoint2d& viewCenter, int number) {
        OdDbViewportPtr vp = OdDbViewport::createObject();
        vp->setCenterPoint(centre);
        vp->setWidth(size);
        vp->setHeight(size);
        vp->setViewCenter(viewCenter);
        vp->setViewHeight(size);
        vp->setFieldInt(OdDbViewport::kNumber, number);
        const OdDbObjectId id = Add(vp.get(), db->getPaperSpaceId());
        OdDbBlockTableRecordPtr paper = OdDbBlockTableRecord::cast(db->getPaperSpaceId().openObject());
        OdDbLayoutPtr layout = OdDbLayout::cast(paper->getLayoutId().openObject(OdDb::kForWrite));
        OdDbObjectIdArray ids = layout->getViewportArray();
        ids.push_back(id);
        layout->setViewportArray(ids);
        return id;
    }
    // A window on the paper, given by its corners there.
    std::shared_ptr<TExportTextSelectRect> Window(double x0, double y0, double x1, double y1) {
        return MakeExportTextRegion(View(),
                                    TSelectedWindowRect{OdGePoint3d(x0, y0, 0), OdGePoint3d(x1, y1, 0)});
    }
    OdDbObjectId wall, left, right;
};

TEST(ExportTextWalk, ModelTextsComeThroughEachViewportThatShowsThem) {
    LayoutDrawing d;
    // Seen through both viewports: twice; the layer frozen in the left one shows only through the right.
    EXPECT_EQ(d.Extract(), L"title\r\nmodel\r\nmodel\r\nwall");
    // A window over the left viewport only.
    EXPECT_EQ(d.Extract(d.Window(5, 55, 95, 145)), L"model");
    // A window that only touches the left viewport's frame (and holds no text of the paper).
    EXPECT_EQ(d.Extract(d.Window(90, 60, 108, 70)), L"");
    // A window over part of the right viewport that holds the wall text but cuts the model text.
    EXPECT_EQ(d.Extract(d.Window(112, 62, 142, 99)), L"wall");
    // The frozen layer counts as hidden only while its viewport is looked through.
    CExportTextWnd wnd;
    wnd.SetSource(d.db, OdGsViewPtr(d.View()), nullptr);
    EXPECT_EQ(wnd.ExtractedText(), L"title\r\nmodel\r\nmodel\r\nwall");
    EXPECT_EQ(wnd.HiddenLayers().count(d.wall), 1u);
    EXPECT_EQ(wnd.HiddenLayers()[d.wall], 0);
}

TEST(ExportTextWalk, TheFreezeScopeLeavesTheLayerStatesAsItFoundThem) {
    LayoutDrawing d;
    const OdDbObjectId shown = d.AddLayer(L"shown", false, false);
    OdDbViewportPtr vp = OdDbViewport::cast(d.left.openObject(OdDb::kForWrite));
    vp->freezeLayersInViewport(OdDbObjectIdArray{d.wall, shown, d.off});
    std::map<OdDbObjectId, int> cache{{shown, 0}, {d.off, 1}};
    {
        TViewportLayerFreezeScope scope(vp.get(), cache);
        EXPECT_EQ(cache[d.wall], 1);
        EXPECT_EQ(cache[shown], 1);
        EXPECT_EQ(cache[d.off], 1);
    }
    EXPECT_EQ(cache, (std::map<OdDbObjectId, int>{{shown, 0}, {d.off, 1}}));
}

}  // namespace

namespace {

TEST(ExportTextWalk, ADimensionGivesTheTextsOfItsBlock) {
    TextDrawing d;
    auto dimension = [&](double y, OdDbObjectId layer, const wchar_t* text) {
        OdDbRotatedDimensionPtr dim = OdDbRotatedDimension::createObject();
        dim->setFieldPoint(OdDbRotatedDimension::kXLine1Point, {0, y, 0});
        dim->setFieldPoint(OdDbRotatedDimension::kXLine2Point, {100, y, 0});
        dim->setFieldPoint(OdDbRotatedDimension::kDefPoint, {100, y + 10, 0});
        dim->setDimensionStyle(d.db->getDimStyleStandardId());
        dim->setDimensionText(text);
        d.Add(dim.get(), OdDbObjectId(), layer);
        EXPECT_EQ(dim->recomputeDimBlock(), eOk);
        return dim;
    };
    dimension(150, OdDbObjectId(), L"宽度");
    dimension(100, d.off, L"hidden");  // on a layer that is off: nothing of it
    // Without its block the dimension has nothing to give, and the walk goes on.
    OdDbRotatedDimensionPtr bare = dimension(50, OdDbObjectId(), L"bare");
    bare->setDimBlockId(OdDbObjectId());
    bare.release();
    d.Add(TextDrawing::Text(L"after", 20, 20));
    EXPECT_EQ(d.Extract(), L"宽度\r\nafter");
}

}  // namespace

namespace {

// A real drawing's table: the texts of its cells come out as the texts of its block.
TEST(ExportTextWalk, ATableGivesTheTextsOfItsCells) {
    const fs::path path = fs::path(NP_TEST_DATA_DIR) / "drawings" / "example_2018.dwg";
    if (!fs::exists(path)) {
        GTEST_SKIP() << "shared drawings missing";
    }
    odKitInitialize();
    TextDrawing d;
    d.db = odDbCreateDatabase(false);
    ASSERT_EQ(d.db->readFile(OdString(np::WidePath(path.string()))), eOk);
    const std::wstring text = d.Extract();
    std::vector<std::wstring> lines;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find(L"\r\n", start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(std::count(lines.begin(), lines.end(), L"test"), 2) << np::Utf8FromWide(text);
    EXPECT_GE(std::count(lines.begin(), lines.end(), L"xx"), 5) << np::Utf8FromWide(text);
}

}  // namespace

namespace {

std::wstring ClipboardText() {
    std::wstring text;
    if (::OpenClipboard(nullptr)) {
        if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* chars = static_cast<const wchar_t*>(::GlobalLock(data))) {
                text = chars;
                ::GlobalUnlock(data);
            }
        }
        ::CloseClipboard();
    }
    return text;
}

std::wstring ClassOf(HWND hwnd) {
    wchar_t name[128] = {};
    ::GetClassNameW(hwnd, name, 128);
    return name;
}

class ExportTextSaveTest : public ExportTextWindowTest {
protected:
    void TearDown() override {
        SetExportTextSaveDialog(nullptr);
        ExportTextWindowTest::TearDown();
    }
    // Runs the window over a drawing of one text; `act` works in it once it is filled.
    void WithWindow(const std::function<void(CExportTextWnd*)>& act) {
        MakeHost();
        TextDrawing d;
        d.Add(TextDrawing::Text(L"门窗表", 20, 150));
        WhenShown(L"QZQJ_ExportTextWnd_Cls", [&](HWND h) {
            auto* wnd = dynamic_cast<CExportTextWnd*>(WindowObject(h));
            ASSERT_NE(wnd, nullptr);
            ASSERT_TRUE(WaitForText(wnd));
            act(wnd);
            ClickElement(h, L"BtnClose");
        });
        CExportTextWnd::Show(m_host->m_hWnd, d.db, OdGsViewPtr(d.View()), nullptr);
    }
    // The classes of the boxes that come up while fn runs (each closed as it shows).
    static std::vector<std::wstring> BoxesDuring(const std::function<void()>& fn, int expected) {
        std::vector<std::wstring> seen;
        for (int i = 0; i < expected; ++i) {
            CShellBox::OnNextModalRun([&seen](HWND box) {
                seen.push_back(ClassOf(box));
                ::SendMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
            });
        }
        fn();
        return seen;
    }
};

TEST_F(ExportTextSaveTest, SavingReportsEachOutcomeAndTheWindowStays) {
    const fs::path dir = fs::path(m_runtime) / "out";
    fs::create_directories(dir);
    const fs::path target = dir / "texts.txt";
    std::ofstream(target, std::ios::binary) << "an earlier, longer file";
    WithWindow([&](CExportTextWnd* wnd) {
        // A folder without write permission: the notice, nothing written.
        SetExportTextSaveDialog([](HWND, const std::wstring&, int* writable) {
            *writable = 0;
            return std::wstring();
        });
        EXPECT_EQ(BoxesDuring([&] { wnd->ExportToFile(); }, 1),
                  std::vector<std::wstring>{L"QZQJ_NormalMsgBox_Cls"});
        // A cancel: nothing at all.
        SetExportTextSaveDialog([](HWND, const std::wstring&, int*) { return std::wstring(); });
        wnd->ExportToFile();
        // A write that cannot be made: the failure box, no success box, the old file as it was.
        SetExportTextSaveDialog([&](HWND, const std::wstring&, int*) {
            return np::WidePath((dir / "gone" / "texts.txt").string());
        });
        EXPECT_EQ(BoxesDuring([&] { wnd->ExportToFile(); }, 1),
                  std::vector<std::wstring>{L"QZQJ_NormalMsgBox_Cls"});
        EXPECT_EQ(FileBytes(target), "an earlier, longer file");
        // A good one: the success box, the file replaced, the window still there for another try.
        SetExportTextSaveDialog(
            [&](HWND, const std::wstring&, int*) { return np::WidePath(target.string()); });
        EXPECT_EQ(BoxesDuring([&] { wnd->ExportToFile(); }, 1),
                  std::vector<std::wstring>{L"QZQJ_ExportSuccessBox_Cls"});
        EXPECT_EQ(FileBytes(target), "\xEF\xBB\xBF\xE9\x97\xA8\xE7\xAA\x97\xE8\xA1\xA8");
        EXPECT_TRUE(::IsWindow(wnd->m_hWnd));
        EXPECT_EQ(CExportTextWnd::Current(), wnd);
    });
}

TEST_F(ExportTextSaveTest, CopyTakesTheBoxAsEditedAndNothingWhenItIsEmpty) {
    const bool recorded = np_test::UsageEventsRecorded();
    auto copies = [] {
        const auto& events = np_test::RecordedUsageEvents();
        return std::count(events.begin(), events.end(), L"extract_text/none/");
    };
    WithWindow([&](CExportTextWnd* wnd) {
        wnd->Edit()->SetText(L"改过的文字");
        const auto before = copies();
        wnd->Copy();
        EXPECT_EQ(ClipboardText(), L"改过的文字");
        if (recorded) {
            EXPECT_EQ(copies(), before + 1);
        }
        wnd->Edit()->SetText(L"");
        wnd->Copy();
        EXPECT_EQ(ClipboardText(), L"改过的文字");
        if (recorded) {
            EXPECT_EQ(copies(), before + 1) << "an empty copy records no event";
        }
        // An empty box saves nothing either: no dialog is asked.
        bool asked = false;
        SetExportTextSaveDialog([&](HWND, const std::wstring&, int*) {
            asked = true;
            return std::wstring();
        });
        wnd->ExportToFile();
        EXPECT_FALSE(asked);
    });
}

}  // namespace

namespace {

// Every text ezdxf finds anywhere in a drawing (single-line texts, attributes, multi-line plain texts,
// the texts of every block), one line of a text per output line after "ALL"; after "SHOWN" the
// single-line texts placed directly in the active layout on a layer that is on.
const char kEzdxfTexts[] = R"(
import ezdxf, re, sys
doc = ezdxf.readfile(sys.argv[1])
codes = {'%%d': '\u00b0', '%%D': '\u00b0', '%%p': '\u00b1', '%%P': '\u00b1', '%%c': '\u2300', '%%C': '\u2300'}
def clean(t):
    for k, v in codes.items():
        t = t.replace(k, v)
    return re.sub(r'\\U\+([0-9A-Fa-f]{4})', lambda m: chr(int(m.group(1), 16)), t)
found = []
for layout in [doc.modelspace()] + list(doc.layouts) + list(doc.blocks):
    for e in layout:
        kind = e.dxftype()
        if kind in ('TEXT', 'ATTRIB', 'ATTDEF'):
            found.append(e.dxf.text)
        elif kind == 'MTEXT':
            found.append(e.plain_text())
        elif kind == 'INSERT':
            found.extend(a.dxf.text for a in e.attribs)
off = {l.dxf.name for l in doc.layers if l.is_off()}
active = doc.modelspace() if doc.header.get('$TILEMODE', 1) else doc.layouts.active_layout()
print('ALL')
for t in found:
    for line in clean(t).replace('\r\n', '\n').split('\n'):
        print(line)
print('SHOWN')
for e in active.query('TEXT'):
    if e.dxf.layer not in off and e.dxf.text.strip():
        print(clean(e.dxf.text))
)";

TEST(ExportTextWalk, EveryLineIsATextEzdxfFindsAndEveryShownTextComesOut) {
    if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "python3 with ezdxf is needed";
    }
    const fs::path drawings = fs::path(NP_TEST_DATA_DIR) / "drawings";
    if (!fs::exists(drawings)) {
        GTEST_SKIP() << "shared drawings missing";
    }
    odKitInitialize();
    const fs::path script =
        fs::temp_directory_path() / ("np-export-ezdxf-" + std::to_string(::getpid()) + ".py");
    std::ofstream(script) << kEzdxfTexts;
    int checked = 0;
    for (const auto& entry : fs::recursive_directory_iterator(drawings)) {
        if (entry.path().extension() != ".dxf") {
            continue;
        }
        SCOPED_TRACE(entry.path().string());
        std::string out;
        if (FILE* p = ::popen(
                ("/usr/bin/python3 '" + script.string() + "' '" + entry.path().string() + "' 2>/dev/null")
                    .c_str(),
                "r")) {
            char buf[4096];
            while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) {
                out.append(buf, n);
            }
            if (::pclose(p) != 0) {
                continue;  // a drawing ezdxf cannot read says nothing here
            }
        }
        std::set<std::wstring> all, shown;
        std::set<std::wstring>* into = nullptr;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            if (line == "ALL") {
                into = &all;
            } else if (line == "SHOWN") {
                into = &shown;
            } else if (into) {
                into->insert(np::WideFromUtf8(line));
            }
        }
        TextDrawing d;
        d.db = odDbCreateDatabase(false);
        if (d.db->readFile(OdString(np::WidePath(entry.path().string()))) != eOk) {
            continue;
        }
        const std::wstring text = d.Extract();
        std::set<std::wstring> exported;
        for (std::size_t start = 0; start <= text.size() && !text.empty();) {
            std::size_t end = text.find_first_of(L"\r\n", start);
            end = end == std::wstring::npos ? text.size() : end;
            exported.insert(text.substr(start, end - start));
            start = end + (text.compare(end, 2, L"\r\n") == 0 ? 2 : 1);
        }
        for (const std::wstring& line : exported) {
            EXPECT_TRUE(line.empty() || all.count(line))
                << "not a text of the drawing: " << np::Utf8FromWide(line);
        }
        for (const std::wstring& single : shown) {
            EXPECT_TRUE(exported.count(single)) << "a shown text is missing: " << np::Utf8FromWide(single);
        }
        ++checked;
    }
    fs::remove(script);
    EXPECT_GT(checked, 5);
}

}  // namespace
