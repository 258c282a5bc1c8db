// The view's smaller parts: the hint bar and the selection-mode chooser, the cursors, and the scoped
// interactivity mode.
#include <fstream>

#include "kit/gs/GsDevice.h"
#include "kit/render/GsCairoDevices.h"
#include "ui/core/DpiScale.h"
#include "view/CursorManager.h"
#include "view/SelectEntityHint.h"
#include "view/ViewInteractivityMode.h"
#include "view/ViewOperateHint.h"
#include "view/tests/ViewTestSupport.h"

namespace np::view::testing {
namespace {

// Adds nothing to ViewTest; it gives the overlay tests a suite name of their own.
class OverlayTest : public ViewTest {};

// Each expected figure at 150 percent is 1.5 times the one at 100, including the font size, which
// keeps its negative sign: -12 becomes -18.
TEST_F(OverlayTest, SizesFollowTheUiScale) {
    struct Case {
        int percent;
        SIZE bar;
        SIZE chooser;
        int font;
    };
    const Case cases[] = {{100, {460, 28}, {620, 32}, -12}, {150, {690, 42}, {930, 48}, -18}};
    for (const Case& c : cases) {
        *GetDpiScale() = TDpiScale{c.percent, c.percent != 100};
        // The scale is written just before the view is made, so the overlays are created at this
        // percentage. Each case gets a new view for that reason.
        MakeView(1200, 700);
        CViewOperateHint* bar = m_view->GetOperateHint();
        CSelectEntityHint* chooser = m_view->GetSelectEntityHint();
        const RECT b = bar->GetRect();
        const RECT s = chooser->GetRect();
        EXPECT_EQ(b.right - b.left, c.bar.cx) << c.percent;
        EXPECT_EQ(b.bottom - b.top, c.bar.cy) << c.percent;
        EXPECT_EQ(s.right - s.left, c.chooser.cx) << c.percent;
        EXPECT_EQ(s.bottom - s.top, c.chooser.cy) << c.percent;
        EXPECT_EQ(bar->GetLabel()->TextDraw->Font->Size, c.font) << c.percent;
        // Both start hidden, centred at the top of the view.
        EXPECT_FALSE(bar->IsVisible());
        EXPECT_FALSE(chooser->IsVisible());
        // At 100 percent this is (1200 - 460) / 2 = 370, and at 150 percent (1200 - 690) / 2 =
        // 255. The width of the view is in pixels and does not scale.
        EXPECT_EQ(b.left, (1200 - c.bar.cx) / 2) << c.percent;
        // 3 px at 150 percent is 4.5, so the view's own ScaleDpi is asked instead of repeating its
        // rounding here.
        EXPECT_EQ(b.top, m_view->ScaleDpi(3)) << c.percent;
        // The old view has to be gone before the next MakeView. The drawing is closed first, then
        // the host window goes together with its child windows, and the pump handles the messages
        // this leaves behind.
        m_view->CloseDrawing();
        ::DestroyWindow(m_host->m_hWnd);
        m_view = nullptr;
        Pump();
    }
}

TEST_F(OverlayTest, AnEmptyPromptStillShowsTheBarAndResizingCentresItAgain) {
    MakeView(1000, 600);
    CViewOperateHint* bar = m_view->GetOperateHint();
    // Visibility follows the call, not the text: an empty string shows the bar as well, and hiding
    // it takes SetVisible(false).
    bar->SetHintText(L"");
    Pump();
    EXPECT_TRUE(bar->IsVisible());
    // IsWindowVisible is true only if the parents are visible too, so this checks more than the
    // bar's own flag.
    EXPECT_TRUE(::IsWindowVisible(bar->GetChildWindow()));
    // The size is passed in directly and the window itself keeps its width. The bar moves from 270
    // to (700 - 460) / 2 = 120 and keeps its top margin.
    m_view->ResizeOverlays(SIZE{700, 600});
    const RECT b = bar->GetRect();
    EXPECT_EQ(b.left, (700 - 460) / 2);
    EXPECT_EQ(b.top, 3);
    bar->SetVisible(false);
    EXPECT_FALSE(::IsWindowVisible(bar->GetChildWindow()));
}

TEST_F(OverlayTest, AToolsCursorNeverShowsOverAnOverlay) {
    MakeView(1000, 600);
    // The cross-hair needs a tool to ask for it, so a drawing is shown and a fake editor with a
    // cursor of its own is set before the mouse moves.
    m_view->ShowDrawing(NewDrawing(), L"/tmp/cursor.dwg");
    Pump();
    auto editor = std::make_shared<FakeEditor>();
    editor->cursor = ::LoadCursorW(nullptr, IDC_CROSS);
    m_view->SetEditorForTest(editor);
    CViewOperateHint* bar = m_view->GetOperateHint();
    bar->SetHintText(L"长度测量：点击指定起点，Esc或右键退出");
    Pump();
    // GetWindowRect gives screen coordinates, whereas GetRect in the other tests is compared with
    // positions inside the view.
    RECT b{};
    ::GetWindowRect(bar->GetChildWindow(), &b);
    td::MoveMouse((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    Pump();
    EXPECT_EQ(td::CurrentCursorId(), 32512) << "the arrow over the bar";
    // The second half proves that the tool's cursor is really in force. Without it, an arrow shown
    // everywhere would pass the first check.
    td::MoveMouse((b.left + b.right) / 2, b.bottom + 100);
    Pump();
    EXPECT_EQ(td::CurrentCursorId(), 32515) << "the tool's cross-hair over the drawing";
}

// In these cases the single flag decides whether mode 1 is listed and the block flag whether mode
// 3 is, while modes 0 and 2 stay. When the current mode has been filtered out, the selector itself
// is switched to free, so what the user reads and what a click does cannot differ.
TEST_F(OverlayTest, ChooserListsTheModesTheOperationAllows) {
    MakeView();
    CSelectEntityHint* chooser = m_view->GetSelectEntityHint();
    FakeSelector selector;
    struct Case {
        const char* what;
        int single, block, kind, current;
        std::vector<int> modes;  // of the entries, in list order
        int shown;               // the mode whose prompt is shown
    };
    const Case cases[] = {
        {"everything allowed", 1, 1, 0, kSelectModeLayer, {1, 0, 2, 3}, kSelectModeLayer},
        {"neither single nor block", 0, 0, 3, kSelectModeLayer, {0, 2}, kSelectModeLayer},
        {"the current mode is filtered out", 0, 1, 4, kSelectModeSingle, {0, 2, 3}, kSelectModeFree},
        {"a kind outside 0 to 5 reads as 0", 1, 1, 9, kSelectModeFree, {1, 0, 2, 3}, kSelectModeFree},
    };
    for (const Case& c : cases) {
        // One selector and one chooser serve all the cases, so the mode and the log of calls are
        // reset before each.
        selector.mode = c.current;
        selector.set.clear();
        chooser->ShowSelectModes(&selector, c.single, c.block, c.kind);
        // Repeats the rule expected of the chooser: a kind outside 0 to 5 uses the prompts of kind
        // 0, so 9 must not index past the array.
        const int kind = c.kind >= 0 && c.kind < 6 ? c.kind : 0;
        std::vector<std::wstring> expected;
        // The entries are compared as texts and in order. The expected list is put together from
        // the chooser's own records, which keeps the wording of the prompts out of this test.
        for (int mode : c.modes) {
            for (const auto& r : chooser->GetModeRecords()) {
                if (r->mode == mode) {
                    expected.push_back(r->prompts[kind]);
                }
            }
        }
        EXPECT_EQ(chooser->GetEntries(), expected) << c.what;
        EXPECT_EQ(selector.mode, c.shown) << c.what << ": prompt and behaviour agree";
        // Two alternatives are enough because the table expects only the free or the layer mode to
        // be shown.
        EXPECT_NE(chooser->GetDisplayedText().find(c.shown == kSelectModeFree ? L"【自由】" : L"【图层】"),
                  std::wstring::npos)
            << c.what;
        EXPECT_TRUE(chooser->IsVisible()) << c.what;
    }
    EXPECT_EQ(chooser->GetModeRecords()[0]->prompts[1], chooser->GetModeRecords()[0]->prompts[0])
        << "single entity: kind 1 reads like kind 0";
}

// PickEntry takes a position in the list, not a mode. With everything allowed the order is 1, 0,
// 2, 3, so position 1 is the free mode and position 3 the block mode.
TEST_F(OverlayTest, PickingAnEntrySwitchesTheSelectorOnceAndOnlyWhileAttached) {
    MakeView();
    CSelectEntityHint* chooser = m_view->GetSelectEntityHint();
    FakeSelector selector;
    selector.mode = kSelectModeFree;
    chooser->ShowSelectModes(&selector, 1, 1, 2);
    chooser->PickEntry(1);  // the free entry, already shown
    EXPECT_TRUE(selector.set.empty()) << "the shown entry again calls nothing";
    chooser->PickEntry(3);
    EXPECT_EQ(selector.set, std::vector<int>{kSelectModeBlock});
    EXPECT_NE(chooser->GetDisplayedText().find(L"图块所有引用将被删除"), std::wstring::npos);
    // Detached the way callers end a selection phase: a late list event reaches nobody.
    chooser->m_selector = nullptr;
    chooser->m_kind = 0;
    chooser->SetVisible(false);
    // Position 2 would be the layer mode. The log must still hold just the earlier block switch.
    chooser->PickEntry(2);
    EXPECT_EQ(selector.set, std::vector<int>{kSelectModeBlock});
}

TEST_F(OverlayTest, APromptIsWholeAndCentredInTheBar) {
    for (int percent : {100, 150}) {
        *GetDpiScale() = TDpiScale{percent, percent != 100};
        MakeView(1000, 600);
        CViewOperateHint* bar = m_view->GetOperateHint();
        bar->SetHintText(L"长度测量：点击指定起点，Esc或右键退出");
        Pump();
        const td::Image image = td::CaptureWindow(bar->GetChildWindow());
        const RECT b = bar->GetRect();
        ASSERT_EQ(image.width, b.right - b.left);
        // The ink of the text: its left and right margins are equal (within a pixel), and it
        // touches neither end of the bar.
        int left = image.width;
        int right = -1;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                // The mask drops the top byte, so only the colour counts. Any pixel that is not
                // pure white is ink, including the grey edges of smoothed letters.
                if ((image.At(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        ASSERT_GE(right, 0) << percent;
        EXPECT_GT(left, 0) << percent;
        EXPECT_LT(right, image.width - 1) << percent;
        // The margins are left and width - 1 - right. Shifting the text by one pixel changes their
        // difference by two, so a limit of 2 allows one pixel off centre.
        EXPECT_LE(std::abs(left - (image.width - 1 - right)), 2) << percent << " centred";
        const CXStatic* label = bar->GetLabel();
        const RECT l = const_cast<CXStatic*>(label)->GetRect();
        EXPECT_LE(l.right - l.left, image.width) << "the whole prompt fits";
        m_view->CloseDrawing();
        ::DestroyWindow(m_host->m_hWnd);
        m_view = nullptr;
        Pump();
    }
}

// CCursorManager is a single shared instance that keeps its cursors from one test to the next. The
// fixture therefore empties it at both ends and, in between, puts recording functions in place of
// the real loading and destroying.
class CursorTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        CCursorManager* m = CCursorManager::GetInstance();
        // Done before the recording functions go in, so cursors left from earlier are not handed
        // to them and do not show up in destroyed.
        m->ReleaseCursors();
        std::filesystem::create_directories(m_dir / "data");
        // Six files for seven cursors: the move cursor has no file, since it comes from the
        // system.
        for (const char* name :
             {"hand.cur", "hold.cur", "cross.cur", "zoom_window.cur", "sel.cur", "pen.cur"}) {
            std::ofstream(m_dir / "data" / name) << "cursor";
        }
        // No such program exists; only the folder part of the path matters, and it leads to the
        // files just written.
        CCursorManager::SetMainExePathForTest(m_dir.wstring() + L"\\NorvoPlanora");
        // Reads a file when it is there; each file a cursor of its own.
        CCursorManager::SetCursorFileFunctions(
            [this](const std::wstring& path) -> HCURSOR {
                // The path is logged before the file is looked for, so failed loads are counted
                // too.
                loads.push_back(path);
                std::wstring local = path;
                // The manager joins its paths with backslashes, which std::filesystem does not
                // treat as separators on every platform.
                std::replace(local.begin(), local.end(), L'\\', L'/');
                if (!std::filesystem::exists(std::filesystem::path(local))) {
                    return nullptr;
                }
                // The log has already grown by one, so the numbers start at 0x1001 and no two
                // loads share one. They are not real cursors and must only ever reach the
                // recording destroy function.
                return reinterpret_cast<HCURSOR>(std::uintptr_t(0x1000 + loads.size()));
            },
            [this](HCURSOR cursor) { destroyed.push_back(cursor); });
    }
    void TearDown() override {
        // The order matters: the made-up handles are released while the recording function is
        // still installed. The functions are then removed because they capture this fixture, which
        // is about to go away.
        CCursorManager::GetInstance()->ReleaseCursors();
        CCursorManager::SetCursorFileFunctions(nullptr, nullptr);
        CCursorManager::SetMainExePathForTest(L"");
        ViewTest::TearDown();
    }
    std::vector<std::wstring> loads;
    std::vector<HCURSOR> destroyed;
};

// The second LoadCursors must find the set loaded and read nothing, so there are 6 paths in the
// log and not 12. The hand is read first and the pen last.
TEST_F(CursorTest, EachFileIsLoadedOnceFromTheDataFolder) {
    CCursorManager* m = CCursorManager::GetInstance();
    m->LoadCursors();
    m->LoadCursors();
    ASSERT_EQ(loads.size(), 6u);
    EXPECT_EQ(loads[0], m_dir.wstring() + L"\\data\\hand.cur");
    EXPECT_EQ(loads[5], m_dir.wstring() + L"\\data\\pen.cur");
    for (HCURSOR c : {m->hand, m->hold, m->cross, m->move, m->zoomWindow, m->select, m->pen}) {
        EXPECT_NE(c, nullptr);
    }
    EXPECT_EQ(m->move, ::LoadCursorW(nullptr, IDC_SIZEALL));
}

TEST_F(CursorTest, AMissingPenLeavesOnlyThePenNull) {
    // The file has to go before LoadCursors, as a set once loaded is not read again.
    std::filesystem::remove(m_dir / "data" / "pen.cur");
    CCursorManager* m = CCursorManager::GetInstance();
    m->LoadCursors();
    EXPECT_EQ(m->pen, nullptr);
    for (HCURSOR c : {m->hand, m->hold, m->cross, m->move, m->zoomWindow, m->select}) {
        EXPECT_NE(c, nullptr);
    }
}

// Cursors from LoadCursorW belong to the system and are shared, so they must not be destroyed.
// Only the six read from files are, and the second release finds nothing left.
TEST_F(CursorTest, ReleasingDestroysOnlyTheFileCursorsAndOnlyOnce) {
    CCursorManager* m = CCursorManager::GetInstance();
    m->ReleaseCursors();
    EXPECT_TRUE(destroyed.empty()) << "nothing loaded yet";
    m->LoadCursors();
    m->ReleaseCursors();
    m->ReleaseCursors();
    EXPECT_EQ(destroyed.size(), 6u);
    EXPECT_EQ(std::count(destroyed.begin(), destroyed.end(), m->move), 0) << "the system cursor stays";
    // With the flag back at 0, the next LoadCursors reads the files again. The other tests of this
    // fixture depend on that.
    EXPECT_EQ(m->loaded, 0);
}

// Both kinds of slash count as separators, and the added part always ends in a backslash, even
// after a path written with forward slashes. A name without a separator is kept whole, with the
// folder name put straight behind it.
TEST_F(CursorTest, TheFolderIsCutAfterTheLastSeparator) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"C:\\程序\\NorvoPlanora.exe", L"C:\\程序\\data\\"},
        {L"/opt/程序/NorvoPlanora", L"/opt/程序/data\\"},
        {L"NorvoPlanora", L"NorvoPlanoradata\\"},
    };
    for (auto [exe, folder] : cases) {
        EXPECT_EQ(CCursorManager::CursorFolder(exe), folder) << exe;
    }
}

#ifdef NP_PROGRAM_DIR
TEST_F(CursorTest, TheProgramsOwnCursorFilesLoadAsCursors) {
    // The platform's reader on the files the build wrote beside the program.
    CCursorManager::SetCursorFileFunctions(nullptr, nullptr);
    // The empty wide literal in front makes the compiler join the macro's narrow literal to it as
    // one wide string.
    CCursorManager::SetMainExePathForTest(std::wstring(L"" NP_PROGRAM_DIR) + L"/NorvoPlanora");
    CCursorManager* m = CCursorManager::GetInstance();
    m->LoadCursors();
    for (HCURSOR c : {m->hand, m->hold, m->cross, m->move, m->zoomWindow, m->select, m->pen}) {
        EXPECT_NE(c, nullptr);
    }
    EXPECT_NE(m->hand, m->hold);
    m->ReleaseCursors();
}
#endif

// A 16 x 16 bitmap device is enough, since the tests look at state and not at pixels. The view is
// declared after the device, so its reference is released first.
class InteractivityTest : public ::testing::Test {
protected:
    void SetUp() override {
        device = OdGsBitmapDevice::createObject();
        device->onSize(OdGsDCRect(0, 16, 0, 16));
        view = device->createView();
        device->addView(view.get());
        // The first update paints and leaves the device valid. From this starting point, a later
        // invalid state can be put down to the mode under test.
        device->update();
        ASSERT_TRUE(device->isValid());
    }
    OdSmartPtr<OdGsBitmapDevice> device;
    OdGsViewPtr view;
};

// The mode acts through its lifetime: the constructor sets rate 3 and the destructor, at the
// closing brace, has to put back 10. Simply ending interactivity would take it away from the code
// that began it.
TEST_F(InteractivityTest, AnInteractiveViewGetsItsOwnRateBack) {
    view->beginInteractivity(10.0);
    {
        CViewInteractivityMode mode(OdRxVariantValue(true), OdRxVariantValue(3.0), view.get());
        EXPECT_TRUE(view->isInInteractivity());
        EXPECT_DOUBLE_EQ(view->interactivityFrameRate(), 3.0);
    }
    EXPECT_TRUE(view->isInInteractivity());
    EXPECT_DOUBLE_EQ(view->interactivityFrameRate(), 10.0);
}

// A mode in which the view moved ends with a whole paint (its quick pictures are completed); one that
// held the view still, as a tool dragging an entity does, keeps the complete picture it has.
TEST_F(InteractivityTest, OnlyAViewMovedDuringTheModeIsDrawnAgainWhole) {
    {
        CViewInteractivityMode mode(OdRxVariantValue(true), OdRxVariantValue(3.0), view.get());
    }
    EXPECT_TRUE(device->isValid()) << "the view held still: nothing to paint again";
    {
        CViewInteractivityMode mode(OdRxVariantValue(true), OdRxVariantValue(3.0), view.get());
        view->zoom(1.25);
        // The zoom would leave the device invalid by itself. Painting inside the scope makes it
        // valid again, so the invalid state seen after the brace can only come from the end of the
        // mode.
        device->update();
        ASSERT_TRUE(device->isValid());
    }
    EXPECT_FALSE(device->isValid()) << "the view moved: the next paint is a whole one";
}

TEST_F(InteractivityTest, ModesThatDoNotSwitchLeaveTheViewAlone) {
    struct Case {
        const char* what;
        OdRxVariantValue enable;
        OdRxVariantValue rate;
        bool interactiveDuring;
    };
    // The second case passes a variant holding a null object pointer, which must be taken as no
    // value and not raise an error. The cast selects the object pointer constructor.
    const Case cases[] = {
        {"enable false", OdRxVariantValue(false), OdRxVariantValue(3.0), false},
        {"no enable value", OdRxVariantValue(static_cast<OdRxObject*>(nullptr)), OdRxVariantValue(3.0),
         false},
    };
    for (const Case& c : cases) {
        // Brings the device back to valid for each case, so the check after the scope does not
        // depend on the case before.
        device->update();
        {
            CViewInteractivityMode mode(c.enable, c.rate, view.get());
            EXPECT_EQ(view->isInInteractivity(), c.interactiveDuring) << c.what;
            EXPECT_FALSE(mode.IsActive()) << c.what;
        }
        // Looked at after the mode has been destroyed: one that never switched on must not end an
        // interactivity or ask for a repaint either.
        EXPECT_FALSE(view->isInInteractivity()) << c.what;
        EXPECT_TRUE(device->isValid()) << c.what << ": not invalidated";
    }
    // A null view is never touched.
    CViewInteractivityMode none(OdRxVariantValue(true), OdRxVariantValue(3.0), nullptr);
    EXPECT_FALSE(none.IsActive());
}

// The error leaves the constructor itself, so no mode object comes into being and no destructor
// runs to undo anything.
TEST_F(InteractivityTest, AVariantOfTheWrongTypeIsAKitError) {
    EXPECT_THROW(
        CViewInteractivityMode(OdRxVariantValue(OdString(L"yes")), OdRxVariantValue(3.0), view.get()),
        OdError);
}

}  // namespace
}  // namespace np::view::testing
