// The layer manager over real drawings in the viewer: the list against ezdxf's reading of every shared
// drawing, the rows' nine cells editing through the drawing's layer cache (one undo step each, taken
// back by the view), the question before the current layer goes off, the refusals and their boxes,
// the search, new and delete, the context menu, the virtual list, the window's size and place, and its
// look at 100 and 150 percent.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "app/PVConfigMgr.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kithost/CadLayerCacheMge.h"
#include "ui/controls/tests/ControlPictures.h"
#include "view/CadEditor.h"
#include "view/CadView.h"
#include "view/tools/ViewToolClasses.h"
#include "viewer/panels/layers/ConfirmCloseCurLayerBox.h"
#include "viewer/panels/layers/LayerMgeWnd.h"
#include "viewer/tests/ViewerTestSupport.h"

using namespace np::viewer::testing;

namespace {

std::string RunPython(const std::string& script, const std::filesystem::path& dir) {
    const std::filesystem::path path = dir / "script.py";
    std::ofstream(path) << script;
    std::string out;
    if (FILE* p = ::popen(("/usr/bin/python3 " + path.string() + " 2>&1").c_str(), "r")) {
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

// What a box said: its title and text, read as it runs, then closed.
struct TSeenBox {
    std::wstring title;
    std::wstring text;
    bool shown = false;
};

std::wstring LabelText(HWND box, const wchar_t* name) {
    auto* label = dynamic_cast<CXStatic*>(FindElement(box, name));
    return label ? label->GetText() : std::wstring();
}

void ReadNextBox(TSeenBox& seen) {
    CShellBox::OnNextModalRun([&seen](HWND box) {
        seen.shown = true;
        seen.title = LabelText(box, L"stTitle");
        seen.text = LabelText(box, L"stText");
        PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
}

// The fixture: "0", Defpoints, a layer of a reference, a layer holding a line, 图层1 and 图层3, names
// for the search, the current layer "Cur", and enough layers that the list scrolls.
const char* kFixtureScript = R"(
import ezdxf, sys
doc = ezdxf.new('R2010')
xr = doc.layers.add('XR|Walls')
xr.dxf.flags = 16 | 32
doc.layers.add('InUse')
doc.modelspace().add_line((0, 0), (100, 100), dxfattribs={'layer': 'InUse'})
for name in ['图层1', '图层3', 'xABCx', 'abc', 'ＡＢＣ', 'Free']:
    doc.layers.add(name)
cur = doc.layers.add('Cur')
doc.header['$CLAYER'] = 'Cur'
doc.modelspace().add_circle((50, 50), 20, dxfattribs={'layer': 'Cur'})
for i in range(40):
    doc.layers.add('L%02d' % i, color=(i % 7) + 1)
doc.saveas(sys.argv[1] if len(sys.argv) > 1 else OUT)
)";

class LayerMgeWndTest : public ViewerTest {
protected:
    void SetUp() override {
        RegisterDraggerBaseClasses();
        RegisterViewToolClasses();
        InstallCadEditorFactory();
        ViewerTest::SetUp();
        CLayerMgeWnd::ForgetPosition();
        CPVConfigMgr* config = CPVConfigMgr::GetInstance();
        config->nohintforclosecurlayer = 0;
        config->layerwndwidth = 0;
        config->layerwndheight = 0;
        m_frame = ShowMainWindow();
    }
    void TearDown() override {
        CLayerMgeWnd::Close();
        ViewerTest::TearDown();
        UnregisterViewToolClasses();
        UnregisterDraggerBaseClasses();
    }
    // Opens the fixture drawing (made by ezdxf) and the layer manager over it.
    CLayerMgeWnd* OpenFixture() {
        if (!HaveEzdxf()) {
            return nullptr;
        }
        const std::filesystem::path file = m_dir / "layers.dxf";
        const std::string out = RunPython(std::string("OUT = r'") + file.string() + "'\n" + kFixtureScript, m_dir);
        EXPECT_TRUE(std::filesystem::exists(file)) << out;
        return OpenManager(file);
    }
    CLayerMgeWnd* OpenManager(const std::filesystem::path& file) {
        m_doc = OpenAndWait(file.wstring());
        if (!m_doc) {
            return nullptr;
        }
        m_view = m_doc->GetView();
        m_view->ShowLayerMgeWnd();
        td::PumpUntilIdle();
        return CLayerMgeWnd::Current();
    }
    std::shared_ptr<CCadLayerCacheMge> Cache() { return m_view->GetLayerCacheMge(); }
    OdDbObjectId Layer(const wchar_t* name) {
        std::vector<std::shared_ptr<TCadLayerCacheData>> all;
        Cache()->GetLayerList(all);
        for (const auto& r : all) {
            if (r->name == name) {
                return r->id;
            }
        }
        return OdDbObjectId();
    }
    // The row index of a layer in the list, -1 when it is not shown.
    int IndexOf(CLayerMgeWnd* wnd, const wchar_t* name) {
        const auto& layers = wnd->List()->Layers();
        for (std::size_t i = 0; i < layers.size(); ++i) {
            if (layers[i]->name == name) {
                return int(i);
            }
        }
        return -1;
    }
    // The built row of a layer, scrolled into view first.
    CLayerListItem* RowOf(CLayerMgeWnd* wnd, const wchar_t* name) {
        const int index = IndexOf(wnd, name);
        if (index < 0) {
            return nullptr;
        }
        // At the top of the view (or in the last screen): a built row may still lie below the view.
        wnd->ScrollFrame()->SetVScrollPos(index * wnd->List()->Param().rowHeight);
        td::PumpUntilIdle();
        return wnd->List()->BuiltRow(index);
    }
    // A click as a person makes it: apart from the last one, so that two are never a double click.
    void Click(CLayerMgeWnd* wnd, CXFrame* frame) {
        td::AdvanceClock(1000);
        ClickFrame(wnd->m_hWnd, frame);
        td::PumpUntilIdle();
    }
    bool IsOff(const wchar_t* name) { return Cache()->IsLayerOff(Layer(name)) != 0; }

    CPVMainFrame* m_frame = nullptr;
    CCadDoc* m_doc = nullptr;
    CCadView* m_view = nullptr;
};

}  // namespace

TEST(LayerListWindowTest, VisibleRowsCoverTheViewPlusOneAndTheLastScreenPastTheEnd) {
    struct Case {
        int records, viewHeight, rowHeight, scroll;
        int first, count;
    } cases[] = {
        {0, 280, 28, 0, 0, 0},        // nothing to show
        {3, 280, 28, 0, 0, 3},        // fewer records than the view holds
        {100, 280, 28, 0, 0, 11},     // ten rows in view and one more
        {100, 280, 28, 27, 0, 11},    // a partly scrolled first row stays
        {100, 280, 28, 28, 1, 11},    // one row scrolled away
        {100, 290, 28, 0, 0, 12},     // a part row at the bottom counts
        {100, 280, 28, 2800, 89, 11}, // past the end: the last screen
        {100, 280, 28, 2772, 99, 1},  // the last row at the top
        {5000, 280, 28, 139720, 4990, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.records << " " << c.viewHeight << " " << c.scroll);
        const TLayerListWindow w = VisibleLayerRows(c.records, c.viewHeight, c.rowHeight, c.scroll);
        EXPECT_EQ(w.first, c.first);
        EXPECT_EQ(w.count, c.count);
    }
}

TEST(LayerNamesTest, FirstFreeNameAndSearchKeys) {
    auto record = [](const wchar_t* name) {
        auto r = std::make_shared<TCadLayerCacheData>();
        r->name = name;
        return r;
    };
    EXPECT_EQ(FirstFreeLayerName({record(L"0")}), L"图层1");
    EXPECT_EQ(FirstFreeLayerName({record(L"图层1"), record(L"图层3")}), L"图层2");
    EXPECT_EQ(FirstFreeLayerName({record(L"图层1"), record(L"图层2"), record(L"图层3")}), L"图层4");
    // The comparison is exact: other spellings do not take the name.
    EXPECT_EQ(FirstFreeLayerName({record(L"图层01"), record(L"图层1 ")}), L"图层1");

    const CLayerList::Records all = {record(L"xABCx"), record(L"abc"), record(L"ＡＢＣ"), record(L"ab"),
                                     record(L"ｘａｂｃ")};
    auto names = [](const CLayerList::Records& kept) {
        std::wstring joined;
        for (const auto& r : kept) {
            joined += r->name + L";";
        }
        return joined;
    };
    EXPECT_EQ(names(FilterLayers(all, L"abc")), L"xABCx;abc;");
    EXPECT_EQ(names(FilterLayers(all, L"ABC")), L"xABCx;abc;");
    // Full-width letters fold like the others, whatever the locale.
    EXPECT_EQ(names(FilterLayers(all, L"ａｂｃ")), L"ＡＢＣ;ｘａｂｃ;");
    EXPECT_EQ(names(FilterLayers(all, L"zz")), L"");
    EXPECT_EQ(LayerSearchKey(L"aＢｃ图"), L"AＢＣ图");
}

TEST_F(LayerMgeWndTest, TheListHoldsExactlyTheLayersEzdxfReadsOfEveryDrawing) {
    if (!HaveEzdxf()) {
        GTEST_SKIP() << "python3 with ezdxf is needed";
    }
    const std::filesystem::path drawings = std::filesystem::path(NP_TEST_DATA_DIR) / "drawings";
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(drawings)) {
        const std::filesystem::path file = entry.path();
        if (!entry.is_regular_file() || (file.extension() != ".dwg" && file.extension() != ".dxf")) {
            continue;
        }
        // ezdxf reads DXF: a DWG is compared with its DXF twin.
        std::filesystem::path dxf = file;
        dxf.replace_extension(".dxf");
        if (!std::filesystem::exists(dxf)) {
            continue;
        }
        SCOPED_TRACE(file.filename().string());
        const std::string expected = RunPython(
            "import ezdxf\n"
            "path = r'" + dxf.string() + "'\n"
            "raw = open(path, errors='ignore').read().replace('\\r', '').upper().split('\\n')\n"
            "doc = ezdxf.readfile(path)\n"
            // Releases before 2000 (as the file says: ezdxf raises R13 and R14 to 2000) have no plot flag, and
            // ezdxf adds a Defpoints layer to a file without one: neither is the file's.
            "at = raw.index('$ACADVER')\n"
            "old = raw[at + 2].strip() < 'AC1015'\n"
            "print('old' if old else 'new')\n"
            "for l in doc.layers:\n"
            "    if l.dxf.name.upper() == 'DEFPOINTS' and 'DEFPOINTS' not in raw: continue\n"
            "    lt = l.dxf.get('linetype', 'Continuous')\n"
            "    plot = '-' if old else str(l.dxf.get('plot', 1))\n"
            "    print('%s|%d|%d|%d|%d|%s|%d|%s' % (l.dxf.name.upper(), l.is_off(), l.is_frozen(), "
            "l.is_locked(), abs(l.dxf.color), lt.upper(), l.dxf.get('lineweight', -3), plot))\n",
            m_dir);
        std::multiset<std::string> theirs;
        std::istringstream lines(expected);
        std::string release;
        std::getline(lines, release);
        for (std::string line; std::getline(lines, line);) {
            theirs.insert(line);
        }
        ASSERT_FALSE(theirs.empty()) << expected;
        const std::filesystem::path copy = m_dir / file.filename();
        std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
        CLayerMgeWnd* wnd = OpenManager(copy);
        ASSERT_NE(wnd, nullptr);
        std::multiset<std::string> ours;
        for (const auto& r : wnd->List()->Layers()) {
            std::wstring lineType = L"CONTINUOUS";
            if (!r->lineTypeId.isNull()) {
                OdDbSymbolTableRecordPtr lt = OdDbSymbolTableRecord::cast(r->lineTypeId.openObject().get());
                lineType = lt ? std::wstring(lt->getName().c_str()) : lineType;
            }
            char line[512];
            const char* plot = release == "old" ? "-" : r->isPlottable ? "1" : "0";
            std::snprintf(line, sizeof line, "%s|%d|%d|%d|%d|%s|%d|%s", Utf8(LayerSearchKey(r->name)).c_str(),
                          r->isOff ? 1 : 0, r->isFrozen ? 1 : 0, r->isLocked ? 1 : 0, int(r->color.colorIndex()),
                          Utf8(LayerSearchKey(lineType)).c_str(), r->lineWeight, plot);
            ours.insert(line);
        }
        EXPECT_EQ(ours, theirs);
        CLayerMgeWnd::Close();
        int refused = 0;
        m_frame->GetDocFrame()->CloseAllDocuments(refused);
        td::PumpUntilIdle();
        ++compared;
    }
    EXPECT_GT(compared, 10);
}

TEST_F(LayerMgeWndTest, RowCellsEditTheDrawingOneUndoStepEach) {
    if (!HaveEzdxf()) {
        GTEST_SKIP() << "python3 with ezdxf is needed";
    }
    CLayerMgeWnd* wnd = OpenFixture();
    ASSERT_NE(wnd, nullptr);
    EXPECT_STREQ(wnd->GetWndClassName(), L"QZQJ_LayerMgeWnd_Cls");
    auto* current = dynamic_cast<CXStatic*>(wnd->Control(L"stCurLayerName"));
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->GetText(), L"Cur");

    CLayerListItem* row = RowOf(wnd, L"Free");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->OffButton()->Face, 2);
    EXPECT_EQ(row->Marker()->Face, 1);
    // A click on an icon changes the layer and leaves the selection alone.
    Click(wnd, row->OffButton());
    EXPECT_TRUE(IsOff(L"Free"));
    EXPECT_EQ(row->OffButton()->Face, 1);
    EXPECT_EQ(row->OffButton()->GetToolTip(), L"关");
    EXPECT_EQ(wnd->SelectedIndex(), -1);
    Click(wnd, row->LockedButton());
    EXPECT_EQ(row->LockedButton()->Face, 1);
    EXPECT_TRUE(row->Record()->isLocked);
    Click(wnd, row->FrozenButton());
    EXPECT_TRUE(Cache()->IsLayerFrozen(Layer(L"Free")));
    Click(wnd, row->PlotButton());
    EXPECT_EQ(row->PlotButton()->Face, 2);
    row->OnColorChanged(OdCmColor::fromACI(3));
    EXPECT_EQ(Cache()->GetLayerColor(Layer(L"Free")).colorIndex(), 3);
    row->OnLineWeightChanged(50);
    EXPECT_EQ(Cache()->GetLayerLineWeight(Layer(L"Free")), 50);

