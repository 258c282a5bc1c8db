// Modal runs: results chosen by handlers, closing as a cancel, the quit request, owners disabled
// across nested runs, centring on the owner.
#include <functional>

#include "ui/tests/UiTestSupport.h"

namespace np::ui::testing {
namespace {

namespace td = np::win::test;

// A window whose modal loop hands each message to a test hook first.
class CHookedWindow : public CXWindow {
public:
    BOOL PreTranslateModalMessage(MSG* msg) override {
        if (hook) {
            auto h = hook;
            h(msg);
        }
        return FALSE;
    }
    std::function<void(MSG*)> hook;
};

class ModalTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        RECT r{100, 100, 500, 400};
        owner = new CXWindow();
        ASSERT_NE(owner->Create(nullptr, &r, L"owner", WS_POPUP | WS_VISIBLE), nullptr);
        td::PumpUntilIdle();
    }
    void TearDown() override {
        owner = nullptr;
        UiTest::TearDown();
    }
    // A modal window with one button-like frame at (10, 10, 60, 40).
    XPtr<CHookedWindow> MakeDialog(XPtr<CRecordingFrame>* button = nullptr) {
        XPtr<CHookedWindow> w(new CHookedWindow());
        PropertyMap props;
        props["Border"].Text = L"0,0,0,0";
        w->SetProperties(&props);
        XPtr<CRecordingFrame> root(new CRecordingFrame(L"root"));
        XPtr<CRecordingFrame> ok(new CRecordingFrame(L"ok"));
        ok->SetRect(RECT{10, 10, 60, 40}, false);
        ok->SetMargin(RECT{10, 10, 0, 0}, false);
        ok->SetDockType(kDockAbsolute);
        root->AddChild(ok.p);
        w->SetRootFrame(root.p);
        RECT r{0, 0, 300, 200};
        w->Create(owner->m_hWnd, &r, L"dialog", WS_POPUP);
        if (button) {
            *button = ok;
        }
        return w;
    }
    XPtr<CXWindow> owner;
};

TEST_F(ModalTest, AClickHandlerChoosesTheResult) {
    XPtr<CRecordingFrame> ok;
    XPtr<CHookedWindow> dialog = MakeDialog(&ok);
    struct Chooser {
        CXWindow* window;
        UINT OnClick(int, CXElement*, INT_PTR) {
            window->ModalResult = kModalYes;
            window->EndModal = 1;
            return 0;
        }
    } chooser{dialog.p};
    TXEventObserverObj<Chooser> observer(&chooser, &Chooser::OnClick);
    ok->AddEventObserver(kFrameEventClick, &observer);
    bool ownerDisabled = false;
    bool clicked = false;
    dialog->hook = [&](MSG*) {
        if (clicked) {
            return;
        }
        clicked = true;
        ownerDisabled = !IsWindowEnabled(owner->m_hWnd);
        POINT p = ScreenPoint(dialog->m_hWnd, 20, 20);
        td::Click(p.x, p.y);
    };
    PostMessageW(dialog->m_hWnd, WM_NULL, 0, 0);
    EXPECT_EQ(dialog->DoModal(owner->m_hWnd, FALSE, SW_SHOW), kModalYes);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner->m_hWnd)) << "the owner is enabled again";
    EXPECT_EQ(dialog->m_hWnd, nullptr) << "the native window is gone";
    ok->RemoveEventObserver(kFrameEventClick, &observer);
}

