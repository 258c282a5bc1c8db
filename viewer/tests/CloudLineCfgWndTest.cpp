// The revision cloud settings window over a real drawing's view: its first use, the shape list and the
// arc length with their stored settings, the markup colour, one window at a time, the main window's
// moves, Alt+F4, and the tool's end closing it through the view's window host.
#include <gtest/gtest.h>

#include "app/PVConfigMgr.h"
#include "ui/controls/tests/ControlPictures.h"
#include "view/CadEditor.h"
#include "view/CadView.h"
#include "view/MeasureNormalParamMge.h"
#include "view/ViewHostWindows.h"
#include "view/tools/ViewToolClasses.h"
#include "viewer/panels/toolcfg/CloudLineCfgWnd.h"
#include "viewer/panels/toolcfg/ToolCfgWindowHost.h"
#include "viewer/tests/ViewerTestSupport.h"

using namespace np::viewer::testing;

namespace {

// The settings are put into a known first-use state before the main window shows, and a real
// drawing supplies the view and the parameter hub. The hub's notices are collected in m_notices,
// so a test can check which changes were announced and how often.
class CloudLineCfgWndTest : public ViewerTest {
protected:
    void SetUp() override {
        // The tool classes and the editor factory are in place before a drawing opens, and
        // TearDown unregisters the classes in the opposite order, after the base teardown.
        RegisterDraggerBaseClasses();
        RegisterViewToolClasses();
        InstallCadEditorFactory();
        ViewerTest::SetUp();
        CPVConfigMgr* config = CPVConfigMgr::GetInstance();
        // -1 is no shape of the list, whose entries count from 0. The first-use test relies on the
        // window replacing it with 1.
        config->cloudlinetype = -1;
        config->cloudlineclr = 0;
        config->isautocloudlinearclen = 1;
        config->cloudlinearclen = 100.0f;
        m_frame = ShowMainWindow();
        m_doc = OpenAndWait(CopyOfSample("plan.dwg").wstring());
        // A fatal failure here skips the test body but not TearDown, which is why m_hub is tested
        // for null there.
        ASSERT_NE(m_doc, nullptr);
        m_view = m_doc->GetView();
        m_hub = m_view->GetMeasureParamMge();
        ASSERT_NE(m_hub, nullptr);
        // The fixture's address is the key under which Unsubscribe later finds this callback.
        m_hub->Subscribe(this, [this](int kind) { m_notices.push_back(kind); });
    }
    void TearDown() override {
        if (m_hub) {
            // Done before the window and the view go, so that no late notice reaches a fixture
            // being taken down.
            m_hub->Unsubscribe(this);
        }
        // The window hangs on the main window and the view, so it is closed before the base
        // teardown. Tests that have already closed it get here as well.
        CCloudLineCfgWnd::Close();
        ViewerTest::TearDown();
        UnregisterViewToolClasses();
        UnregisterDraggerBaseClasses();
    }
    // The 40 is the distance from the top of the main window, which the first test measures again.
    // The window is shown completely only after the queue has been pumped.
    CCloudLineCfgWnd* Open(int markup) {
        CCloudLineCfgWnd* wnd =
            CCloudLineCfgWnd::Show(m_frame->m_hWnd, m_view, nullptr, nullptr, 40, m_hub, markup);
        td::PumpUntilIdle();
        return wnd;
    }
    // Types the text into the arc length field and ends the edit as Enter does.
    static void TypeArcLength(CCloudLineCfgWnd* wnd, const std::wstring& text) {
        CQZEditEx* edit = wnd->GetArcLengthEdit();
        // The inner edit is reached through Edit() once BeginEdit has started the edit. Commit
        // then makes the window take the text over.
        edit->BeginEdit();
        edit->Edit()->SetText(text);
        edit->Commit();
        td::PumpUntilIdle();
    }

    CPVMainFrame* m_frame = nullptr;
    CCadDoc* m_doc = nullptr;
    CCadView* m_view = nullptr;
    std::shared_ptr<CMeasureNormalParamMge> m_hub;
    std::vector<int> m_notices;
};

}  // namespace

