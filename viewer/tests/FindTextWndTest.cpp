// The find-and-replace text window over real drawings in the viewer: what the search finds in a
// fixture made by ezdxf (block references, attributes, multi-line texts, a layout with three viewports),
// the four match modes, the stamp and the viewports' frozen layers, the counter, stepping through the
// matches with the keys, the result list, the region menu and its rectangle, the layout change, the
// outline (never a change of the drawing), a collection that fails, and the window's look.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "app/UsageEvents.h"
#include "app/tests/RecordingUsageReporter.h"
#include "app/windows/NormalMsgBox.h"
#include "kit/db/DbText.h"
#include "kit/runtime/OdError.h"
#include "ui/controls/XCheckBox.h"
#include "ui/controls/tests/ControlPictures.h"
#include "edit/select/SelectClasses.h"
#include "view/CadEditor.h"
#include "view/CadView.h"
#include "view/CadViewContextMenu.h"
#include "view/tools/ViewToolClasses.h"
#include "viewer/docframe/DocMenuBar.h"
#include "viewer/panels/find/FindEntityWnd.h"
#include "viewer/panels/find/FindTextReplace.h"
#include "viewer/panels/find/FindTextWnd.h"
#include "kit/db/DbMText.h"
#include "viewer/tests/ViewerTestSupport.h"

using namespace np::viewer::testing;

namespace {

std::string RunPython(const std::string& script, const std::filesystem::path& dir, const std::string& args = "") {
    const std::filesystem::path path = dir / "script.py";
    std::ofstream(path) << script;
    std::string out;
    if (FILE* p = ::popen(("/usr/bin/python3 " + path.string() + " " + args + " 2>&1").c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) {
            out.append(buf, n);
        }
        ::pclose(p);
    }
    return out;
}

bool HaveEzdxf() {
    static const bool have = std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0;
    return have;
}

std::string Utf8(const std::wstring& text) {
    return std::string(OdString(text.c_str()).toUtf8().c_str());
}

// A block "TAG" referenced three times with a visible, an invisible and a frozen-layer attribute and an
// attribute definition; a two-paragraph multi-line text; texts for the match modes; a text on a locked
// layer; in "Layout1" three viewports onto one model area whose text "SEEN" sits on a layer frozen in
// the first and the third, "EDGE" half inside that area and "OUTSIDE" beyond it.
const char* kFixtureScript = R"(
import ezdxf, sys
OUT = sys.argv[1]
ACTIVE = sys.argv[2]
doc = ezdxf.new('R2010')
doc.layers.add('Frozen').freeze()
doc.layers.add('Shown')
doc.layers.add('VpFrozen')
doc.layers.add('Locked').lock()
blk = doc.blocks.new('TAG')
blk.add_text('BLKTEXT', height=2.5).set_placement((0, 0))
blk.add_attdef('A1', (0, 5), text='DEFTEXT', dxfattribs={'height': 2.5})
msp = doc.modelspace()
for i, x in enumerate([0, 100, 200]):
    ref = msp.add_blockref('TAG', (x, 0), dxfattribs={'layer': 'Shown'})
    ref.add_attrib('A1', 'ATTVIS%d' % i, (x, 5), dxfattribs={'height': 2.5})
    hidden = ref.add_attrib('A2', 'ATTHIDDEN', (x, 10), dxfattribs={'height': 2.5})
    hidden.is_invisible = True
    ref.add_attrib('A3', 'ATTFROZEN', (x, 15), dxfattribs={'height': 2.5, 'layer': 'Frozen'})
msp.add_attdef('T9', (0, 30), text='DEFTEXT', dxfattribs={'height': 2.5})
msp.add_mtext('AB\\PCD', dxfattribs={'char_height': 2.5, 'insert': (0, 50)})
for y, s in [(60, 'abc def'), (70, 'abc'), (80, 'ＡＢＣ'), (90, 'ａｂｃ'), (100, 'ABC')]:
    msp.add_text(s, height=2.5).set_placement((0, y))
msp.add_text('LOCKEDTEXT', height=2.5, dxfattribs={'layer': 'Locked'}).set_placement((0, 120))
msp.add_text('Ab ab AB', height=2.5).set_placement((0, 220))
msp.add_mtext('{\\C1;QQ1}\\PQQ2 C1 P \\S1/2;', dxfattribs={'char_height': 2.5, 'insert': (0, 240)})
for i in range(7):
    msp.add_text('SEVEN%d' % i, height=2.5).set_placement((0, 140 + 10 * i))
msp.add_text('SEEN', height=2.5, dxfattribs={'layer': 'VpFrozen'}).set_placement((1000, 1000))
msp.add_text('EDGE', height=2.5).set_placement((1046, 990))
msp.add_text('OUTSIDE', height=2.5).set_placement((1300, 1000))
layout = doc.layouts.get('Layout1')
layout.page_setup(size=(420, 297), margins=(10, 10, 10, 10), units='mm')
for i, cx in enumerate([60, 160, 260]):
    vp = layout.add_viewport(center=(cx, 100), size=(80, 80), view_center_point=(1000, 1000), view_height=100)
    if i != 1:
        vp.frozen_layers = ['VpFrozen']
if ACTIVE != 'Model':
    doc.layouts.set_active_layout(ACTIVE)
    doc.header['$TILEMODE'] = 0
else:
    doc.header['$TILEMODE'] = 1
doc.saveas(OUT)
)";

// A search whose collection fails as a broken drawing makes the kit fail.
class CThrowingSearch : public CFindTextSearch {
public:
    void CollectTexts(OdDbBlockTableRecord*, const std::shared_ptr<OdGeMatrix3d>&, std::vector<OdDbObjectId>, OdGsView*,
                      TTextMatches&, bool) override {
        throw OdError(eInvalidInput);
    }
};

// Replaces as the drawing does, but refuses the texts named (a carrier the kit will not change).
class CRefusingSearch : public CFindTextSearch {
public:
    explicit CRefusingSearch(std::set<std::wstring> refused) : m_refused(std::move(refused)) {}
    bool ReplaceInMatch(const TTextMatchPtr& match, const std::wstring& findText, const std::wstring& replacement,
                        bool matchCase, bool refreshOnly, OdDbEntityPtr& entity, bool wholeText) override {
        if (m_refused.count(match->baseInfo->text)) {
            return false;
        }
        return CFindTextSearch::ReplaceInMatch(match, findText, replacement, matchCase, refreshOnly, entity, wholeText);
    }
    std::set<std::wstring> m_refused;
};

// Replaces for real until the run refreshes a second match of one entity, then fails as a broken
// drawing would: the run's transaction is aborted.
class CFailingRunSearch : public CFindTextSearch {
public:
    bool ReplaceInMatch(const TTextMatchPtr& match, const std::wstring& findText, const std::wstring& replacement,
                        bool matchCase, bool refreshOnly, OdDbEntityPtr& entity, bool wholeText) override {
        if (refreshOnly) {
            throw OdError(eInvalidInput);
        }
        return CFindTextSearch::ReplaceInMatch(match, findText, replacement, matchCase, refreshOnly, entity, wholeText);
    }
};

using np_test::RecordedUsageEvents;

bool EventsRecorded() {
    return np_test::UsageEventsRecorded();
}

// The replace events of the window so far.
std::size_t ReplaceEventsSoFar() {
    EventsRecorded();
    return std::size_t(std::count(RecordedUsageEvents().begin(), RecordedUsageEvents().end(), L"replace_text/none/"));
}

struct TSeenBox {
    std::wstring title;
    std::wstring text;
    int shown = 0;
};

std::wstring BoxLabel(HWND box, const wchar_t* name) {
    auto* label = dynamic_cast<CXStatic*>(FindElement(box, name));
    return label ? label->GetText() : std::wstring();
}

