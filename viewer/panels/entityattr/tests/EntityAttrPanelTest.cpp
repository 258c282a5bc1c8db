// The properties panel and its rows on the headless display: the type list of a selection, values shown
// once or as "*多种*", edits typed and committed (or not), read-only rows, groups collapsing, the layer's
// samples in the colour and lineweight rows, the lineweight prompt, one redraw after a burst of writes,
// the close button ending the tool, the main window's moves, Alt+F4 and Esc; pictures at 100 % and 150 %.
#include <gtest/gtest.h>

#include <fstream>
#include <list>

#include "app/windows/ShellBox.h"
#include "kit/db/DbAlignedDimension.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbMText.h"
#include "measure/CustomEntityType.h"
#include "measure/MeasureFigure.h"
#include "kithost/CadLayerCacheMge.h"
#include "kithost/CadLineStyleCacheMge.h"
#include "ui/controls/tests/ControlPictures.h"
#include "ui/services/SkinFiles.h"
#include "view/tests/TestCadView.h"
#include "viewer/panels/entityattr/AllEntityAttrMge.h"
#include "viewer/panels/entityattr/CADEntityAttrWnd.h"
#include "viewer/panels/entityattr/tests/EntityAttrTestSupport.h"

using namespace entityattr_testing;
namespace td = np::win::test;

namespace {

// The window procedure is a free function with no way to the fixture, so the keys go into a static
// list. It lasts across tests, which is why SetUp clears it.
std::vector<int>& KeysSeen() {
    static std::vector<int> keys;
    return keys;
}

// Records key presses and answers them itself with 0; every other message gets the default
// treatment.
LRESULT CALLBACK ViewWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_KEYDOWN) {
        KeysSeen().push_back(int(wParam));
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The view as the panel sees it: the test's drawing and caches, a window that takes the keys, and
// counts of what the panel asks.
class CPanelView : public editor_test::CTestView {
public:
    std::shared_ptr<CCadLineStyleCacheMge> linetypes;
    HWND window = nullptr;
    std::vector<HWND> lineweightPrompts;
    int changes = 0;
    std::shared_ptr<CCadLineStyleCacheMge> GetLineStyleCacheMge() override { return linetypes; }
    HWND GetHwnd() override { return window; }
    // Notes the owner window instead of asking the user, so a test can check both how often the
    // question came and over which window.
    void PromptEnableLineweight(HWND owner) override { lineweightPrompts.push_back(owner); }
    // Counts calls and not entities: one write to several entities adds one for each time the view
    // is told.
    void OnEntitiesChanged(std::vector<OdDbEntityPtr>&) override { ++changes; }
};

class EntityAttrPanelTest : public EntityAttrDrawingTest {
protected:
    void SetUp() override {
        EntityAttrDrawingTest::SetUp();
        m_frame = ShowMainWindow();
        m_view.database = m_db;
        // The caches are built on the test's drawing, so the rows find the layers and linetypes
        // that the test itself adds.
        m_view.layers = std::make_shared<CCadLayerCacheMge>(m_db, nullptr);
        m_view.linetypes = std::make_shared<CCadLineStyleCacheMge>(m_db);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = ViewWindowProc;
        wc.lpszClassName = L"NpEntityAttrTestView";
        // The class stays registered after a test. When several tests run in one process, later
        // calls find it already there, and the window is created from the existing class.
        RegisterClassExW(&wc);
        m_view.window = CreateWindowExW(0, L"NpEntityAttrTestView", nullptr, WS_POPUP, 0, 0, 10, 10, nullptr,
                                        nullptr, nullptr, nullptr);
        KeysSeen().clear();
    }
    // The panel goes first because it uses both the view and the manager. The queue is then pumped
    // while the view is still whole, and the layer cache is released before the base class lets go
    // of the drawing.
    void TearDown() override {
        CCADEntityAttrWnd::Close();
        m_manager.reset();
        td::PumpUntilIdle();
        m_view.layers.reset();
        if (m_view.window) {
            DestroyWindow(m_view.window);
        }
        EntityAttrDrawingTest::TearDown();
    }
    CCADEntityAttrWnd* Open(const std::vector<OdDbObjectId>& ids, int mode = 1) {
        // Test bodies add layers after SetUp has built the cache, so it is reloaded before the
        // rows read colours and lineweights from it.
        m_view.layers->ReloadLayerCache();
        m_manager = std::make_shared<CAllEntityAttrMge>();
        // The mode is set before the entities are added and before the panel builds its rows,
        // since a row's setter, or the lack of one, follows from it.
        m_manager->SetMode(mode);
        m_manager->AddEntities(ids);
        // The last argument is the distance from the top of the main window; the placement test
        // measures the same 40 pixels.
        CCADEntityAttrWnd* panel = CCADEntityAttrWnd::Show(m_frame->m_hWnd, &m_view, nullptr, m_manager, 40);
        td::PumpUntilIdle();
        return panel;
    }
    // The rows of the shown list, by field name.
    template <class T = CCEntityAttrItemBase>
    T* Row(CCADEntityAttrWnd* panel, const wchar_t* name) {
        CXStackPanelEx* content = panel->GetContent();
        for (int i = 0; content && i < content->GetChildCount(); ++i) {
            if (auto* row = dynamic_cast<T*>(content->GetChild(i))) {
                if (row->GetField() && row->GetField()->name.Str() == name) {
                    return row;
                }
            }
        }
        return nullptr;
    }
    // Puts the text in at once instead of key by key, then commits as leaving the edit would. The
    // queue is pumped so that the row's reports have arrived when it returns.
    static void Type(CQZEditEx* edit, const std::wstring& text) {
        edit->BeginEdit();
        edit->Edit()->SetText(text);
        edit->Commit();
        td::PumpUntilIdle();
    }
    double Scale(OdDbObjectId id) { return Entity(id)->linetypeScale(); }

    // What the rows made by a test report and hold: they live until the windows go, after the test body.
    struct TFakeValues {
        // Two different values in each of the first two lists, so a row over them has no single
        // value to show. The real list has one value.
        std::vector<int> ints{3, 4};
        std::vector<CString> texts{L"甲", L"乙"};
        std::vector<double> reals{12.0};
        int writes = 0;
    };
    // The references handed out are captured by the rows' callbacks. A std::list keeps them valid
    // when a later call adds an element, where a vector could move them.
    TFakeValues& Fake() { return m_fakes.emplace_back(); }
    std::list<TFakeValues> m_fakes;
    // A member and not a local, because a row may still report while its window is being destroyed
    // after the test body.
    std::vector<CADEntityAttrItemEvent> m_itemEvents;

    CPVMainFrame* m_frame = nullptr;
    CPanelView m_view;
    std::shared_ptr<CAllEntityAttrMge> m_manager;
};

// A field over a value list of the test's own, for the edit rows of kinds the common group lacks.
template <class CB, class V>
std::shared_ptr<TEntityAttrFieldData> FakeField(int kind, std::vector<V>& values, int& writes, bool withSetter = true) {
    auto field = std::make_shared<TEntityAttrFieldData>();
    field->name = L"测试";
    field->kind = kind;
    auto cb = std::make_shared<CB>();
    // Appends to the list it is given and leaves what is already there, so callers pass an empty
    // one.
    cb->getter = [&values](std::vector<V>& out) { out.insert(out.end(), values.begin(), values.end()); };
    if (withSetter) {
        // The generic parameter accepts whatever type the setter of CB passes. One call counts as
        // one write although it changes every value in the list.
        cb->setter = [&values, &writes](auto v) {
            ++writes;
            for (V& x : values) {
                x = v;
            }
        };
    }
    // The choice is made at compile time because cb has a different type in each instantiation,
    // and assigning it to the wrong member would not compile.
    if constexpr (std::is_same_v<V, int>) {
        field->intCB = cb;
    } else if constexpr (std::is_same_v<V, double>) {
        field->doubleCB = cb;
    } else {
        field->stringCB = cb;
    }
    return field;
}

}  // namespace