    // Each change is one step of the view's undo, the rows follow.
    m_view->Undo();
    td::PumpUntilIdle();
    EXPECT_NE(Cache()->GetLayerLineWeight(Layer(L"Free")), 50);
    EXPECT_EQ(Cache()->GetLayerColor(Layer(L"Free")).colorIndex(), 3);
    for (int i = 0; i < 4; ++i) {
        m_view->Undo();
    }
    td::PumpUntilIdle();
    EXPECT_TRUE(IsOff(L"Free"));
    EXPECT_FALSE(Cache()->IsLayerFrozen(Layer(L"Free")));
    m_view->Undo();
    td::PumpUntilIdle();
    EXPECT_FALSE(IsOff(L"Free"));
    row = RowOf(wnd, L"Free");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->OffButton()->Face, 2);

    // The same colour again calls nothing: no event reaches the cache's observers.
    std::vector<int> events;
    Cache()->AddObserver(this, [&events](CadLayerCacheMgeEvent e, OdDbObjectId, std::size_t) { events.push_back(e); });
    row->OnColorChanged(row->Record()->color);
    EXPECT_TRUE(events.empty());
    // Clicking the marker of the current layer does nothing; another layer's marker makes it current.
    CLayerListItem* cur = RowOf(wnd, L"Cur");
    ASSERT_NE(cur, nullptr);
    EXPECT_EQ(cur->Marker()->Face, 2);
    Click(wnd, cur->Marker());
    EXPECT_TRUE(events.empty());
    row = RowOf(wnd, L"Free");
    Click(wnd, row->Marker());
    EXPECT_EQ(m_view->GetDatabase()->getCLAYER(), Layer(L"Free"));
    EXPECT_EQ(row->Marker()->Face, 2);
    EXPECT_EQ(current->GetText(), L"Free");
    cur = RowOf(wnd, L"Cur");
    ASSERT_NE(cur, nullptr);
    EXPECT_EQ(cur->Marker()->Face, 1) << "the old current row loses its marker";
    Cache()->RemoveObserver(this);
}