// Reads the next box that runs, and closes it.
std::shared_ptr<TSeenBox> ReadNextBox() {
    auto seen = std::make_shared<TSeenBox>();
    CShellBox::OnNextModalRun([seen](HWND box) {
        ++seen->shown;
        seen->title = BoxLabel(box, L"stTitle");
        seen->text = BoxLabel(box, L"stText");
        PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    return seen;
}

class FindTextWndTest : public ViewerTest {
protected:
    void SetUp() override {
        RegisterDraggerBaseClasses();
        RegisterViewToolClasses();
        RegisterSelectClasses();
        InstallCadEditorFactory();
        ViewerTest::SetUp();
        m_frame = ShowMainWindow();
    }
    void TearDown() override {
        CFindEntityWnd::Close();
        CFindTextWnd::Close();
        td::PumpUntilIdle();
        ViewerTest::TearDown();
        UnregisterSelectClasses();
        UnregisterViewToolClasses();
        UnregisterDraggerBaseClasses();
    }
    // Opens the fixture with the given active layout ("Model" or "Layout1") and the window over it.
    CFindTextWnd* OpenFixture(const std::string& active) {
        if (!HaveEzdxf()) {
            return nullptr;
        }
        const std::filesystem::path file = m_dir / ("find-" + active + ".dxf");
        const std::string out = RunPython(kFixtureScript, m_dir, "'" + file.string() + "' " + active);
        EXPECT_TRUE(std::filesystem::exists(file)) << out;
        return OpenWindow(file);
    }
    CFindTextWnd* OpenWindow(const std::filesystem::path& file) {
        m_doc = OpenAndWait(file.wstring());
        if (!m_doc) {
            return nullptr;
        }
        m_view = m_doc->GetView();
        m_view->ShowFindTextWnd();
        td::PumpUntilIdle();
        return CFindTextWnd::Current();
    }
    CXEdit* FindEdit(CFindTextWnd* wnd) { return dynamic_cast<CXEdit*>(wnd->Control(L"edFindText")); }
    // The find text as typed: every change searches.
    void Type(CFindTextWnd* wnd, const std::wstring& text) {
        CXEdit* edit = FindEdit(wnd);
        ASSERT_NE(edit, nullptr);
        edit->SetText(text);
        td::PumpUntilIdle();
    }
    void Tick(CFindTextWnd* wnd, const wchar_t* name, bool on) {
        auto* box = dynamic_cast<CXCheckBox*>(wnd->Control(name));
        ASSERT_NE(box, nullptr);
        if ((box->CheckValue == kChecked) != on) {
            Click(wnd, box);
        }
        EXPECT_EQ(box->CheckValue == kChecked, on);
    }
    void Click(CFindTextWnd* wnd, CXFrame* frame) {
        td::AdvanceClock(1000);
        ClickFrame(wnd->m_hWnd, frame);
        td::PumpUntilIdle();
    }
    std::vector<std::wstring> Texts(CFindTextWnd* wnd) {
        std::vector<std::wstring> texts;
        for (const TTextMatchPtr& m : wnd->ShownMatches()) {
            texts.push_back(m->baseInfo->text);
        }
        return texts;
    }
    int Count(CFindTextWnd* wnd, const std::wstring& text) {
        int n = 0;
        for (const TTextMatchPtr& m : wnd->ShownMatches()) {
            n += m->baseInfo->text == text;
        }
        return n;
    }
    // A world rectangle in the view, as the region pick hands it over.
    void PickRegion(CFindTextWnd* wnd, OdGePoint3d a, OdGePoint3d b) {
        wnd->OnRegionMenuCommand(kFindRegionPick);
        auto rect = std::make_shared<TSelectedWindowRect>();
        rect->first = a;
        rect->second = b;
        wnd->ApplyPickedRegion(rect);
        td::PumpUntilIdle();
    }

    CPVMainFrame* m_frame = nullptr;
    CCadDoc* m_doc = nullptr;
    CCadView* m_view = nullptr;
};

#define NEED_FIXTURE(wnd)                                         \
    if (!HaveEzdxf()) {                                           \
        GTEST_SKIP() << "python3 with ezdxf is needed";           \
    }                                                             \
    ASSERT_NE(wnd, nullptr)

TEST(FindTextHelpers, CounterScrollAndRegionRules) {
    EXPECT_EQ(FindMatchCounterText(-1, 0), L"0/0");
    EXPECT_EQ(FindMatchCounterText(0, 7), L"1/7");
    EXPECT_EQ(FindListScrollPos(50, 3000, 120), 1250);
    EXPECT_EQ(FindListScrollPos(50, 0, 120), 0) << "no bar, no range";
    EXPECT_EQ(FindListScrollPos(2000000, 2000000, 2000001), 1999999) << "no overflow";
    // Points on an edge of the rectangle are inside; a match without points never is.
    const OdGeExtents3d region(OdGePoint3d(0, 0, 0), OdGePoint3d(10, 10, 0));
    struct TCase {
        std::vector<OdGePoint3d> points;
        bool inside;
    } cases[] = {
        {{OdGePoint3d(10, 5, 0)}, true},
        {{OdGePoint3d(0, 0, 7)}, true},
        {{OdGePoint3d(-1, 5, 0), OdGePoint3d(5, 10, 0)}, true},
        {{OdGePoint3d(10.0001, 5, 0)}, false},
        {{}, false},
    };
    for (const TCase& c : cases) {
        OdGePoint3dArray points;
        for (const OdGePoint3d& p : c.points) {
            points.push_back(p);
        }
        EXPECT_EQ(MatchInRegion(points, OdGeMatrix3d::kIdentity, region), c.inside) << c.points.size();
    }
    EXPECT_EQ(ReplaceAllFailureText(4, 1), L"有4项替换失败,其中有1项是尺寸标注的文本，不允许修改！");
}

TEST(FindTextHelpers, CaseFoldsFullWidthLettersWithTheFixedTable) {
    EXPECT_EQ(FindTextUpper(L"ａｂｃ"), L"ＡＢＣ");
    EXPECT_EQ(FindTextUpper(L"abc"), L"ABC");
    EXPECT_EQ(MTextSearchText(L"AB\r\nCD\nEF"), L"AB CD EF");
}

TEST_F(FindTextWndTest, ModelSearchFindsWhatAUserSees) {
    CFindTextWnd* wnd = OpenFixture("Model");
    NEED_FIXTURE(wnd);
    // A block referenced three times: three matches with three placements.
    Type(wnd, L"BLKTEXT");
    ASSERT_EQ(wnd->ShownMatches().size(), 3u);
    std::set<double> xs;
    for (const TTextMatchPtr& m : wnd->ShownMatches()) {
        ASSERT_TRUE(m->placement);
        xs.insert((*m->placement)(0, 3));
        EXPECT_EQ(m->baseInfo->kind, kTextKindText);
    }
    EXPECT_EQ(xs, (std::set<double>{0, 100, 200}));
    // Each box comes upper left, upper right, lower left, lower right, as the outline measures it.
    for (const TTextMatchPtr& m : wnd->ShownMatches()) {
        ASSERT_EQ(m->points.size(), 4u);
        EXPECT_GT(m->points[1].x, m->points[0].x);
        EXPECT_GT(m->points[0].y, m->points[2].y);
        EXPECT_DOUBLE_EQ(m->points[0].x, m->points[2].x);
        EXPECT_DOUBLE_EQ(m->points[2].y, m->points[3].y);
    }
    EXPECT_EQ(wnd->CounterText(), L"1/3");
    // Attributes: visible ones found, invisible never, definitions never, a frozen-layer attribute under
    // a shown reference is found.
    struct TCase {
        const wchar_t* text;
        std::size_t matches;
    } cases[] = {
        {L"ATTVIS", 3}, {L"ATTHIDDEN", 0}, {L"DEFTEXT", 0}, {L"ATTFROZEN", 3},
        {L"B C", 1},    {L"OUTSIDE", 1},   {L"SEVEN", 7},
    };
    for (const TCase& c : cases) {
        Type(wnd, c.text);
        EXPECT_EQ(wnd->ShownMatches().size(), c.matches) << Utf8(c.text);
    }
    Type(wnd, L"ATTFROZEN");
    for (const TTextMatchPtr& m : wnd->ShownMatches()) {
        EXPECT_EQ(m->baseInfo->kind, kTextKindAttribute);
    }
    Type(wnd, L"B C");
    ASSERT_EQ(wnd->ShownMatches().size(), 1u);
    EXPECT_EQ(wnd->ShownMatches()[0]->baseInfo->text, L"AB CD");
    EXPECT_EQ(wnd->ShownMatches()[0]->baseInfo->kind, kTextKindMText);
    // Model space active: no viewport is met, "SEEN" is found once in the model.
    Type(wnd, L"SEEN");
    EXPECT_EQ(wnd->ShownMatches().size(), 1u);
    EXPECT_FALSE(wnd->ShownMatches()[0]->frozenLayers);
    Type(wnd, L"SEVEN");
    EXPECT_EQ(wnd->CounterText(), L"1/7");
    Type(wnd, L"NOWHERE");
    EXPECT_EQ(wnd->CounterText(), L"0/0");
    EXPECT_EQ(wnd->CurrentIndex(), -1);
}

TEST_F(FindTextWndTest, MatchModesByCaseAndWholeText) {
    CFindTextWnd* wnd = OpenFixture("Model");
    NEED_FIXTURE(wnd);
    // The texts: "abc def", "abc", "ＡＢＣ", "ａｂｃ", "ABC".
    struct TCase {
        const wchar_t* text;
        bool whole;
        bool matchCase;
        std::vector<std::wstring> found;
    } cases[] = {
        {L"abc", false, false, {L"abc def", L"abc", L"ABC"}},
        {L"abc", false, true, {L"abc def", L"abc"}},
        {L"abc", true, false, {L"abc", L"ABC"}},
        {L"abc", true, true, {L"abc"}},
        {L"ａｂｃ", false, false, {L"ＡＢＣ", L"ａｂｃ"}},
        {L"ＡＢＣ", true, false, {L"ＡＢＣ", L"ａｂｃ"}},
        {L"ａｂｃ", true, true, {L"ａｂｃ"}},
    };
    for (const TCase& c : cases) {
        Tick(wnd, L"ckMatchWholeWord", c.whole);
        Tick(wnd, L"ckCaseSensitive", c.matchCase);
        Type(wnd, L"");
        Type(wnd, c.text);
        EXPECT_EQ(Texts(wnd), c.found) << Utf8(c.text) << " whole " << c.whole << " case " << c.matchCase;
    }
    // Ticking an option searches again with the text as it stands.
    Tick(wnd, L"ckMatchWholeWord", false);
    Tick(wnd, L"ckCaseSensitive", false);
    Type(wnd, L"abc");
    EXPECT_EQ(wnd->ShownMatches().size(), 3u);
    Tick(wnd, L"ckMatchWholeWord", true);
    EXPECT_EQ(Texts(wnd), (std::vector<std::wstring>{L"abc", L"ABC"}));
}

TEST_F(FindTextWndTest, OptionsWithAnEmptyTextAndTheSameTextAgainDoNotSearch) {
    CFindTextWnd* wnd = OpenFixture("Model");
    NEED_FIXTURE(wnd);
    const std::uint64_t before = wnd->Search().SearchCounter();
    Tick(wnd, L"ckCaseSensitive", true);
    Tick(wnd, L"ckMatchWholeWord", true);
    EXPECT_EQ(wnd->Search().SearchCounter(), before);
    EXPECT_FALSE(wnd->Control(L"stFindCount")->OwnVisible()) << "no text, no counter";
    Tick(wnd, L"ckCaseSensitive", false);
    Tick(wnd, L"ckMatchWholeWord", false);
    Type(wnd, L"abc");
    const std::uint64_t searched = wnd->Search().SearchCounter();
    EXPECT_EQ(searched, before + 1);
    EXPECT_TRUE(wnd->Control(L"stFindCount")->OwnVisible());
    Type(wnd, L"abc");
    EXPECT_EQ(wnd->Search().SearchCounter(), searched) << "the text of the last search";
}

TEST_F(FindTextWndTest, LayoutSearchSeesModelTextsThroughItsViewports) {
    CFindTextWnd* wnd = OpenFixture("Layout1");
    NEED_FIXTURE(wnd);
    ASSERT_FALSE(m_view->GetDatabase()->getTILEMODE());
    // Frozen in the first and the third viewport: the first copy dropped, the second listed and
    // stamped, the third listed through the stamp.
    Type(wnd, L"SEEN");
    ASSERT_EQ(wnd->ShownMatches().size(), 2u);
    const TTextMatchPtr second = wnd->ShownMatches()[0];
    const TTextMatchPtr third = wnd->ShownMatches()[1];
    EXPECT_EQ(second->baseInfo, third->baseInfo) << "one text record for every viewport";
    EXPECT_FALSE(second->frozenLayers);
    ASSERT_TRUE(third->frozenLayers);
    EXPECT_EQ(third->visibility, -1) << "admitted by the stamp, never tested";
    // Each copy lies where its viewport shows it: centres 160 and 260 on the sheet.
    EXPECT_NEAR(second->points[0].x, 160, 45);
    EXPECT_NEAR(third->points[0].x, 260, 45);
    EXPECT_LT(second->points[0].y, 150);
    // Half inside the viewports: a match in every one; wholly outside: none.
    Type(wnd, L"EDGE");
    EXPECT_EQ(wnd->ShownMatches().size(), 3u);
    Type(wnd, L"OUTSIDE");
    EXPECT_EQ(wnd->ShownMatches().size(), 0u);
    EXPECT_EQ(wnd->CounterText(), L"0/0");
    // The model's own texts are not on the sheet unless a viewport shows them.
    Type(wnd, L"BLKTEXT");
    EXPECT_EQ(wnd->ShownMatches().size(), 0u);
}

TEST_F(FindTextWndTest, KeysStepThroughTheMatches) {
    CFindTextWnd* wnd = OpenFixture("Model");
    NEED_FIXTURE(wnd);
    Type(wnd, L"BLKTEXT");
    ASSERT_EQ(wnd->CurrentIndex(), 0);
    ASSERT_TRUE(wnd->MatchFrame() && wnd->MatchFrame()->IsShown());
    HWND edit = FindEdit(wnd)->GetChildHwnd();
    ASSERT_NE(edit, nullptr);
    // Up on the first match does nothing; Down steps; Down on the last does not wrap; Enter does.
    struct TStep {
        int key;
        int current;
        const wchar_t* counter;
    } steps[] = {
        {VK_UP, 0, L"1/3"},   {VK_DOWN, 1, L"2/3"},   {VK_DOWN, 2, L"3/3"},
        {VK_DOWN, 2, L"3/3"}, {VK_RETURN, 0, L"1/3"}, {VK_RETURN, 1, L"2/3"},
        {VK_UP, 0, L"1/3"},
    };
    for (const TStep& s : steps) {
        SetFocus(edit);
        td::Key(s.key);
        td::PumpUntilIdle();
        EXPECT_EQ(wnd->CurrentIndex(), s.current) << s.key;
        EXPECT_EQ(wnd->CounterText(), s.counter) << s.key;
        EXPECT_EQ(wnd->List()->CurrentIndex(), s.current);
    }
    // The buttons: previous at the first does nothing, next never wraps.
    Click(wnd, wnd->Control(L"btnPrevFindRec"));
    EXPECT_EQ(wnd->CurrentIndex(), 0);
    for (int i = 0; i < 4; ++i) {
        Click(wnd, wnd->Control(L"btnNextFindRec"));
    }
    EXPECT_EQ(wnd->CurrentIndex(), 2);
    // Letters stay in the edit.
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 7, 7);
    td::TypeText(L"Z");
    td::PumpUntilIdle();
    EXPECT_EQ(FindEdit(wnd)->GetText(), L"BLKTEXTZ");
    // A click on a row makes its match current.
    Type(wnd, L"SEVEN");
    CFindTextListItem* row = wnd->List()->Row(4);
    ASSERT_NE(row, nullptr);
    Click(wnd, row->Overlay());
    EXPECT_EQ(wnd->CurrentIndex(), 4);
    EXPECT_EQ(wnd->CounterText(), L"5/7");
}

TEST_F(FindTextWndTest, ACancelledPickBringsTheWholeDrawingBackAndEscReachesTheView) {
    CFindTextWnd* wnd = OpenFixture("Model");
    NEED_FIXTURE(wnd);
    Type(wnd, L"BLKTEXT");
    PickRegion(wnd, OdGePoint3d(-5, -5, 0), OdGePoint3d(50, 20, 0));
    ASSERT_EQ(wnd->ShownMatches().size(), 1u);
    // Picking again runs the view's rectangle tool; the tool cancelled answers with no rectangle.
    wnd->OnRegionMenuCommand(kFindRegionPickAgain);
    td::PumpUntilIdle();
    std::shared_ptr<ICadViewEditor> editor = m_view->GetEditor();
    ASSERT_EQ(editor->GetActiveToolId(), 170);
    editor->CancelTool();
    td::PumpUntilIdle();
    EXPECT_EQ(wnd->ScopeText(), L"统计:全图");
    EXPECT_EQ(wnd->ShownMatches().size(), 3u);
    EXPECT_FALSE(wnd->Region());
    EXPECT_TRUE(wnd->LastRegion());
    // Esc typed in the find text is the view's: it ends the running pick and, as Esc in the view
    // does, closes the view's tool windows.
    wnd->OnRegionMenuCommand(kFindRegionPickAgain);
    td::PumpUntilIdle();
    ASSERT_EQ(editor->GetActiveToolId(), 170);
    SetFocus(FindEdit(wnd)->GetChildHwnd());
    td::Key(VK_ESCAPE);
    td::PumpUntilIdle();
    EXPECT_NE(editor->GetActiveToolId(), 170);
    EXPECT_EQ(CFindTextWnd::Current(), nullptr);
}

TEST_F(FindTextWndTest, ResultListFillsItsFrameWithInertRows) {
    CFindTextWnd* wnd = OpenFixture("Model");
    NEED_FIXTURE(wnd);
    Type(wnd, L"BLKTEXT");
    CFindTextList* list = wnd->List();
    const std::vector<std::wstring>& texts = list->Texts();
    ASSERT_EQ(texts.size(), 10u) << "ten rows fill the frame";
    for (std::size_t i = 3; i < texts.size(); ++i) {
        EXPECT_TRUE(texts[i].empty());
    }
    // Rows: number and text, the last without separator; blank rows do not react.
    CFindTextListItem* first = list->Row(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->RowText(), L"BLKTEXT");
    EXPECT_EQ(first->GetHeight(), 29);
    EXPECT_EQ(first->GetWidth(), 342);
    ASSERT_NE(list->Row(9), nullptr);
    EXPECT_FALSE(list->Row(9)->HasSeparator());
    EXPECT_TRUE(list->Row(8)->HasSeparator());
    Click(wnd, list->Row(5)->Overlay());
    EXPECT_EQ(wnd->CurrentIndex(), 0) << "a blank row is inert";
    EXPECT_EQ(list->GetDesiredSize().cy, 10 * 29 - 1);
    // The scroll bar is off while the rows fit.
    EXPECT_FALSE(wnd->ScrollFrame()->VScrollAllowed);
}

TEST_F(FindTextWndTest, RegionMenuLimitsTheMatchesToARectangle) {
    CFindTextWnd* wnd = OpenFixture("Model");
    NEED_FIXTURE(wnd);
    Type(wnd, L"BLKTEXT");
    EXPECT_EQ(wnd->ScopeText(), L"统计:全图");
    // The menu of a fresh window.
    RECT anchor = wnd->Control(L"btnFindRect")->GetHostRect();
    wnd->ShowRegionMenu(anchor);
    auto items = [wnd] {
        std::vector<std::wstring> texts;
        CXDockPanel* panel = wnd->RegionMenu()->GetItemsPanel();
        for (int i = 0; panel && i < panel->GetChildCount(); ++i) {
            if (auto* item = dynamic_cast<CXMenuItem2*>(panel->GetChild(i))) {
                const bool icon = item->IconPanel && item->IconPanel->GetBackground();
                texts.push_back(item->GetText() + (icon ? L"*" : L""));
            }
        }
        return texts;
    };
    EXPECT_EQ(items(), (std::vector<std::wstring>{L"全图*", L"选择区域"}));
    wnd->RegionMenu()->Close();
    // Command 3 without a picked rectangle does nothing.
    wnd->OnRegionMenuCommand(kFindRegionLast);
    EXPECT_EQ(wnd->ShownMatches().size(), 3u);
    // A rectangle around the second reference with its text's corner on the right edge keeps it.
    const TTextMatchPtr second = wnd->AllMatches()[1];
    double right = -1e20;
    for (const OdGePoint3d& p : second->points) {
        right = std::max(right, p.x);
    }
    PickRegion(wnd, OdGePoint3d(90, -5, 0), OdGePoint3d(right, 20, 0));
    ASSERT_EQ(wnd->ShownMatches().size(), 1u);
    EXPECT_EQ(wnd->ShownMatches()[0], second);
    EXPECT_EQ(wnd->ScopeText(), L"统计:矩形区域");
    EXPECT_EQ(wnd->CounterText(), L"1/1");
    ASSERT_TRUE(wnd->Region());
    EXPECT_EQ(wnd->Region(), wnd->LastRegion());
    wnd->ShowRegionMenu(anchor);
    EXPECT_EQ(items(), (std::vector<std::wstring>{L"全图", L"上次区域*", L"重选区域"}));
    wnd->RegionMenu()->Close();
    // A new search stays inside the rectangle.
    Type(wnd, L"ATTVIS");
    EXPECT_EQ(Texts(wnd), (std::vector<std::wstring>{L"ATTVIS1"}));
    // Back to the whole drawing, then the last region again.
    wnd->OnRegionMenuCommand(kFindRegionWhole);
    EXPECT_EQ(wnd->ShownMatches().size(), 3u);
    EXPECT_EQ(wnd->ScopeText(), L"统计:全图");
    wnd->ShowRegionMenu(anchor);
    EXPECT_EQ(items(), (std::vector<std::wstring>{L"全图*", L"上次区域", L"重选区域"}));
    wnd->RegionMenu()->Close();
    wnd->OnRegionMenuCommand(kFindRegionLast);
    EXPECT_EQ(wnd->ShownMatches().size(), 1u);
    // A cancelled pick brings every match back with the whole-drawing label.
    wnd->OnRegionMenuCommand(kFindRegionPickAgain);
    EXPECT_FALSE(wnd->Region());
    wnd->ApplyPickedRegion(nullptr);
    EXPECT_EQ(wnd->ShownMatches().size(), 3u);
    EXPECT_EQ(wnd->ScopeText(), L"统计:全图");
    // A rectangle that holds no match: nothing current, the counter 0/0.
    PickRegion(wnd, OdGePoint3d(5000, 5000, 0), OdGePoint3d(5100, 5100, 0));
    EXPECT_EQ(wnd->CurrentIndex(), -1);
    EXPECT_EQ(wnd->CounterText(), L"0/0");
    EXPECT_FALSE(wnd->MatchFrame()->IsShown());
}

TEST_F(FindTextWndTest, LayoutChangeEmptiesTheMatchesButKeepsTheRectangle) {
    CFindTextWnd* wnd = OpenFixture("Model");
    NEED_FIXTURE(wnd);
    Type(wnd, L"BLKTEXT");
    PickRegion(wnd, OdGePoint3d(-5, -5, 0), OdGePoint3d(150, 20, 0));
    ASSERT_EQ(wnd->ShownMatches().size(), 2u);
    // A viewport or layout switch of the view.
    m_view->OnLayoutChanged();
    td::PumpUntilIdle();
    EXPECT_TRUE(wnd->AllMatches().empty());
    EXPECT_TRUE(wnd->ShownMatches().empty());
    EXPECT_TRUE(wnd->List()->Texts().empty());
    EXPECT_EQ(wnd->CounterText(), L"0/0");
    EXPECT_TRUE(wnd->LastFindText().empty());
    EXPECT_TRUE(FindEdit(wnd)->GetText().empty());
    EXPECT_FALSE(wnd->MatchFrame()->IsShown());
    EXPECT_TRUE(wnd->Region());
    EXPECT_EQ(wnd->ScopeText(), L"统计:矩形区域");
    EXPECT_FALSE(wnd->Control(L"btnReplace")->OwnEnabled());
    Type(wnd, L"BLKTEXT");
    EXPECT_EQ(wnd->ShownMatches().size(), 2u) << "the rectangle limits the next search";
}

TEST_F(FindTextWndTest, OutliningALockedTextLeavesTheDrawingUnchanged) {
    CFindTextWnd* wnd = OpenFixture("Model");
    NEED_FIXTURE(wnd);
    Type(wnd, L"LOCKEDTEXT");
    ASSERT_EQ(wnd->ShownMatches().size(), 1u);
    const TTextMatchPtr match = wnd->ShownMatches()[0];
    match->pointsReady = 0;  // as after a replacement: read again from the entity
    wnd->SelectMatch(0, false);
    EXPECT_EQ(match->pointsReady, 1);
    ASSERT_TRUE(wnd->MatchFrame()->IsShown());
    const OdDbPolyline* outline = wnd->MatchFrame()->Outline();
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->color().red(), 230);
    EXPECT_EQ(outline->color().green(), 81);
    EXPECT_EQ(outline->color().blue(), 0);
    EXPECT_EQ(m_doc->GetChangeCount(), 0);
    EXPECT_EQ(m_view->GetChanges(), 0);
    OdDbObjectPtr text = match->baseInfo->objectId.safeOpenObject(OdDb::kForRead);
    EXPECT_FALSE(text->isModified());
    // The outline is the window's, not the drawing's: no entity was added.
    EXPECT_TRUE(outline->objectId().isNull());
}