TEST_F(CloudLineCfgWndTest, FirstUseShowsTheRectangleCloudInTheMarkupColour) {
    CCloudLineCfgWnd* wnd = Open(1);
    ASSERT_NE(wnd, nullptr);
    EXPECT_STREQ(wnd->GetWndClassName(), L"QZQJ_CloudLineCfgWnd_Cls");
    ASSERT_NE(wnd->GetShapeList(), nullptr);
    EXPECT_EQ(wnd->GetShapeList()->GetText(), L"矩形云线");
    // The stored -1 has become 1, the index of the rectangle cloud. Free is 0 and circle is 2, as
    // the next test shows.
    EXPECT_EQ(CPVConfigMgr::GetInstance()->cloudlinetype, 1) << "the repaired shape is stored";
    const OdCmColor markup = m_hub->GetCloudLineColor();
    EXPECT_TRUE(markup.isByACI());
    // Colour index 6 is magenta.
    EXPECT_EQ(markup.colorIndex(), 6);
    ASSERT_NE(wnd->GetColorBox(), nullptr);
    for (const auto& item : wnd->GetColorBox()->ShownItems()) {
        EXPECT_FALSE(item->color.isByLayer() || item->color.isByBlock())
            << "no ByLayer or ByBlock in markup mode";
    }
    // Automatic arc length: the value field is off while the shape is not free.
    ASSERT_NE(wnd->GetAutoCheck(), nullptr);
    EXPECT_EQ(wnd->GetAutoCheck()->CheckValue, kChecked);
    // Two levels are switched separately: the panel with the value field follows the automatic
    // check, while the whole group follows the shape. Here automatic is on and the shape is a
    // rectangle, so the panel is off inside a group that is on.
    EXPECT_FALSE(wnd->GetArcLengthPanel()->IsEnabled());
    EXPECT_TRUE(wnd->GetArcLengthGroup()->IsEnabled());
    RECT own{}, host{};
    GetWindowRect(wnd->m_hWnd, &own);
    GetWindowRect(m_frame->m_hWnd, &host);
    EXPECT_EQ(own.left - host.left, 8);
    EXPECT_EQ(own.top - host.top, 40);

    // Picking a colour in markup mode leaves the drawing's current colour alone.
    const OdDbFieldValue before = m_view->GetDatabase()->getSysVar(L"CECOLOR");
    wnd->OnColorPicked(OdCmColor::fromACI(3));
    EXPECT_EQ(m_hub->GetCloudLineColor().colorIndex(), 3);
    EXPECT_EQ(m_view->GetDatabase()->getSysVar(L"CECOLOR"), before);
}