TEST_F(LayerMgeWndTest, SwitchingOffTheCurrentLayerAsksUnlessToldNotTo) {
    if (!HaveEzdxf()) {
        GTEST_SKIP() << "python3 with ezdxf is needed";
    }
    CLayerMgeWnd* wnd = OpenFixture();
    ASSERT_NE(wnd, nullptr);
    CLayerListItem* cur = RowOf(wnd, L"Cur");
    ASSERT_NE(cur, nullptr);
    // Cancel and the close button leave the layer on.
    for (const wchar_t* answer : {L"btnCancel", L"BtnClose"}) {
        bool asked = false;
        CShellBox::OnNextModalRun([&asked, answer](HWND box) {
            asked = CConfirmCloseCurLayerBox::Current() != nullptr;
            dynamic_cast<CXButton*>(FindElement(box, answer))->OnClick();
        });
        Click(wnd, cur->OffButton());
        EXPECT_TRUE(asked) << Utf8(answer);
        EXPECT_FALSE(IsOff(L"Cur"));
        EXPECT_EQ(cur->OffButton()->Face, 2);
    }
    ClickInNextBox(L"btnOK");
    Click(wnd, cur->OffButton());
    EXPECT_TRUE(IsOff(L"Cur"));
    // Switching it on again and another layer off never asks.
    Click(wnd, cur->OffButton());
    EXPECT_FALSE(IsOff(L"Cur"));
    CLayerListItem* other = RowOf(wnd, L"Free");
    Click(wnd, other->OffButton());
    EXPECT_TRUE(IsOff(L"Free"));
    EXPECT_EQ(CConfirmCloseCurLayerBox::Current(), nullptr);

    // Ticked, then Cancel: stored at once, the layer stays on, and the next time nobody asks.
    cur = RowOf(wnd, L"Cur");
    CShellBox::OnNextModalRun([](HWND box) {
        auto* check = dynamic_cast<CXCheckBox*>(FindElement(box, L"ckNoHint"));
        ASSERT_NE(check, nullptr);
        ClickFrame(box, check);
        td::PumpUntil([] { return CPVConfigMgr::GetInstance()->nohintforclosecurlayer == 1; }, 5000);
        dynamic_cast<CXButton*>(FindElement(box, L"btnCancel"))->OnClick();
    });
    Click(wnd, cur->OffButton());
    EXPECT_EQ(CPVConfigMgr::GetInstance()->nohintforclosecurlayer, 1);
    EXPECT_FALSE(IsOff(L"Cur"));
    Click(wnd, cur->OffButton());
    EXPECT_TRUE(IsOff(L"Cur")) << "switched off without a question";
}