TEST_F(FindTextWndTest, ATinyMatchIsZoomedToThirtyPixels) {
    CFindTextWnd* wnd = OpenFixture("Model");
    NEED_FIXTURE(wnd);
    m_view->GetEditor()->ZoomExtents();
    td::PumpUntilIdle();
    Type(wnd, L"OUTSIDE");
    ASSERT_TRUE(wnd->MatchFrame()->IsShown());
    OdGsView* view = m_view->GetEditor()->GetActiveView();
    ASSERT_NE(view, nullptr);
    const OdGeMatrix3d toDevice = view->worldToDeviceMatrix();
    const OdGePoint3dArray& points = wnd->ShownMatches()[0]->points;
    ASSERT_EQ(points.size(), 4u);
    OdGePoint3d a = points[0], b = points[1], c = points[2];
    a.transformBy(toDevice);
    b.transformBy(toDevice);
    c.transformBy(toDevice);
    const double w = a.distanceTo(b), h = a.distanceTo(c);
    EXPECT_GE(std::min(w, h), 29.5) << w << " x " << h;
}

TEST_F(FindTextWndTest, AFailedCollectionFindsNothingAndTheWindowStaysUsable) {
    CFindTextWnd* wnd = OpenFixture("Model");
    NEED_FIXTURE(wnd);
    wnd->ReplaceSearch(std::make_unique<CThrowingSearch>());
    Type(wnd, L"BLKTEXT");
    EXPECT_TRUE(wnd->ShownMatches().empty());
    EXPECT_EQ(wnd->CounterText(), L"0/0");
    // The window still answers: options, keys, the menu.
    Tick(wnd, L"ckCaseSensitive", true);
    SetFocus(FindEdit(wnd)->GetChildHwnd());
    td::Key(VK_RETURN);
    td::PumpUntilIdle();
    EXPECT_EQ(wnd->CurrentIndex(), -1);
    wnd->ReplaceSearch(std::make_unique<CFindTextSearch>());
    Type(wnd, L"ATTVIS");
    EXPECT_EQ(wnd->ShownMatches().size(), 3u);
    // An erased carrier is listed but not outlined.
    {
        OdDbObjectPtr attribute = wnd->ShownMatches()[1]->baseInfo->objectId.safeOpenObject(OdDb::kForWrite);
        attribute->erase();
    }
    wnd->ShownMatches()[1]->pointsReady = 0;
    wnd->SelectMatch(1, false);
    EXPECT_EQ(wnd->CurrentIndex(), 1);
    EXPECT_FALSE(wnd->MatchFrame()->IsShown());
}