TEST_F(EntityAttrPanelTest, TheTypeListShowsAllThenEachTypeAndTheFirstEntrysRows) {
    CCADEntityAttrWnd* panel = Open({AddLine(), AddCircle(), AddLine()});
    ASSERT_NE(panel, nullptr);
    EXPECT_STREQ(panel->GetWndClassName(), L"QZQJ_CADEntityAttrWnd_Cls");
    ASSERT_NE(panel->GetTypeBox(), nullptr);
    EXPECT_EQ(panel->GetTypeLabels(),
              (std::vector<std::wstring>{L"全部（3）", L"直线（2）", L"圆（1）"}));
    EXPECT_EQ(panel->GetTypeBox()->GetText(), L"全部（3）");
    EXPECT_EQ(panel->GetShowData()->type->name.Str(), L"全部");
    // A line, the header, its line, then each row with the line below it.
    EXPECT_EQ(panel->GetContent()->GetChildCount(), 1 + 1 + 1 + 5 * 2);
    for (const wchar_t* name : {L"颜色", L"线型", L"线宽", L"图层", L"线型比例"}) {
        EXPECT_NE(Row(panel, name), nullptr) << std::wstring(name).size();
    }
    // Placed 5 pixels in from the host's right edge, 40 below its top.
    RECT own{}, host{};
    GetWindowRect(panel->m_hWnd, &own);
    GetWindowRect(m_frame->m_hWnd, &host);
    EXPECT_EQ(host.right - own.right, 5);
    EXPECT_EQ(own.top - host.top, 40);

    // The choice is made by setting the box's text and then sending the event the panel listens
    // for. The panel finds the entry by its label, count included.
    panel->GetTypeBox()->SetText(L"圆（1）");
    panel->OnControlEvent(kComboTextChanged, panel->GetTypeBox(), 0);
    EXPECT_EQ(panel->GetShowData()->type->name.Str(), L"圆");
    EXPECT_EQ(panel->GetShowData()->type->count, 1);
}