TEST_F(LayerMgeWndTest, RefusedChangesShowTheirBoxAndLeaveTheCellAsTheDrawingHasIt) {
    if (!HaveEzdxf()) {
        GTEST_SKIP() << "python3 with ezdxf is needed";
    }
    CLayerMgeWnd* wnd = OpenFixture();
    ASSERT_NE(wnd, nullptr);
    TSeenBox seen;
    CLayerListItem* cur = RowOf(wnd, L"Cur");
    ReadNextBox(seen);
    Click(wnd, cur->FrozenButton());
    EXPECT_EQ(seen.title, L"冻结图层失败");
    EXPECT_EQ(seen.text, L"不能冻结当前图层");
    EXPECT_FALSE(Cache()->IsLayerFrozen(Layer(L"Cur")));
    EXPECT_EQ(cur->FrozenButton()->Face, 2);

    // A frozen layer cannot become current.
    CLayerListItem* free = RowOf(wnd, L"Free");
    Click(wnd, free->FrozenButton());
    ASSERT_TRUE(Cache()->IsLayerFrozen(Layer(L"Free")));
    seen = {};
    ReadNextBox(seen);
    Click(wnd, free->Marker());
    EXPECT_EQ(seen.title, L"设置当前图层失败");
    EXPECT_EQ(seen.text, L"图层\"Free\"已被冻结，无法置为当前图层，请先解冻。");
    EXPECT_EQ(m_view->GetDatabase()->getCLAYER(), Layer(L"Cur"));

    // The name of "0" cannot be edited.
    CLayerListItem* zero = RowOf(wnd, L"0");
    ASSERT_NE(zero, nullptr);
    seen = {};
    ReadNextBox(seen);
    zero->OnNameDoubleClick();
    td::PumpUntilIdle();
    EXPECT_EQ(seen.text, L"不允许修改预定义图层的名称。");
    EXPECT_FALSE(zero->NameField()->IsEditing());
    EXPECT_EQ(zero->NameField()->Editable, 0);

    // Typing refuses the thirteen characters and stops at 255.
    CLayerListItem* abc = RowOf(wnd, L"abc");
    CQZEditEx* name = abc->NameField();
    name->BeginEdit();
    td::PumpUntilIdle();
    SendMessageW(name->Edit()->GetChildHwnd(), EM_SETSEL, 0, -1);
    td::TypeText(L"a<b*c|d");
    td::PumpUntilIdle();
    EXPECT_EQ(name->Edit()->GetText(), L"abcd");
    EXPECT_EQ(name->Edit()->LimitTextCount, 255);
    // A name the drawing already has is refused: the box tells, the cell shows the real name again.
    name->Edit()->SetText(L"Free");
    seen = {};
    ReadNextBox(seen);
    name->Commit();
    td::PumpUntilIdle();
    EXPECT_EQ(seen.title, L"更名失败");
    EXPECT_EQ(seen.text, L"图层\"abc\"更名为\"Free\"失败");
    EXPECT_EQ(abc->Record()->name, L"abc");
    EXPECT_EQ(name->TextValue, L"abc");
    EXPECT_EQ(name->Label()->GetText(), L"abc");
    // An emptied name comes back without a call to the cache.
    std::vector<int> events;
    Cache()->AddObserver(this, [&events](CadLayerCacheMgeEvent e, OdDbObjectId, std::size_t) { events.push_back(e); });
    name->BeginEdit();
    SendMessageW(name->Edit()->GetChildHwnd(), EM_SETSEL, 0, -1);
    name->Edit()->SetText(L"");
    name->Commit();
    td::PumpUntilIdle();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(name->Label()->GetText(), L"abc");
    // A good name is written.
    name->BeginEdit();
    name->Edit()->SetText(L"墙体");
    name->Commit();
    td::PumpUntilIdle();
    EXPECT_EQ(events, std::vector<int>{kLayerName});
    EXPECT_FALSE(Layer(L"墙体").isNull());
    EXPECT_EQ(abc->Record()->name, L"墙体");
    Cache()->RemoveObserver(this);
}