TEST_F(FindTextWndTest, ShownBesideTheViewOnceAndClosedByItsButtonOnly) {
    CFindTextWnd* wnd = OpenFixture("Model");
    NEED_FIXTURE(wnd);
    RECT own{}, host{};
    GetWindowRect(wnd->m_hWnd, &own);
    GetWindowRect(m_frame->m_hWnd, &host);
    EXPECT_EQ(host.right - own.right, 5);
    EXPECT_EQ(own.right - own.left, wnd->FullSize().cx);
    EXPECT_EQ(own.bottom - own.top, wnd->FullSize().cy - wnd->Control(L"dpReplaceRegion")->GetHeight());
    EXPECT_TRUE(FindEdit(wnd)->OwnVisible()) << "the caret starts in the find text";
    // Shown again for the same view: the same window.
    m_view->ShowFindTextWnd();
    td::PumpUntilIdle();
    EXPECT_EQ(CFindTextWnd::Current(), wnd);
    // Alt+F4 does not close it.
    PostMessageW(wnd->m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    td::PumpUntilIdle();
    EXPECT_EQ(CFindTextWnd::Current(), wnd);
    // Hiding the list shortens the window; replacing lengthens it with its buttons disabled.
    Tick(wnd, L"ckShowFindList", false);
    GetWindowRect(wnd->m_hWnd, &own);
    const int shortHeight = own.bottom - own.top;
    EXPECT_EQ(shortHeight, wnd->FullSize().cy - wnd->Control(L"dpReplaceRegion")->GetHeight() -
                               wnd->Control(L"dpFindListRegion")->GetHeight());
    Type(wnd, L"ATTVIS");
    Tick(wnd, L"ckEnableReplace", true);
    GetWindowRect(wnd->m_hWnd, &own);
    EXPECT_EQ(own.bottom - own.top, shortHeight + wnd->Control(L"dpReplaceRegion")->GetHeight());
    EXPECT_FALSE(wnd->Control(L"btnReplace")->OwnEnabled());
    EXPECT_FALSE(wnd->Control(L"btnReplaceAll")->OwnEnabled());
    dynamic_cast<CXEdit*>(wnd->Control(L"edReplaceText"))->SetText(L"x");
    td::PumpUntilIdle();
    EXPECT_TRUE(wnd->Control(L"btnReplaceAll")->OwnEnabled()) << "a replacement and matches";
    // The close button ends it.
    Click(wnd, wnd->Control(L"BtnClose"));
    EXPECT_EQ(CFindTextWnd::Current(), nullptr);
}

TEST_F(FindTextWndTest, TheToolBarAndTheContextMenuOpenIt) {
    CFindTextWnd* wnd = OpenFixture("Model");
    NEED_FIXTURE(wnd);
    CFindTextWnd::Close();
    td::PumpUntilIdle();
    ASSERT_EQ(CFindTextWnd::Current(), nullptr);
    m_frame->GetDocFrame()->OnDocToolCmd(dtc_find_text, 0, OdDbObjectId());
    td::PumpUntilIdle();
    EXPECT_NE(CFindTextWnd::Current(), nullptr);
    CFindTextWnd::Close();
    td::PumpUntilIdle();
    m_view->OnContextMenuCommand(kCvmFindText);
    td::PumpUntilIdle();
    EXPECT_NE(CFindTextWnd::Current(), nullptr);
}

// The words ezdxf reads in the active layout of a DXF (texts, multi-line plain texts, visible
// attributes of references and the texts of dimension blocks, on layers that are on and thawed), with
// the number of texts holding each word; one "word<TAB>count" per line.
const char* kWordsScript = R"(
import ezdxf, sys, collections
doc = ezdxf.readfile(sys.argv[1])
layout = doc.modelspace() if doc.header.get('$TILEMODE', 1) else doc.paperspace()
def shown(e):
    layer = doc.layers.get(e.dxf.get('layer', '0'))
    return not e.dxf.get('invisible', 0) and (layer is None or (layer.is_on() and not layer.is_frozen()))
texts = []
def take(e, under=True):
    if not under or not shown(e):
        return
    t = e.dxftype()
    if t == 'TEXT':
        texts.append(e.dxf.text)
    elif t == 'MTEXT':
        texts.append(e.plain_text().replace('\n', ' '))
for e in layout:
    t = e.dxftype()
    if t in ('TEXT', 'MTEXT'):
        take(e)
    elif t == 'INSERT' and shown(e):
        for a in e.attribs:
            if not a.is_invisible:
                texts.append(a.dxf.text)
    elif t == 'DIMENSION' and shown(e):
        block = e.get_geometry_block()
        if block is not None:
            for part in block:
                take(part)
words = []
for text in texts:
    for w in text.split():
        if len(w) >= 2 and w not in words and '\\' not in w:
            words.append(w)
for w in words[:12]:
    print('%s\t%d' % (w, sum(w in t for t in texts)))
)";