TEST_F(EntityAttrPanelTest, AMixedRealShowsSeveralAndATypedValueGoesToEveryEntity) {
    // Colour 256 is ByLayer, and the scales 5 and 10 differ, so the scale row has two values and
    // shows the mark for several.
    const OdDbObjectId a = AddLine(256, 5.0), b = AddLine(256, 10.0);
    CCADEntityAttrWnd* panel = Open({a, b});
    auto* shownRow = Row<CCEntityAttrDoubleItem>(panel, L"线型比例");
    ASSERT_NE(shownRow, nullptr);
    EXPECT_EQ(shownRow->GetEdit()->Label()->GetText(), L"*多种*");
    // The same field in a row of the test's own, to see what it reports.
    std::vector<CADEntityAttrItemEvent>& events = m_itemEvents;
    // The second row sits in the same list and shares the field with the panel's own row, so what
    // is typed into it goes through the real setter to both lines.
    XPtr<CCEntityAttrDoubleItem> row(new CCEntityAttrDoubleItem());
    row->Init(panel->GetContent(), SIZE{280, 22}, 100, shownRow->GetField(),
              [this](CCEntityAttrItemBase*, CADEntityAttrItemEvent e) { m_itemEvents.push_back(e); }, -1, L"");
    td::PumpUntilIdle();
    Type(row->GetEdit(), L"7");
    EXPECT_EQ(Scale(a), 7.0);
    EXPECT_EQ(Scale(b), 7.0);
    // The order matters: the value is reported as committed first, and the row gives up its active
    // state after that.
    EXPECT_EQ(events, (std::vector<CADEntityAttrItemEvent>{kItemCommitted, kItemDeactivate}));
    EXPECT_EQ(row->GetEdit()->Label()->GetText(), L"7");
    events.clear();
    // Clears the undo step and, above, the events of the first edit, so the checks that follow
    // speak of the second edit alone.
    m_db->clearUndo();
    // This differs from the 7 on show by 1e-11, so it counts as the same value: the row
    // deactivates without a commit and no undo step appears.
    Type(row->GetEdit(), L"7.00000000001");
    EXPECT_EQ(events, std::vector<CADEntityAttrItemEvent>{kItemDeactivate}) << "the shown value writes nothing";
    EXPECT_FALSE(m_db->hasUndo());
}

// The transparency row takes 0 to 255: a typed value outside is written as the nearer end.
TEST_F(EntityAttrPanelTest, ATransparencyTypedOutsideItsRangeIsBroughtToTheNearerEnd) {
    OdDbHatchPtr hatch = OdDbHatch::createObject();
    hatch->setDatabaseDefaults(m_db.get());
    // A closed triangle; the zeros are the bulges of its three vertices, so its sides are
    // straight.
    hatch->appendLoop(OdDbHatch::kPolyline, {{0, 0}, {10, 0}, {10, 10}}, {0, 0, 0});
    const OdDbObjectId id = Append(hatch.get());
    // Lets go of the hatch before the panel opens, so that it is no longer held open for writing
    // when the rows read and change it.
    hatch = nullptr;
    CCADEntityAttrWnd* panel = Open({id});
    auto* row = Row<CCEntityAttrIntItem>(panel, L"透明度");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetEdit()->Label()->GetText(), L"255");
    struct TCase {
        const wchar_t* typed;
        int alpha;
    } cases[] = {{L"128", 128}, {L"300", 255}, {L"-5", 0}};
    // The cases build on each other: alpha goes from 255 to 128, back to 255 and then to 0. Each
    // one differs from the state before it, so none can pass without a write.
    for (const TCase& c : cases) {
        Type(row->GetEdit(), c.typed);
        EXPECT_EQ(int(Entity(id)->transparency().alpha()), c.alpha) << std::wstring(c.typed).size();
        // The end values must still be stored as an alpha of the entity and not turn into ByLayer
        // or ByBlock.
        EXPECT_TRUE(Entity(id)->transparency().isByAlpha());
    }
}