TEST_F(LayerMgeWndTest, SearchFiltersByNameAndShowsTheEmptyPanel) {
    if (!HaveEzdxf()) {
        GTEST_SKIP() << "python3 with ezdxf is needed";
    }
    CLayerMgeWnd* wnd = OpenFixture();
    ASSERT_NE(wnd, nullptr);
    const int all = wnd->List()->Count();
    auto* edit = dynamic_cast<CXEdit*>(wnd->Control(L"edSearchLayer"));
    auto* label = dynamic_cast<CXStatic*>(wnd->Control(L"stSearchLayer"));
    CXFrame* region = wnd->Control(L"dpListRegion");
    CXFrame* empty = wnd->Control(L"dpSearchEmpty");
    CXFrame* cancel = wnd->Control(L"btnCancelSearch");
    ASSERT_TRUE(edit && label && region && empty && cancel);
    EXPECT_EQ(label->GetText(), L"搜索图层");
    EXPECT_FALSE(cancel->OwnVisible());
    // A press on the box opens the edit where the label was.
    Click(wnd, wnd->Control(L"dpSearchLayer"));
    EXPECT_TRUE(edit->OwnVisible());
    EXPECT_FALSE(label->OwnVisible());
    td::TypeText(L"abc");
    td::PumpUntilIdle();
    auto shown = [wnd] {
        std::wstring joined;
        for (const auto& r : wnd->List()->Layers()) {
            joined += r->name + L";";
        }
        return joined;
    };
    EXPECT_EQ(shown(), L"xABCx;abc;");
    EXPECT_TRUE(cancel->OwnVisible());
    // Only the case changes: the same search stays, with its selection.
    wnd->OnItemEvent(1, LayerItemSelect);
    edit->SetText(L"ABC");
    td::PumpUntilIdle();
    EXPECT_EQ(wnd->SelectedIndex(), 1);
    EXPECT_EQ(wnd->SearchText(), L"abc");
    // A new layer made during a search joins the shown rows, selected and opened for renaming.
    Click(wnd, wnd->Control(L"btnNewLayer"));
    EXPECT_EQ(shown(), L"xABCx;abc;图层2;");
    EXPECT_EQ(wnd->SelectedIndex(), 2);
    ASSERT_NE(wnd->List()->BuiltRow(2), nullptr);
    EXPECT_TRUE(wnd->List()->BuiltRow(2)->NameField()->IsEditing());
    EXPECT_TRUE(wnd->List()->BuiltRow(2)->IsSelected());
    // Full-width letters fold too.
    edit->SetText(L"ａｂｃ");
    td::PumpUntilIdle();
    EXPECT_EQ(shown(), L"ＡＢＣ;");
    // Nothing found: the empty panel takes the list's place.
    edit->SetText(L"nothing-like-it");
    td::PumpUntilIdle();
    EXPECT_EQ(wnd->List()->Count(), 0);
    EXPECT_EQ(wnd->List()->GetDesiredSize().cy, 0);
    EXPECT_FALSE(region->OwnVisible());
    EXPECT_TRUE(empty->OwnVisible());
    // Cancel: every layer again and the placeholder.
    Click(wnd, cancel);
    EXPECT_EQ(wnd->List()->Count(), all + 1);
    EXPECT_TRUE(region->OwnVisible());
    EXPECT_FALSE(empty->OwnVisible());
    EXPECT_FALSE(cancel->OwnVisible());
    EXPECT_TRUE(label->OwnVisible());
    EXPECT_EQ(label->GetText(), L"搜索图层");
    EXPECT_EQ(edit->GetText(), L"");
}