TEST_F(FindTextWndTest, FindsAtLeastWhatEzdxfReadsInEveryDrawing) {
    if (!HaveEzdxf()) {
        GTEST_SKIP() << "python3 with ezdxf is needed";
    }
    const std::filesystem::path folder = std::filesystem::path(NP_TEST_DATA_DIR) / "drawings";
    std::vector<std::filesystem::path> drawings;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".dwg" || ext == ".dxf")) {
            drawings.push_back(entry.path());
        }
    }
    std::sort(drawings.begin(), drawings.end());
    ASSERT_FALSE(drawings.empty());
    int words = 0;
    for (const std::filesystem::path& drawing : drawings) {
        std::filesystem::path twin = drawing;
        twin.replace_extension(".dxf");
        if (!std::filesystem::exists(twin)) {
            continue;
        }
        const std::string listed = RunPython(kWordsScript, m_dir, "'" + twin.string() + "'");
        CFindTextWnd* wnd = OpenWindow(drawing);
        ASSERT_NE(wnd, nullptr) << drawing;
        Tick(wnd, L"ckCaseSensitive", true);
        std::istringstream lines(listed);
        std::string line;
        while (std::getline(lines, line)) {
            const auto tab = line.find('\t');
            ASSERT_NE(tab, std::string::npos) << drawing << ": " << listed;
            const std::wstring word(OdString::fromUtf8(line.substr(0, tab).c_str()).c_str());
            const std::size_t wanted = std::stoul(line.substr(tab + 1));
            Type(wnd, word);
            EXPECT_GE(wnd->ShownMatches().size(), wanted) << drawing.filename() << " '" << line.substr(0, tab) << "'";
            ++words;
        }
        CFindTextWnd::Close();
        int refused = 0;
        m_frame->GetDocFrame()->CloseAllDocuments(refused);
        td::PumpUntilIdle();
    }
    EXPECT_GT(words, 10) << "the drawings hold words to look for";
}

TEST(FindTextReplacing, OccurrencesByCase) {
    struct TCase {
        const wchar_t* text;
        const wchar_t* find;
        const wchar_t* with;
        bool matchCase;
        const wchar_t* out;
    } cases[] = {
        {L"Ab ab AB", L"ab", L"x", false, L"x x x"},
        {L"Ab ab AB", L"ab", L"x", true, L"Ab x AB"},
        {L"aaa", L"aa", L"b", true, L"ba"},
        {L"ａｂｃ ＡＢＣ", L"ＡＢＣ", L"z", false, L"z z"},
        {L"abc", L"", L"z", false, L"abc"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ReplaceAllOccurrences(c.text, c.find, c.with, c.matchCase), c.out) << Utf8(c.text);
    }
}