TEST_F(CloudLineCfgWndTest, ShapesAndArcLengthsAreStoredAsPickedAndTyped) {
    CCloudLineCfgWnd* wnd = Open(0);
    ASSERT_NE(wnd, nullptr);
    CXComboBox* shapes = wnd->GetShapeList();
    shapes->SetText(L"自由云线");
    // SetText is followed by the event a pick would raise, since it is the event handler that
    // stores the shape found for the text.
    wnd->OnControlEvent(kComboTextChanged, shapes, 0);
    EXPECT_EQ(CPVConfigMgr::GetInstance()->cloudlinetype, 0);
    EXPECT_FALSE(wnd->GetArcLengthGroup()->IsEnabled()) << "the free cloud has no arc length";
    shapes->SetText(L"圆形云线");
    wnd->OnControlEvent(kComboTextChanged, shapes, 0);
    EXPECT_EQ(CPVConfigMgr::GetInstance()->cloudlinetype, 2);
    EXPECT_TRUE(wnd->GetArcLengthGroup()->IsEnabled());
    shapes->SetText(L"别的");
    wnd->OnControlEvent(kComboTextChanged, shapes, 0);
    // Still 2 from the circle cloud, so an unknown text neither resets the setting nor stores a
    // "not found" index.
    EXPECT_EQ(CPVConfigMgr::GetInstance()->cloudlinetype, 2) << "a text that is no entry changes nothing";

    // Automatic off: typing is allowed and the typed value is stored within its bounds.
    CXCheckBox* automatic = wnd->GetAutoCheck();
    automatic->CheckValue = kUnchecked;
    // The check value is set first and the event sent after it, because the handler goes by the
    // new state.
    wnd->OnControlEvent(400, automatic, 0);
    EXPECT_TRUE(wnd->GetArcLengthPanel()->IsEnabled());
    EXPECT_EQ(CPVConfigMgr::GetInstance()->isautocloudlinearclen, 0);
    // The bounds are 0.01 and 10000000: "0" is raised to the first, "20000000" lowered to the
    // second, and an empty text counts as too small. The last value lies inside and is only
    // rounded to a float. The empty case follows the upper bound, so its 0.01 can't be left over
    // from the case before.
    struct Case {
        std::wstring typed;
        float stored;
    } cases[] = {{L"0", 0.01f}, {L"20000000", 10000000.0f}, {L"", 0.01f}, {L"12.3456789", 12.3456789f}};
    for (const Case& c : cases) {
        // Copying character by character is enough here, as the typed texts are plain ASCII.
        SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
        // Emptied for each case, so the check below proves exactly one notice per edit.
        m_notices.clear();
        TypeArcLength(wnd, c.typed);
        EXPECT_FLOAT_EQ(CPVConfigMgr::GetInstance()->cloudlinearclen, c.stored);
        EXPECT_FLOAT_EQ(m_hub->GetCloudArcLength(), c.stored);
        EXPECT_EQ(m_notices, std::vector<int>{kMNPCloudArcLength});
        // Fatal, because the value is dereferenced next.
        ASSERT_TRUE(wnd->GetArcLengthEdit()->RealValue);
        // The field shows what was stored, in single precision (its lower bound as the bound itself).
        EXPECT_FLOAT_EQ(float(*wnd->GetArcLengthEdit()->RealValue), c.stored);
    }
    // Automatic on again: the computed length replaces the typed one.
    automatic->CheckValue = kChecked;
    wnd->OnControlEvent(400, automatic, 0);
    EXPECT_FALSE(wnd->GetArcLengthPanel()->IsEnabled());
    // Exact equality holds because the field takes the hub's float widened to double, without a
    // rounding of its own.
    EXPECT_EQ(*wnd->GetArcLengthEdit()->RealValue, double(m_hub->GetCloudArcLength()));
    EXPECT_NE(m_hub->GetCloudArcLength(), 12.3456789f);
}

