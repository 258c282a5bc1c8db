#include <string>
#include <vector>

#include "platform/core/Thread.h"
#include "platform/gdi/Gdi.h"
#include "ui/services/ElementTimer.h"
#include "ui/tests/UiTestSupport.h"
#include "ui/windows/ChildWnd.h"
#include "ui/windows/LayeredWindow.h"
#include "ui/windows/UiModule.h"

namespace {

using np::ui::testing::CRecordingFrame;
using np::ui::testing::Journal;
using np::ui::testing::MakeBrush;
using np::ui::testing::UiTest;
namespace wt = np::win::test;

// A frame with a plain native child window, as an edit box inside a popup has.
class CNativeChildFrame : public CXChildWnd {
public:
    HWND CreateChildWindow() override {
        WNDCLASSEXW wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = L"NpTestNativeChild";
        RegisterClassExW(&wc);
        return CreateWindowExW(0, L"NpTestNativeChild", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                               GetHwnd(), nullptr, nullptr, nullptr);
    }
};

// Copies its pixels (alpha included) into whatever it draws on.
class COpaquePicture : public CXDraw {
public:
    explicit COpaquePicture(std::uint32_t argb) : pixel(argb) {}
    std::uint32_t pixel;
    HRESULT Draw(HDC dc, RECT r) override {
        const int w = r.right - r.left;
        const int h = r.bottom - r.top;
        HDC mem = CreateCompatibleDC(dc);
        HBITMAP bitmap = CreateArgbBitmap(dc, w, h);
        HGDIOBJ old = SelectObject(mem, bitmap);
        DIBSECTION dib{};
        GetObjectW(bitmap, sizeof(dib), &dib);
        std::fill_n(static_cast<std::uint32_t*>(dib.dsBm.bmBits), static_cast<size_t>(w) * h, pixel);
        BitBlt(dc, r.left, r.top, w, h, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteObject(bitmap);
        DeleteDC(mem);
        return S_OK;
    }
};

class PopupWindowTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(GetUiModule().AddMessageLoop(&m_loop));
        m_owner.Create(nullptr, nullptr, L"owner", WS_POPUP | WS_VISIBLE);
        ::MoveWindow(m_owner.m_hWnd, 100, 100, 600, 400, TRUE);
        m_ownerFrame = new CRecordingFrame(L"owner");
        m_ownerFrame->SetBackground(MakeBrush(RGB(200, 200, 200)).p);
        m_owner.SetRootFrame(m_ownerFrame);
        ::SetFocus(m_owner.m_hWnd);
        Pump();
    }
    void TearDown() override {
        m_popup.reset();
        GetUiModule().RemoveMessageLoop();
        UiTest::TearDown();
    }
    void Pump() { np::ui::testing::PumpThroughLoop(m_loop); }
    void Tick() {
        wt::AdvanceClock(kElementTimerPeriodMs);
        Pump();
    }
    void PressAt(int x, int y) {
        wt::MoveMouse(x, y);
        wt::Press(wt::Button::Left);
        Pump();
        wt::Release(wt::Button::Left);
        Pump();
    }
    CXFloatWnd& Popup() {
        if (!m_popup) {
            m_popup = std::make_unique<CXFloatWnd>();
        }
        return *m_popup;
    }
    bool Shown() { return ::IsWindowVisible(Popup().m_hWnd) != FALSE; }

    CMessageLoop m_loop;
    CXWindow m_owner;
    XPtr<CRecordingFrame> m_ownerFrame;
    std::unique_ptr<CXFloatWnd> m_popup;
};

// A popup that never takes the activation (as drop lists that leave the focus in their owner): only
// the press filter closes it.
TEST_F(PopupWindowTest, PressOutsideReachesItsTargetAndClosesAtTheNextTick) {
    Popup().Create(m_owner.m_hWnd, nullptr, nullptr, WS_POPUP, WS_EX_NOACTIVATE);
    RECT at{150, 150, 350, 300};
    ASSERT_EQ(Popup().PopupAtPoint(m_owner.m_hWnd, &at, false), S_OK);
    Pump();
    ASSERT_TRUE(Shown());
    EXPECT_TRUE(Popup().FilterInstalled);
    Journal().clear();
    PressAt(500, 400);
    EXPECT_NE(std::find(Journal().begin(), Journal().end(), "owner:down"), Journal().end());
    EXPECT_TRUE(Popup().ClosePending);
    EXPECT_TRUE(Shown());
    Tick();
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(Popup().ClosePending);
    EXPECT_FALSE(Popup().FilterInstalled);
    // Shown again, the same window is reused.
    HWND first = Popup().m_hWnd;
    Popup().PopupAtPoint(m_owner.m_hWnd, &at, false);
    EXPECT_EQ(Popup().m_hWnd, first);
    EXPECT_TRUE(Shown());
}