TEST_F(LayerMgeWndTest, NewAndDeleteFollowTheirRules) {
    if (!HaveEzdxf()) {
        GTEST_SKIP() << "python3 with ezdxf is needed";
    }
    CLayerMgeWnd* wnd = OpenFixture();
    ASSERT_NE(wnd, nullptr);
    wnd->NewLayer();
    td::PumpUntilIdle();
    EXPECT_FALSE(Layer(L"图层2").isNull()) << "图层1 and 图层3 exist";
    const int last = wnd->List()->Count() - 1;
    EXPECT_EQ(wnd->List()->Layers()[std::size_t(last)]->name, L"图层2");
    ASSERT_NE(wnd->List()->BuiltRow(last), nullptr) << "scrolled to the end";
    EXPECT_TRUE(wnd->List()->BuiltRow(last)->NameField()->IsEditing());
    wnd->List()->BuiltRow(last)->NameField()->Commit();
    td::PumpUntilIdle();

    struct Case {
        const wchar_t* layer;
        const wchar_t* text;
    } refused[] = {
        {L"Cur", L"不能删除当前图层！"},
        {L"0", L"不能删除“0”和“Defpoints”预定义图层！"},
        {L"Defpoints", L"不能删除“0”和“Defpoints”预定义图层！"},
        {L"XR|Walls", L"不能删除依赖外部参照的图层！"},
        {L"InUse", L"图层“InUse”包含有图型，不允许删除！"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(Utf8(c.layer));
        const int index = IndexOf(wnd, c.layer);
        ASSERT_GE(index, 0);
        TSeenBox seen;
        ReadNextBox(seen);
        wnd->DeleteLayer(index);
        td::PumpUntilIdle();
        EXPECT_EQ(seen.title, L"删除失败");
        EXPECT_EQ(seen.text, c.text);
        EXPECT_EQ(IndexOf(wnd, c.layer), index) << "the row stays";
        EXPECT_FALSE(Layer(c.layer).isNull());
    }
    const int count = wnd->List()->Count();
    wnd->DeleteLayer(IndexOf(wnd, L"图层3"));
    td::PumpUntilIdle();
    EXPECT_TRUE(Layer(L"图层3").isNull());
    EXPECT_EQ(wnd->List()->Count(), count - 1);
    EXPECT_EQ(IndexOf(wnd, L"图层3"), -1);
    EXPECT_EQ(wnd->SelectedIndex(), -1);
    EXPECT_FALSE(wnd->Control(L"btnDelLayer")->IsEnabled());
    // Undo in the view brings the layer back into the list.
    m_view->Undo();
    td::PumpUntilIdle();
    EXPECT_FALSE(Layer(L"图层3").isNull());
    EXPECT_GE(IndexOf(wnd, L"图层3"), 0);
}

TEST_F(LayerMgeWndTest, SelectionSetsTheButtonsAndTheContextMenu) {
    if (!HaveEzdxf()) {
        GTEST_SKIP() << "python3 with ezdxf is needed";
    }
    CLayerMgeWnd* wnd = OpenFixture();
    ASSERT_NE(wnd, nullptr);
    CXFrame* setCurrent = wnd->Control(L"btnSetCurLayer");
    CXFrame* remove = wnd->Control(L"btnDelLayer");
    CXFrame* hideOthers = wnd->Control(L"btnHideOtherLayer");
    EXPECT_FALSE(setCurrent->IsEnabled() || remove->IsEnabled() || hideOthers->IsEnabled());
    struct Case {
        const wchar_t* layer;
        bool setCurrent, remove;
    } cases[] = {{L"Cur", false, false}, {L"0", true, false}, {L"Defpoints", true, false}, {L"Free", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.layer));
        CLayerListItem* row = RowOf(wnd, c.layer);
        ASSERT_NE(row, nullptr);
        Click(wnd, row->NameField());
        EXPECT_EQ(wnd->SelectedIndex(), IndexOf(wnd, c.layer));
        EXPECT_TRUE(row->IsSelected());
        EXPECT_EQ(setCurrent->IsEnabled(), c.setCurrent);
        EXPECT_EQ(remove->IsEnabled(), c.remove);
        EXPECT_TRUE(hideOthers->IsEnabled());
        wnd->ShowContextMenu(POINT{300, 300});
        td::PumpUntilIdle();
        ASSERT_NE(wnd->Menu(), nullptr);
        std::map<std::wstring, bool> enabled;
        CXDockPanel* items = wnd->Menu()->GetItemsPanel();
        for (int i = 0; i < items->GetChildCount(); ++i) {
            if (auto* item = dynamic_cast<CXMenuItem2*>(items->GetChild(i))) {
                enabled[item->GetText()] = item->IsEnabled();
            }
        }
        EXPECT_EQ(enabled.size(), 9u);
        for (const wchar_t* always : {L"新建图层", L"关闭其他", L"全部打开", L"全部冻结", L"全部解冻", L"全部锁定", L"全部解锁"}) {
            EXPECT_TRUE(enabled[always]) << Utf8(always);
        }
        EXPECT_EQ(enabled[L"设为当前"], c.setCurrent);
        EXPECT_EQ(enabled[L"删除图层"], c.remove);
        ::ShowWindow(wnd->Menu()->m_hWnd, SW_HIDE);
    }
    // The menu's all-layer command runs once the menu is done: every layer off but the current one.
    CLayerListItem* free = RowOf(wnd, L"Free");
    Click(wnd, free->NameField());
    wnd->OnMenuCommand(kLayerMenuHideOthers);
    EXPECT_FALSE(IsOff(L"abc")) << "deferred";
    td::PumpUntilIdle();
    EXPECT_TRUE(IsOff(L"abc"));
    EXPECT_FALSE(IsOff(L"Free"));
    wnd->OnMenuCommand(kLayerMenuShowAll);
    wnd->OnMenuCommand(kLayerMenuLockAll);
    td::PumpUntilIdle();
    EXPECT_FALSE(IsOff(L"abc"));
    EXPECT_TRUE(RowOf(wnd, L"abc")->Record()->isLocked);
    EXPECT_EQ(RowOf(wnd, L"abc")->LockedButton()->Face, 1);
}