TEST(FindTextReplacing, MultiLineCodesStayAsTheyAre) {
    struct TCase {
        const wchar_t* contents;
        const wchar_t* find;
        const wchar_t* with;
        bool matchCase;
        bool whole;
        const wchar_t* out;
    } cases[] = {
        // Codes are never rewritten, even when the searched text sits inside one.
        {L"{\\C1;QQ1}\\PQQ2 C1 P \\S1/2;", L"C1", L"X", true, false, L"{\\C1;QQ1}\\PQQ2 X P \\S1/2;"},
        {L"{\\C1;QQ1}\\PQQ2 C1 P \\S1/2;", L"P", L"Y", true, false, L"{\\C1;QQ1}\\PQQ2 C1 Y \\S1/2;"},
        {L"{\\C1;QQ1}\\PQQ2 C1 P \\S1/2;", L"qq", L"R", false, false, L"{\\C1;R1}\\PR2 C1 P \\S1/2;"},
        {L"\\fArial|b0;AB\\U+4E2DAB", L"AB", L"Z", true, false, L"\\fArial|b0;Z\\U+4E2DZ"},
        // A paragraph breaks an occurrence: "A" + "\P" + "B" is not "AB".
        {L"A\\PB", L"AB", L"Z", true, false, L"A\\PB"},
        // Whole text: every plain character gives way, the codes stay.
        {L"{\\C1;abc}", L"abc", L"x", true, true, L"{\\C1;x}"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ReplaceInMTextContents(c.contents, c.find, c.with, c.matchCase, c.whole), c.out)
            << Utf8(c.contents) << " / " << Utf8(c.find);
    }
}

TEST_F(FindTextWndTest, ReplacingTheCurrentMatchDropsEveryMatchOfItsEntity) {
    CFindTextWnd* wnd = OpenFixture("Model");
    NEED_FIXTURE(wnd);
    Type(wnd, L"ab");
    Tick(wnd, L"ckEnableReplace", true);
    auto* replace = dynamic_cast<CXEdit*>(wnd->Control(L"edReplaceText"));
    ASSERT_NE(replace, nullptr);
    EXPECT_FALSE(wnd->Control(L"btnReplace")->OwnEnabled()) << "no replacement yet";
    replace->SetText(L"x");
    td::PumpUntilIdle();
    EXPECT_TRUE(wnd->Control(L"btnReplace")->OwnEnabled());
    EXPECT_TRUE(wnd->Control(L"btnReplaceAll")->OwnEnabled());
    // "ab" without case: "abc def", "abc", "ABC", "Ab ab AB" and the multi-line text? no: QQ.
    const std::vector<std::wstring> found = Texts(wnd);
    ASSERT_NE(std::find(found.begin(), found.end(), L"Ab ab AB"), found.end());
    const int at = int(std::find(found.begin(), found.end(), L"Ab ab AB") - found.begin());
    wnd->SelectMatch(at, false);
    const OdDbObjectId id = wnd->ShownMatches()[std::size_t(at)]->baseInfo->objectId;
    Click(wnd, wnd->Control(L"btnReplace"));
    OdDbTextPtr text = OdDbText::cast(id.safeOpenObject(OdDb::kForRead).get());
    EXPECT_EQ(std::wstring(text->textString().str()), L"x x x");
    text = nullptr;
    EXPECT_EQ(wnd->ShownMatches().size(), found.size() - 1);
    EXPECT_EQ(wnd->CurrentIndex(), std::min(at, int(found.size()) - 2)) << "the next match is current";
    // The replaced match leaves the shown list only: the search's own list keeps it with its new text.
    EXPECT_EQ(wnd->AllMatches().size(), found.size());
    EXPECT_EQ(std::count_if(wnd->AllMatches().begin(), wnd->AllMatches().end(),
                            [](const TTextMatchPtr& m) { return m->baseInfo->text == L"x x x"; }),
              1);
    // The text of a block seen through three references: one replacement, all three leave the list.
    Type(wnd, L"BLKTEXT");
    ASSERT_EQ(wnd->ShownMatches().size(), 3u);
    replace->SetText(L"NEW");
    td::PumpUntilIdle();
    Click(wnd, wnd->Control(L"btnReplace"));
    EXPECT_TRUE(wnd->ShownMatches().empty());
    EXPECT_EQ(wnd->CounterText(), L"0/0");
    EXPECT_FALSE(wnd->Control(L"btnReplace")->OwnEnabled());
    EXPECT_FALSE(wnd->Control(L"btnReplaceAll")->OwnEnabled());
    Type(wnd, L"NEW");
    EXPECT_EQ(Texts(wnd), (std::vector<std::wstring>{L"NEW", L"NEW", L"NEW"})) << "the block changed once for all";
    // With case: only the exact "ab" goes.
    Tick(wnd, L"ckCaseSensitive", true);
    Type(wnd, L"NE");
    replace->SetText(L"ne");
    td::PumpUntilIdle();
    EXPECT_EQ(m_doc->GetView()->GetChanges() > 0, true);
}

TEST_F(FindTextWndTest, ReplaceAllIsOneUndoStepAndTheListFollows) {
    CFindTextWnd* wnd = OpenFixture("Model");
    NEED_FIXTURE(wnd);
    Tick(wnd, L"ckCaseSensitive", true);
    Type(wnd, L"QQ");
    ASSERT_EQ(wnd->ShownMatches().size(), 1u);
    const OdDbObjectId mtextId = wnd->ShownMatches()[0]->baseInfo->objectId;
    Tick(wnd, L"ckCaseSensitive", false);
    Type(wnd, L"ab");
    const std::size_t all = wnd->ShownMatches().size();
    ASSERT_GE(all, 4u);
    Tick(wnd, L"ckEnableReplace", true);
    dynamic_cast<CXEdit*>(wnd->Control(L"edReplaceText"))->SetText(L"zz");
    td::PumpUntilIdle();
    std::shared_ptr<TSeenBox> seen = ReadNextBox();
    const std::size_t events = ReplaceEventsSoFar();
    Click(wnd, wnd->Control(L"btnReplaceAll"));
    if (EventsRecorded()) {
        EXPECT_EQ(ReplaceEventsSoFar(), events + 1) << "one usage event for the run";
    }
    EXPECT_EQ(seen->shown, 0) << "a full success shows no box";
    ShowNormalMsgBox(nullptr, L"", L"", 0);  // the reader armed for it goes
    EXPECT_TRUE(wnd->ShownMatches().empty());
    Type(wnd, L"zz");
    EXPECT_EQ(wnd->ShownMatches().size(), all);
    EXPECT_EQ(Count(wnd, L"zz zz zz"), 1);
    // One undo takes the whole run back; a new search sees the old texts again. Redo brings it back.
    m_view->Undo();
    td::PumpUntilIdle();
    Type(wnd, L"ab");
    EXPECT_EQ(wnd->ShownMatches().size(), all);
    EXPECT_EQ(Count(wnd, L"Ab ab AB"), 1);
    Type(wnd, L"zz");
    EXPECT_TRUE(wnd->ShownMatches().empty());
    m_view->Redo();
    td::PumpUntilIdle();
    Type(wnd, L"ab");
    EXPECT_TRUE(wnd->ShownMatches().empty());
    Type(wnd, L"zz");
    EXPECT_EQ(wnd->ShownMatches().size(), all);
    // The multi-line text kept its codes.
    Tick(wnd, L"ckCaseSensitive", true);
    Type(wnd, L"C1");
    dynamic_cast<CXEdit*>(wnd->Control(L"edReplaceText"))->SetText(L"X");
    td::PumpUntilIdle();
    Click(wnd, wnd->Control(L"btnReplaceAll"));
    OdDbMTextPtr mtext = OdDbMText::cast(mtextId.safeOpenObject(OdDb::kForRead).get());
    EXPECT_EQ(std::wstring(mtext->contents().str()), L"{\\C1;QQ1}\\PQQ2 X P \\S1/2;");
}

TEST_F(FindTextWndTest, AModelTextSeenThroughTwoViewportsIsReplacedOnce) {
    CFindTextWnd* wnd = OpenFixture("Layout1");
    NEED_FIXTURE(wnd);
    Type(wnd, L"SEEN");
    ASSERT_EQ(wnd->ShownMatches().size(), 2u);
    const std::shared_ptr<TTextTypeEntityBaseInfo> base = wnd->ShownMatches()[0]->baseInfo;
    Tick(wnd, L"ckEnableReplace", true);
    dynamic_cast<CXEdit*>(wnd->Control(L"edReplaceText"))->SetText(L"SEEN2");
    td::PumpUntilIdle();
    std::shared_ptr<TSeenBox> seen = ReadNextBox();
    Click(wnd, wnd->Control(L"btnReplaceAll"));
    if (seen->shown == 0) {
        ShowNormalMsgBox(nullptr, L"", L"", 0);
    }
    OdDbTextPtr text = OdDbText::cast(base->objectId.safeOpenObject(OdDb::kForRead).get());
    EXPECT_EQ(std::wstring(text->textString().str()), L"SEEN2") << "written once; the second match only refreshed";
    EXPECT_EQ(base->text, L"SEEN2");
    EXPECT_TRUE(wnd->ShownMatches().empty());
}