// Edits that end without a value of their kind, or without a change, write nothing and only deactivate.
TEST_F(EntityAttrPanelTest, EmptiedOrUntouchedEditsWriteNothing) {
    CCADEntityAttrWnd* panel = Open({AddLine()});
    struct Case {
        const char* name;
        // Each case builds its own row, because the parent frame exists only once the panel is
        // open and the row class differs from case to case.
        std::function<XPtr<CCEntityAttrEditItemBase>(CXFrame*, std::vector<int>&, std::vector<CString>&, int&)> make;
        std::wstring typed;  // empty: clicked into and left without typing
        bool type;
    };
    // Empty text is no integer, and for the text row it does not count as a value either. In the
    // third case the row stands for 3 and 4, and leaving it must not write one of them over the
    // other.
    const Case cases[] = {
        {"an emptied integer",
         [](CXFrame* parent, std::vector<int>& ints, std::vector<CString>&, int& writes) {
             XPtr<CCEntityAttrEditItemBase> row(new CCEntityAttrIntItem());
             row->Init(parent, SIZE{280, 22}, 100, FakeField<TEAttrIntCB>(kEAFInt, ints, writes), nullptr);
             return row;
         },
         L"", true},
        {"an emptied text",
         [](CXFrame* parent, std::vector<int>&, std::vector<CString>& texts, int& writes) {
             XPtr<CCEntityAttrEditItemBase> row(new CCEntityAttrStringItem());
             row->Init(parent, SIZE{280, 22}, 100, FakeField<TEAttrStringCB>(kEAFString, texts, writes), nullptr);
             return row;
         },
         L"", true},
        {"an integer left without typing",
         [](CXFrame* parent, std::vector<int>& ints, std::vector<CString>&, int& writes) {
             XPtr<CCEntityAttrEditItemBase> row(new CCEntityAttrIntItem());
             row->Init(parent, SIZE{280, 22}, 100, FakeField<TEAttrIntCB>(kEAFInt, ints, writes), nullptr);
             return row;
         },
         L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets fresh values and its own write count, so a write in one case cannot hide
        // in the next. They also stay alive for the row until the windows go.
        TFakeValues& fake = Fake();
        std::vector<int>& ints = fake.ints;
        std::vector<CString>& texts = fake.texts;
        int& writes = fake.writes;
        XPtr<CCEntityAttrEditItemBase> row = c.make(panel->GetContent(), ints, texts, writes);
        td::PumpUntilIdle();
        if (c.type) {
            Type(row->GetEdit(), c.typed);
        } else {
            // Begins and commits without setting a text. Going through Type with an empty string
            // would empty the edit, which is the first case and not this one.
            row->GetEdit()->BeginEdit();
            row->GetEdit()->Commit();
        }
        EXPECT_EQ(writes, 0);
        EXPECT_EQ(ints, (std::vector<int>{3, 4}));
        EXPECT_EQ(texts[0].Str(), L"甲");
    }
}

TEST_F(EntityAttrPanelTest, AnAngleIsBroughtIntoOneTurnBeforeItIsWritten) {
    CCADEntityAttrWnd* panel = Open({AddLine()});
    // Whole turns are added or taken off: -30 + 360 = 330, 400 - 360 = 40, 540 - 360 = 180 and 720
    // - 720 = 0. A full turn therefore becomes 0 and not 360.
    const std::pair<const wchar_t*, double> cases[] = {{L"-30", 330}, {L"400", 40}, {L"540", 180}, {L"720", 0}};
    for (const auto& [typed, written] : cases) {
        TFakeValues& fake = Fake();
        std::vector<double>& values = fake.reals;
        int& writes = fake.writes;
        XPtr<CCEntityAttrDoubleItem> row(new CCEntityAttrDoubleItem());
        // The kind is what makes the row treat the number as an angle; the value list itself holds
        // plain doubles.
        row->Init(panel->GetContent(), SIZE{280, 22}, 100, FakeField<TEAttrDoubleCB>(kEAFAngle, values, writes),
                  nullptr, 2, L"°");
        td::PumpUntilIdle();
        Type(row->GetEdit(), typed);
        EXPECT_EQ(values[0], written) << std::wstring(typed).size();
        // The starting value 12 differs from all four results, so each typed angle must lead to
        // exactly one write.
        EXPECT_EQ(writes, 1);
        ASSERT_TRUE(row->GetEdit()->RealValue);
        EXPECT_EQ(*row->GetEdit()->RealValue, written) << "the edit shows the prepared angle";
    }
}

TEST_F(EntityAttrPanelTest, AReadOnlyLayerRowIsDisabledAndDoesNotActivate) {
    // Mode 0 leaves the layer field without a setter, and the row shows that by being disabled,
    // name and box alike.
    CCADEntityAttrWnd* panel = Open({AddLine(), AddLine()}, 0);
    auto* layer = Row<CCEntityAttrLayerItem>(panel, L"图层");
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(layer->GetBox()->IsEnabled());
    EXPECT_FALSE(layer->GetNamePanel()->IsEnabled());
    // A click through the panel's window, so the test also covers how the mouse message finds its
    // way to a disabled box.
    np::viewer::testing::ClickFrame(panel->m_hWnd, layer->GetBox());
    td::PumpUntilIdle();
    // Both sides are checked: the panel knows of no active row, and the row itself does not count
    // as active.
    EXPECT_EQ(panel->GetShowData()->activeItem, nullptr);
    EXPECT_EQ(layer->ActiveFlag, 0);
    // An editable row does activate on a click.
    auto* color = Row<CCEntityAttrColorItem>(panel, L"颜色");
    np::viewer::testing::ClickFrame(panel->m_hWnd, color->GetBox());
    td::PumpUntilIdle();
    EXPECT_EQ(panel->GetShowData()->activeItem, color);
    EXPECT_EQ(color->ActiveFlag, 1);
    td::Key(VK_ESCAPE);
    td::PumpUntilIdle();
}

TEST_F(EntityAttrPanelTest, CollapsingHidesTheRowsAndTheirLinesButNotTheHeadersLine) {
    CCADEntityAttrWnd* panel = Open({AddPoint()});
    CXStackPanelEx* content = panel->GetContent();
    // A point has just the common group: one line, the header, the header's line and five rows
    // with a line each.
    ASSERT_EQ(content->GetChildCount(), 13);
    auto* group = dynamic_cast<CCEntityAttrGroup*>(content->GetChild(1));
    ASSERT_NE(group, nullptr);
    np::viewer::testing::ClickFrame(panel->m_hWnd, group->GetCollapseButton());
    td::PumpUntilIdle();
    EXPECT_FALSE(group->IsExpanded());
    std::vector<bool> visible;
    for (int i = 0; i < content->GetChildCount(); ++i) {
        // Reads each child's own visible flag, so the result does not depend on whether the parent
        // is shown.
        visible.push_back(content->GetChild(i)->OwnVisible());
    }
    std::vector<bool> expected(13, false);
    // The line on top, the header and the header's line stay at indices 0 to 2; the ten children
    // after them are hidden.
    expected[0] = expected[1] = expected[2] = true;
    EXPECT_EQ(visible, expected);
    // A double click on the header opens the group again. It is handed to the group directly, so
    // its effect can be checked without pumping messages.
    group->HandleMessage(group, WM_LBUTTONDBLCLK, 0, 0, nullptr);
    EXPECT_TRUE(group->IsExpanded());
    for (int i = 0; i < content->GetChildCount(); ++i) {
        EXPECT_TRUE(content->GetChild(i)->OwnVisible()) << i;
    }
}

TEST_F(EntityAttrPanelTest, ALayerPickUpdatesTheByLayerSamplesOfColourAndLineweight) {
    const OdDbObjectId red = AddLayer(L"红", 1, 50), green = AddLayer(L"绿", 3, 30);
    const OdDbObjectId a = AddLine(), b = AddLine();
    {
        // The scope closes the entity before the panel opens, so the rows read the finished layer
        // change.
        OdDbEntityPtr e = OdDbEntity::cast(b.openObject(OdDb::kForWrite).get());
        e->setLayer(green);
    }
    CCADEntityAttrWnd* panel = Open({a, b});
    auto* color = Row<CCEntityAttrColorItem>(panel, L"颜色");
    auto* weight = Row<CCEntityAttrLineWeightItem>(panel, L"线宽");
    auto* layer = Row<CCEntityAttrLayerItem>(panel, L"图层");
    ASSERT_TRUE(color && weight && layer);
    // Two layers: no sample.
    EXPECT_EQ(color->GetBox()->FaceSwatchColor(), 0xFFFFFFu);
    EXPECT_EQ(weight->GetBox()->FaceText(), LineWeightLabel(OdDb::kLnWtByLayer));
    // On the layer row this handler takes the id of the picked layer. The pick moves both lines,
    // after which their layers agree and the samples can be shown.
    layer->OnLinetypePicked(red);
    td::PumpUntilIdle();
    EXPECT_EQ(Entity(a)->layerId(), red);
    EXPECT_EQ(Entity(b)->layerId(), red);
    // The swatch colour has red in its lowest byte, as Windows colour values do, so 0x0000FF is
    // red and not blue.
    EXPECT_EQ(color->GetBox()->FaceSwatchColor(), 0x0000FFu) << "the ByLayer swatch shows the layer's red";
    EXPECT_EQ(weight->GetBox()->FaceBarHeight(), LineWeightToPixels(50));
}

TEST_F(EntityAttrPanelTest, TwoLayersGiveAWhiteSwatchAndAThinBlackBar) {
    const OdDbObjectId red = AddLayer(L"红", 1, 100);
    const OdDbObjectId a = AddLine(), b = AddLine();
    {
        OdDbEntityPtr e = OdDbEntity::cast(a.openObject(OdDb::kForWrite).get());
        // One line goes to a layer with lineweight 100 while the other stays where it was, so the
        // ByLayer samples have two answers.
        e->setLayer(red);
    }
    CCADEntityAttrWnd* panel = Open({a, b});
    auto* color = Row<CCEntityAttrColorItem>(panel, L"颜色");
    auto* weight = Row<CCEntityAttrLineWeightItem>(panel, L"线宽");
    EXPECT_EQ(color->GetBox()->FaceSwatchColor(), 0xFFFFFFu);
    // With differing layers the bar has the height of weight 0; a bar for 100 would mean that the
    // first line's layer had been taken for both.
    EXPECT_EQ(weight->GetBox()->FaceBarHeight(), LineWeightToPixels(0));
}

TEST_F(EntityAttrPanelTest, ALineweightPickAsksTheViewOwnedByThePanel) {
    const OdDbObjectId a = AddLine();
    CCADEntityAttrWnd* panel = Open({a});
    auto* weight = Row<CCEntityAttrLineWeightItem>(panel, L"线宽");
    // Calls the row's pick handler as its drop-down would. The write comes first, then the view is
    // asked with the panel's window as owner, so the question belongs to the panel and not to the
    // main window.
    weight->OnLineWeightPicked(OdDb::kLnWt050);
    EXPECT_EQ(Entity(a)->lineWeight(), OdDb::kLnWt050);
    EXPECT_EQ(m_view.lineweightPrompts, std::vector<HWND>{panel->m_hWnd});
    auto* color = Row<CCEntityAttrColorItem>(panel, L"颜色");
    OdCmColor red;
    red.setColorIndex(1);
    color->OnColorPicked(red);
    EXPECT_EQ(m_view.lineweightPrompts.size(), 1u) << "only the lineweight rows ask";
    // The lineweight and the colour were each written once, which makes two.
    EXPECT_EQ(m_view.changes, 2) << "each write counts as a change of the drawing";
}

TEST_F(EntityAttrPanelTest, ABurstOfReportedEntitiesRedrawsOnce50msAfterTheLast) {
    std::vector<OdDbObjectId> ids;
    for (int i = 0; i < 20; ++i) {
        ids.push_back(AddLine(1));
    }
    CCADEntityAttrWnd* panel = Open(ids);
    // Opening the panel may already have caused redraws, so both counters start again from 0.
    m_view.modelInvalidates = m_view.invalidates = 0;
    OdCmColor blue;
    blue.setColorIndex(5);
    for (const OdDbObjectId& id : ids) {
        OdDbEntityPtr e = Entity(id);
        // The reports come 20 ms apart, less than the 50 ms delay, so each one starts the wait
        // anew. The whole burst takes 400 ms without a redraw.
        panel->OnAttrEvent(EntityUpdated, e, nullptr);
        td::AdvanceClock(20);
        td::PumpUntilIdle();
    }
    EXPECT_EQ(m_view.modelInvalidates, 0);
    // 20 ms have passed since the last report, so this makes 49 and the timer must not have run.
    // The next step of 2 makes 51, and the redraw is due.
    td::AdvanceClock(29);
    td::PumpUntilIdle();
    EXPECT_EQ(m_view.modelInvalidates, 0);
    td::AdvanceClock(2);
    td::PumpUntilIdle();
    EXPECT_EQ(m_view.modelInvalidates, 1);
    EXPECT_EQ(m_view.invalidates, 1);
    // Four more delays pass without another redraw, so the timer does not repeat.
    td::AdvanceClock(200);
    td::PumpUntilIdle();
    EXPECT_EQ(m_view.modelInvalidates, 1) << "the timer ran once";
    EXPECT_FALSE(panel->HasRedrawPending());
}

TEST_F(EntityAttrPanelTest, TheCloseButtonHidesAtOnceAndRunsTheOwnerOnce) {
    CCADEntityAttrWnd* panel = Open({AddLine()});
    int ended = 0;
    // The callback closes the panel from within its own closing, so the path has to bear being
    // entered twice and still call the owner once.
    panel->SetOwnerCallback([&ended] {
        ++ended;
        CCADEntityAttrWnd::Close();  // as the ending tool does
    });
    EXPECT_TRUE(m_manager->HasRefreshCallback());
    // The event is sent directly and nothing is pumped yet, so the state between the click and the
    // real closing can be seen: hidden, but still the current panel. Destroying it here would take
    // away the button whose click is being handled.
    panel->OnControlEvent(kButtonClick, panel->GetCloseButton(), 0);
    EXPECT_FALSE(IsWindowVisible(panel->m_hWnd));
    EXPECT_EQ(CCADEntityAttrWnd::Current(), panel) << "closed once the click is handled";
    td::PumpUntilIdle();
    EXPECT_EQ(CCADEntityAttrWnd::Current(), nullptr);
    EXPECT_EQ(ended, 1);
    // The fixture still holds the manager after the panel has gone. Callbacks left in it would
    // lead into a destroyed window at the next added entity or write.
    EXPECT_FALSE(m_manager->HasRefreshCallback()) << "the manager no longer reaches the panel";
    EXPECT_FALSE(m_manager->HasAttrEventCallback());
    // Closing with no panel open does nothing and does not call the owner again.
    CCADEntityAttrWnd::Close();
    EXPECT_EQ(ended, 1);
}

TEST_F(EntityAttrPanelTest, AMovedPanelKeepsItsOffsetWhenTheMainWindowMoves) {
    CCADEntityAttrWnd* panel = Open({AddLine()});
    RECT own{}, host{};
    GetWindowRect(panel->m_hWnd, &own);
    // Moves the panel 50 pixels to the left, as a user's drag would. Its distance from the main
    // window's right edge grows from 5 to 55, and that becomes the offset to keep.
    MoveWindow(panel->m_hWnd, own.left - 50, own.top, own.right - own.left, own.bottom - own.top, TRUE);
    td::PumpUntilIdle();
    GetWindowRect(m_frame->m_hWnd, &host);
    MoveWindow(m_frame->m_hWnd, host.left + 30, host.top + 20, host.right - host.left, host.bottom - host.top, TRUE);
    td::PumpUntilIdle();
    RECT moved{}, hostNow{};
    GetWindowRect(panel->m_hWnd, &moved);
    GetWindowRect(m_frame->m_hWnd, &hostNow);
    // The main window moved by 30 and 20 pixels, yet the gaps are still 55 and 40: the panel
    // followed by the same amount and did not return to its first place at 5.
    EXPECT_EQ(hostNow.right - moved.right, 55);
    EXPECT_EQ(moved.top - hostNow.top, 40);
}

TEST_F(EntityAttrPanelTest, AltF4DoesNothingAndEscReachesTheView) {
    CCADEntityAttrWnd* panel = Open({AddLine()});
    // This is the system command that Alt+F4 produces. The panel must stay open, because closing
    // is left to its button and to the tool.
    SendMessageW(panel->m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    td::PumpUntilIdle();
    EXPECT_TRUE(IsWindowVisible(panel->m_hWnd));
    EXPECT_EQ(CCADEntityAttrWnd::Current(), panel);
    // The key goes to the panel's window but has to turn up once in the view's window, where a
    // running tool would receive it.
    SendMessageW(panel->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
    td::PumpUntilIdle();
    EXPECT_EQ(KeysSeen(), std::vector<int>{VK_ESCAPE});
}

TEST_F(EntityAttrPanelTest, AtOneAndAHalfTheLinesAreTwoPixelsAndTheNameColumn150) {
    // The scale is set before the panel is opened, so the rows are built with the larger sizes
    // from the start.
    SetScale(150);
    CCADEntityAttrWnd* panel = Open({AddLine()});
    auto* row = Row(panel, L"颜色");
    ASSERT_NE(row, nullptr);
    // The first child of a row is its vertical line, measured by width; the first child of the
    // list is the horizontal line on top, measured by height.
    EXPECT_EQ(row->GetChild(0)->GetWidth(), 2);
    EXPECT_EQ(row->GetNamePanel()->GetWidth(), 150);
    EXPECT_EQ(panel->GetContent()->GetChild(0)->GetHeight(), 2);
}

// A skin without the type row and the list: the panel opens empty, says so once, and its list
// operations touch nothing missing.
TEST_F(EntityAttrPanelTest, ASkinWithoutItsListGivesAnEmptyPanel) {
    const std::filesystem::path skin = m_dir / "skin";
    std::filesystem::create_directories(skin / "Viewer" / "docframe");
    // The smallest skin that still describes the window: one root panel, with no type row, no list
    // and no close button.
    std::ofstream(skin / "Viewer" / "docframe" / "entityattrwnd.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Skin><Wnd Name=\"EntityAttrWnd\" Rect=\"0,0,300,200\">"
           "<Children><CXDockPanel Name=\"root\"/></Children></Wnd></Skin>\n";
    GetSkinFileManager()->Source().Open(skin.wstring());
    // Logging is captured before the panel opens, because the message about the missing parts is
    // written while it is being built.
    CaptureLog();
    const OdDbObjectId line = AddLine();
    CCADEntityAttrWnd* panel = Open({line});
    // The normal skin is put back before the first ASSERT, since a failing one leaves the test and
    // later tests would then run with the reduced skin.
    GetSkinFileManager()->Source().Open(std::wstring(NP_VIEWER_SKIN_W));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetTypeBox(), nullptr);
    EXPECT_EQ(panel->GetContent(), nullptr);
    EXPECT_EQ(panel->GetCloseButton(), nullptr);
    const std::string log = Log();
    EXPECT_NE(log.find("CCADEntityAttrWnd: the skin lacks dpEntTypes or sfAttrList"), std::string::npos) << log;
    panel->RefreshEntityTypes();
    panel->OnAttrEvent(EntityUpdated, Entity(line), nullptr);
    // The sender is null and so is the type box, so a plain comparison of the two would match. The
    // panel must not go on to read a label from it.
    panel->OnControlEvent(kComboTextChanged, nullptr, 0);
    // 60 ms is past the 50 ms delay of the redraw, which does not depend on the missing controls.
    td::AdvanceClock(60);
    td::PumpUntilIdle();
    EXPECT_EQ(m_view.modelInvalidates, 1) << "the redraw still comes";
}

// The panel as it looks at 100 % and 150 % over a line and a circle of different colours.
TEST_F(EntityAttrPanelTest, GoldenPictures) {
    const std::filesystem::path golden = std::filesystem::path(NP_SOURCE_DIR) / "viewer/panels/tests/golden";
    for (int scale : {100, 150}) {
        SCOPED_TRACE(scale);
        SetScale(scale);
        // The colours differ between the lines and the circle, and one line has a scale of its
        // own, so the picture of the total entry includes rows with several values.
        CCADEntityAttrWnd* panel = Open({AddLine(1), AddCircle(5), AddLine(1, 2.5)});
        np::ui::testing::ExpectWindowGoldenPicture(panel->m_hWnd, golden / ("entityattrwnd_" + std::to_string(scale) + ".png"),
                                                   "entityattrwnd_" + std::to_string(scale));
        // Closed and pumped before the scale changes, so the next picture comes from a newly built
        // panel and not from one that was resized.
        CCADEntityAttrWnd::Close();
        td::PumpUntilIdle();
    }
}

// Each entry of its own kind as it looks at 100 % and 150 %: a block reference, a multi-line text, a
// circle, a hatch, an aligned dimension, an area measure and an arrow leader.
TEST_F(EntityAttrPanelTest, GoldenPicturesOfTheTypedEntries) {
    const std::filesystem::path golden = std::filesystem::path(NP_SOURCE_DIR) / "viewer/panels/tests/golden";
    // Makes a text that is not yet in the drawing. The caller either appends it or hands it to a
    // measure block as one of its parts.
    auto mtext = [this](const wchar_t* contents) {
        OdDbMTextPtr t = OdDbMText::createObject();
        t->setDatabaseDefaults(m_db.get());
        t->setContents(contents);
        t->setTextHeight(2.5);
        return t;
    };
    OdDbHatchPtr hatch = OdDbHatch::createObject();
    hatch->setDatabaseDefaults(m_db.get());
    hatch->setPattern(OdDbHatch::kPreDefined, L"SOLID");
    hatch->appendLoop(OdDbHatch::kPolyline, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {0, 0, 0, 0});
    // An alpha of 128 lies inside the range, so the hatch's transparency row shows something other
    // than the default 255.
    hatch->setTransparency(OdCmTransparency(std::uint8_t(128)));
    OdDbAlignedDimensionPtr dim = OdDbAlignedDimension::createObject();
    dim->setDatabaseDefaults(m_db.get());
    dim->setDimensionStyle(m_db->getDimStyleStandardId());
    dim->setFieldPoint(OdDbAlignedDimension::kXLine2Point, {25, 0, 0});
    dim->setFieldPoint(OdDbAlignedDimension::kDefPoint, {0, 5, 0});
    OdDbLinePtr outline = OdDbLine::createObject();
    outline->setColorIndex(1);
    OdDbLinePtr head = OdDbLine::createObject();
    // Seven entities of seven types, so each label below ends in a count of 1. In the multi-line
    // text \\P is the paragraph break, which gives it two lines.
    const std::vector<OdDbObjectId> ids = {
        AddReference(AddBlock(L"门")),
        Append(mtext(L"第一行\\P第二行").get()),
        AddCircle(5),
        Append(hatch.get()),
        Append(dim.get()),
        CommitMeasureBlock(m_db.get(), L"CMeasureAreaDragger", CCEMeasureAreaType(40, 100),
                           {outline, mtext(L"100.00m²")}, OdDbObjectId(), nullptr),
        CommitMeasureBlock(m_db.get(), L"CDrawCstmLeaderDimDragger", CCELeaderDimensionType(),
                           {head, mtext(L"上"), mtext(L"下")}, OdDbObjectId(), nullptr),
    };
    // The dimension's block is computed after the dimension has been added to the drawing. The
    // pointer is then released so that the panel can open the entity.
    dim->recomputeDimBlock();
    dim = nullptr;
    // Pairs the label in the type box with an ASCII name for the picture file, so the file names
    // are free of Chinese characters.
    const std::vector<std::pair<std::wstring, std::string>> entries = {
        {L"图块（1）", "block"},         {L"多行文本（1）", "mtext"},   {L"圆（1）", "circle"},
        {L"填充（1）", "hatch"},         {L"对齐长度标注（1）", "aligneddim"},
        {L"测量面积（1）", "areameasure"}, {L"箭头标注（1）", "leader"},
    };
    for (int scale : {100, 150}) {
        SCOPED_TRACE(scale);
        SetScale(scale);
        CCADEntityAttrWnd* panel = Open(ids);
        ASSERT_NE(panel, nullptr);
        for (const auto& [label, name] : entries) {
            SCOPED_TRACE(name);
            panel->GetTypeBox()->SetText(label.c_str());
            panel->OnControlEvent(kComboTextChanged, panel->GetTypeBox(), 0);
            td::PumpUntilIdle();
            // Stops before the comparison when the panel did not switch, so that a picture of the
            // wrong entry is not held against this one's file.
            ASSERT_EQ(panel->GetShowData()->type->name.Str() + L"（1）", label);
            const std::string file = "entityattrwnd_" + name + "_" + std::to_string(scale);
            np::ui::testing::ExpectWindowGoldenPicture(panel->m_hWnd, golden / (file + ".png"), file);
        }
        // The next scale opens a new panel over the same ids; the entities are made once and are
        // not changed in between.
        CCADEntityAttrWnd::Close();
        td::PumpUntilIdle();
    }
}