TEST_F(PopupWindowTest, PressInsideDoesNotArmAClose) {
    Popup().PopupAt(m_owner.m_hWnd, RECT{150, 150, 350, 300}, false);
    Pump();
    PressAt(200, 200);
    EXPECT_FALSE(Popup().ClosePending);
    Tick();
    Tick();
    EXPECT_TRUE(Shown());
}

TEST_F(PopupWindowTest, PopupCallBeforeTheTickCancelsThePendingClose) {
    Popup().Create(m_owner.m_hWnd, nullptr, nullptr, WS_POPUP, WS_EX_NOACTIVATE);
    RECT at{150, 150, 350, 300};
    Popup().PopupAtPoint(m_owner.m_hWnd, &at, false);
    Pump();
    PressAt(500, 400);
    ASSERT_TRUE(Popup().ClosePending);
    Popup().PopupAtPoint(m_owner.m_hWnd, &at, false);
    EXPECT_FALSE(Popup().ClosePending);
    Tick();
    Tick();
    EXPECT_TRUE(Shown());
}

TEST_F(PopupWindowTest, FocusOnAnEmbeddedChildWindowKeepsThePopupOpen) {
    Popup().PopupAt(m_owner.m_hWnd, RECT{150, 150, 350, 300}, false);
    Pump();
    XPtr<CNativeChildFrame> child(new CNativeChildFrame());
    child->SetRect(RECT{0, 0, 100, 30}, false);
    child->SetDockType(kDockTop);
    Popup().GetRootFrame()->AddChild(static_cast<CXFrame*>(child.p));
    Popup().GetRootFrame()->Relayout();
    Pump();
    ASSERT_NE(child->GetChildHwnd(), nullptr);
    wt::MoveMouse(650, 450);
    ::SetFocus(child->GetChildHwnd());
    Pump();
    EXPECT_TRUE(Shown());
    // Focus leaving the popup itself for the owner, with the cursor outside, closes it.
    ::SetFocus(Popup().m_hWnd);
    Pump();
    ::SetFocus(m_owner.m_hWnd);
    Pump();
    EXPECT_FALSE(Shown());
}

TEST_F(PopupWindowTest, CloseNotificationAndAnotherApplicationCloseIt) {
    Popup().PopupAt(m_owner.m_hWnd, RECT{150, 150, 350, 300}, false);
    Pump();
    PostGeneralNotify(kCloseFloatWndNotify);
    Pump();
    EXPECT_FALSE(Shown());

    Popup().PopupAt(m_owner.m_hWnd, RECT{150, 150, 350, 300}, false);
    Pump();
    ::SendMessageW(Popup().m_hWnd, WM_ACTIVATEAPP, FALSE, static_cast<LPARAM>(::GetCurrentThreadId()));
    EXPECT_TRUE(Shown());
    ::SendMessageW(Popup().m_hWnd, WM_ACTIVATEAPP, FALSE, static_cast<LPARAM>(::GetCurrentThreadId() + 1));
    EXPECT_FALSE(Shown());
}

TEST_F(PopupWindowTest, PopupIsShiftedIntoTheWorkArea) {
    // Work area 0,0 - 1920,1040.
    struct Case {
        RECT asked;
        RECT placed;
    };
    const Case cases[] = {
        {{1820, 100, 1970, 200}, {1770, 100, 1920, 200}},  // 50 past the right edge
        {{-30, 100, 70, 200}, {0, 100, 100, 200}},
        {{100, 1000, 200, 1100}, {100, 940, 200, 1040}},
        {{100, -10, 200, 90}, {100, 0, 200, 100}},
        {{500, 100, 2500, 200}, {0, 100, 2000, 200}},  // wider than the area: at its left edge
    };
    for (const Case& c : cases) {
        Popup().PopupAt(m_owner.m_hWnd, c.asked, false);
        Pump();
        RECT r{};
        ::GetWindowRect(Popup().m_hWnd, &r);
        EXPECT_EQ(r.left, c.placed.left);
        EXPECT_EQ(r.top, c.placed.top);
        EXPECT_EQ(r.right, c.placed.right);
        EXPECT_EQ(r.bottom, c.placed.bottom);
    }
    // A drop-down placed under a button by its rect moves in the same way (its width kept).
    for (const Case& c : cases) {
        RECT asked = c.asked;
        Popup().PopupAtPoint(m_owner.m_hWnd, &asked, false);
        Pump();
        RECT r{};
        ::GetWindowRect(Popup().m_hWnd, &r);
        EXPECT_EQ(r.left, c.placed.left);
        EXPECT_EQ(r.right, c.placed.right);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.bottom, 1040);
    }
    // The size is scaled when asked, the corner stays.
    *GetDpiScale() = TDpiScale{150, true};
    Popup().PopupAt(m_owner.m_hWnd, RECT{100, 100, 200, 140}, true);
    RECT r{};
    ::GetWindowRect(Popup().m_hWnd, &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right - r.left, 150);
    EXPECT_EQ(r.bottom - r.top, 60);
}

