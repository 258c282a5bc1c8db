/*
 * Runs live CXStandardWin and CXDialog windows and checks the title bar's geometry at three scales
 * and what a click on the close button leads to. The fixture creates a window, lets its layout
 * settle, finds the close button's screen position and queues mouse input there. A queued click
 * takes effect once the test pumps messages or enters a modal loop, so its consequences are
 * checked after that.
 */
#include "ui/windows/StandardWin.h"

#include "ui/tests/UiTestSupport.h"

namespace {

using np::ui::testing::ScreenPoint;
using np::ui::testing::UiTest;
namespace wt = np::win::test;

class StandardWinTest : public UiTest {
protected:
    void Create(CXStandardWin& window) {
        RECT r{100, 100, 400, 300};
        ASSERT_NE(window.Create(nullptr, &r, L"标准窗口", WS_POPUP | WS_VISIBLE), nullptr);
        // Layout is flushed before any host rectangle is read; the geometry checks and
        // CloseButtonPoint both rely on the settled positions.
        window.FlushPendingLayouts();
        wt::PumpUntilIdle();
    }
    // The close button's middle, in screen coordinates.
    POINT CloseButtonPoint(CXStandardWin& window) {
        const RECT b = window.CloseButton->GetHostRect();
        return ScreenPoint(window.m_hWnd, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
    }
    void QueueClick(POINT p) {
        wt::MoveMouse(p.x, p.y);
        wt::Press(wt::Button::Left);
        wt::Release(wt::Button::Left);
    }
};

TEST_F(StandardWinTest, TitleBarAndCloseButtonScaleWithTheUi) {
    struct Case {
        int percent;
        LONG title;
        LONG button;
    };
    // Halves round up: 31 at 150 % is 46.5 and gives 47, 21 gives 31.5 and so 32.
    for (const Case& c : {Case{100, 31, 21}, Case{150, 47, 32}, Case{200, 62, 42}}) {
        SCOPED_TRACE(c.percent);
        *GetDpiScale() = TDpiScale{c.percent, c.percent != 100};
        // A new window for each case, built after the scale is set, so that nothing measured at an
        // earlier scale is carried over.
        XPtr<CXStandardWin> window(new CXStandardWin());
        Create(*window);
        const RECT title = window->TitleBar->GetHostRect();
        EXPECT_EQ(title.bottom - title.top, c.title);
        const RECT button = window->CloseButton->GetHostRect();
        EXPECT_EQ(button.right - button.left, c.button);
        EXPECT_EQ(button.bottom - button.top, c.button);
        RECT client{};
        GetClientRect(window->m_hWnd, &client);
        EXPECT_EQ(button.right, client.right - window->Scale()->ScaleValue(4)) << "docked at the right";
        const RECT panel = window->ClientPanel->GetHostRect();
        EXPECT_EQ(panel.top, title.bottom);
        EXPECT_EQ(panel.bottom, client.bottom);
        EXPECT_FALSE(window->IconFrame->IsVisible());
        EXPECT_EQ(window->TitleBar->GetNcHitTest(), 2);
        EXPECT_TRUE(window->TitleText->TextDraw->Font->Bold);
        const RECT caption = window->TitleText->GetHostRect();
        EXPECT_EQ(caption.left, window->Scale()->ScaleValue(8)) << "the hidden icon place takes no room";
        EXPECT_LE(caption.right, button.left);
        DestroyWindow(window->m_hWnd);
    }
}

TEST_F(StandardWinTest, CloseButtonDestroysTheWindowButNotTheObject) {
    XPtr<CXStandardWin> window(new CXStandardWin());
    Create(*window);
    // Copied before the click, because the handle is checked after the window is gone.
    HWND hwnd = window->m_hWnd;
    QueueClick(CloseButtonPoint(*window));
    wt::PumpUntilIdle();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_GT(window->RefCount(), 0u);
}

TEST_F(StandardWinTest, CloseButtonOfAModalRunEndsItAsACancel) {
    CXWindow owner;
    RECT r{0, 0, 600, 500};
    owner.Create(nullptr, &r, L"owner", WS_POPUP | WS_VISIBLE);
    XPtr<CXDialog> dialog(new CXDialog());
    RECT dr{100, 100, 400, 300};
    ASSERT_NE(dialog->Create(owner.m_hWnd, &dr, L"对话框", WS_POPUP | WS_VISIBLE), nullptr);
    dialog->FlushPendingLayouts();
    wt::PumpUntilIdle();
    HWND hwnd = dialog->m_hWnd;
    // Queued before DoModal, which blocks until the dialog ends; its own loop has to pick the
    // click up.
    QueueClick(CloseButtonPoint(*dialog));
    EXPECT_EQ(dialog->DoModal(owner.m_hWnd, FALSE, SW_SHOW), kModalCancel);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(IsWindowEnabled(owner.m_hWnd));
    CXStandardWin* asStandard = nullptr;
    EXPECT_EQ(dialog->QueryInterface(IID_CXStandardWin, reinterpret_cast<void**>(&asStandard)), S_OK);
    // Balances the reference that the successful QueryInterface added.
    asStandard->Release();
}

}  // namespace