TEST_F(ModalTest, ClosingTheWindowIsACancel) {
    struct Case {
        const char* how;
        std::function<void(HWND)> close;
    };
    const Case cases[] = {
        {"WM_CLOSE posted", [](HWND h) { PostMessageW(h, WM_CLOSE, 0, 0); }},
        {"WM_CLOSE sent", [](HWND h) { SendMessageW(h, WM_CLOSE, 0, 0); }},
        {"system menu close", [](HWND h) { PostMessageW(h, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"Alt+F4",
         [](HWND h) {
             SetForegroundWindow(h);
             SetFocus(h);
             td::Key(VK_F4, {VK_MENU});
         }},
    };
    for (const Case& c : cases) {
        XPtr<CHookedWindow> dialog = MakeDialog();
        bool done = false;
        dialog->hook = [&](MSG*) {
            if (!done) {
                done = true;
                c.close(dialog->m_hWnd);
            }
        };
        PostMessageW(dialog->m_hWnd, WM_NULL, 0, 0);
        EXPECT_EQ(dialog->DoModal(owner->m_hWnd, FALSE, SW_SHOW), kModalCancel) << c.how;
        EXPECT_TRUE(IsWindowEnabled(owner->m_hWnd)) << c.how;
    }
    // A handler's choice stands even when the window is closed afterwards.
    XPtr<CHookedWindow> dialog = MakeDialog();
    dialog->hook = [&](MSG* msg) {
        if (msg->message == WM_NULL) {
            dialog->ModalResult = kModalNo;
            PostMessageW(dialog->m_hWnd, WM_CLOSE, 0, 0);
        }
    };
    PostMessageW(dialog->m_hWnd, WM_NULL, 0, 0);
    EXPECT_EQ(dialog->DoModal(owner->m_hWnd, FALSE, SW_SHOW), kModalNo);
}

TEST_F(ModalTest, TheQuitRequestEndsTheRunAndKeepsItsExitCode) {
    XPtr<CHookedWindow> dialog = MakeDialog();
    PostQuitMessage(5);
    EXPECT_EQ(dialog->DoModal(owner->m_hWnd, FALSE, SW_SHOW), kModalOk);
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 5u);
    EXPECT_TRUE(IsWindowEnabled(owner->m_hWnd));
}

TEST_F(ModalTest, NestedRunsKeepTheOwnerDisabledUntilTheLastEnds) {
    XPtr<CHookedWindow> outer = MakeDialog();
    XPtr<CHookedWindow> inner = MakeDialog();
    bool started = false;
    bool outerDisabledDuringInner = false, ownerDisabledAfterInner = false, outerEnabledAfterInner = false;
    inner->hook = [&](MSG*) {
        outerDisabledDuringInner = !IsWindowEnabled(outer->m_hWnd);
        inner->EndModal = 1;
    };
    outer->hook = [&](MSG*) {
        if (started) {
            return;
        }
        started = true;
        PostMessageW(inner->m_hWnd, WM_NULL, 0, 0);
        inner->DoModal(owner->m_hWnd, FALSE, SW_SHOW);
        ownerDisabledAfterInner = !IsWindowEnabled(owner->m_hWnd);
        outerEnabledAfterInner = IsWindowEnabled(outer->m_hWnd);
        outer->EndModal = 1;
    };
    PostMessageW(outer->m_hWnd, WM_NULL, 0, 0);
    outer->DoModal(owner->m_hWnd, FALSE, SW_SHOW);
    EXPECT_TRUE(outerDisabledDuringInner);
    EXPECT_TRUE(ownerDisabledAfterInner);
    EXPECT_TRUE(outerEnabledAfterInner);
    EXPECT_TRUE(IsWindowEnabled(owner->m_hWnd));
}

TEST_F(ModalTest, CentresOnTheOwnerInsideTheWorkArea) {
    struct Case {
        RECT ownerRect;
        RECT expected;
    };
    const Case cases[] = {
        {{100, 100, 500, 400}, {150, 150, 450, 350}},
        {{-200, 100, 0, 300}, {0, 100, 300, 300}},           // pushed right into the work area
        {{1800, 900, 1920, 1080}, {1620, 840, 1920, 1040}},  // pushed up and left
    };
    for (const Case& c : cases) {
        MoveWindow(owner->m_hWnd, c.ownerRect.left, c.ownerRect.top, c.ownerRect.right - c.ownerRect.left,
                   c.ownerRect.bottom - c.ownerRect.top, FALSE);
        XPtr<CHookedWindow> dialog = MakeDialog();
        RECT seen{};
        dialog->hook = [&](MSG*) {
            GetWindowRect(dialog->m_hWnd, &seen);
            dialog->EndModal = 1;
        };
        PostMessageW(dialog->m_hWnd, WM_NULL, 0, 0);
        dialog->DoModal(owner->m_hWnd, TRUE, SW_SHOW);
        EXPECT_TRUE(EqualRect(&seen, &c.expected))
            << seen.left << "," << seen.top << "," << seen.right << "," << seen.bottom;
    }
}

TEST_F(ModalTest, ATopmostOwnerMakesTheDialogTopmost) {
    SetWindowPos(owner->m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    XPtr<CHookedWindow> dialog = MakeDialog();
    bool topmost = false;
    dialog->hook = [&](MSG*) {
        topmost = (GetWindowLongPtrW(dialog->m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        dialog->EndModal = 1;
    };
    PostMessageW(dialog->m_hWnd, WM_NULL, 0, 0);
    dialog->DoModal(owner->m_hWnd, FALSE, SW_SHOW);
    EXPECT_TRUE(topmost);
}

}  // namespace
}  // namespace np::ui::testing