TEST_F(LayerMgeWndTest, TheListStaysVirtualAndFollowsChangesMadeElsewhere) {
    if (!HaveEzdxf()) {
        GTEST_SKIP() << "python3 with ezdxf is needed";
    }
    CLayerMgeWnd* wnd = OpenFixture();
    ASSERT_NE(wnd, nullptr);
    CLayerList* list = wnd->List();
    const int rowHeight = list->Param().rowHeight;
    EXPECT_EQ(list->GetDesiredSize().cy, list->Count() * rowHeight);
    const int viewRows = (wnd->ScrollFrame()->GetHeight() + rowHeight - 1) / rowHeight + 1;
    EXPECT_EQ(int(list->Rows().size()), viewRows);
    ASSERT_GT(list->Count(), viewRows + 5);

    // The selected row keeps its look when it scrolls away and back.
    Click(wnd, list->BuiltRow(1)->NameField());
    wnd->ScrollFrame()->SetVScrollPos(INT_MAX);
    td::PumpUntilIdle();
    EXPECT_EQ(list->BuiltRow(1), nullptr);
    ASSERT_NE(list->BuiltRow(list->Count() - 1), nullptr) << "the last rows show at the end";
    EXPECT_LE(int(list->Rows().size()), viewRows);
    // A change made elsewhere (the tool bar) to a layer scrolled away reaches its record.
    const std::wstring first = list->Layers()[2]->name;
    ASSERT_TRUE(Cache()->SetLayerOff(Layer(first.c_str()), 1));
    EXPECT_TRUE(list->Layers()[2]->isOff);
    // ... and to a visible row at once.
    CLayerListItem* lastRow = list->BuiltRow(list->Count() - 1);
    ASSERT_TRUE(Cache()->SetLayerLocked(lastRow->Record()->id, 1));
    EXPECT_EQ(lastRow->LockedButton()->Face, 1);
    wnd->ScrollFrame()->SetVScrollPos(0);
    td::PumpUntilIdle();
    ASSERT_NE(list->BuiltRow(1), nullptr);
    EXPECT_TRUE(list->BuiltRow(1)->IsSelected());
    EXPECT_FALSE(list->BuiltRow(0)->IsSelected());
    EXPECT_EQ(list->BuiltRow(2)->OffButton()->Face, 1) << "rebuilt with the change";
    // A new current layer set elsewhere moves the marker and the name above the list.
    ASSERT_TRUE(Cache()->SetCurrentLayer(Layer(L"0")));
    EXPECT_EQ(dynamic_cast<CXStatic*>(wnd->Control(L"stCurLayerName"))->GetText(), L"0");
    EXPECT_EQ(list->BuiltRow(IndexOf(wnd, L"0"))->Marker()->Face, 2);
}