TEST_F(CloudLineCfgWndTest, OneWindowFollowsTheMainWindowAndAltF4LeavesItOpen) {
    // Other windows may already follow the main window, so the counts are compared with this
    // starting value.
    const std::size_t follows = m_frame->GetFollowWndCount();
    CCloudLineCfgWnd* first = Open(1);
    ASSERT_NE(first, nullptr);
    // The handle is kept because IsWindow can still be asked about it once the window is gone,
    // which the object pointer doesn't allow.
    HWND firstWindow = first->m_hWnd;
    CCloudLineCfgWnd* wnd = Open(1);
    ASSERT_NE(wnd, nullptr);
    EXPECT_FALSE(IsWindow(firstWindow)) << "the second replaces the first";
    // One more and not two: the replaced window has also left the main window's list of followers.
    EXPECT_EQ(m_frame->GetFollowWndCount(), follows + 1);

    // Alt+F4 arrives at a window as this system command.
    SendMessageW(wnd->m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    td::PumpUntilIdle();
    EXPECT_EQ(CCloudLineCfgWnd::Current(), wnd);
    EXPECT_TRUE(IsWindowVisible(wnd->m_hWnd));

    // Dragged by the user, then the main window moves: the dragged offset stays.
    RECT own{}, host{};
    GetWindowRect(wnd->m_hWnd, &own);
    // The window opened at 8, 40 from the main window, so this drag makes the offset 38, 60. The
    // main window's own move of 50, 10 below must not change it.
    MoveWindow(wnd->m_hWnd, own.left + 30, own.top + 20, own.right - own.left, own.bottom - own.top, TRUE);
    td::PumpUntilIdle();
    GetWindowRect(m_frame->m_hWnd, &host);
    MoveWindow(m_frame->m_hWnd, host.left + 50, host.top + 10, host.right - host.left, host.bottom - host.top,
               TRUE);
    m_frame->MoveFollowWnds();
    td::PumpUntilIdle();
    GetWindowRect(wnd->m_hWnd, &own);
    GetWindowRect(m_frame->m_hWnd, &host);
    EXPECT_EQ(own.left - host.left, 38);
    EXPECT_EQ(own.top - host.top, 60);

    CCloudLineCfgWnd::Close();
    EXPECT_EQ(CCloudLineCfgWnd::Current(), nullptr);
    EXPECT_EQ(m_frame->GetFollowWndCount(), follows);
}

TEST_F(CloudLineCfgWndTest, TheViewOpensItThroughTheHostAndTheToolsEndClosesIt) {
    // The view doesn't create the window itself but asks the installed host, so this has to come
    // before ShowCloudLineCfgWnd.
    InstallToolCfgWindowHost();
    CadSideWindowPtr handle = m_view->ShowCloudLineCfgWnd(1);
    td::PumpUntilIdle();
    ASSERT_TRUE(handle);
    CCloudLineCfgWnd* wnd = CCloudLineCfgWnd::Current();
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(wnd->IsMarkupMode(), 1);
    // The host reports the same instance the view handed out, along with the mode it was opened
    // in.
    EXPECT_EQ(GetCadViewWindowHost()->CurrentInstance(ECadSideWindow::CloudLineCfg), handle.p);
    EXPECT_EQ(GetCadViewWindowHost()->CurrentMode(ECadSideWindow::CloudLineCfg), 1);
    // Another tool's window opens beside it and leaves it open.
    TCadSideWindowArgs other;
    other.host = m_frame->m_hWnd;
    other.view = m_view;
    other.hub = m_hub;
    CadSideWindowPtr single = GetCadViewWindowHost()->Open(ECadSideWindow::SingleLineCfg, other);
    td::PumpUntilIdle();
    EXPECT_TRUE(single);
    EXPECT_EQ(CCloudLineCfgWnd::Current(), wnd);
    EXPECT_TRUE(IsWindowVisible(wnd->m_hWnd));
    GetCadViewWindowHost()->CloseInstance(ECadSideWindow::SingleLineCfg);
    EXPECT_EQ(CCloudLineCfgWnd::Current(), wnd);
    // The tool lets its window go as it ends.
    handle->SetVisible(false);
    td::PumpUntilIdle();
    EXPECT_EQ(CCloudLineCfgWnd::Current(), nullptr);
    // The close button hides it at once and closes it from the UI queue.
    handle = m_view->ShowCloudLineCfgWnd(0);
    td::PumpUntilIdle();
    wnd = CCloudLineCfgWnd::Current();
    ASSERT_NE(wnd, nullptr);
    ClickFrame(wnd->m_hWnd, FindElement(wnd->m_hWnd, L"BtnClose"));
    td::PumpUntilIdle();
    EXPECT_EQ(CCloudLineCfgWnd::Current(), nullptr);
    // The host pointer is global, so it is taken out again for the tests that follow.
    SetCadViewWindowHost(nullptr);
}

TEST_F(CloudLineCfgWndTest, LooksAsDesignedAt100And150Percent) {
    for (int percent : {100, 150}) {
        // Set before the window opens, so that it is laid out at this scale from the start.
        SetScale(percent);
        CCloudLineCfgWnd* wnd = Open(1);
        ASSERT_NE(wnd, nullptr);
        RECT own{};
        GetWindowRect(wnd->m_hWnd, &own);
        // 260 pixels at 100 percent, 390 at 150.
        EXPECT_EQ(own.right - own.left, 260 * percent / 100);
        // Each scale has its own stored picture, such as cloudlinecfg-150.png.
        np::ui::testing::ExpectWindowGoldenPicture(wnd->m_hWnd,
                                                   std::filesystem::path(NP_SOURCE_DIR) / "viewer" / "tests" /
                                                       "golden" /
                                                       ("cloudlinecfg-" + std::to_string(percent) + ".png"),
                                                   "cloudlinecfg-" + std::to_string(percent));
        CCloudLineCfgWnd::Close();
    }
    SetScale(100);
}