TEST_F(PopupWindowTest, PopupAtAPointUsesItsOwnSizeInsideTheOwnersWorkArea) {
    struct Sized : CXFloatWnd {
        void GetPopupSize(SIZE* size) override { *size = SIZE{200, 100}; }
    } popup;
    RECT at{1850, 1000, 0, 0};
    popup.PopupAtPoint(m_owner.m_hWnd, &at, false);
    RECT r{};
    ::GetWindowRect(popup.m_hWnd, &r);
    EXPECT_EQ(r.left, 1720);
    EXPECT_EQ(r.top, 940);
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_EQ(r.bottom - r.top, 100);
    EXPECT_TRUE(::IsWindowVisible(popup.m_hWnd));
    popup.Close();
}

TEST_F(PopupWindowTest, LayeredInvalidationsAreCoalescedIntoOneRepaint) {
    CLayerdWindow layered;
    layered.Create(nullptr, nullptr, nullptr, WS_POPUP, 0);
    ::MoveWindow(layered.m_hWnd, 10, 10, 80, 60, TRUE);
    ::ShowWindow(layered.m_hWnd, SW_SHOW);
    Pump();
    EXPECT_NE(::GetWindowLongPtrW(layered.m_hWnd, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    const int before = layered.LayeredPaintCount;
    for (int i = 0; i < 20; ++i) {
        RECT r{0, 0, 10, 10};
        layered.InvalidateRect(&r);
    }
    EXPECT_TRUE(layered.LayeredUpdatePending);
    Pump();
    EXPECT_EQ(layered.LayeredPaintCount, before + 1);
    EXPECT_FALSE(layered.LayeredUpdatePending);
}

TEST_F(PopupWindowTest, AltF4IsSwallowedButAMouseCloseFromTheSystemMenuPasses) {
    CXAltF4Wnd window;
    window.Create(nullptr, nullptr, nullptr, WS_POPUP | WS_VISIBLE, 0);
    HWND hwnd = window.m_hWnd;
    ::SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    Pump();
    EXPECT_TRUE(::IsWindow(hwnd));
    ::SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, MAKELPARAM(40, 50));
    Pump();
    EXPECT_FALSE(::IsWindow(hwnd));
}

TEST_F(PopupWindowTest, ShadeWindowDrawsItsPictureOnlyOutsideTheInnerRectangle) {
    // Opaque blue content under a picture that is transparent except for a green corner.
    XPtr<COpaquePicture> content(new COpaquePicture(0xFF0000FFu));
    struct CCornerPicture : COpaquePicture {
        CCornerPicture() : COpaquePicture(0xFF00FF00u) {}
        HRESULT Draw(HDC dc, RECT r) override { return COpaquePicture::Draw(dc, RECT{r.left, r.top, 5, 5}); }
    };
    XPtr<CCornerPicture> picture(new CCornerPicture());

    CShadeWnd shade;
    shade.ShadeMargins = RECT{10, 10, 10, 10};
    shade.ShadeImage = picture.p;
    shade.Create(nullptr, nullptr, nullptr, WS_POPUP, 0);
    XPtr<CXFrame> root(new CXFrame());
    root->SetBackground(content.p);
    shade.SetRootFrame(root.p);
    ::MoveWindow(shade.m_hWnd, 300, 300, 100, 80, TRUE);
    ::ShowWindow(shade.m_hWnd, SW_SHOW);
    Pump();
    ASSERT_EQ(shade.UpdateLayered(), S_OK);
    const auto image = wt::CaptureWindow(shade.m_hWnd);
    EXPECT_EQ(image.At(2, 2), 0xFF00FF00u) << "the picture is drawn over the window";
    EXPECT_EQ(image.At(7, 30) >> 24, 0u) << "the ring outside the inner rectangle is cleared";
    EXPECT_EQ(image.At(95, 75) >> 24, 0u);
    EXPECT_EQ(image.At(50, 40), 0xFF0000FFu) << "the content shows inside";
}

TEST_F(PopupWindowTest, LayeredAlphaRepaintsWithTheConstantAlpha) {
    CLayerdWindow layered;
    layered.Create(nullptr, nullptr, nullptr, WS_POPUP, 0);
    ::MoveWindow(layered.m_hWnd, 10, 10, 40, 30, TRUE);
    ::ShowWindow(layered.m_hWnd, SW_SHOW);
    Pump();
    const int before = layered.LayeredPaintCount;
    layered.SetAlpha(128);
    EXPECT_EQ(layered.GetAlpha(), 128);
    layered.SetAlpha(128);
    Pump();
    EXPECT_EQ(layered.LayeredPaintCount, before + 1) << "one repaint; the same alpha again asks for none";
}

}  // namespace
