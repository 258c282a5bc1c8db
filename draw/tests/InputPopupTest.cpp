// The point input helpers with their windows on the headless display: a typed length wins over the
// cursor, takes the pulled mark off the band, and the window goes with the helper.
#include <gtest/gtest.h>

#include "edit/input/InputHelpers.h"
#include "kit/ge/GeExtents3d.h"
#include "platform/win/Display.h"
#include "platform/win/TestDisplay.h"
#include "ui/services/UITask.h"
#include "view/tests/EditorTestSupport.h"

namespace td = np::win::test;

namespace {

class CViewWindow : public CXWindow {};

class CWindowedView : public editor_test::CTestView {
public:
    // It is null until SetUp has created the window, and both getters below hand out whatever it
    // holds.
    HWND hwnd = nullptr;
    HWND GetHwnd() override { return hwnd; }
    HWND GetHostHwnd() override { return hwnd; }
    OdGeExtents3d GetViewExtents() override {
        return OdGeExtents3d(OdGePoint3d(0, 0, 0), OdGePoint3d(100, 100, 0));
    }
};

class InputPopupTest : public testing::Test {
protected:
    void SetUp() override {
        // The backend is chosen before anything creates a window, and the assertion stops the
        // set-up if the headless one is unavailable.
        ASSERT_TRUE(np::win::SelectBackend(np::win::BackendKind::Headless));
        td::UseTestClock(true);
        CreateUIAsyncWindow();
        editor_test::RegisterClassesOnce();
        m_window = XPtr<CViewWindow>(new CViewWindow());
        const RECT r{0, 0, 800, 600};
        m_view.hwnd = m_window->Create(nullptr, &r, L"view", WS_POPUP | WS_VISIBLE);
        ASSERT_TRUE(m_view.hwnd);
        m_snap = OdSmartPtr<editor_test::CTestSnapManager>(new editor_test::CTestSnapManager());
        m_snap->view = &m_view;
        m_param = std::make_shared<TQZDraggerDrawParam>();
        m_param->snapManager = IQZSnapManagerPtr(m_snap.get());
        td::MoveMouse(100, 100);
        td::PumpUntilIdle();
    }
    void TearDown() override {
        // The parameter block refers to the snap manager, which points at m_view, so they go in
        // that order before the window is destroyed.
        m_param.reset();
        m_snap.release();
        ::DestroyWindow(m_view.hwnd);
        m_window = nullptr;
        // Pending tasks are dropped before the last pump, so nothing queued by this test runs in
        // the next one.
        ClearUIAsyncTasks(true);
        td::PumpUntilIdle();
    }
    void Type(const std::wstring& keys) {
        for (wchar_t c : keys) {
            // The queue is emptied after each key, so a character is handled before the next
            // arrives.
            td::Key(c);
            td::PumpUntilIdle();
        }
    }

    XPtr<CViewWindow> m_window;
    CWindowedView m_view;
    OdSmartPtr<editor_test::CTestSnapManager> m_snap;
    std::shared_ptr<TQZDraggerDrawParam> m_param;
};

}  // namespace

TEST_F(InputPopupTest, ATypedLengthWinsOverTheCursorAndTakesThePullOff) {
    // The handle is kept outside the scope below because it is checked after the helper, and the
    // popup object with it, is gone.
    HWND popup = nullptr;
    {
        CEndPointHelper helper(OdGePoint3d(0, 0, 0), POINT{100, 100}, OdGePoint3d(30, 0, 0), L"起点的位移:",
                               L"指定下一点", m_param, nullptr, TRubberBandOption{});
        ASSERT_TRUE(helper.GetPopup());
        popup = helper.GetPopup()->m_hWnd;
        ASSERT_TRUE(helper.GetPopup()->IsShown());
        // 3 above the horizontal: pulled onto it while nothing is typed.
        helper.OnMouseMove(POINT{110, 100}, OdGePoint3d(30, 3, 0));
        // The mark's y of 3 is pulled to 0 while x stays 30.
        EXPECT_TRUE(helper.GetCurrentPoint().isEqualTo(OdGePoint3d(30, 0, 0)));
        ASSERT_TRUE(helper.GetBand());
        EXPECT_TRUE(helper.GetBand()->EndPoint().isEqualTo(OdGePoint3d(30, 0, 0)));

        // The carriage return enters the typed 50.
        Type(L"50\r");
        helper.OnMouseMove(POINT{112, 100}, OdGePoint3d(30, 3, 0));
        // The cursor is again at (30, 3), about 30.15 from the start, so a distance of 50 can come
        // only from the typed value.
        EXPECT_NEAR(helper.GetCurrentPoint().distanceTo(OdGePoint3d(0, 0, 0)), 50, 1e-9)
            << "the typed length";
        // The direction is still the horizontal one. Fifty units toward the raw cursor would end
        // at a y of about 4.98.
        EXPECT_NEAR(helper.GetCurrentPoint().y, 0, 1e-9);
        EXPECT_TRUE(helper.GetBand()->EndPoint().isEqualTo(helper.GetCurrentPoint()))
            << "the band ends at the typed point";
    }
    // The queue is run dry first, so that any closing work still waiting in it is done before the
    // check.
    td::PumpUntilIdle();
    EXPECT_FALSE(::IsWindowVisible(popup)) << "the window goes with the helper";
}