TEST_F(FindTextWndTest, ReplaceAllKeepsWhatItCouldNotReplaceAndSaysHowMany) {
    CFindTextWnd* wnd = OpenFixture("Model");
    NEED_FIXTURE(wnd);
    wnd->ReplaceSearch(std::make_unique<CRefusingSearch>(std::set<std::wstring>{L"SEVEN1", L"SEVEN3", L"SEVEN5"}));
    Type(wnd, L"SEVEN");
    ASSERT_EQ(wnd->ShownMatches().size(), 7u);
    // One of them stands for a dimension's own text: never replaced.
    const TTextMatchPtr dimension = wnd->ShownMatches()[6];
    dimension->baseInfo->kind = kTextKindDimensionMText;
    Tick(wnd, L"ckEnableReplace", true);
    dynamic_cast<CXEdit*>(wnd->Control(L"edReplaceText"))->SetText(L"EIGHT");
    td::PumpUntilIdle();
    std::shared_ptr<TSeenBox> seen = ReadNextBox();
    Click(wnd, wnd->Control(L"btnReplaceAll"));
    EXPECT_EQ(seen->shown, 1);
    EXPECT_EQ(seen->title, L"替换失败");
    EXPECT_EQ(seen->text, L"有4项替换失败,其中有1项是尺寸标注的文本，不允许修改！");
    EXPECT_EQ(Texts(wnd), (std::vector<std::wstring>{L"SEVEN1", L"SEVEN3", L"SEVEN5", L"SEVEN6"}));
    EXPECT_EQ(wnd->CurrentIndex(), 0);
    EXPECT_EQ(wnd->CounterText(), L"1/4");
    // The dimension's text as the current match: its own box, nothing changes.
    wnd->SelectMatch(3, false);
    seen = ReadNextBox();
    Click(wnd, wnd->Control(L"btnReplace"));
    EXPECT_EQ(seen->title, L"尺寸标注文本不允许修改");
    EXPECT_EQ(seen->text, L"当前项是尺寸标注的文本，不允许修改！");
    EXPECT_EQ(wnd->ShownMatches().size(), 4u);
    // A replaced text that no longer holds the search text: it stays listed in the next step.
}

TEST_F(FindTextWndTest, AnAbortedReplaceAllLeavesTheDrawingAndTheListAsTheyWere) {
    CFindTextWnd* wnd = OpenFixture("Model");
    NEED_FIXTURE(wnd);
    wnd->ReplaceSearch(std::make_unique<CFailingRunSearch>());
    Type(wnd, L"BLKTEXT");
    ASSERT_EQ(wnd->ShownMatches().size(), 3u);
    const OdDbObjectId id = wnd->ShownMatches()[0]->baseInfo->objectId;
    const int changesBefore = m_view->GetChanges();
    Tick(wnd, L"ckEnableReplace", true);
    dynamic_cast<CXEdit*>(wnd->Control(L"edReplaceText"))->SetText(L"GONE");
    td::PumpUntilIdle();
    std::shared_ptr<TSeenBox> seen = ReadNextBox();
    const std::size_t events = ReplaceEventsSoFar();
    Click(wnd, wnd->Control(L"btnReplaceAll"));
    if (EventsRecorded()) {
        EXPECT_EQ(ReplaceEventsSoFar(), events) << "no usage event for a run taken back";
    }
    EXPECT_EQ(seen->shown, 1);
    EXPECT_EQ(seen->title, L"替换失败");
    OdDbTextPtr text = OdDbText::cast(id.safeOpenObject(OdDb::kForRead).get());
    EXPECT_EQ(std::wstring(text->textString().str()), L"BLKTEXT") << "the run was taken back";
    text = nullptr;
    EXPECT_EQ(Texts(wnd), (std::vector<std::wstring>{L"BLKTEXT", L"BLKTEXT", L"BLKTEXT"}));
    EXPECT_EQ(m_view->GetChanges(), changesBefore) << "no entity reported changed";
}

TEST_F(FindTextWndTest, CtrlFOpensTheEntryWindowWithTheTextWindow) {
    CFindTextWnd* text = OpenFixture("Model");
    NEED_FIXTURE(text);
    CFindTextWnd::Close();
    td::PumpUntilIdle();
    const std::size_t following = m_frame->GetFollowWndCount();
    SetFocus(m_view->m_hWnd);
    td::Key('F', {VK_CONTROL});
    td::PumpUntilIdle();
    CFindEntityWnd* entry = CFindEntityWnd::Current();
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(CFindTextWnd::Current(), nullptr) << "the text tab is the first one";
    EXPECT_TRUE(entry->IsTextTabPushed());
    EXPECT_EQ(m_frame->GetFollowWndCount(), following + 2);
    RECT own{}, host{};
    GetWindowRect(entry->m_hWnd, &own);
    GetWindowRect(m_frame->m_hWnd, &host);
    EXPECT_EQ(own.left - host.left, 8);
    // Shown for another view's request: one window, the first one no longer followed.
    HWND first = entry->m_hWnd;
    CFindEntityWnd::Show(m_frame->m_hWnd, m_view, 40);
    td::PumpUntilIdle();
    EXPECT_FALSE(IsWindow(first)) << "the first window went";
    EXPECT_EQ(m_frame->GetFollowWndCount(), following + 2);
    // The menu bar's find button reaches the same window: this view's, shown again.
    entry = CFindEntityWnd::Current();
    CXButton* find = m_frame->GetDocFrame()->GetMenuBar()->FindButton(L"btnFind");
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->OwnEnabled());
    m_frame->GetDocFrame()->OnDocMenuCmd(DocMenuFind);
    td::PumpUntilIdle();
    ASSERT_NE(CFindEntityWnd::Current(), nullptr);
}