TEST_F(LayerMgeWndTest, SizeIsKeptAndPlaceFollowsTheMainWindow) {
    if (!HaveEzdxf()) {
        GTEST_SKIP() << "python3 with ezdxf is needed";
    }
    CLayerMgeWnd* wnd = OpenFixture();
    ASSERT_NE(wnd, nullptr);
    const SIZE minimum = wnd->MinimumSize();
    RECT own{}, view{};
    GetWindowRect(wnd->m_hWnd, &own);
    GetWindowRect(m_view->GetHwnd(), &view);
    // The first window opens centred on the view, at the skin's size, which is saved.
    EXPECT_EQ(own.right - own.left, minimum.cx);
    EXPECT_EQ(own.left, view.left + ((view.right - view.left) - minimum.cx) / 2);
    EXPECT_EQ(own.top, view.top + ((view.bottom - view.top) - minimum.cy) / 2);
    EXPECT_EQ(CPVConfigMgr::GetInstance()->layerwndwidth, minimum.cx);
    EXPECT_EQ(CPVConfigMgr::GetInstance()->layerwndheight, minimum.cy);

    // The user drags and widens it: the name column stretches, the size is saved.
    const int nameWidth = wnd->List()->Param().nameWidth;
    MoveWindow(wnd->m_hWnd, own.left - 40, own.top + 30, minimum.cx + 100, minimum.cy + 60, TRUE);
    td::PumpUntilIdle();
    EXPECT_EQ(CPVConfigMgr::GetInstance()->layerwndwidth, minimum.cx + 100);
    EXPECT_EQ(CPVConfigMgr::GetInstance()->layerwndheight, minimum.cy + 60);
    EXPECT_EQ(wnd->List()->Param().nameWidth, nameWidth + 100);
    ASSERT_FALSE(wnd->List()->Rows().empty());
    EXPECT_EQ(wnd->List()->Rows().begin()->second->NameField()->GetParent()->GetWidth(), nameWidth + 100);

    // Closed; the main window moves; the next one opens where the last was, moved as far, same size.
    Click(wnd, wnd->Control(L"BtnClose"));
    EXPECT_EQ(CLayerMgeWnd::Current(), nullptr);
    RECT main{};
    GetWindowRect(m_frame->m_hWnd, &main);
    MoveWindow(m_frame->m_hWnd, main.left + 25, main.top + 15, main.right - main.left, main.bottom - main.top, TRUE);
    td::PumpUntilIdle();
    m_view->ShowLayerMgeWnd();
    td::PumpUntilIdle();
    wnd = CLayerMgeWnd::Current();
    ASSERT_NE(wnd, nullptr);
    GetWindowRect(wnd->m_hWnd, &own);
    EXPECT_EQ(own.left, view.left + ((view.right - view.left) - minimum.cx) / 2 - 40 + 25);
    EXPECT_EQ(own.top, view.top + ((view.bottom - view.top) - minimum.cy) / 2 + 30 + 15);
    EXPECT_EQ(own.right - own.left, minimum.cx + 100);
    // Asked again while open: the same window.
    m_view->ShowLayerMgeWnd();
    td::PumpUntilIdle();
    EXPECT_EQ(CLayerMgeWnd::Current(), wnd);

    // A saved size smaller than the skin in one direction resets both.
    CPVConfigMgr::GetInstance()->layerwndwidth = minimum.cx + 300;
    CPVConfigMgr::GetInstance()->layerwndheight = minimum.cy - 1;
    CLayerMgeWnd::Close();
    m_view->ShowLayerMgeWnd();
    td::PumpUntilIdle();
    wnd = CLayerMgeWnd::Current();
    ASSERT_NE(wnd, nullptr);
    GetWindowRect(wnd->m_hWnd, &own);
    EXPECT_EQ(own.right - own.left, minimum.cx);
    EXPECT_EQ(own.bottom - own.top, minimum.cy);
    EXPECT_EQ(CPVConfigMgr::GetInstance()->layerwndwidth, minimum.cx);
    EXPECT_EQ(CPVConfigMgr::GetInstance()->layerwndheight, minimum.cy);
    // Alt+F4 leaves it open; Esc goes on to the view.
    SendMessageW(wnd->m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    td::PumpUntilIdle();
    EXPECT_EQ(CLayerMgeWnd::Current(), wnd);
    EXPECT_TRUE(IsWindowVisible(wnd->m_hWnd));
}

TEST_F(LayerMgeWndTest, ChangesMadeHereAreWhatEzdxfReadsOfTheSavedDrawing) {
    if (!HaveEzdxf()) {
        GTEST_SKIP() << "python3 with ezdxf is needed";
    }
    CLayerMgeWnd* wnd = OpenFixture();
    ASSERT_NE(wnd, nullptr);
    Click(wnd, RowOf(wnd, L"abc")->OffButton());
    Click(wnd, RowOf(wnd, L"xABCx")->FrozenButton());
    CQZEditEx* name = RowOf(wnd, L"Free")->NameField();
    name->BeginEdit();
    name->Edit()->SetText(L"门窗");
    name->Commit();
    td::PumpUntilIdle();
    Click(wnd, wnd->Control(L"btnNewLayer"));
    std::wstring path = (m_dir / "saved.dxf").wstring();
    ASSERT_TRUE(m_view->SaveDrawing(path, 33, 1));
    const std::string read = RunPython(
        "import ezdxf\n"
        "doc = ezdxf.readfile(r'" + Utf8(path) + "')\n"
        "L = doc.layers\n"
        "print(L.get('abc').is_off(), L.get('xABCx').is_frozen(), '门窗' in L, 'Free' in L, '图层2' in L)\n",
        m_dir);
    EXPECT_EQ(read, "True True True False True\n");
}

TEST_F(LayerMgeWndTest, LooksAsDesignedAt100And150Percent) {
    if (!HaveEzdxf()) {
        GTEST_SKIP() << "python3 with ezdxf is needed";
    }
    for (int percent : {100, 150}) {
        SetScale(percent);
        CLayerMgeWnd* wnd = OpenFixture();
        ASSERT_NE(wnd, nullptr);
        CLayerListItem* row = RowOf(wnd, L"Free");
        Click(wnd, row->NameField());
        RECT own{};
        GetWindowRect(wnd->m_hWnd, &own);
        EXPECT_EQ(own.right - own.left, 796 * percent / 100);
        const std::string tag = std::to_string(percent);
        np::ui::testing::ExpectWindowGoldenPicture(
            wnd->m_hWnd, std::filesystem::path(NP_SOURCE_DIR) / "viewer" / "tests" / "golden" / ("layermgewnd-" + tag + ".png"),
            "layermgewnd-" + tag);
        // The question, as it shows over the manager.
        CShellBox::OnNextModalRun([tag](HWND box) {
            td::PumpUntilIdle();
            UpdateWindow(box);
            np::ui::testing::ExpectWindowGoldenPicture(
                box, std::filesystem::path(NP_SOURCE_DIR) / "viewer" / "tests" / "golden" / ("confirmclosecurlayerbox-" + tag + ".png"),
                "confirmclosecurlayerbox-" + tag);
            PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        Click(wnd, RowOf(wnd, L"Cur")->OffButton());
        CLayerMgeWnd::Close();
        int refused = 0;
        m_frame->GetDocFrame()->CloseAllDocuments(refused);
        td::PumpUntilIdle();
        CPVConfigMgr::GetInstance()->layerwndwidth = 0;
        CLayerMgeWnd::ForgetPosition();
    }
    SetScale(100);
}