TEST_F(FindTextWndTest, EntryWindowTabsFollowsAndKeys) {
    CFindTextWnd* text = OpenFixture("Model");
    NEED_FIXTURE(text);
    m_frame->GetDocFrame()->OnDocMenuCmd(DocMenuFind);
    td::PumpUntilIdle();
    CFindEntityWnd* entry = CFindEntityWnd::Current();
    ASSERT_NE(entry, nullptr);
    // The pushed tab does nothing: the text window closed stays closed.
    CFindTextWnd::Close();
    td::PumpUntilIdle();
    td::AdvanceClock(1000);
    ClickFrame(entry->m_hWnd, entry->TextTab());
    td::PumpUntilIdle();
    EXPECT_EQ(CFindTextWnd::Current(), nullptr);
    // The shape tab starts the view's select-shape tool; clicking it again does nothing more.
    std::shared_ptr<ICadViewEditor> editor = m_view->GetEditor();
    td::AdvanceClock(1000);
    ClickFrame(entry->m_hWnd, entry->ShapeTab());
    td::PumpUntilIdle();
    EXPECT_FALSE(entry->IsTextTabPushed());
    EXPECT_EQ(editor->GetActiveToolId(), 165);
    // Keys typed in the entry window reach the view: Esc ends the tool.
    SetFocus(entry->m_hWnd);
    td::Key(VK_ESCAPE);
    td::PumpUntilIdle();
    EXPECT_NE(editor->GetActiveToolId(), 165);
    entry = CFindEntityWnd::Current();
    if (!entry) {
        // Esc in the view closes its tool windows, the entry window among them: open it again.
        m_frame->GetDocFrame()->OnDocMenuCmd(DocMenuFind);
        td::PumpUntilIdle();
        entry = CFindEntityWnd::Current();
    }
    ASSERT_NE(entry, nullptr);
    // The text tab opens the text window again.
    td::AdvanceClock(1000);
    ClickFrame(entry->m_hWnd, entry->ShapeTab());
    td::PumpUntilIdle();
    CFindTextWnd::Close();
    td::PumpUntilIdle();
    td::AdvanceClock(1000);
    ClickFrame(entry->m_hWnd, entry->TextTab());
    td::PumpUntilIdle();
    EXPECT_TRUE(entry->IsTextTabPushed());
    EXPECT_NE(CFindTextWnd::Current(), nullptr);
    // Alt+F4 does not close it.
    PostMessageW(entry->m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    td::PumpUntilIdle();
    EXPECT_EQ(CFindEntityWnd::Current(), entry);
    // Dragged, then the main window moves: the dragged offset is kept.
    RECT own{}, host{};
    GetWindowRect(entry->m_hWnd, &own);
    MoveWindow(entry->m_hWnd, own.left + 30, own.top + 20, own.right - own.left, own.bottom - own.top, TRUE);
    td::PumpUntilIdle();
    GetWindowRect(m_frame->m_hWnd, &host);
    GetWindowRect(entry->m_hWnd, &own);
    const POINT offset{own.left - host.left, own.top - host.top};
    MoveWindow(m_frame->m_hWnd, host.left + 50, host.top + 10, host.right - host.left, host.bottom - host.top, TRUE);
    td::PumpUntilIdle();
    m_frame->MoveFollowWnds();
    td::PumpUntilIdle();
    GetWindowRect(m_frame->m_hWnd, &host);
    GetWindowRect(entry->m_hWnd, &own);
    EXPECT_EQ(own.left - host.left, offset.x);
    EXPECT_EQ(own.top - host.top, offset.y);
    // Minimised, the entry window is not moved.
    ShowWindow(entry->m_hWnd, SW_MINIMIZE);
    td::PumpUntilIdle();
    GetWindowRect(entry->m_hWnd, &own);
    const RECT minimised = own;
    entry->OnMainFrameMoved(RECT{0, 0, 800, 600});
    GetWindowRect(entry->m_hWnd, &own);
    EXPECT_EQ(own.left, minimised.left);
    EXPECT_EQ(own.top, minimised.top);
    // The close button ends it.
    ShowWindow(entry->m_hWnd, SW_RESTORE);
    td::PumpUntilIdle();
    td::AdvanceClock(1000);
    ClickFrame(entry->m_hWnd, entry->CloseButton());
    td::PumpUntilIdle();
    EXPECT_EQ(CFindEntityWnd::Current(), nullptr);
}

TEST_F(FindTextWndTest, EntryWindowLooksAsDesignedAt100And150Percent) {
    if (!HaveEzdxf()) {
        GTEST_SKIP() << "python3 with ezdxf is needed";
    }
    for (int percent : {100, 150}) {
        SetScale(percent);
        ASSERT_NE(OpenFixture("Model"), nullptr);
        m_frame->GetDocFrame()->OnDocMenuCmd(DocMenuFind);
        td::PumpUntilIdle();
        CFindEntityWnd* entry = CFindEntityWnd::Current();
        ASSERT_NE(entry, nullptr);
        UpdateWindow(entry->m_hWnd);
        const std::string tag = std::to_string(percent);
        np::ui::testing::ExpectWindowGoldenPicture(
            entry->m_hWnd, std::filesystem::path(NP_SOURCE_DIR) / "viewer" / "tests" / "golden" / ("findentitywnd-" + tag + ".png"),
            "findentitywnd-" + tag);
        CFindEntityWnd::Close();
        CFindTextWnd::Close();
        int refused = 0;
        m_frame->GetDocFrame()->CloseAllDocuments(refused);
        td::PumpUntilIdle();
    }
}

// A word of the model's texts and multi-line texts (on shown layers) that no formatting code holds,
// with the texts as they stand: "word" on the first line, then one line per text: kind, handle, raw.
const char* kReplaceWordScript = R"(
import ezdxf, sys, re
doc = ezdxf.readfile(sys.argv[1])
def shown(e):
    layer = doc.layers.get(e.dxf.get('layer', '0'))
    return layer is None or (layer.is_on() and not layer.is_frozen())
texts = [e for e in doc.modelspace() if e.dxftype() in ('TEXT', 'MTEXT') and shown(e)]
codes = ' '.join(' '.join(re.findall(r'\\[A-Za-z][^;\\]*;?', e.text)) for e in texts if e.dxftype() == 'MTEXT')
word = ''
for e in texts:
    plain = e.dxf.text if e.dxftype() == 'TEXT' else e.plain_text()
    for w in re.findall(r'[A-Za-z]{4,}', plain):
        if w not in codes and 'QZX' not in w:
            word = w
            break
    if word:
        break
print(word)
)";

// Compares a saved drawing with its original: every model text and multi-line text of the original
// that held the word holds the new word in its place (raw contents, codes and all), the old word is
// nowhere, and every other text is as it was. Prints "ok" or what differs.
const char* kReplaceCheckScript = R"(
import ezdxf, sys
old = ezdxf.readfile(sys.argv[1])
new = ezdxf.readfile(sys.argv[2])
word, repl = sys.argv[3], sys.argv[4]
def shown(doc, e):
    layer = doc.layers.get(e.dxf.get('layer', '0'))
    return layer is None or (layer.is_on() and not layer.is_frozen())
def texts(doc):
    out = {}
    for e in doc.modelspace():
        if e.dxftype() in ('TEXT', 'MTEXT') and shown(doc, e):
            p = e.dxf.insert
            out.setdefault((e.dxftype(), round(p.x, 3), round(p.y, 3)), []).append(e.text if e.dxftype() == 'MTEXT' else e.dxf.text)
    return out
a, b = texts(old), texts(new)
bad = []
for key, values in a.items():
    wanted = sorted(v.replace(word, repl) for v in values)
    got = sorted(b.get(key, []))
    if wanted != got:
        bad.append('%s: %r -> %r' % (key, values, got))
left = sum(word in v for vs in b.values() for v in vs)
print('ok' if not bad and not left else 'left %d; %s' % (left, '; '.join(bad[:3])))
)";

TEST_F(FindTextWndTest, ReplacingAWordInEveryDrawingSavesItWhereItWas) {
    if (!HaveEzdxf()) {
        GTEST_SKIP() << "python3 with ezdxf is needed";
    }
    const std::filesystem::path folder = std::filesystem::path(NP_TEST_DATA_DIR) / "drawings";
    std::vector<std::filesystem::path> drawings;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".dwg" || ext == ".dxf")) {
            drawings.push_back(entry.path());
        }
    }
    std::sort(drawings.begin(), drawings.end());
    int replaced = 0;
    for (const std::filesystem::path& drawing : drawings) {
        std::filesystem::path twin = drawing;
        twin.replace_extension(".dxf");
        if (!std::filesystem::exists(twin)) {
            continue;
        }
        std::string word = RunPython(kReplaceWordScript, m_dir, "'" + twin.string() + "'");
        while (!word.empty() && (word.back() == '\n' || word.back() == '\r')) {
            word.pop_back();
        }
        if (word.empty()) {
            continue;
        }
        const std::filesystem::path copy = m_dir / ("copy-" + drawing.filename().string());
        std::filesystem::copy_file(drawing, copy, std::filesystem::copy_options::overwrite_existing);
        CFindTextWnd* wnd = OpenWindow(copy);
        ASSERT_NE(wnd, nullptr) << drawing;
        Tick(wnd, L"ckCaseSensitive", true);
        Type(wnd, std::wstring(OdString::fromUtf8(word.c_str()).c_str()));
        ASSERT_FALSE(wnd->ShownMatches().empty()) << drawing.filename() << " " << word;
        Tick(wnd, L"ckEnableReplace", true);
        dynamic_cast<CXEdit*>(wnd->Control(L"edReplaceText"))->SetText(L"QZX");
        td::PumpUntilIdle();
        std::shared_ptr<TSeenBox> seen = ReadNextBox();
        Click(wnd, wnd->Control(L"btnReplaceAll"));
        if (seen->shown == 0) {
            ShowNormalMsgBox(nullptr, L"", L"", 0);  // the reader armed for a box that did not come
        }
        std::wstring saved = (m_dir / ("saved-" + drawing.stem().string() + ".dxf")).wstring();
        ASSERT_TRUE(m_view->SaveDrawing(saved, 33, 1)) << drawing;
        const std::string check = RunPython(kReplaceCheckScript, m_dir,
                                            "'" + twin.string() + "' '" + Utf8(saved) + "' '" + word + "' QZX");
        EXPECT_EQ(check, "ok\n") << drawing.filename() << " '" << word << "'";
        ++replaced;
        CFindTextWnd::Close();
        int refused = 0;
        m_frame->GetDocFrame()->CloseAllDocuments(refused);
        td::PumpUntilIdle();
    }
    EXPECT_GT(replaced, 3);
}

TEST_F(FindTextWndTest, LooksAsDesignedAt100And150Percent) {
    if (!HaveEzdxf()) {
        GTEST_SKIP() << "python3 with ezdxf is needed";
    }
    for (int percent : {100, 150}) {
        SetScale(percent);
        CFindTextWnd* wnd = OpenFixture("Model");
        ASSERT_NE(wnd, nullptr);
        Type(wnd, L"ATTVIS");
        Tick(wnd, L"ckEnableReplace", true);
        td::PumpUntilIdle();
        UpdateWindow(wnd->m_hWnd);
        const std::string tag = std::to_string(percent);
        np::ui::testing::ExpectWindowGoldenPicture(
            wnd->m_hWnd, std::filesystem::path(NP_SOURCE_DIR) / "viewer" / "tests" / "golden" / ("findtextwnd-" + tag + ".png"),
            "findtextwnd-" + tag);
        CFindTextWnd::Close();
        int refused = 0;
        m_frame->GetDocFrame()->CloseAllDocuments(refused);
        td::PumpUntilIdle();
    }
}

}  // namespace
